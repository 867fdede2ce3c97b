// How a text file is written: the bytes that end its lines and its data,
// and its charset.
#ifndef OVX2BBS_TEXT_TEXT_FORMAT_H_
#define OVX2BBS_TEXT_TEXT_FORMAT_H_

constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kEndOfFileMark = 0x1A;

// How lines end in a file, as far as it has been read.
enum class LineEnd { kUnknown, kCrLf, kLf };

// How a file's text is encoded.
enum class Charset { kCp866, kUtf8, kCp437 };

#endif  // OVX2BBS_TEXT_TEXT_FORMAT_H_
