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
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i found =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)),
                     _mm_cmpeq_epi8(x, vc));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(found));
    if (bits != 0) return p + std::countr_zero(bits);
  }
#endif
  return FindFirstOfEight(p, end, a, b, c);
}

#endif  // OVX2BBS_TEXT_BYTE_SEARCH_H_
