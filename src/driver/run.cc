#include "driver/run.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "driver/areas_list.h"
#include "driver/convert.h"
#include "driver/list_rules.h"
#include "driver/reporter.h"
#include "targets/areafile.h"
#include "targets/layout.h"
#include "targets/template.h"
#include "text/charset.h"
#include "text/console.h"
#include "text/input_file.h"

namespace {

// Opens of a name that keeps leading to another file before the run gives up.
constexpr int kMostOpens = 16;

void WriteLine(Console& console, std::string_view text) {
  console.Write(text);
  console.EndLine();
}

void WriteTitle(Console& console) {
  console.Write("\r\nOrvex to BBS filearea convertor\r\n\r\n");
}

// The layouts' switches as a person reads a choice: "-T, -M or -S".
std::string SwitchChoice() {
  std::string choice;
  const std::span<const TargetLayout* const> layouts = Layouts();
  for (size_t i = 0; i < layouts.size(); ++i) {
    if (i > 0) choice += i + 1 == layouts.size() ? " or " : ", ";
    choice += std::string("-") + layouts[i]->switches[0];
  }
  return choice;
}

void WriteUsage(Console& console) {
  WriteLine(console, "Example: ovx2bbs.exe ovxareas.ini filearea.ctl <switch>");
  WriteLine(console, "Available switches are:");
  for (const TargetLayout* layout : Layouts())
    WriteLine(console, layout->usage);
}

void WriteHelp(Console& console) {
  WriteUsage(console);
  const char* const kHead[] = {
      "",
      "Usage: ovx2bbs [options] <areas list> <file-area file> <switch>",
      "",
      "Appends every area of the Orvex areas list that the file-area file does",
      "not hold yet, as blocks of the switch's layout (in either letter case,",
      "or after /, as in /T):",
  };
  for (const char* line : kHead) WriteLine(console, line);
  for (const TargetLayout* layout : Layouts()) {
    std::string lead = std::string("  -") + layout->switches[0] + "  ";
    for (const char* const* line = layout->help; *line != nullptr; ++line) {
      WriteLine(console, lead + *line);
      lead = "      ";
    }
  }
  const char* const kOptions[] = {
      "The file-area file is created when missing and is only ever appended",
      "to.",
      "",
      "Options, given before the three arguments (looked for only when there",
      "are more than three):",
      "  -n, --dry-run  read both files and print what a run would, but "
      "create,",
      "                 cut and append nothing",
      "  -v, --verbose  after the count, list each area appended: its number",
      "                 (Maximus) or code (Synchronet), its name and its path",
      "  -q, --quiet    no title, marks or count: only what -v lists and what",
      "                 went wrong (for cron)",
      "  --strict       pass over, instead of appending, an area the list's",
      "                 reading warns of: begun inside a description (and the",
      "                 area whose description it cut), a path with no \\ / or "
      ":",
      "  --check        write nothing: list the areas a run would add, those",
      "                 whose path in the file differs from the list's, and",
      "                 those of the file the list does not name (-q: only",
      "                 the first two, when not empty; -q -v: all three)",
      "  --exit-code    exit with 3 when areas were added (with -n: would be;",
      "                 with --check: when a run would add one or a path",
      "                 differs)",
      "  --charset cp866|utf-8|cp437  the file-area file's charset, when its",
      "                 start does not tell it (Synchronet: cp437 unless "
      "given)",
      "  --map FROM=TO  write a path of the list that begins with FROM with TO",
      "                 in its place, in TO's separators (repeatable; the",
      "                 longest FROM wins; a DOS FROM in any letter case)",
      "  --only GLOB, --skip GLOB  keep only the areas whose tag matches one",
      "                 --only pattern and no --skip one (repeatable; * ? "
      "[..],",
      "                 any letter case); the others are passed over in "
      "silence",
      "  --template FILE  make each new area's block from FILE, a block of the",
      "                 layout with {name} {path} {filelist} {tag} {number}",
      "                 (Synchronet: {code} {shortname} too)",
  };
  for (const char* line : kOptions) WriteLine(console, line);
  WriteLine(console, "  --print-template " + SwitchChoice());
  const char* const kLines[] = {
      "                 print the built-in block of a layout as a template",
      "  --             end of the options: the next argument is the list",
      "  -h, --help, /? this text;  --version  the version",
      "",
      "Exit status:",
      "  0    converted (with --exit-code: and no area was added)",
      "  1    a file (the template too) could not be read or written, is",
      "       not a file-area file of the switch's kind or is not safe to",
      "       append to (one line on stderr says why)",
      "  2    a wrong command line (one line on stderr names the mistake), or",
      "       a template that is not a block of the layout; nothing touched",
      "  3    with --exit-code only: converted, and areas were added (with",
      "       --check: areas to add or paths that differ)",
#ifdef _WIN32
      "  255  stopped with Ctrl-C or Ctrl-Break, by closing the console "
      "window,",
      "       by logoff or by shutdown, once the blocks being written are in",
      "",
      "More in README.txt, beside ovx2bbs.exe.",
#else
      "  255  stopped with Ctrl-C, once the blocks being written are in",
      "  SIGTERM, SIGHUP and SIGQUIT end the run by that same signal, once the",
      "  blocks being written are in the file (a shell shows 128 + its "
      "number).",
      "",
      "More in " OVX2BBS_DOCDIR "/README.md and in man ovx2bbs.",
#endif
  };
  for (const char* line : kLines) WriteLine(console, line);
}

// What the command line asks for.
struct CommandLine {
  const char* list = nullptr;
  const char* target = nullptr;
  const char* switch_arg = nullptr;      // as given, for its error line
  const TargetLayout* layout = nullptr;  // null for an invalid switch
  bool dry_run = false;  // read both files, print everything, write nothing
  bool verbose = false;  // list the areas appended after the count
  const char* template_file = nullptr;  // the sysop's own block
  bool quiet = false;      // nothing on stdout but the verbose listing
  bool strict = false;     // areas the list's reading warns of passed over
  bool exit_code = false;  // a run that added areas exits kExitAdded
  bool check = false;      // tell what differs, write nothing
  bool charset_given = false;
  Charset charset = Charset::kCp866;  // the file-area file's, when given
  ListRules rules;                    // --map, --only, --skip
};

// The options that take no value, and what each one sets.
struct Flag {
  const char* short_name;  // null for none
  const char* long_name;
  bool CommandLine::*setting;
};
constexpr Flag kFlags[] = {
    {"-n", "--dry-run", &CommandLine::dry_run},
    {"-v", "--verbose", &CommandLine::verbose},
    {"-q", "--quiet", &CommandLine::quiet},
    {nullptr, "--strict", &CommandLine::strict},
    {nullptr, "--exit-code", &CommandLine::exit_code},
    {nullptr, "--check", &CommandLine::check},
};

const Flag* FlagNamed(std::string_view arg) {
  for (const Flag& flag : kFlags) {
    if (arg == flag.long_name ||
        (flag.short_name != nullptr && arg == flag.short_name)) {
      return &flag;
    }
  }
  return nullptr;
}

bool TakesValue(std::string_view arg) {
  return arg == "--charset" || arg == "--template" || arg == "--map" ||
         arg == "--only" || arg == "--skip";
}

bool IsOption(std::string_view arg) {
  return FlagNamed(arg) != nullptr || TakesValue(arg) || arg == "--";
}

// An argument no file name is likely to be: "-x", "--x". A lone "-" is none.
bool LooksLikeOption(std::string_view arg) {
  return arg.size() > 1 && arg[0] == '-';
}

// What is wrong with an argument that looks like an option but is none here.
std::string NotAnOption(std::string_view arg) {
  if (arg == "--help" || arg == "-h" || arg == "--version") {
    return std::string(arg) + " stands alone, with nothing after it";
  }
  if (arg == "--print-template") {
    return "--print-template takes one switch: " + SwitchChoice();
  }
  return "unknown option: " + std::string(arg);
}

std::string TooFew(int count) {
  return "3 arguments needed (areas list, file-area file, switch), not " +
         std::to_string(count);
}

// Options stand before the three arguments, and only when there are more than
// three: so a file named "-n" still works in a run of three. Once three
// arguments are left, they are the arguments, whatever they look like.
// Returns what is wrong with the command line, for the line before the
// usage; empty when nothing is.
std::string ParseOptions(int argc, const char* const argv[],
                         CommandLine* line) {
  int i = 1;
  while (argc - i > 3) {
    std::string_view arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (const Flag* flag = FlagNamed(arg)) {
      line->*flag->setting = true;
      ++i;
      continue;
    }
    if (TakesValue(arg)) {
      std::string_view value = argv[i + 1];
      if (arg == "--charset") {
        if (value != "cp866" && value != "utf-8" && value != "cp437") {
          return "--charset takes cp866, utf-8 or cp437, not " +
                 std::string(value);
        }
        line->charset_given = true;
        line->charset = value == "utf-8"   ? Charset::kUtf8
                        : value == "cp437" ? Charset::kCp437
                                           : Charset::kCp866;
      } else if (arg == "--map") {
        PathMap map;
        std::string wrong = ParsePathMap(value, &map);
        if (!wrong.empty()) return wrong;
        line->rules.maps.push_back(std::move(map));
      } else if (arg == "--only" || arg == "--skip") {
        // Empty, as an unset variable leaves it, it would leave out every
        // area, or none, without a word.
        if (value.empty()) return std::string(arg) + " needs a pattern";
        (arg == "--only" ? line->rules.only : line->rules.skip)
            .emplace_back(value);
      } else {
        line->template_file = argv[i + 1];
      }
      i += 2;
      if (argc - i < 3) return TooFew(argc - i);
      continue;
    }
    if (LooksLikeOption(arg)) return NotAnOption(arg);
    // The arguments begin here, with more after them: an option put last, or
    // one word too many.
    for (int j = i + 1; j < argc; ++j) {
      if (IsOption(argv[j])) {
        return "options go before the three arguments: " + std::string(argv[j]);
      }
    }
    return "too many arguments: " + std::string(argv[i + 3]);
  }
  if (argc - i > 3) return "too many arguments: " + std::string(argv[i + 3]);
  if (argc - i < 3) {
    if (i < argc && LooksLikeOption(argv[i]) && !IsOption(argv[i])) {
      return NotAnOption(argv[i]);
    }
    return TooFew(argc - i);
  }
  line->list = argv[i];
  line->target = argv[i + 1];
  line->switch_arg = argv[i + 2];
  line->layout = LayoutOfSwitch(argv[i + 2]);
  return "";
}

// The lines of a check's second and third groups, as the listing of areas
// added has them.
std::string PresentLine(std::string_view name, std::string_view path) {
  std::string line = "  \"";
  line += name;
  line += "\"  ";
  line += path.empty() ? "(no path)" : path;
  return line;
}

std::string MovedLine(std::string_view name, std::string_view file_path,
                      std::string_view list_path) {
  return PresentLine(name, file_path) + "  ->  " + std::string(list_path);
}

// One line per area appended, in a layout to read at a glance; a check's
// own header stands before its lines.
Status WriteAddedList(Console& console, Conversion& conversion, Charset held,
                      bool headed = true, bool dry = false) {
  if (conversion.added.empty()) return Status();
  if (headed) WriteLine(console, dry ? "Would add:" : "Added:");
  return conversion.added.ForEachLine([&](std::string_view line) {
    WriteLine(console, ForPerson(line, held));
  });
}

// The steps of a conversion, each of which may end the run.
class Converter {
 public:
  Converter(const CommandLine& line, const BlockTemplate& plate,
            const RunSettings& settings, Console& console, Reporter& reporter)
      : line_(line), plate_(plate), console_(console), reporter_(reporter) {
    conversion_.list_name = line.list;
    conversion_.keep_added = line.verbose || line.check;
    conversion_.reread_every_area = settings.reread_every_area && !line.check;
    // A check shows no marks: what it finds is its listing.
    conversion_.quiet = line.quiet || line.check;
    conversion_.check = line.check;
  }

  Status Run() {
    // The file-area file is opened before the list, so a missing list still
    // leaves a new, empty file; and before the title, which must not go
    // into it.
    Status s = OpenTarget();
    if (!target_is_stdout_ && !line_.quiet) WriteTitle(console_);
    if (s.ok()) s = Repair();
    if (s.ok()) s = list_.Open(line_.list, "source file");
    if (s.ok()) s = RefuseOneFile();
    const Charset charset = FileCharset();
    reporter_.NamesIn(charset);
    if (s.ok() && line_.check) target_->KeepPresent();
    if (s.ok()) s = target_->ReadIndex(charset);
    // The maps are typed as a person's text is shown, and compared with
    // and written into paths in the file's charset.
    ListRules rules = line_.rules;
    if (s.ok()) {
      const Charset typed = PersonCharset(charset);
      Converted converted = Converted::kWhole;
      std::string map = rules.ConvertMaps(typed, charset, &converted);
      if (!map.empty()) {
        s = Status::Failure(
            "cannot write a --map path in the file's charset", line_.target,
            ForPerson(map, typed) +
                (converted == Converted::kNotUtf8
                     ? " holds bytes that are no UTF-8 character, the "
                       "charset it is typed in"
                     : " holds a character " +
                           std::string(CharsetTitle(charset)) + " lacks"));
      }
    }
    if (s.ok()) {
      AreaListReader areas(list_, charset, line_.strict, &rules);
      s = ConvertAreas(areas, *target_, console_, reporter_, conversion_);
    }
    // Status 0 means the blocks are on the disk: they are flushed there
    // before the count says how many there are. The blocks of the areas
    // handed over before a failure go out too.
    if (target_) {
      Status closed = target_->Close();
      if (s.ok()) s = closed;
    }
    if (!s.ok()) return s;
    if (line_.check) return WriteCheck(charset);
    if (!line_.quiet) {
      console_.EndLine();
      WriteLine(console_, "Total " +
                              std::to_string(conversion_.new_area_count) +
                              " new area(s)");
    }
    if (line_.verbose) {
      return WriteAddedList(console_, conversion_, charset, true,
                            line_.dry_run);
    }
    return Status();
  }

  int64_t added() const { return conversion_.new_area_count; }
  // A check found what a run would change, or a path that differs.
  bool drifted() const {
    return conversion_.new_area_count > 0 ||
           (target_ && !target_->moved().empty());
  }

 private:
  // Opens the file-area file and takes its lock, waiting for another run that
  // holds it. A run that waited may find the name leading to another file (an
  // editor saved a new copy and renamed it over the old): the blocks belong in
  // that one, so it is opened and locked instead.
  Status OpenTarget() {
    for (int attempt = 0; attempt < kMostOpens; ++attempt) {
      target_ = std::make_unique<AreaFile>();
      Status s = target_->Open(line_.target, *line_.layout, plate_,
                               line_.dry_run, line_.check);
      if (!s.ok()) return s;
      TargetFile& file = target_->file();
      s = RefuseStandardHandles(file);
      if (!s.ok()) return s;
      TargetFile::Lock lock = TargetFile::Lock::kTaken;
      s = file.TryLock(&lock);
      if (!s.ok()) return s;
      if (lock == TargetFile::Lock::kNoLocks) {
        reporter_.Note("warning: " + file.name() +
                       ": this file system cannot lock it; a second run at "
                       "the same time could mix its blocks with this one's");
      }
      if (lock == TargetFile::Lock::kBusy) {
        if (attempt == 0) {
          reporter_.Note("waiting for another run to finish with " +
                         file.name());
        }
        s = file.WaitForLock();
        if (!s.ok()) return s;
      }
      if (file.StillNamed()) return Status();
    }
    return Status::Failure(
        "cannot open target file", line_.target,
        "it was replaced again and again while this run waited for it");
  }

  // Written through two offsets at once, the console text would overwrite the
  // blocks, and the warnings would land between them: refused before
  // anything is written to either. The failure line then goes where it does
  // not touch the file.
  Status RefuseStandardHandles(const TargetFile& file) {
    target_is_stdout_ = file.IsStdout();
    if (file.IsStderr()) {
      DivertErrorLines(target_is_stdout_ ? ErrorLines::kNowhere
                                         : ErrorLines::kStdout);
      return Status::Failure(
          target_is_stdout_ ? "target file is the standard output and error"
                            : "target file is the standard error",
          line_.target);
    }
    if (target_is_stdout_) {
      return Status::Failure("target file is the standard output",
                             line_.target);
    }
    return Status();
  }

  // What a check found, in three groups: the areas a run would add, those of
  // the file whose path differs from the list's, and those of the file the
  // list does not name (a BBS holds local areas too: listed, not judged).
  // Quiet, the empty groups and the third are left out, unless verbose asks
  // for the third: so a check from cron prints nothing while the file is in
  // step.
  Status WriteCheck(Charset held) {
    const bool quiet = line_.quiet;
    const int64_t added = conversion_.new_area_count;
    if (!quiet || added > 0) {
      WriteLine(console_, "Would add " + std::to_string(added) + " area(s)" +
                              (added > 0 ? ":" : ""));
    }
    Status s = WriteAddedList(console_, conversion_, held, false);
    if (!s.ok()) return s;
    const PresentAreas& present = target_->present();
    const std::vector<PathDiffers>& moved = target_->moved();
    if (!quiet || !moved.empty()) {
      WriteLine(console_, std::to_string(moved.size()) +
                              " area(s) with another path, the file's -> "
                              "the list's" +
                              (moved.empty() ? "" : ":"));
    }
    for (const PathDiffers& m : moved) {
      const PresentAreas::Area& area = present.areas[m.area];
      WriteLine(console_, ForPerson(MovedLine(present.Name(area),
                                              present.Path(area), m.list_path),
                                    held));
    }
    if (quiet && !line_.verbose) return console_.status();
    int64_t unnamed = 0;
    for (const PresentAreas::Area& area : present.areas) {
      unnamed += area.has_name && !area.named;
    }
    if (!quiet || unnamed > 0) {
      WriteLine(console_, std::to_string(unnamed) +
                              " area(s) in the file that the list does not "
                              "name" +
                              (unnamed > 0 ? ":" : ""));
    }
    for (const PresentAreas::Area& area : present.areas) {
      if (!area.has_name || area.named) continue;
      WriteLine(
          console_,
          ForPerson(PresentLine(present.Name(area), present.Path(area)), held));
    }
    return console_.status();
  }

  // Takes back what an earlier run that died while appending left.
  Status Repair() {
    TargetFile::Repaired repaired;
    Status s = target_->file().Repair(&repaired);
    if (!s.ok() || repaired.cut_bytes < 0) return s;
    const std::string& name = target_->file().name();
    // Killed in its first block, the run left no whole one.
    const bool part_only = repaired.whole_blocks == 0;
    std::string blocks =
        part_only ? "part of a block"
                  : "the " + std::to_string(repaired.whole_blocks) +
                        (repaired.whole_blocks == 1 ? " whole block"
                                                    : " whole blocks");
    if (repaired.part_block && !part_only) blocks += " and part of one more";
    const std::string left =
        blocks + ", " + std::to_string(repaired.cut_bytes) + " bytes, it left";
    const std::string again = part_only ? "that block" : "them";
    std::string put_back = repaired.tail_bytes == 0
                               ? ""
                               : "the " + std::to_string(repaired.tail_bytes) +
                                     " bytes from its end-of-file mark on";
    std::string done;
    // A check, like a dry run, changes nothing: it tells what a run would.
    if (line_.dry_run || line_.check) {
      const std::string run =
          line_.check && !line_.dry_run ? "a run" : "a run without -n";
      done = repaired.cut_bytes == 0
                 ? run + " puts back " + put_back
                 : run + " first takes back " + left +
                       (put_back.empty() ? "" : ", puts back " + put_back) +
                       ", and appends " + again + " again";
      reporter_.Note("warning: " + name +
                     ": a run was stopped while appending; " + done);
      return s;
    }
    done = repaired.cut_bytes == 0
               ? "put back " + put_back
               : "took back " + left +
                     (put_back.empty() ? "" : " and put back " + put_back) +
                     "; this run appends " + again + " again";
    reporter_.Note("repaired target file: " + name +
                   ": a run was stopped while appending; " + done);
    return s;
  }

  // Names and paths are written in the file-area file's charset: as it says
  // (--charset), else as its start tells, else as its first bytes above 0x7F
  // tell, else, while it holds none, the list's. A failure to read them fails
  // the reading of the index that follows.
  Charset FileCharset() {
    if (line_.charset_given) return line_.charset;
    if (line_.layout->charset) return *line_.layout->charset;
    TargetFile& file = target_->file();
    if (file.IsDisk()) {
      InputFile& input = file.input();
      if (!input.AsciiOnlyStart()) return input.charset();
      bool told = false;
      Charset past = Charset::kCp866;
      if (input.CharsetPastStart(&told, &past).ok() && told) return past;
    }
    return list_.charset();
  }

  // The list would read back the blocks appended to it as areas of its own,
  // and the file would fill with junk; a device such as /dev/null may well be
  // both.
  Status RefuseOneFile() {
    bool same = false;
    Status s = target_->file().SameFileAs(list_, &same);
    if (s.ok() && same) {
      s = Status::Failure("source and target are the same file", line_.target);
    }
    return s;
  }

  const CommandLine& line_;
  const BlockTemplate& plate_;
  Console& console_;
  Reporter& reporter_;
  Conversion conversion_;
  std::unique_ptr<AreaFile> target_;
  InputFile list_;
  bool target_is_stdout_ = false;
};

// Writes out the console and tells the failure, if any: a failed run never
// exits as a success.
int Finish(Console& console, Reporter& reporter, const Status& outcome,
           int status) {
  console.Flush();
  const Status& failure = outcome.ok() ? console.status() : outcome;
  if (failure.ok()) return status;
  reporter.Failure(failure);
  return kExitFailed;
}

}  // namespace

int RunConverter(int argc, const char* const argv[],
                 const RunSettings& settings) {
  ClaimStandardHandles();
  InstallStopHandling();
  Console console;
  Reporter reporter(console);

  if (argc == 3 && std::string_view(argv[1]) == "--print-template") {
    const TargetLayout* layout = LayoutOfSwitch(argv[2]);
    if (layout != nullptr) {
      console.Write(BuiltInTemplateText(*layout));
      return Finish(console, reporter, Status(), kExitConverted);
    }
    reporter.Note("--print-template takes " + SwitchChoice() + ", not " +
                  std::string(argv[2]));
    WriteTitle(console);
    WriteUsage(console);
    return Finish(console, reporter, Status(), kExitUsage);
  }
  if (argc == 2) {
    std::string_view arg = argv[1];
    if (arg == "--version") {
      WriteLine(console, "ovx2bbs " OVX2BBS_VERSION);
      return Finish(console, reporter, Status(), kExitConverted);
    }
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      WriteTitle(console);
      WriteHelp(console);
      return Finish(console, reporter, Status(), kExitConverted);
    }
  }

  // A bare "ovx2bbs" asks for the usage; any other mistake is named first.
  CommandLine line;
  std::string mistake = argc < 2 ? "" : ParseOptions(argc, argv, &line);
  if (argc < 2 || !mistake.empty()) {
    if (!mistake.empty()) reporter.Note(mistake);
    WriteTitle(console);
    WriteUsage(console);
    return Finish(console, reporter, Status(), kExitUsage);
  }
  if (line.layout == nullptr) {
    reporter.Note("invalid switch: " + std::string(line.switch_arg));
    WriteTitle(console);
    WriteLine(console, "Invalid switch!");
    return Finish(console, reporter, Status(), kExitUsage);
  }
  // The template is checked before anything is touched: a block the BBS
  // could not read would be in the file for good.
  BlockTemplate plate = BuiltInTemplate(*line.layout);
  if (line.template_file != nullptr) {
    // A template that cannot be read fails as any file does; one that is no
    // block of the layout is a mistake of the command line's.
    std::string text;
    int status = kExitFailed;
    Status s = ReadTemplateFile(line.template_file, &text);
    if (s.ok()) {
      status = kExitUsage;
      s = MakeTemplate(line.template_file, text, *line.layout, &plate);
    }
    if (!s.ok()) {
      // Quiet, for cron: nothing on stdout but the listing.
      if (!line.quiet) WriteTitle(console);
      reporter.Failure(s);
      return status;
    }
  }
  Converter converter(line, plate, settings, console, reporter);
  Status s = converter.Run();
  const bool changes = line.check ? converter.drifted() : converter.added() > 0;
  return Finish(console, reporter, s,
                line.exit_code && changes ? kExitAdded : kExitConverted);
}
