// The indexed targets read the target once and remember what each block adds;
// the reference program reads the whole target again for every area. On
// generated areas lists and targets, both must print, write and exit the same,
// byte for byte, on a first run and on a second run over the first one's
// result.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "e2e.h"
#include "targets/layout.h"

namespace {

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  // An areas list: settings and remarks, then areas with tags, paths,
  // descriptions over lines, links, and sometimes an early end.
  std::string Source() {
    std::string s;
    if (Chance(3)) s += "Origin 2:5020/1" + Eol() + "; remark AREA not" + Eol();
    int areas = Below(9);
    for (int i = 0; i < areas; ++i) {
      s += Pick({"AREA", "area", "Area"}) + Gap() + Tag() + Gap() + Path();
      if (Chance(5)) s += " extra words";
      if (Chance(6)) s += " ;remark";
      s += Eol();
      if (!Chance(5)) {
        s += Pick({"DESC", "desc", "Desc"});
        int words = Below(5);
        for (int w = 0; w < words; ++w) {
          s += (Chance(6) ? Eol() + "  " : Gap()) + DescWord();
        }
        s += Eol();
      }
      if (!Chance(4))
        s += Pick({"LINKS", "links"}) + " 2:5020/" + Number() + Eol();
    }
    if (Chance(8)) s += "AREA";
    if (Chance(8)) s += "AREA lonely";
    if (Chance(10))
      s += "\x1A"
           "AREA after mark p";
    return s;
  }

  // A target in the layout the switch letter selects, written by hand: keys
  // in any case, remarks, other keys before the path, numbers and codes in
  // use, odd line ends and odd endings.
  std::string Target(char sw) {
    std::string s;
    eol_ = Pick({"\r\n", "\r\n", "\n", "\r"});
    if (sw == 'S') {
      // A lone CR ends no line for Synchronet's reader.
      if (eol_ == "\r") eol_ = "\n";
      s += "[lib:Main]" + Eol();
      fido_defined_ = Chance(2);
      if (fido_defined_) {
        s += "[lib:FidoNet]" + Eol();
        if (Chance(2)) s += "\tcode_prefix=FN_" + Eol();
      }
    }
    int blocks = Below(5);
    for (int i = 0; i < blocks; ++i) {
      s += sw == 'T'   ? TornadoBlock()
           : sw == 'M' ? MaximusBlock()
                       : SynchronetBlock();
    }
    if (Chance(5)) s += "; last remark" + Eol();
    switch (Below(6)) {
      case 0:  // the last line without a line end
        s += sw == 'T'   ? "Group ALL"
             : sw == 'M' ? "End FileArea"
                         : "path=c:\\f";
        break;
      case 1:
        s += "; remark without line end";
        break;
      case 2:  // an end-of-file mark the cut removes
        s += "\x1A" + std::string(Below(100), 'j');
        break;
      default:
        break;
    }
    return s;
  }

 private:
  std::string TornadoBlock() {
    std::string s = "[FileArea]" + Eol();
    if (Chance(4)) s += "ULPath c:\\up\\" + Eol();
    s += Pick({"Area", "AREA", "area"}) + Gap() + "\"" + Name() + "\"" + Eol();
    if (Chance(5)) s += "; Area \"" + Name() + "\"" + Eol();
    if (Chance(6)) s += "Name Area " + Name() + Eol();
    s += "DLPath c:\\f\\" + Eol() + "FileList c:\\f\\files.bbs" + Eol();
    return s;
  }

  // Areas found by area_tag in any case, by their short name, or by their
  // code alone, in codes the new ones may collide with.
  std::string SynchronetBlock() {
    std::string library = fido_defined_ && Chance(2) ? "FidoNet" : "Main";
    std::string s = "[dir:" + library + ":" +
                    Pick({"T1", "FILES", "GAMES", "TAG2", "Desc"}) + "]" +
                    Eol();
    if (Chance(3)) s += "\tdescription=" + Name() + Eol();
    if (Chance(2)) s += Pick({"name", "NAME"}) + "=" + Name() + Eol();
    if (Chance(2))
      s += Pick({"area_tag", "Area_Tag"}) + Gap() + "=" + Tag() + Eol();
    if (Chance(6)) s += ";area_tag=" + Tag() + Eol();
    s += "path=c:\\f\\" + Eol();
    return s;
  }

  std::string MaximusBlock() {
    std::string s = "FileArea " +
                    Pick({Number(), Number(), "0" + Number(), "Files"}) + Eol();
    if (Chance(3)) s += "        % `Desc' specifies the name" + Eol();
    if (!Chance(6))
      s += "\t" + Pick({"Desc", "DESC", "desc"}) + "\t" + Name() + Eol();
    if (Chance(6)) s += "; Desc " + Name() + Eol();
    s += "\tDownload\tFile\\A" + Eol() + "End FileArea" + Eol();
    return s;
  }

  // Names the source can produce too, so that some areas are present already.
  std::string Name() {
    int words = 1 + Below(3);
    std::string s;
    for (int w = 0; w < words; ++w)
      s += (w ? Pick({" ", "  ", "\t"}) : "") + DescWord();
    return s;
  }

  std::string DescWord() {
    if (Chance(40)) return std::string(120 + Below(140), 'x');
    return Pick({"Files",        "files",        "FILES",    "New",
                 "Utils",        "dlpath",       "FileList", "Download",
                 "upload",       "desc",         "FileArea", "End",
                 "\xE0\xE3\xE1", "\x90\xE3\xE1", "T1",       "TAG2",
                 "games",        "\"Quoted\"",   "a;b",      "area",
                 "links"});
  }

  std::string Tag() {
    return Pick({"t1", "tag2", "T3", "files", "games", "desc"});
  }
  std::string Path() {
    return Pick({"c:\\files\\", "c:\\f\\", "d:\\\xAF\xE0\xAE\\", "area", "p"});
  }
  std::string Number() { return std::to_string(Below(8)); }
  std::string Gap() { return Pick({" ", "  ", "\t"}); }
  std::string Eol() { return Chance(12) ? Pick({"\n", "\r", "\r\n"}) : eol_; }

  int Below(int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(rng_);
  }
  bool Chance(int one_in) { return Below(one_in) == 0; }
  std::string Pick(std::initializer_list<std::string> options) {
    return *(options.begin() + Below(static_cast<int>(options.size())));
  }

  std::mt19937 rng_;
  std::string eol_ = "\r\n";
  bool fido_defined_ = false;
};

struct Outcome {
  RunResult run;
  std::optional<std::string> target;
};

Outcome RunIn(const std::string& dir, const std::string& sw,
              const char* program, std::vector<std::string> env = {}) {
  RunOptions options;
  options.program = program;
  options.env = std::move(env);
  Outcome o;
  o.run = RunProgram(dir, {"src", "tgt", sw}, options);
  o.target = ReadBytes(dir + "/tgt");
  return o;
}

// With host_crlf, the reference's lone LFs stand for the CR LF line ends that
// the Windows build gives a Maximus file without a line end of its own.
void ExpectSame(const Outcome& indexed, Outcome reference, bool host_crlf) {
  EXPECT_EQ(indexed.run.status, reference.run.status);
  EXPECT_EQ(Visible(indexed.run.out), Visible(reference.run.out));
  EXPECT_EQ(indexed.run.err, reference.run.err);
  if (host_crlf && reference.target) {
    std::string& t = *reference.target;
    for (size_t at = 0; (at = t.find('\n', at)) != std::string::npos; at += 2) {
      if (at == 0 || t[at - 1] != '\r') t.insert(at, "\r");
    }
  }
  EXPECT_EQ(Visible(indexed.target.value_or("<none>")),
            Visible(reference.target.value_or("<none>")));
}

TEST(Differential, IndexedTargetsMatchRereading) {
  constexpr int kCases = 300;
  for (int seed = 1; seed <= kCases; ++seed) {
    Generator gen(static_cast<uint32_t>(seed));
    const std::span<const TargetLayout* const> layouts = Layouts();
    const TargetLayout& layout = *layouts[seed % layouts.size()];
    std::string sw = std::string("-") + layout.switches[0];
    std::string source = gen.Source();
    std::optional<std::string> target;
    if (seed % 7 != 0) target = gen.Target(layout.switches[0]);
    SCOPED_TRACE("seed " + std::to_string(seed) + " " + sw + "\nsource:\n" +
                 Visible(source) + "\ntarget:\n" +
                 Visible(target.value_or("<none>")));
    ScratchDir indexed;
    ScratchDir reference;
    for (const ScratchDir* dir : {&indexed, &reference}) {
      WriteBytes(*dir / "src", source);
      if (target) WriteBytes(*dir / "tgt", *target);
    }
    // The reference is always the Linux build, whose new files of a layout
    // of the host's line ends get LF.
    std::string data = target ? target->substr(0, target->find('\x1A')) : "";
    bool host_crlf = TestingWindowsBuild() && layout.host_line_ends &&
                     data.find_first_of("\r\n") == std::string::npos;
    // The Windows build, whose console's code page is neither UTF-8 nor 866
    // here, shows the names in its warnings as the file holds them: code page
    // 866, as the generated lists and files are. The reference shows them so
    // under a locale that names that charset, and in UTF-8 under none.
    std::vector<std::string> reference_env;
    if (TestingWindowsBuild()) reference_env = {"LC_ALL=ru_RU.CP866"};
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      ExpectSame(RunIn(indexed.path(), sw, "OVX2BBS"),
                 RunIn(reference.path(), sw, "OVX2BBS_REREAD", reference_env),
                 host_crlf);
      if (HasFailure()) return;  // one case in full says more than many
    }
  }
}

}  // namespace
