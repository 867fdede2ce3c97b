#include "text/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "e2e.h"
#include "text/byte_classes.h"
#include "text/charset.h"

namespace {

const std::string kMark = "\xEF\xBB\xBF";

// What a window holding the first window_bytes of the file tells, worked out
// from the file as a whole. A last 0xC2 waits for the next window. A
// character that a full window cuts off tells nothing, one that the file's
// end or an end-of-file mark cuts off is broken, and bytes after a mark tell
// nothing; a window of ASCII but for a character it cuts off tells as that
// character read on through tells.
struct Told {
  Charset charset = Charset::kCp866;
  bool ascii_only = true;
};

Told CharsetOfStart(const std::string& file, size_t window_bytes) {
  if (file.compare(0, 3, kMark) == 0) return {Charset::kUtf8, false};
  const std::string data = file.substr(0, file.find('\x1A'));
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  size_t window = std::min(window_bytes, file.size());
  const bool marked = data.size() < window;
  const bool held = window > 1 && file[window - 1] == '\xC2';
  const bool more = !marked && (held || window == window_bytes);
  window = std::min(window - (held ? 1 : 0), data.size());
  bool multi = false;
  size_t cut = window;  // where a character the window cuts off begins
  for (size_t i = 0; i < window;) {
    uint32_t code_point = 0;
    size_t length = 1;
    Utf8Found found = DecodeUtf8(p + i, window - i, &code_point, &length);
    if (found == Utf8Found::kInvalid) return {Charset::kCp866, false};
    if (found == Utf8Found::kCutOff && !more) return {Charset::kCp866, false};
    if (found == Utf8Found::kCutOff) {
      cut = i;
      break;
    }
    multi = multi || length > 1;
    i += length;
  }
  if (multi) return {Charset::kUtf8, false};
  // Read on through the character cut off, or the 0xC2 held back.
  if (!more || (cut == window && !held)) return {Charset::kCp866, true};
  uint32_t code_point = 0;
  size_t length = 1;
  bool whole = DecodeUtf8(p + cut, data.size() - cut, &code_point, &length) ==
               Utf8Found::kChar;
  return {whole ? Charset::kUtf8 : Charset::kCp866, false};
}

// The file's bytes as an InputFile hands them out: without the byte-order
// mark, and each no-break space as two blanks where it is separated. A
// window of one byte never holds both bytes of one but for the first, which
// reads on through it.
std::string BytesHandedOut(const std::string& file, size_t window_bytes,
                           bool blanked) {
  std::string bytes = file;
  size_t from = 0;
  if (bytes.compare(0, 3, kMark) == 0) from = 3;
  for (size_t at = bytes.find("\xC2\xA0", from);
       blanked && at != std::string::npos; at = bytes.find("\xC2\xA0", at)) {
    if (window_bytes == 1 && at > 0) break;
    bytes.replace(at, 2, "  ");
  }
  return bytes.substr(from);
}

struct Reading {
  Charset charset = Charset::kCp866;
  bool ascii_only = true;
  std::string bytes;
  int64_t start = 0;  // the offset of the first byte handed out
};

// Reads the file through windows of window_bytes: every window handed out
// holds a byte, fits the window and its room to read on, and goes on where
// the last one stopped.
enum class Spaces {
  kKept,
  kSeparated,
  // Read as UTF-8 once the start told its charset, as a file-area file is
  // read in the list's.
  kSeparatedInUtf8,
};

Reading ReadThrough(const std::string& name, size_t window_bytes,
                    Spaces spaces) {
  InputFile f(window_bytes);
  EXPECT_TRUE(f.Open(name, "source file").ok());
  if (spaces == Spaces::kSeparated) f.SeparateNoBreakSpaces();
  Reading r;
  // Kept, the first window is read by the first Fill.
  if (spaces != Spaces::kKept) {
    r.charset = f.charset();
    r.ascii_only = f.AsciiOnlyStart();
  }
  if (spaces == Spaces::kSeparatedInUtf8) {
    f.ReadAs(Charset::kUtf8);
    f.SeparateNoBreakSpaces();
  }
  int64_t offset = -1;
  while (f.Fill()) {
    if (offset < 0) {
      offset = r.start = f.window_offset() + static_cast<int64_t>(f.pos());
    }
    EXPECT_LT(f.pos(), f.len());
    EXPECT_LE(f.len(), window_bytes + 4);
    EXPECT_EQ(f.window_offset() + static_cast<int64_t>(f.pos()), offset);
    r.bytes.append(reinterpret_cast<const char*>(f.window()) + f.pos(),
                   f.len() - f.pos());
    offset = f.window_offset() + static_cast<int64_t>(f.len());
    f.set_pos(f.len());
  }
  EXPECT_TRUE(f.status().ok());
  if (spaces == Spaces::kKept) {
    r.charset = f.charset();
    r.ascii_only = f.AsciiOnlyStart();
  } else if (spaces == Spaces::kSeparated) {
    EXPECT_EQ(f.charset(), r.charset) << "the charset changed on the way";
  }
  return r;
}

std::string RandomFile(std::mt19937& rng, size_t ascii_start) {
  const std::string pieces[] = {
      "a",    "word ", "\r\n",     "\xC2\xA0",     "\xC2",
      "\xA0", " ",     "\xD1\x8F", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
      "\xE0", "\xE2",  "\t",       "\xE2\x82\x1A", "\xFF",
  };
  std::string text(ascii_start, 'x');
  const size_t count = std::uniform_int_distribution<size_t>(0, 60)(rng);
  for (size_t i = 0; i < count; ++i) {
    text += pieces[std::uniform_int_distribution<size_t>(
        0, std::size(pieces) - 1)(rng)];
  }
  // Now and then one mark: the bytes after it tell nothing.
  if (rng() % 4 == 0) text.insert(rng() % (text.size() + 1), "\x1A");
  return text;
}

std::vector<std::string> HostileFiles() {
  std::vector<std::string> files = {
      "",
      kMark,
      kMark + "\xC2\xA0x y",
      kMark + "\xE0\xE3",
      "\xC2\xA0z w\r\n",
      "\xC2",
      "\xC2\xC2\xA0\xC2",
      "a\xC2",
      "ab\xC2\xC4 q",
      "abcd\xE2\x82\xC2\xA0z",
      "x\xE0",
      "\xF0\x9F\x98\x80 e",
      "\x1A\xD1\x8F",
      "ab\xD1\x1A\x8F",
      std::string(5000, 'a') + "\xD1\x8F",
      std::string(4095, 'a') + "\xC2\xA0",
      std::string(4094, 'a') + "\xE2\x82\xAC tail",
      std::string(4096, 'a') + "\xE0\xE3",
  };
  std::mt19937 rng(31);
  for (int i = 0; i < 16; ++i) {
    files.push_back(RandomFile(rng, rng() % 3 == 0 ? rng() % 4200 : 0));
  }
  return files;
}

// However small the window, a file reads as its whole tells, and its start
// tells its charset as a window of its size holds it, a character cut off
// at the window's end read on through.
TEST(InputFile, HandsOutTheFileThroughEveryWindow) {
  ScratchDir dir;
  for (const std::string& file : HostileFiles()) {
    SCOPED_TRACE(Visible(file.substr(0, 80)) + "... of " +
                 std::to_string(file.size()) + " bytes");
    WriteBytes(dir / "f", file);
    // A byte-order mark must fit in the first window.
    const size_t smallest = file.compare(0, 3, kMark) == 0 ? 3 : 1;
    for (size_t window = smallest; window <= 4096; ++window) {
      const Told told = CharsetOfStart(file, window);
      for (Spaces spaces :
           {Spaces::kKept, Spaces::kSeparated, Spaces::kSeparatedInUtf8}) {
        const bool blanked =
            spaces == Spaces::kSeparatedInUtf8 ||
            (spaces == Spaces::kSeparated && told.charset == Charset::kUtf8);
        Reading r = ReadThrough(dir / "f", window, spaces);
        ASSERT_EQ(r.charset, told.charset) << "window " << window;
        ASSERT_EQ(r.ascii_only, told.ascii_only) << "window " << window;
        ASSERT_EQ(Visible(r.bytes),
                  Visible(BytesHandedOut(file, window, blanked)))
            << "window " << window << ", spaces " << static_cast<int>(spaces);
      }
    }
  }
}

// A pipe that hands the bytes over one at a time reads as the file does:
// its first window is read whole before its charset is told.
TEST(InputFile, PipeHandingBytesSlowlyReadsAsAFile) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0666), 0);
  for (const std::string& file : HostileFiles()) {
    if (file.size() > 600) continue;
    SCOPED_TRACE(Visible(file));
    WriteBytes(dir / "f", file);
    for (size_t window : {3, 4, 7, 64, 4096}) {
      SCOPED_TRACE(window);
      const Reading whole = ReadThrough(dir / "f", window, Spaces::kSeparated);
      std::thread writer([&] {
        int fd = open((dir / "pipe").c_str(), O_WRONLY);
        for (char c : file) {
          if (write(fd, &c, 1) != 1) break;
        }
        close(fd);
      });
      const Reading piped =
          ReadThrough(dir / "pipe", window, Spaces::kSeparated);
      writer.join();
      EXPECT_EQ(piped.charset, whole.charset);
      EXPECT_EQ(piped.ascii_only, whole.ascii_only);
      EXPECT_EQ(Visible(piped.bytes), Visible(whole.bytes));
    }
  }
}

// The first line that is neither blank nor a remark, line by line: lines end
// at CR LF, LF or a lone CR, the data at a mark; in UTF-8 a no-break space is
// blank, a 0xC2 before anything else text.
int64_t FirstTextLine(const std::string& file, std::string_view remark_starts,
                      bool utf8) {
  std::string data = file.substr(0, file.find('\x1A'));
  if (data.compare(0, 3, kMark) == 0) data.erase(0, 3);
  int64_t number = 1;
  for (size_t at = 0; at < data.size() || at == 0; ++number) {
    size_t end = data.find_first_of("\r\n", at);
    if (end == std::string::npos) end = data.size();
    const std::string line = data.substr(at, end - at);
    size_t i = 0;
    for (;;) {
      if (i < line.size() && IsBlankByte(static_cast<unsigned char>(line[i]))) {
        ++i;
      } else if (utf8 && line.compare(i, 2, "\xC2\xA0") == 0) {
        i += 2;
      } else {
        break;
      }
    }
    if (i < line.size() &&
        remark_starts.find(line[i]) == std::string_view::npos) {
      return number;
    }
    if (end == data.size()) break;
    at = end + (data.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (at == data.size()) break;
  }
  return 0;
}

// The files to tell apart from a file-area file, the bytes that matter
// straddling the 64 KiB that are read at a time.
TEST(InputFile, FirstLineOfTextAsLinesTellIt) {
  std::vector<std::string> files = {
      "",
      "  \r\n\t; x\r\n  % y\n\rtext",
      kMark + " ;a\r\nb",
      "\xC2\xA0\xC2\xA0;\r\n\xC2\xA0x",
      "\r\n\xC2",
      "\xC2\x1A",
      " \xC2\r\n",
      "; a\r\r\n\n\x1A"
      "text",
      "\r\n\r\n\xC2\xA0\r\n",
  };
  for (size_t before : {kWindowBytes - 1, kWindowBytes - 2, kWindowBytes}) {
    for (const char* tail :
         {"\xC2\xA0;x\r\ny", "\xC2\xA0\r\n", "\r\nq", "\n\xC2\xA0z", "\xC2"}) {
      std::string file = "; " + std::string(before - 4, 'r') + "\r\n";
      file.resize(before, ' ');
      files.push_back(file + tail);
      file[before - 1] = '\r';
      files.push_back(file + tail);
    }
  }
  std::mt19937 rng(5);
  for (int i = 0; i < 40; ++i) {
    std::string file;
    const char* pieces[] = {" ",  "\t", "\r\n", "\r",       "\n",   ";c",
                            "%c", "x",  "\xC2", "\xC2\xA0", "\xA0", "\xE0"};
    while (file.size() < 40) file += pieces[rng() % std::size(pieces)];
    files.push_back(file);
  }
  ScratchDir dir;
  for (const std::string& file : files) {
    SCOPED_TRACE(
        Visible(file.size() > 80 ? file.substr(file.size() - 80) : file));
    WriteBytes(dir / "f", file);
    for (Charset charset : {Charset::kUtf8, Charset::kCp866}) {
      for (std::string_view remarks : {";", "%;"}) {
        InputFile f;
        ASSERT_TRUE(f.Open(dir / "f", "target file").ok());
        f.ReadAs(charset);
        int64_t line = -1;
        ASSERT_TRUE(f.FirstLineOfText(remarks, &line).ok());
        EXPECT_EQ(line, FirstTextLine(file, remarks, charset == Charset::kUtf8))
            << (charset == Charset::kUtf8 ? "UTF-8" : "cp866") << " "
            << remarks;
      }
    }
  }
}

}  // namespace
