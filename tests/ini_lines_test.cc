// The lines of file.ini, handed out where they lie in the window, are the
// lines the reader took before it did so: a line gathered byte by byte into a
// string, as fgets gathers it. Both read random and hostile files through
// windows of every size a line or its end can straddle.
#include "targets/ini_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "e2e.h"
#include "targets/layout.h"
#include "targets/synchronet.h"

namespace {

// The reader as it was: up to a LF (at most kIniLineMax bytes), its CRs
// dropped but for a line the limit cut; the data ends at a 0x1A.
bool GatheredLine(InputFile& file, std::string* line, LineEnd* first_end) {
  line->clear();
  bool any = false;
  while (file.Fill()) {
    const unsigned char* start = file.window() + file.pos();
    size_t n = std::min(file.len() - file.pos(), kIniLineMax - line->size());
    size_t k = 0;
    while (k < n && start[k] != kLf && start[k] != kEndOfFileMark) ++k;
    line->append(reinterpret_cast<const char*>(start), k);
    if (k < n && start[k] == kLf) {
      file.set_pos(file.pos() + k + 1);
      if (*first_end == LineEnd::kUnknown) {
        *first_end = !line->empty() && line->back() == '\r' ? LineEnd::kCrLf
                                                            : LineEnd::kLf;
      }
      while (!line->empty() && (line->back() == '\r')) line->pop_back();
      return true;
    }
    file.set_pos(file.pos() + k);
    any = any || k > 0;
    if (k < n) break;  // a 0x1A
    if (line->size() == kIniLineMax) return true;
  }
  while (!line->empty() && line->back() == '\r') line->pop_back();
  return any;
}

struct Lines {
  std::vector<std::string> lines;
  LineEnd first_end = LineEnd::kUnknown;
};

Lines Gathered(const std::string& path, size_t window) {
  InputFile file(window);
  Lines read;
  if (!file.Open(path, "file").ok()) return read;
  if (file.Fill() && file.window_offset() == 0 && file.pos() == 3 &&
      std::memcmp(file.window(), "\xEF\xBB\xBF", 3) == 0) {
    file.set_pos(0);
  }
  std::string line;
  while (GatheredLine(file, &line, &read.first_end)) {
    read.lines.push_back(line.substr(0, line.find('\0')));
  }
  return read;
}

Lines Scanned(const std::string& path, size_t window) {
  InputFile file(window);
  Lines read;
  if (!file.Open(path, "file").ok()) return read;
  IniLines lines(file);
  std::string_view line;
  while (lines.Next(&line)) read.lines.emplace_back(line);
  read.first_end = lines.first_end();
  EXPECT_TRUE(file.status().ok());
  return read;
}

// Pieces of hostile files: line ends of each kind, a NUL, an end-of-file
// mark, lines about the read's limit and a window's, INI lines of each kind.
std::string RandomFile(std::mt19937& random) {
  const std::vector<std::string> pieces = {
      "\n",
      "\r\n",
      "\r",
      "\r\r\n",
      std::string(1, '\0'),
      "[dir:FidoNet:CODE]",
      "[lib:FidoNet]",
      "[dir:FidoNet:OTHER]",
      "[DIR:fidonet:code]",
      "[dir:Later:X]",
      "[lib:Later]",
      "[dir:nolibrary]",
      "[broken",
      "code_prefix=FN_",
      "area_tag=TAG",
      "AREA_TAG = tag two ",
      "name=Short name",
      "path=C:\\FILES\\X",
      "path:\"C:\\x41\"",
      "name:a\\x41\\101\\\\",
      "  ; remark",
      "!eof",
      "key = value",
      "\xEF\xBB\xBF",
      "\xFF\xC2\xA0",
      "x",
  };
  std::string text;
  if (random() % 4 == 0) text = "\xEF\xBB\xBF";
  const int count = static_cast<int>(random() % 60);
  for (int i = 0; i < count; ++i) {
    const unsigned pick = random() % 100;
    if (pick < 4) {
      // About the read's limit, and past it: a CR there is kept.
      size_t length = kIniLineMax - 3 + random() % 7;
      if (random() % 8 == 0) length = 2 * kIniLineMax + random() % 3;
      std::string run(length, 'a');
      if (length >= kIniLineMax && random() % 2 == 0) {
        run[kIniLineMax - 1] = '\r';
      }
      text += run;
    } else if (pick < 5) {
      text += '\x1A';
    } else {
      text += pieces[random() % pieces.size()];
    }
  }
  return text;
}

// What the index of a file.ini holds, as one text: how its reading ended,
// its line ends and lines counted, each area's name and path.
std::string IndexRead(const std::string& path, size_t window) {
  InputFile file(window);
  if (!file.Open(path, "file").ok()) return "not opened";
  AreaIndex index;
  PresentAreas present;
  index.present = &present;
  Status s = ReadIndexLines(file, kSynchronetLayout, index);
  std::string read = s.ok() ? "ok" : s.Line();
  read += " " + std::to_string(static_cast<int>(index.line_end)) + " " +
          std::to_string(index.name_lines);
  for (int64_t lines : index.block_lines) read += " " + std::to_string(lines);
  for (const PresentAreas::Area& area : present.areas) {
    read += "\n" + std::string(present.Name(area)) + "|" +
            std::string(present.Path(area));
  }
  return read;
}

TEST(IniLines, AsGatheredThroughEveryWindow) {
  ScratchDir dir;
  const std::string path = dir / "file.ini";
  std::mt19937 random(31);
  std::vector<size_t> windows;
  for (size_t w = 1; w <= 70; ++w) windows.push_back(w);
  for (size_t w : {127, 509, 1021, 2047, 2048, 2049, 2050, 4093, 4095, 4096}) {
    windows.push_back(w);
  }
  std::vector<std::string> files = {
      "",
      "\xEF\xBB\xBF",
      "\xEF\xBB\xBF[lib:A]\r\n",
      "a\r",
      "\r\r\r",
      std::string("a\0b\r\nc\r\0\n", 10),
      "a\x1A\nb\n",
      "\x1A",
      std::string(kIniLineMax, 'a') + "\n" + "b",
      std::string(kIniLineMax - 1, 'a') + "\r\n",
      std::string(kIniLineMax, 'a') + "\x1A",
      std::string(kIniLineMax - 1, 'a') + "\r\x1A",
  };
  for (int i = 0; i < 150; ++i) files.push_back(RandomFile(random));
  for (const std::string& text : files) {
    WriteBytes(path, text);
    SCOPED_TRACE(Visible(text.substr(0, 200)));
    for (size_t window : windows) {
      SCOPED_TRACE(window);
      const Lines scanned = Scanned(path, window);
      const Lines gathered = Gathered(path, window);
      ASSERT_EQ(scanned.lines, gathered.lines);
      ASSERT_EQ(scanned.first_end, gathered.first_end);
    }
  }
}

// A file.ini of areas, most of whose lines the index reads, with hostile
// bytes between them now and then.
std::string RandomIni(std::mt19937& random) {
  const std::vector<std::string> lines = {
      "[dir:FidoNet:C{n}]",
      "[DIR:fidonet:c{n}]",
      "area_tag=T{n}",
      "AREA_TAG = t{n} ",
      "area_tag:\"x\\x41{n}\"",
      "name=Name {n}",
      "path=C:\\P{n}",
      "path:C:\\\\Q{n}",
      "code_prefix=FN_",
      "; area_tag=R{n}",
      "",
      "[lib:Later]",
      "[dir:Later:L{n}]",
      "[broken {n}",
      std::string(kIniLineMax - 9, 'a') + "area_tag=S{n}",
  };
  const std::vector<std::string> ends = {"\n", "\r\n", "\r\r\n", "\r"};
  std::string text;
  if (random() % 5 == 0) text = "\xEF\xBB\xBF";
  if (random() % 8 != 0) text += "[lib:FidoNet]\n";
  const int count = static_cast<int>(random() % 80);
  for (int i = 0; i < count; ++i) {
    std::string line = lines[random() % lines.size()];
    const size_t at = line.find("{n}");
    if (at != std::string::npos) line.replace(at, 3, std::to_string(i));
    if (random() % 40 == 0) line.insert(random() % (line.size() + 1), 1, '\0');
    text += line + ends[random() % ends.size()];
  }
  if (random() % 10 == 0) text.insert(random() % (text.size() + 1), "\x1A");
  return text;
}

// The index read through small windows is the index read through one: the
// lines handed out where they lie, or gathered across a window's end, parse
// alike.
TEST(IniLines, IndexThroughEveryWindow) {
  ScratchDir dir;
  const std::string path = dir / "file.ini";
  std::mt19937 random(437);
  for (int i = 0; i < 120; ++i) {
    std::string text = i % 4 == 0 ? RandomFile(random) : RandomIni(random);
    WriteBytes(path, text);
    SCOPED_TRACE(Visible(text.substr(0, 200)));
    const std::string whole = IndexRead(path, kWindowBytes);
    // A byte-order mark is found as such, to be read as bytes of the
    // first line, only where the first window holds more than the mark.
    const bool marked = text.starts_with("\xEF\xBB\xBF");
    for (size_t window : {1, 2, 3, 4, 5, 8, 13, 64, 2047, 2049}) {
      if (marked && window <= 3) continue;
      SCOPED_TRACE(window);
      ASSERT_EQ(IndexRead(path, window), whole);
    }
  }
}

}  // namespace
