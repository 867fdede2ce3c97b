// The first of a few bytes in a run, found sixteen bytes at a time where the
// processor has SSE2 (every x86-64 one, so both builds), and eight at a time
// by byte_runs.h's plain arithmetic elsewhere. One look finds whichever of
// the bytes comes first: a CR or an LF, say, where memchr would look for each
// on its own. The intrinsics stand here and nowhere else.
#ifndef OVX2BBS_TEXT_BYTE_SEARCH_H_
#define OVX2BBS_TEXT_BYTE_SEARCH_H_

#include <bit>

#include "text/byte_runs.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)
inline __m128i LoadSixteen(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline unsigned Bits(__m128i marks) {
  return static_cast<unsigned>(_mm_movemask_epi8(marks));
}

// The bytes of the sixteen that are no word's, as bits (the first byte's
// lowest). Taken as signed, the bytes above kWordLast and those below
// kWordFirst are one run, from -1 up.
static_assert(kWordLast == 254 && kWordFirst < 128);
inline unsigned NotWordBits(__m128i x) {
  __m128i marks = _mm_and_si128(
      _mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(kWordLast))),
      _mm_cmplt_epi8(x, _mm_set1_epi8(kWordFirst)));
  for (unsigned char c : kNotWordBytes) {
    marks = _mm_or_si128(
        marks, _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(c))));
  }
  return Bits(marks);
}
#endif

// The first byte from p on, below end, that is a, b or c; or end. Eight
// bytes at a time on any processor.
inline const unsigned char* FindFirstOfEight(const unsigned char* p,
                                             const unsigned char* end,
                                             unsigned char a, unsigned char b,
                                             unsigned char c) {
  return FindMarked(
      p, end,
      [=](uint64_t w) {
        return MarkEqual(w, a) | MarkEqual(w, b) | MarkEqual(w, c);
      },
      [=](unsigned char x) { return x == a || x == b || x == c; });
}

// The same, sixteen bytes at a time where the processor can.
inline const unsigned char* FindFirstOf(const unsigned char* p,
                                        const unsigned char* end,
                                        unsigned char a, unsigned char b,
                                        unsigned char c) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(static_cast<char>(a));
  const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
  const __m128i vc = _mm_set1_epi8(static_cast<char>(c));
  for (; end - p >= 16; p += 16) {
    const __m128i x = LoadSixteen(p);
    const unsigned found = Bits(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)),
                     _mm_cmpeq_epi8(x, vc)));
    if (found != 0) return p + std::countr_zero(found);
  }
#endif
  return FindFirstOfEight(p, end, a, b, c);
}

// The first byte from p on, below end, that ends a word (IsWordByte false);
// or end. Eight bytes at a time on any processor.
inline const unsigned char* FindWordEndEight(const unsigned char* p,
                                             const unsigned char* end) {
  return FindMarked(p, end, MarkWordEnds,
                    [](unsigned char c) { return !IsWordByte(c); });
}

// The same, sixteen bytes at a time where the processor can.
inline const unsigned char* FindWordEnd(const unsigned char* p,
                                        const unsigned char* end) {
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const unsigned found = NotWordBits(LoadSixteen(p));
    if (found != 0) return p + std::countr_zero(found);
  }
#endif
  return FindWordEndEight(p, end);
}

// The first word byte from p on, below end; or end. Eight bytes at a time
// on any processor.
inline const unsigned char* FindWordByteEight(const unsigned char* p,
                                              const unsigned char* end) {
  return FindMarked(p, end, MarkWordBytes, IsWordByte);
}

// The same, sixteen bytes at a time where the processor can.
inline const unsigned char* FindWordByte(const unsigned char* p,
                                         const unsigned char* end) {
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const unsigned found = ~NotWordBits(LoadSixteen(p)) & 0xFFFFu;
    if (found != 0) return p + std::countr_zero(found);
  }
#endif
  return FindWordByteEight(p, end);
}

// OneBlankApart (byte_runs.h), sixteen bytes at a time where the processor
// can.
inline bool WordsOneBlankApart(const unsigned char* p,
                               const unsigned char* end) {
  bool blank_before = false;
#if defined(__SSE2__)
  const __m128i blank = _mm_set1_epi8(' ');
  auto apart = [&](const unsigned char* at) {
    const __m128i x = LoadSixteen(at);
    const unsigned blanks = Bits(_mm_cmpeq_epi8(x, blank));
    const bool ok = (NotWordBits(x) & ~blanks) == 0 &&
                    (blanks & (blanks << 1 | unsigned{blank_before})) == 0;
    blank_before = (blanks >> 15) != 0;
    return ok;
  };
  if (end - p >= 16) {
    for (; end - p >= 16; p += 16) {
      if (!apart(p)) return false;
    }
    // The last sixteen again: the bytes before the last few were looked at
    // already, with the byte before each.
    blank_before = false;
    return p == end || apart(end - 16);
  }
#endif
  return OneBlankApart(p, end, blank_before);
}

#endif  // OVX2BBS_TEXT_BYTE_SEARCH_H_
