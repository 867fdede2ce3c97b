/*
 * Writes a synthetic areas list as text, one block per area, drawing the filler words and link
 * numbers from one generator seeded by the caller. Tags and paths come from the loop counter
 * instead, so they stay distinct however the random draws fall.
 */
#include "areas_list.h"

#include <cstdio>
#include <random>

namespace {

// Neither table may hold "area" or "links": the list reader ends a description at either word, in
// any letter case.
const char* const kTopics[] = {
    "DOS",       "Windows",  "OS/2",     "Linux",   "Amiga",
    "Pascal",    "C",        "Fido",     "BBS",     "nodelist",
    "games",     "sound",    "pictures", "archive", "network",
    "utilities", "editors",  "modems",   "viruses", "fonts",
    "texts",     "hamradio", "science",  "finance", "music"};
const char* const kWords[] = {
    "Files",     "for",    "and",      "new",        "old",     "the",
    "shareware", "tools",  "programs", "utilities",  "sources", "documents",
    "updates",   "weekly", "daily",    "collection", "echo",    "mirror"};

template <size_t N>
const char* Pick(std::mt19937& rng, const char* const (&items)[N]) {
  // Both bounds of the distribution are inclusive, hence N - 1.
  return items[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

}  // namespace

bool WriteAreasList(const std::string& path, int64_t areas, uint32_t seed) {
  // Binary mode keeps each CR LF as written; an existing file is emptied first.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::mt19937 rng(seed);
  std::fputs("; Orvex file-echo areas\r\nOrigin 2:5020/1\r\n\r\n", f);
  // With areas at zero or below, only the header is written.
  for (int64_t i = 0; i < areas; ++i) {
    if (i % 100 == 0)
      std::fprintf(f, "; group %lld\r\n", static_cast<long long>(i / 100));
    // The number in every tag, path and description keeps the names apart.
    std::fprintf(f, "AREA FE%06llX c:\\files\\fe%06llx\\\r\n",
                 static_cast<long long>(i), static_cast<long long>(i));
    // The line is left open: a continuation or LINKS starts with the CR LF that ends it.
    std::fprintf(f, "DESC %s %s %s %lld", Pick(rng, kTopics), Pick(rng, kWords),
                 Pick(rng, kWords), static_cast<long long>(i));
    int more_lines = std::uniform_int_distribution<int>(0, 2)(rng);
    for (int l = 0; l < more_lines; ++l) {
      std::fprintf(f, "\r\n     %s %s %s", Pick(rng, kWords),
                   Pick(rng, kTopics), Pick(rng, kWords));
    }
    int links = std::uniform_int_distribution<int>(1, 4)(rng);
    std::fputs("\r\nLINKS", f);
    for (int l = 0; l < links; ++l) {
      // The net is padded to two digits, so draws of 7 and 12 give 2:5007/12.
      std::fprintf(f, " 2:50%02d/%d",
                   std::uniform_int_distribution<int>(0, 99)(rng),
                   std::uniform_int_distribution<int>(1, 999)(rng));
    }
    std::fputs("\r\n\r\n", f);
  }
  // Closing flushes what is still buffered, so a failure of that last write also returns false.
  return std::fclose(f) == 0;
}
