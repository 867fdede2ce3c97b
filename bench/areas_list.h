// Realistic Orvex areas lists of any size, for the benchmark: tags, DOS paths,
// one- to three-line descriptions, links and remarks, the same for the same
// seed.
#ifndef OVX2BBS_BENCH_AREAS_LIST_H_
#define OVX2BBS_BENCH_AREAS_LIST_H_

#include <cstdint>
#include <string>

// Writes a list of this many areas, every one with a name of its own; false
// when the file cannot be written.
bool WriteAreasList(const std::string& path, int64_t areas, uint32_t seed);

#endif  // OVX2BBS_BENCH_AREAS_LIST_H_
