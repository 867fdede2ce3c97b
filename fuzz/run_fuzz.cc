// A whole run on any areas list and any target: no crash and no sanitizer
// report, every appended block is whole, starts on a line of its own and
// follows the target's line ends, and a second run with the same list appends
// nothing.
//
// Input: one byte that picks the target's layout (its value modulo the
// number of layouts, in the table's order: Tornado, Maximus, Synchronet), two
// bytes of source length (little endian, cut to what is there), the source, the
// target.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/run.h"
#include "memfile.h"
#include "targets/layout.h"
#include "text/charset.h"
#include "text/input_file.h"

namespace {

// The target as the first append leaves it: cut at the first 0x1A among its
// last 128 bytes.
std::string Prepared(const std::string& target) {
  size_t from = target.size() > 128 ? target.size() - 128 : 0;
  size_t mark = target.find('\x1A', from);
  return mark == std::string::npos ? target : target.substr(0, mark);
}

// Takes one line ended by eol off the front of text; false when there is none.
bool TakeLine(std::string& text, const std::string& eol, std::string* line) {
  size_t end = text.find(eol);
  if (end == std::string::npos) return false;
  *line = text.substr(0, end);
  text.erase(0, end + eol.size());
  return line->find_first_of("\r\n") == std::string::npos;
}

bool StartsWith(const std::string& s, const std::string& head) {
  return s.compare(0, head.size(), head) == 0;
}

// A value Synchronet's reader reads back whole: no more bytes than it keeps,
// no blank at either end (which it trims), no 0xFF (which ends it).
bool WholeValue(const std::string& line, const std::string& key, size_t most) {
  if (!StartsWith(line, key + "=")) return false;
  std::string value = line.substr(key.size() + 1);
  return !value.empty() && value.size() <= most && value.front() != ' ' &&
         value.back() != ' ' && value.find('\xFF') == std::string::npos;
}

// True when text is a run of whole [dir:FidoNet:CODE] sections, the library's
// own first when the target did not define it.
bool WholeSynchronetBlocks(std::string text, const std::string& eol) {
  std::string line;
  if (StartsWith(text, "[lib:FidoNet]" + eol)) text.erase(0, 13 + eol.size());
  while (!text.empty()) {
    if (!TakeLine(text, eol, &line) || !StartsWith(line, "[dir:FidoNet:") ||
        line.back() != ']') {
      return false;
    }
    std::string code = line.substr(13, line.size() - 14);
    if (code.empty() || code.size() > 16 ||
        code.find_first_of("\\/|<>*?+[]:=\";,.% ") != std::string::npos) {
      return false;
    }
    for (char c : code) {
      if (c < '!' || c > '~' || (c >= 'a' && c <= 'z')) return false;
    }
    if (!TakeLine(text, eol, &line) || !WholeValue(line, "description", 60) ||
        !TakeLine(text, eol, &line) || !WholeValue(line, "name", 25) ||
        !TakeLine(text, eol, &line) || !WholeValue(line, "area_tag", 60) ||
        !TakeLine(text, eol, &line) || !WholeValue(line, "path", 100)) {
      return false;
    }
  }
  return true;
}

// True when text is a run of whole blocks of the layout with these line ends.
bool WholeBlocks(std::string text, char layout, const std::string& eol) {
  if (layout == 'S') return WholeSynchronetBlocks(text, eol);
  const bool tornado = layout == 'T';
  const std::vector<std::string> fixed_tornado = {"Scan_NewFiles  Yes",
                                                  "DL_Security    0",
                                                  "UL_Security    0",
                                                  "List_Security  0",
                                                  "Show_Security  0",
                                                  "Group          ALL",
                                                  ";"};
  std::string line;
  while (!text.empty()) {
    if (tornado) {
      std::string path;
      if (!TakeLine(text, eol, &line) || line != "[FileArea]") return false;
      if (!TakeLine(text, eol, &line) ||
          !StartsWith(line, "Name           \"") || line.back() != '"' ||
          line.size() < 17) {
        return false;
      }
      if (!TakeLine(text, eol, &line) || !StartsWith(line, "DLPath         ")) {
        return false;
      }
      path = line.substr(15);
      // The file list lies inside the directory, whatever the path ends with.
      std::string list_dir = path;
      if (!path.empty() && path.back() != '\\' && path.back() != '/') {
        bool unix_path = path.find('/') != std::string::npos &&
                         path.find('\\') == std::string::npos;
        list_dir += unix_path ? "/" : "\\";
      }
      if (!TakeLine(text, eol, &line) ||
          line != "FileList       " + list_dir + "FILES.BBS") {
        return false;
      }
      if (!TakeLine(text, eol, &line) || line != "ULPath         " + path) {
        return false;
      }
      for (const std::string& fixed : fixed_tornado) {
        if (!TakeLine(text, eol, &line) || line != fixed) return false;
      }
    } else {
      if (!TakeLine(text, eol, &line) || !StartsWith(line, "FileArea "))
        return false;
      if (!TakeLine(text, eol, &line) || line != "   ACS          Demoted") {
        return false;
      }
      if (!TakeLine(text, eol, &line) ||
          !StartsWith(line, "   Desc         ")) {
        return false;
      }
      if (!TakeLine(text, eol, &line) ||
          !StartsWith(line, "   Download     ")) {
        return false;
      }
      std::string path = line.substr(16);
      if (!TakeLine(text, eol, &line) || line != "   Upload       " + path) {
        return false;
      }
      if (!TakeLine(text, eol, &line) || line != "End FileArea") return false;
      if (!TakeLine(text, eol, &line) || line != ";") return false;
    }
  }
  return true;
}

int Run(const MemFile& source, const MemFile& target,
        const TargetLayout& layout, const char* charset = nullptr) {
  const char sw[] = {'-', layout.switches[0], '\0'};
  std::vector<const char*> argv = {"ovx2bbs"};
  if (charset != nullptr) argv.insert(argv.end(), {"--charset", charset});
  argv.insert(argv.end(), {source.name.c_str(), target.name.c_str(), sw});
  argv.push_back(nullptr);
  return RunConverter(static_cast<int>(argv.size()) - 1, argv.data());
}

// The charset the first run wrote in when the target's start told none: the
// one its bytes past that start tell, else the list's. The second run is told
// it, since code page 866 bytes that a fuzzer makes up may well read as UTF-8
// once they are the target's first bytes.
const char* WrittenCharset(const MemFile& source, const MemFile& target) {
  InputFile list;
  InputFile file;
  if (!list.Open(source.name, "source file").ok() ||
      !file.Open(target.name, "target file").ok() || !file.AsciiOnlyStart()) {
    return nullptr;
  }
  bool told = false;
  Charset past = Charset::kCp866;
  if (!file.CharsetPastStart(&told, &past).ok()) return nullptr;
  return CharsetName(told ? past : list.charset());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The console's text is not what is checked here.
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  close(null);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const TargetLayout& layout = *Layouts()[data[0] % Layouts().size()];
  size_t source_size = std::min<size_t>(data[1] | data[2] << 8, size - 3);
  const uint8_t* rest = data + 3;
  std::string before(reinterpret_cast<const char*>(rest + source_size),
                     size - 3 - source_size);
  MemFile source = MakeMemFile(rest, source_size);
  MemFile target = MakeMemFile(before.data(), before.size());

  // A layout of its own charset writes in it whatever the files say.
  const char* written =
      layout.charset ? nullptr : WrittenCharset(source, target);
  int first = Run(source, target, layout);
  std::string after = ReadMemFile(target);
  // A run that appends nothing leaves the target as it was, mark included.
  std::string prepared = after == before ? before : Prepared(before);
  if (first != 0) {
    // The only failure a memory file can meet: a mark the cut leaves in place.
    if (first != 1 || after != before) std::abort();
  } else {
    if (!StartsWith(after, prepared)) std::abort();
    std::string added = after.substr(prepared.size());
    // Synchronet's reader ends a line at a LF alone.
    size_t first_end = layout.switches[0] == 'S'
                           ? prepared.find('\n')
                           : prepared.find_first_of("\r\n");
    if (layout.switches[0] == 'S' && first_end != std::string::npos &&
        first_end > 0 && prepared[first_end - 1] == '\r') {
      --first_end;
    }
    // A file without a line end yet: the host's (LF here) for a layout that
    // asks for it, else CR LF.
    std::string eol = first_end == std::string::npos
                          ? (layout.host_line_ends ? "\n" : "\r\n")
                      : prepared[first_end] == '\n' ? "\n"
                                                    : "\r\n";
    char last = prepared.empty() ? '\n' : prepared.back();
    // A block starts on a line of its own: a lone CR at the end gets the LF
    // that completes it, any other last byte a line end.
    std::string completes = last == '\r' ? "\n" : last == '\n' ? "" : eol;
    if (!added.empty()) {
      if (!StartsWith(added, completes)) std::abort();
      added.erase(0, completes.size());
    }
    if (!WholeBlocks(added, layout.switches[0], eol)) std::abort();
    if (Run(source, target, layout, written) != 0) std::abort();
    if (ReadMemFile(target) != after) std::abort();
  }
  close(source.fd);
  close(target.fd);
  return 0;
}
