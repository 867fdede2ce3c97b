// Times whole conversions of generated areas lists: into an empty target, then
// again into the target that run produced (every area present), for both
// targets, beside the floor of moving the same bytes at all and the cost of
// splitting them into words (`LC_ALL=C wc -w`). The floor of a conversion into
// a new file is reading the list and writing that many bytes into a new file
// (`cat list > /dev/null; cat produced > new`), and its durable floor the same
// with the new file then synced to the disk (`sync new`), as the program syncs
// what it appended; the floor of a rerun is looking at every byte of both once
// (`LC_ALL=C wc -l list file`).
//
// Up to a million areas, a third row ("check") times --check against the
// file the second found complete, every path the same.
//
//   ovx2bbs_bench [--max AREAS] [--repeat N] [--dir DIR]
//
// --max 1000000 leaves out the 10,000,000-area rows (about 8 GB of files and
// fifteen minutes more) on a small machine.
//
// Each figure is the fastest of N runs (3 by default), so that a busy moment of
// the machine does not pass for the program's cost.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "areas_list.h"
#include "driver/run.h"
#include "targets/layout.h"

namespace {

struct Measure {
  double seconds = 0;
  double peak_mb = 0;
  int status = -1;
};

int64_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// Runs fn in a child with stdout on /dev/null, timing it and reading its peak
// memory.
template <typename Fn>
Measure InChild(Fn fn) {
  Measure m;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    _exit(fn());
  }
  int status = 0;
  struct rusage usage;
  wait4(pid, &status, 0, &usage);
  m.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  m.peak_mb = usage.ru_maxrss / 1024.0;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return m;
}

// Runs the program with one option before the three arguments, or none.
Measure Convert(const std::string& source, const std::string& target,
                const char* sw, const char* option = nullptr) {
  return InChild([&] {
    const char* argv[] = {"ovx2bbs", source.c_str(), target.c_str(), sw,
                          nullptr};
    const char* option_argv[] = {"ovx2bbs",      option, source.c_str(),
                                 target.c_str(), sw,     nullptr};
    return option != nullptr ? RunConverter(5, option_argv)
                             : RunConverter(4, argv);
  });
}

// A check keeps the name and path of every area of the file, beyond the
// hashes a run keeps: its rows go up to this many areas.
constexpr int64_t kMostChecked = 1000000;

Measure CountWords(const std::string& source, const std::string& target) {
  return InChild([&] {
    setenv("LC_ALL", "C", 1);
    execlp("wc", "wc", "-w", source.c_str(), target.c_str(), nullptr);
    return 127;
  });
}

// Reads the list and writes the produced file's bytes into a new file, synced
// to the disk when durable.
Measure NewFileFloor(const std::string& source, const std::string& produced,
                     const std::string& copy, bool durable) {
  std::remove(copy.c_str());
  Measure m = InChild([&] {
    const char* script =
        durable ? "cat \"$1\" > /dev/null && cat \"$2\" > \"$3\" && sync \"$3\""
                : "cat \"$1\" > /dev/null && cat \"$2\" > \"$3\"";
    execlp("sh", "sh", "-c", script, "sh", source.c_str(), produced.c_str(),
           copy.c_str(), nullptr);
    return 127;
  });
  std::remove(copy.c_str());
  return m;
}

// Looks at every byte of both files once.
Measure RerunFloor(const std::string& source, const std::string& target) {
  return InChild([&] {
    setenv("LC_ALL", "C", 1);
    execlp("wc", "wc", "-l", source.c_str(), target.c_str(), nullptr);
    return 127;
  });
}

// The fastest of repeat runs.
template <typename Fn>
Measure Fastest(int repeat, Fn fn) {
  Measure best = fn();
  for (int r = 1; r < repeat; ++r) {
    Measure again = fn();
    if (again.seconds < best.seconds) best = again;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int64_t max_areas = 10000000;
  int repeat = 3;
  std::string dir = "/tmp";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--max") == 0) max_areas = std::atoll(argv[i + 1]);
    if (std::strcmp(argv[i], "--dir") == 0) dir = argv[i + 1];
    if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::atoi(argv[i + 1]);
  }
  std::string work = dir + "/ovx2bbs-bench-XXXXXX";
  if (mkdtemp(work.data()) == nullptr) {
    std::perror("ovx2bbs_bench: cannot make a scratch directory");
    return 1;
  }
  std::printf(
      "%-10s %9s %-7s %8s %12s %8s %8s %8s %8s %8s %9s %9s %8s %8s %6s\n",
      "target", "areas", "run", "seconds", "areas/s", "MB/s", "peak MB",
      "-v MB", "floor s", "x floor", "durable s", "x durable", "wc -w s",
      "x wc", "x10");
  for (const TargetLayout* layout : Layouts()) {
    // Its switch, and its name as the table of figures shows it.
    std::string title = layout->title;
    for (char& c : title) c = static_cast<char>(std::tolower(c));
    const std::string sw = std::string("-") + layout->switches[0];
    const char* kind[] = {sw.c_str(), title.c_str()};
    double previous[3] = {0, 0, 0};
    for (int64_t areas = 1000; areas <= max_areas; areas *= 10) {
      std::string source = work + "/ovxareas.ini";
      std::string target = work + "/filearea";
      if (!WriteAreasList(source, areas, 1)) {
        std::perror("ovx2bbs_bench: cannot write the areas list");
        return 1;
      }
      std::remove(target.c_str());
      const int runs = areas <= kMostChecked ? 3 : 2;
      for (int run = 0; run < runs; ++run) {
        Measure m;
        int64_t before = 0;
        int64_t after = 0;
        for (int r = 0; r < repeat; ++r) {
          // Every "new" run starts from no target; "present" runs append
          // nothing.
          if (run == 0) std::remove(target.c_str());
          before = FileSize(target);
          Measure one =
              Convert(source, target, kind[0], run == 2 ? "--check" : nullptr);
          after = FileSize(target);
          if (one.status != 0) {
            std::fprintf(stderr, "ovx2bbs_bench: run failed with status %d\n",
                         one.status);
            return 1;
          }
          if (r == 0 || one.seconds < m.seconds) m.seconds = one.seconds;
          if (one.peak_mb > m.peak_mb) m.peak_mb = one.peak_mb;
        }
        // The peak memory of the same run with the verbose listing, which
        // lists every area a new file gets.
        char verbose_mb[16] = "-";
        if (run == 0) {
          std::string listed = target + ".listed";
          std::remove(listed.c_str());
          Measure v = Convert(source, listed, kind[0], "-v");
          std::remove(listed.c_str());
          if (v.status != 0) {
            std::fprintf(stderr,
                         "ovx2bbs_bench: -v run failed with status %d\n",
                         v.status);
            return 1;
          }
          std::snprintf(verbose_mb, sizeof verbose_mb, "%.1f", v.peak_mb);
        }
        Measure wc =
            Fastest(repeat, [&] { return CountWords(source, target); });
        Measure floor = Fastest(repeat, [&] {
          return run == 0
                     ? NewFileFloor(source, target, target + ".copy", false)
                     : RerunFloor(source, target);
        });
        // A rerun appends nothing, so it has nothing to make durable.
        Measure durable;
        if (run == 0) {
          durable = Fastest(repeat, [&] {
            return NewFileFloor(source, target, target + ".copy", true);
          });
        }
        // Bytes read (source and target) and written (target).
        double mb =
            static_cast<double>(FileSize(source) + before + (after - before)) /
            1e6;
        char growth[16] = "";
        if (previous[run] > 0) {
          std::snprintf(growth, sizeof growth, "%.1f",
                        m.seconds / previous[run]);
        }
        previous[run] = m.seconds;
        char durable_seconds[16] = "-";
        char durable_ratio[16] = "-";
        if (run == 0) {
          std::snprintf(durable_seconds, sizeof durable_seconds, "%.3f",
                        durable.seconds);
          std::snprintf(durable_ratio, sizeof durable_ratio, "%.2f",
                        m.seconds / durable.seconds);
        }
        std::printf(
            "%-10s %9lld %-7s %8.3f %12.0f %8.1f %8.1f %8s %8.3f %8.2f %9s %9s "
            "%8.3f %8.2f %6s\n",
            kind[1], static_cast<long long>(areas),
            run == 0   ? "new"
            : run == 1 ? "present"
                       : "check",
            m.seconds, areas / m.seconds, mb / m.seconds, m.peak_mb, verbose_mb,
            floor.seconds, m.seconds / floor.seconds, durable_seconds,
            durable_ratio, wc.seconds, m.seconds / wc.seconds, growth);
        std::fflush(stdout);
      }
      std::remove(source.c_str());
      std::remove(target.c_str());
    }
  }
  rmdir(work.c_str());
  return 0;
}
