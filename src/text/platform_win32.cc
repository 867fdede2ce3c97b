// Windows side of the platform layer: handles, not the C runtime, so that no
// byte is ever translated (the runtime's text mode turns CR LF into CR CR LF).
#define _CRT_RAND_S  // rand_s, from the host's own random source
#include <stdlib.h>
#include <windows.h>

#include <string>

#include "text/platform.h"

namespace {

HANDLE Win(PlatformHandle h) { return reinterpret_cast<HANDLE>(h); }

PlatformHandle Ours(HANDLE h) {
  return h == INVALID_HANDLE_VALUE ? kNoHandle
                                   : reinterpret_cast<PlatformHandle>(h);
}

// Names come as the command line gave them, in the ANSI code page; they are
// used whole, so a long one gets the prefix that lifts the 260-character limit.
std::wstring WideName(const std::string& name) {
  int n = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, nullptr, 0);
  std::wstring wide(n > 0 ? n : 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, &wide[0], n);
  wide.resize(wcslen(wide.c_str()));
  if (wide.size() < MAX_PATH - 12) return wide;
  DWORD full_size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (full_size == 0) return wide;
  std::wstring full(full_size, L'\0');
  full.resize(GetFullPathNameW(wide.c_str(), full_size, &full[0], nullptr));
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

PlatformHandle Open(const std::string& name, DWORD access, DWORD disposition,
                    int* err) {
  HANDLE h = CreateFileW(WideName(name).c_str(), access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) *err = static_cast<int>(GetLastError());
  return Ours(h);
}

// A request to stop waits for blocks being written: the handler runs on a
// thread of its own and takes this lock before it ends the process. It ends
// it with TerminateProcess: ExitProcess would run the C runtime's exit on this
// thread, which may wait for a lock the main thread holds.
SRWLOCK write_lock = SRWLOCK_INIT;

// What a stop does first (PlatformRemoveAtStop): the blocks are whole once
// the lock is taken, so the undo record goes.
// Set whole before remove_at_stop is; the handler runs on a thread of its own.
volatile LONG remove_at_stop = 0;
HANDLE stop_file = INVALID_HANDLE_VALUE;
wchar_t stop_name[32768];

BOOL WINAPI OnStop(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      AcquireSRWLockExclusive(&write_lock);
      // A failed flush is not tried again, and the record stays.
      if (InterlockedCompareExchange(&remove_at_stop, 0, 0) != 0 &&
          FlushFileBuffers(stop_file)) {
        DeleteFileW(stop_name);
      }
      TerminateProcess(GetCurrentProcess(), 255);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

PlatformHandle PlatformOpenRead(const std::string& name, int* err) {
  return Open(name, GENERIC_READ, OPEN_EXISTING, err);
}

PlatformHandle PlatformOpenScratch(int* err) {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 ||
      GetTempFileNameW(folder, L"ovx", 0, name) == 0) {
    *err = static_cast<int>(GetLastError());
    return kNoHandle;
  }
  HANDLE h = CreateFileW(
      name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *err = static_cast<int>(GetLastError());
    DeleteFileW(name);
    return kNoHandle;
  }
  return Ours(h);
}

// Windows decides who may write a file by its access lists, which the open
// itself checks; there is no root to guard, so no name is refused for its
// owner. Links are followed by the host.
PlatformHandle PlatformOpenTarget(const std::string& name, TargetMode mode,
                                  PlatformPlace* place, int* write_err,
                                  int* err, std::string* unsafe) {
  *write_err = 0;
  unsafe->clear();
  // Writes go to the end of the file (see PlatformWriteAll); writing data is
  // needed too, for the cut at the end-of-file mark. A dry run asks for the
  // same, to meet the refusal a real run would; a check only reads.
  DWORD access = mode == TargetMode::kProbe || mode == TargetMode::kCheck
                     ? GENERIC_READ
                     : GENERIC_READ | GENERIC_WRITE;
  PlatformHandle h =
      Open(name, access,
           mode == TargetMode::kAppend ? OPEN_ALWAYS : OPEN_EXISTING, err);
  if (h == kNoHandle && mode != TargetMode::kAppend &&
      *err == ERROR_FILE_NOT_FOUND) {
    *err = 0;  // missing, in a folder that is there: it reads as empty
    return kNoHandle;
  }
  if (h != kNoHandle && mode == TargetMode::kAppend) {
    place->created = GetLastError() != ERROR_ALREADY_EXISTS;
  }
  if (h != kNoHandle && mode != TargetMode::kAppend &&
      GetFileType(Win(h)) != FILE_TYPE_DISK) {
    CloseHandle(Win(h));
    *err = 0;
    return kNoHandle;
  }
  if (h == kNoHandle && mode != TargetMode::kProbe &&
      (*err == ERROR_ACCESS_DENIED || *err == ERROR_WRITE_PROTECT)) {
    // A file this user may only read can still be compared with; it fails at
    // the first block to append.
    int refused = *err;
    h = Open(name, GENERIC_READ, OPEN_EXISTING, err);
    if (h == kNoHandle) *err = refused;
    if (h != kNoHandle) *write_err = refused;
  }
  if (h != kNoHandle) {
    // The files beside it are named with the same folder part ("C:",
    // "bbs\", "\\server\share\") before their own names.
    size_t own = name.find_last_of("\\/:");
    own = own == std::string::npos ? 0 : own + 1;
    place->folder_name = name.substr(0, own);
    place->base = name.substr(own);
  }
  return h;
}

void PlatformClosePlace(PlatformPlace* place) {
  place->folder_name.clear();
  place->base.clear();
}

// Shared for deleting, so that the record can be renamed into its place and
// removed while this run holds it open.
PlatformHandle PlatformCreateBeside(const PlatformPlace& place,
                                    const std::string& name, int* err) {
  HANDLE h = CreateFileW(WideName(place.folder_name + name).c_str(),
                         GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) *err = static_cast<int>(GetLastError());
  return Ours(h);
}

PlatformHandle PlatformOpenBeside(const PlatformPlace& place,
                                  const std::string& name, int* err) {
  HANDLE h = CreateFileW(WideName(place.folder_name + name).c_str(),
                         GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    *err = code == ERROR_FILE_NOT_FOUND ? 0 : static_cast<int>(code);
  }
  return Ours(h);
}

bool PlatformRemoveBeside(const PlatformPlace& place, const std::string& name,
                          int* err) {
  if (!DeleteFileW(WideName(place.folder_name + name).c_str()) &&
      GetLastError() != ERROR_FILE_NOT_FOUND) {
    *err = static_cast<int>(GetLastError());
    return false;
  }
  return true;
}

bool PlatformRenameBeside(const PlatformPlace& place, const std::string& from,
                          const std::string& to, int* err) {
  if (!MoveFileExW(WideName(place.folder_name + from).c_str(),
                   WideName(place.folder_name + to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    *err = static_cast<int>(GetLastError());
    return false;
  }
  return true;
}

// What a folder's rights allow is told only by making a file there.
bool PlatformMayMakeBeside(const PlatformPlace&, int*) { return true; }

bool PlatformNamesBeside(const PlatformPlace& place, const std::string& suffix,
                         std::vector<std::string>* names, int* err) {
  names->clear();
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((place.folder_name + "*" + suffix).c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return true;
    *err = static_cast<int>(code);
    return false;
  }
  do {
    // The pattern also meets a name whose short form ends so.
    std::string name = found.cFileName;
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      names->push_back(name);
    }
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return true;
}

// NTFS makes a folder's entries durable with the file's own metadata.
bool PlatformSyncFolder(const PlatformPlace&, int*) { return true; }

uint64_t PlatformRandom() {
  unsigned int parts[2] = {0, 0};
  if (rand_s(&parts[0]) != 0 || rand_s(&parts[1]) != 0) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<uint64_t>(now.QuadPart) ^ GetCurrentProcessId();
  }
  return (static_cast<uint64_t>(parts[0]) << 32) | parts[1];
}

bool PlatformKind(PlatformHandle h, HandleKind* kind, int* err) {
  SetLastError(NO_ERROR);
  DWORD type = GetFileType(Win(h));
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
    *err = static_cast<int>(GetLastError());
    return false;
  }
  *kind = type == FILE_TYPE_DISK   ? HandleKind::kDisk
          : type == FILE_TYPE_PIPE ? HandleKind::kPipe
                                   : HandleKind::kDevice;
  return true;
}

bool PlatformIsDiskFile(PlatformHandle h) {
  return GetFileType(Win(h)) == FILE_TYPE_DISK;
}

bool PlatformSameFile(PlatformHandle a, PlatformHandle b, bool* same,
                      int* err) {
  BY_HANDLE_FILE_INFORMATION info[2];
  if (!GetFileInformationByHandle(Win(a), &info[0]) ||
      !GetFileInformationByHandle(Win(b), &info[1])) {
    if (err != nullptr) *err = static_cast<int>(GetLastError());
    return false;
  }
  *same = info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
          info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
          info[0].nFileIndexLow == info[1].nFileIndexLow;
  return true;
}

bool PlatformIdOf(PlatformHandle h, PlatformFileId* id, int* err) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(Win(h), &info)) {
    *err = static_cast<int>(GetLastError());
    return false;
  }
  id->volume = info.dwVolumeSerialNumber;
  id->index =
      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id->birth =
      (static_cast<uint64_t>(info.ftCreationTime.dwHighDateTime) << 32) |
      info.ftCreationTime.dwLowDateTime;
  return true;
}

LockAnswer PlatformLock(PlatformHandle h, bool wait, int* err, bool shared) {
  if (GetFileType(Win(h)) != FILE_TYPE_DISK) return LockAnswer::kLocked;
  // Windows locks are mandatory for the bytes they cover, so the lock covers
  // one byte far beyond any data: it keeps out other runs, not readers.
  OVERLAPPED at = {};
  at.Offset = 0xFFFFFFFE;
  at.OffsetHigh = 0x7FFFFFFF;
  DWORD flags = (shared ? 0 : LOCKFILE_EXCLUSIVE_LOCK) |
                (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (LockFileEx(Win(h), flags, 0, 1, 0, &at)) return LockAnswer::kLocked;
  DWORD code = GetLastError();
  if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
    return LockAnswer::kBusy;
  }
  if (code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION) {
    return LockAnswer::kNoLocks;
  }
  *err = static_cast<int>(code);
  return LockAnswer::kFailed;
}

bool PlatformIsTerminal(PlatformHandle h) {
  DWORD mode;
  return GetFileType(Win(h)) == FILE_TYPE_CHAR && GetConsoleMode(Win(h), &mode);
}

PlatformHandle PlatformStdout() {
  return Ours(GetStdHandle(STD_OUTPUT_HANDLE));
}

PlatformHandle PlatformStderr() { return Ours(GetStdHandle(STD_ERROR_HANDLE)); }

bool PlatformStderrIsTerminal() {
  return PlatformIsTerminal(Ours(GetStdHandle(STD_ERROR_HANDLE)));
}

long PlatformRead(PlatformHandle h, void* buf, size_t n, int* err) {
  DWORD got = 0;
  if (!ReadFile(Win(h), buf, static_cast<DWORD>(n), &got, nullptr)) {
    DWORD code = GetLastError();
    // The writer of a pipe has gone: the end of the data, not a failure.
    if (code == ERROR_BROKEN_PIPE) return 0;
    *err = static_cast<int>(code);
    return -1;
  }
  return static_cast<long>(got);
}

// A read at an offset moves the position of a handle opened for plain reads,
// so the position is put back after it.
long PlatformReadAt(PlatformHandle h, int64_t offset, void* buf, size_t n,
                    int* err) {
  LARGE_INTEGER none = {};
  LARGE_INTEGER was = {};
  if (!SetFilePointerEx(Win(h), none, &was, FILE_CURRENT)) {
    *err = static_cast<int>(GetLastError());
    return -1;
  }
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  bool read = ReadFile(Win(h), buf, static_cast<DWORD>(n), &got, &at);
  DWORD code = read ? NO_ERROR : GetLastError();
  if (!SetFilePointerEx(Win(h), was, nullptr, FILE_BEGIN)) {
    *err = static_cast<int>(GetLastError());
    return -1;
  }
  if (!read && code == ERROR_HANDLE_EOF) return 0;
  if (!read) {
    *err = static_cast<int>(code);
    return -1;
  }
  return static_cast<long>(got);
}

bool PlatformLength(PlatformHandle h, int64_t* length, int* err) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Win(h), &size)) {
    *err = static_cast<int>(GetLastError());
    return false;
  }
  *length = size.QuadPart;
  return true;
}

bool PlatformTruncate(PlatformHandle h, int64_t length, int* err) {
  LARGE_INTEGER at;
  at.QuadPart = length;
  if (!SetFilePointerEx(Win(h), at, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(Win(h))) {
    *err = static_cast<int>(GetLastError());
    return false;
  }
  return true;
}

bool PlatformRewind(PlatformHandle h, int* err) {
  LARGE_INTEGER start;
  start.QuadPart = 0;
  if (!SetFilePointerEx(Win(h), start, nullptr, FILE_BEGIN)) {
    *err = static_cast<int>(GetLastError());
    return false;
  }
  return true;
}

bool PlatformWriteAll(PlatformHandle h, const void* buf, size_t n, int* err) {
  const char* p = static_cast<const char*>(buf);
  bool disk = GetFileType(Win(h)) == FILE_TYPE_DISK;
  while (n > 0) {
    DWORD put = 0;
    DWORD chunk = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
    // An offset of all ones writes at the end of the file, as appending
    // access does.
    OVERLAPPED at_end = {};
    at_end.Offset = 0xFFFFFFFF;
    at_end.OffsetHigh = 0xFFFFFFFF;
    if (!WriteFile(Win(h), p, chunk, &put, disk ? &at_end : nullptr)) {
      *err = static_cast<int>(GetLastError());
      return false;
    }
    if (put == 0) {
      *err = kErrShortWrite;
      return false;
    }
    p += put;
    n -= put;
  }
  return true;
}

bool PlatformSync(PlatformHandle h, int* err) {
  if (!FlushFileBuffers(Win(h))) {
    *err = static_cast<int>(GetLastError());
    return false;
  }
  return true;
}

bool PlatformClose(PlatformHandle h, int* err) {
  if (!CloseHandle(Win(h))) {
    *err = static_cast<int>(GetLastError());
    return false;
  }
  return true;
}

std::string PlatformReason(int err) {
  if (err == kErrNotOpen) return "file is not open";
  if (err == kErrShortWrite) return "write cut short";
  if (err == kErrChanging) return "it kept changing while it was opened";
  if (err == kErrLockedByOther) {
    return "a process of another user holds its lock, which a run as root "
           "does not wait for (any user who may read the file can lock it)";
  }
  // The system's text is in Windows' own language, which the ANSI code page
  // (1251 for Russian) writes otherwise than the console shows (866): it is
  // asked for as UTF-16 and written in the console's code page, or the OEM
  // one where there is no console, as a DOS console shows.
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER |
                               FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(err),
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                           reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason;
  if (n > 0) {
    UINT page = GetConsoleOutputCP();
    if (page == 0) page = GetOEMCP();
    int size = WideCharToMultiByte(page, 0, text, static_cast<int>(n), nullptr,
                                   0, nullptr, nullptr);
    if (size > 0) {
      reason.resize(static_cast<size_t>(size));
      WideCharToMultiByte(page, 0, text, static_cast<int>(n), reason.data(),
                          size, nullptr, nullptr);
    }
  }
  if (reason.empty()) reason = "error " + std::to_string(err);
  if (text != nullptr) LocalFree(text);
  // One line, and no full stop, like every other error line.
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason;
}

void PlatformWriteLine(PlatformHandle h, std::string_view line) {
  std::string text(line);
  text += "\r\n";
  DWORD put = 0;
  if (h != kNoHandle && h != 0) {
    WriteFile(Win(h), text.data(), static_cast<DWORD>(text.size()), &put,
              nullptr);
  }
}

void PlatformRemoveAtStop(const PlatformPlace* place, PlatformHandle file,
                          const std::string& beside) {
  InterlockedExchange(&remove_at_stop, 0);
  if (place == nullptr) return;
  std::wstring name = WideName(place->folder_name + beside);
  if (name.size() >= sizeof stop_name / sizeof stop_name[0]) return;
  wcscpy(stop_name, name.c_str());
  stop_file = Win(file);
  InterlockedExchange(&remove_at_stop, 1);
}

// A break the process was started to ignore stays ignored: the console does
// not call the handlers of such a process for Ctrl-C.
void PlatformInstallStop() { SetConsoleCtrlHandler(OnStop, TRUE); }

// A Windows handle never takes the place of a standard one.
void PlatformClaimStandardHandles() {}

void PlatformHoldStop() { AcquireSRWLockExclusive(&write_lock); }

void PlatformReleaseStop() { ReleaseSRWLockExclusive(&write_lock); }

// The console's OEM code page (866 where Russian is set up) draws the marks'
// bytes as shade blocks and code page 866 names itself; a console switched to
// UTF-8 (chcp 65001) is the exception.
bool PlatformLocaleIsUtf8() { return GetConsoleOutputCP() == CP_UTF8; }

// The console's code page tells what text is shown in, redirected or not: a
// pipe or a file is read on that console later (type, more). A code page of
// neither charset (437, 850), or no console at all (0), gets the names as the
// file holds them, as a DOS program would write them.
// Asked once: every line of a long listing asks.
PersonText PlatformPersonText() {
  static const PersonText text = [] {
    UINT page = GetConsoleOutputCP();
    if (page == CP_UTF8) return PersonText::kUtf8;
    if (page == 866) return PersonText::kCp866;
    return PersonText::kAsHeld;
  }();
  return text;
}

bool PlatformLinesEndCrLf() { return true; }
