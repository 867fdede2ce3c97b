// Windows side of the platform layer: handles, not the C runtime, so that no
// byte is ever translated (the runtime's text mode turns CR LF into CR CR LF).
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

// A keyboard break waits for a block being written: the handler runs on a
// thread of its own and takes this lock before it ends the process.
SRWLOCK write_lock = SRWLOCK_INIT;

BOOL WINAPI OnBreak(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  AcquireSRWLockExclusive(&write_lock);
  ExitProcess(255);
}

}  // namespace

bool PlatformFileExists(const std::string& name) {
  if (name.empty()) return false;
  DWORD attributes = GetFileAttributesW(WideName(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool PlatformIsDiskFile(const std::string& name) {
  if (!PlatformFileExists(name)) return false;
  HANDLE h =
      CreateFileW(WideName(name).c_str(), 0,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool disk = GetFileType(h) == FILE_TYPE_DISK;
  CloseHandle(h);
  return disk;
}

bool PlatformSameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION info[2];
  const std::string* names[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    HANDLE h = CreateFileW(
        WideName(*names[i]).c_str(), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = GetFileInformationByHandle(h, &info[i]);
    CloseHandle(h);
    if (!ok) return false;
  }
  return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
         info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
         info[0].nFileIndexLow == info[1].nFileIndexLow;
}

PlatformHandle PlatformOpenRead(const std::string& name, int* err) {
  return Open(name, GENERIC_READ, OPEN_EXISTING, err);
}

PlatformHandle PlatformOpenCreate(const std::string& name, int* err) {
  return Open(name, GENERIC_WRITE, CREATE_ALWAYS, err);
}

PlatformHandle PlatformOpenUpdate(const std::string& name, int* err) {
  return Open(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, err);
}

bool PlatformIsRegular(PlatformHandle h) {
  return GetFileType(Win(h)) == FILE_TYPE_DISK;
}

bool PlatformIsTerminal(PlatformHandle h) {
  DWORD mode;
  return GetFileType(Win(h)) == FILE_TYPE_CHAR && GetConsoleMode(Win(h), &mode);
}

PlatformHandle PlatformStdout() {
  return Ours(GetStdHandle(STD_OUTPUT_HANDLE));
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

long PlatformReadAt(PlatformHandle h, int64_t offset, void* buf, size_t n,
                    int* err) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(Win(h), buf, static_cast<DWORD>(n), &got, &at)) {
    DWORD code = GetLastError();
    if (code == ERROR_HANDLE_EOF) return 0;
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

bool PlatformSeekEnd(PlatformHandle h, int* err) {
  LARGE_INTEGER zero = {};
  if (!SetFilePointerEx(Win(h), zero, nullptr, FILE_END)) {
    *err = static_cast<int>(GetLastError());
    return false;
  }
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

bool PlatformWriteAll(PlatformHandle h, const void* buf, size_t n, int* err) {
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    DWORD put = 0;
    DWORD chunk = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
    if (!WriteFile(Win(h), p, chunk, &put, nullptr)) {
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
  char* text = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER |
                               FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(err),
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                           reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason =
      n > 0 ? std::string(text, n) : "error " + std::to_string(err);
  if (text != nullptr) LocalFree(text);
  // One line, and no full stop, like every other error line.
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason;
}

void PlatformInstallBreak() { SetConsoleCtrlHandler(OnBreak, TRUE); }

void PlatformHoldBreak() { AcquireSRWLockExclusive(&write_lock); }

void PlatformReleaseBreak() { ReleaseSRWLockExclusive(&write_lock); }

// The console's OEM code page draws the marks' bytes as shade blocks itself.
bool PlatformConsoleIsUtf8() { return false; }
