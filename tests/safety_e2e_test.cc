// The file-area file as root meets it on a shared box, and as a crash or a
// race leaves it: a run as root never writes where another user could have
// pointed it, never writes a file that is not under its name, and the run
// after a crash takes back what the crash left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "e2e.h"

namespace {

const std::string kList = "AREA a c:\\a\\ DESC Apps\r\nAREA b c:\\b\\\r\n";
const std::string kBlocks =
    Tornado("Apps", "C:\\A\\") + Tornado("B", "C:\\B\\");
// Waits until the host's file says so; false when it does not within a
// minute.
bool WaitForProc(const std::string& path,
                 bool (*says)(const std::string&, const std::string&),
                 const std::string& what) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (says(ReadBytes(path).value_or(""), what)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// The process holds a lock, as /proc/locks lists them.
bool WaitForLockOf(pid_t pid) {
  return WaitForProc(
      "/proc/locks",
      [](const std::string& text, const std::string& holder) {
        return text.find(holder) != std::string::npos;
      },
      " " + std::to_string(pid) + " ");
}

// The process sleeps in a read, as /proc/<pid>/syscall shows.
bool WaitForReadOf(pid_t pid) {
  return WaitForProc(
      "/proc/" + std::to_string(pid) + "/syscall",
      [](const std::string& text, const std::string& call) {
        return text.rfind(call, 0) == 0;
      },
      std::to_string(SYS_read) + " ");
}

const std::string kSecret =
    "echo root's own\n\x1A"
    "TAIL";

std::string RunAsThatUser() {
  return " (run it as that user: sudo -u nobody ovx2bbs ..., or su -s "
         "/bin/sh nobody -c 'ovx2bbs ...')";
}

std::string KeepItSafe() {
  return " (keep the file in a folder that only root may write, or run it as "
         "the user the BBS runs as)";
}

std::string Refused(const std::string& target, const std::string& why,
                    const std::string& hint) {
  return "ovx2bbs: target file is not safe for root to append to: " + target +
         ": " + why + hint + "\n";
}

// Every entry below dir as it stands: kind, owner, mode, and the bytes of a
// file or the target of a link; so that a refused run can be seen to have
// made and changed nothing anywhere.
std::map<std::string, std::string> Tree(const std::string& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    std::string path = entry.path().string();
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    std::string what =
        std::to_string(st.st_uid) + " " + std::to_string(st.st_mode) + " ";
    if (S_ISLNK(st.st_mode)) {
      what += "-> " + std::filesystem::read_symlink(path).string();
    } else if (S_ISREG(st.st_mode)) {
      what += Visible(ReadBytes(path).value_or("(unreadable)"));
    }
    tree[path.substr(dir.size())] = what;
  }
  return tree;
}

class AsRoot : public testing::Test {
 protected:
  void SetUp() override {
    if (TestingWindowsBuild()) GTEST_SKIP() << "Windows has no root to guard";
    if (geteuid() != 0) GTEST_SKIP() << "only a run as root is refused";
    struct passwd* pw = getpwnam("nobody");
    if (pw == nullptr) GTEST_SKIP() << "this machine has no user nobody";
    nobody_ = pw->pw_uid;
    nobody_group_ = pw->pw_gid;
  }
  void GiveToNobody(const std::string& path) {
    ASSERT_EQ(lchown(path.c_str(), nobody_, nobody_group_), 0) << path;
  }
  // A folder of its own, and files in it: folders end in '/', "name>target"
  // is a symbolic link, anything else a file holding text.
  void Make(const ScratchDir& dir, std::initializer_list<const char*> entries,
            const std::string& text) {
    for (std::string entry : entries) {
      size_t arrow = entry.find('>');
      if (arrow != std::string::npos) {
        ASSERT_EQ(symlink(entry.substr(arrow + 1).c_str(),
                          (dir / entry.substr(0, arrow)).c_str()),
                  0)
            << entry;
      } else if (entry.back() == '/') {
        ASSERT_EQ(mkdir((dir / entry).c_str(), 0755), 0) << entry;
      } else {
        WriteBytes(dir / entry, text);
      }
    }
  }
  uid_t nobody_ = 0;
  gid_t nobody_group_ = 0;
};

// A folder another user controls (owns, or may write), a file another user
// owns, and a link in such a folder or into one: root's run refuses them,
// creates nothing and changes nothing, not even the tail after a 0x1A.
TEST_F(AsRoot, RefusesWhatAnotherUserControls) {
  struct {
    const char* name;
    const char* target;  // the name given, under dir
    const char* err;     // after "target file is not safe ...: <target>: "
    std::string hint;
  } rows[] = {
      {"LinkInFolderOfAnotherUser", "bbs/profile-link",
       "its folder bbs belongs to nobody", RunAsThatUser()},
      {"DanglingLinkInFolderOfAnotherUser", "bbs/dangling",
       "its folder bbs belongs to nobody", RunAsThatUser()},
      {"FileInFolderOfAnotherUser", "bbs/own.bbs",
       "its folder bbs belongs to nobody", RunAsThatUser()},
      {"LinkIntoFolderOfAnotherUser", "into-bbs",
       "its folder ./bbs belongs to nobody", RunAsThatUser()},
      {"FileOfAnotherUser", "theirs.bbs", "the file belongs to nobody",
       RunAsThatUser()},
      {"FolderWritableByAll", "open/tgt",
       "its folder open may be written by all users", KeepItSafe()},
      {"FolderWritableByGroup", "shared/tgt",
       "its folder shared may be written by the group root", KeepItSafe()},
      {"FileWritableByGroup", "group.bbs",
       "the file may be written by the group root", KeepItSafe()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    WriteBytes(dir / "src", kList);
    ASSERT_EQ(mkdir((dir / "secret").c_str(), 0700), 0);
    WriteBytes(dir / "secret/profile", kSecret);
    ASSERT_EQ(mkdir((dir / "bbs").c_str(), 0755), 0);
    ASSERT_EQ(symlink("../secret/profile", (dir / "bbs/profile-link").c_str()),
              0);
    ASSERT_EQ(symlink("../secret/evil.sh", (dir / "bbs/dangling").c_str()), 0);
    WriteBytes(dir / "bbs/own.bbs", "");
    for (const char* mine :
         {"bbs", "bbs/profile-link", "bbs/dangling", "bbs/own.bbs"}) {
      GiveToNobody(dir / mine);
    }
    ASSERT_EQ(symlink("bbs/own.bbs", (dir / "into-bbs").c_str()), 0);
    WriteBytes(dir / "theirs.bbs", "");
    GiveToNobody(dir / "theirs.bbs");
    for (const char* folder : {"open", "shared"}) {
      ASSERT_EQ(mkdir((dir / folder).c_str(), 0755), 0);
      WriteBytes(dir / folder + "/tgt", "");
    }
    ASSERT_EQ(chmod((dir / "open").c_str(), 0777), 0);
    ASSERT_EQ(chmod((dir / "shared").c_str(), 0775), 0);
    WriteBytes(dir / "group.bbs", "");
    ASSERT_EQ(chmod((dir / "group.bbs").c_str(), 0664), 0);

    RunResult r = RunProgram(dir.path(), {"src", row.target, "-T"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kTitle);
    EXPECT_EQ(r.err, std::string("ovx2bbs: target file is not safe for root "
                                 "to append to: ") +
                         row.target + ": " + row.err + row.hint + "\n");
    EXPECT_EQ(Visible(ReadBytes(dir / "secret/profile").value_or("")),
              Visible(kSecret));
    EXPECT_FALSE(ReadBytes(dir / "secret/evil.sh")) << "a file was created";
    for (const char* empty :
         {"bbs/own.bbs", "theirs.bbs", "open/tgt", "shared/tgt", "group.bbs"}) {
      EXPECT_EQ(ReadBytes(dir / empty), "") << empty;
    }
  }
}

// The same link, run as the user who owns the folder, is that user's own
// business: the run goes through it, and through a folder of its own swapped
// for a link further up. Root's run goes through a link in a folder only root
// may write, to a file in such a folder.
TEST_F(AsRoot, FollowsLinksWhereOnlyTheOwnerWrites) {
  if (!NobodyCannotRun().empty()) GTEST_SKIP() << NobodyCannotRun();
  ScratchDir dir;
  WriteBytes(dir / "src", kList);
  ASSERT_EQ(mkdir((dir / "bbs").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "bbs/real").c_str(), 0755), 0);
  WriteBytes(dir / "bbs/real/filearea.bbs", "; mine\r\n");
  ASSERT_EQ(symlink("real/filearea.bbs", (dir / "bbs/link").c_str()), 0);
  for (const char* mine :
       {"bbs", "bbs/real", "bbs/real/filearea.bbs", "bbs/link"}) {
    GiveToNobody(dir / mine);
  }
  RunOptions as_nobody;
  as_nobody.as_nobody = true;
  RunResult r =
      RunProgram(dir.path() + "/bbs", {"../src", "link", "-T"}, as_nobody);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir / "bbs/real/filearea.bbs"), "; mine\r\n" + kBlocks);
  Make(dir, {"bbs/home/", "bbs/home/files>../real", "bbs/real/other.bbs"},
       "; mine\r\n");
  for (const char* mine :
       {"bbs/home", "bbs/home/files", "bbs/real/other.bbs"}) {
    GiveToNobody(dir / mine);
  }
  r = RunProgram(dir.path(), {"src", "bbs/home/files/other.bbs", "-T"},
                 as_nobody);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir / "bbs/real/other.bbs"), "; mine\r\n" + kBlocks);

  ASSERT_EQ(mkdir((dir / "root").c_str(), 0755), 0);
  WriteBytes(dir / "root/filearea.bbs", "; root's\r\n");
  ASSERT_EQ(symlink("root/filearea.bbs", (dir / "link").c_str()), 0);
  r = RunProgram(dir.path(), {"src", "link", "-T"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir / "root/filearea.bbs"), "; root's\r\n" + kBlocks);
  struct stat st;
  ASSERT_EQ(lstat((dir / "link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
}

// A folder another user owns anywhere on the way lets that user swap what is
// below it, at any moment, for a link to a folder of root's: root's run refuses
// the name whether the swap was made or not, wherever on the way the folder
// stands, and makes and changes nothing anywhere, behind the link least of all
// (no file, no undo record).
TEST_F(AsRoot, RefusesAFolderOfAnotherUserAnywhereOnTheWay) {
  ScratchDir dir;
  WriteBytes(dir / "src", kList);
  Make(dir,
       {"secret/", "secret/filearea.bbs", "home/", "home/bbs/",
        "home/bbs/filearea.bbs", "swapped/", "swapped/bbs.old/",
        "swapped/bbs.old/filearea.bbs", "planted/", "real/", "real/bbs/",
        "real/bbs/filearea.bbs", "root/", "via>home/bbs"},
       "; root's\r\n");
  ASSERT_EQ(chmod((dir / "secret").c_str(), 0700), 0);
  // As nobody would: mv bbs bbs.old && ln -s <secret> bbs.
  ASSERT_EQ(symlink((dir / "secret").c_str(), (dir / "swapped/bbs").c_str()),
            0);
  ASSERT_EQ(symlink("../real", (dir / "planted/home").c_str()), 0);
  for (const char* theirs :
       {"home", "swapped", "swapped/bbs", "planted", "planted/home"}) {
    GiveToNobody(dir / theirs);
  }
  struct {
    const char* name;
    const char* target;
    const char* err;
  } rows[] = {
      {"FolderAboveTheFilesFolder", "home/bbs/filearea.bbs",
       "its folder home belongs to nobody"},
      {"ThatFolderSwappedToALink", "swapped/bbs/filearea.bbs",
       "its folder swapped belongs to nobody"},
      {"NewFileBehindTheLink", "swapped/bbs/t.bbs",
       "its folder swapped belongs to nobody"},
      {"LinkPlantedOneFolderHigher", "planted/home/bbs/filearea.bbs",
       "its folder planted belongs to nobody"},
      {"ThroughALinkOfRoots", "via/filearea.bbs",
       "its folder ./home belongs to nobody"},
      {"ClimbingBackUp", "root/../home/bbs/t.bbs",
       "its folder root/../home belongs to nobody"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto before = Tree(dir.path());
    RunResult r = RunProgram(dir.path(), {"src", row.target, "-T"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kTitle);
    EXPECT_EQ(r.err, Refused(row.target, row.err, RunAsThatUser()));
    EXPECT_EQ(Tree(dir.path()), before);
  }
}

// A sticky folder that all may write, as /tmp is: no one may rename or remove
// an entry there but its owner, so root's run goes through a folder of root's
// in it, and through none of another user's, which that user could swap. Nor
// through a link, even one of root's: any user may move a link of root's in
// there from a folder of that user's, or link one a second time where the
// host allows it, which leaves it root's. The file itself is never kept
// there: files are made beside it.
TEST_F(AsRoot, StickyFolderPassedOnlyThroughRootsOwn) {
  ScratchDir dir;
  WriteBytes(dir / "src", kList);
  Make(dir,
       {"sticky/", "sticky/mine/", "sticky/mine/filearea.bbs",
        "sticky/mine/linked.bbs", "sticky/my-link>mine", "sticky/theirs/",
        "sticky/their-link>mine", "sticky/their-file-link>mine/filearea.bbs",
        "sticky/filearea.bbs", "sticky/open/", "sticky/open/mine/",
        "sticky/open/mine/filearea.bbs", "secret/", "secret/filearea.bbs",
        "home/", "home/to-secret>../secret", "root/",
        "root/to-secret>../secret"},
       "; root's\r\n");
  ASSERT_EQ(chmod((dir / "secret").c_str(), 0700), 0);
  // As nobody would, from a folder of nobody's: mv to-secret ../sticky/moved;
  // and, where the host lets users link to files of others, ln.
  GiveToNobody(dir / "home");
  ASSERT_EQ(
      rename((dir / "home/to-secret").c_str(), (dir / "sticky/moved").c_str()),
      0);
  ASSERT_EQ(
      link((dir / "root/to-secret").c_str(), (dir / "sticky/linked").c_str()),
      0);
  ASSERT_EQ(chmod((dir / "sticky").c_str(), 01777), 0);
  // Root's, but open to all: as nobody would, mv ~/open ../sticky/open.
  ASSERT_EQ(chmod((dir / "sticky/open").c_str(), 01777), 0);
  for (const char* theirs :
       {"sticky/theirs", "sticky/their-link", "sticky/their-file-link"}) {
    GiveToNobody(dir / theirs);
  }
  struct {
    const char* name;
    const char* target;
    const char* err;  // empty: the run appends to the file
    std::string hint;
    const char* file;  // what the target leads to
  } rows[] = {
      {"FolderOfRoots", "sticky/mine/filearea.bbs", "", "",
       "sticky/mine/filearea.bbs"},
      {"LinkOfRoots", "sticky/my-link/linked.bbs",
       "the link sticky/my-link is in a folder others may write, who may have "
       "moved it there",
       KeepItSafe(), ""},
      {"LinkOfRootsMovedIn", "sticky/moved/filearea.bbs",
       "the link sticky/moved is in a folder others may write, who may have "
       "moved it there",
       KeepItSafe(), ""},
      {"NewFileBehindALinkOfRootsMovedIn", "sticky/moved/t.bbs",
       "the link sticky/moved is in a folder others may write, who may have "
       "moved it there",
       KeepItSafe(), ""},
      {"SecondNameOfALinkOfRoots", "sticky/linked/t.bbs",
       "the link sticky/linked is in a folder others may write, who may have "
       "moved it there",
       KeepItSafe(), ""},
      {"FolderOfAnotherUser", "sticky/theirs/t.bbs",
       "its folder sticky/theirs belongs to nobody", RunAsThatUser(), ""},
      {"LinkOfAnotherUser", "sticky/their-link/filearea.bbs",
       "the link sticky/their-link belongs to nobody", RunAsThatUser(), ""},
      {"LinkToTheFile", "sticky/their-file-link",
       "the link sticky/their-file-link belongs to nobody", RunAsThatUser(),
       ""},
      {"FolderOfRootsOpenToAll", "sticky/open/mine/filearea.bbs",
       "its folder sticky/open is in a folder others may write, and others "
       "may write it too, so they may have moved it there",
       KeepItSafe(), ""},
      {"ThroughItselfAndBack", "sticky/./mine/../mine/filearea.bbs", "", "",
       "sticky/mine/filearea.bbs"},
      {"FileOfRootsInIt", "sticky/filearea.bbs",
       "its folder sticky may be written by all users", KeepItSafe(), ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto before = Tree(dir.path());
    RunResult r = RunProgram(dir.path(), {"src", row.target, "-T"});
    if (*row.err == '\0') {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(ReadBytes(dir / row.file), "; root's\r\n" + kBlocks);
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, Refused(row.target, row.err, row.hint));
    EXPECT_EQ(Tree(dir.path()), before);
  }
}

// From / down through /tmp itself, in root's own folders there, with a link
// on the way, relative or absolute, and a new file made: root's run goes
// through as through any folder of its own.
TEST_F(AsRoot, FollowsLinksInRootsOwnFoldersBelowTmp) {
  struct stat tmp;
  if (lstat("/tmp", &tmp) != 0 || !S_ISDIR(tmp.st_mode) || tmp.st_uid != 0 ||
      access("/tmp", W_OK) != 0) {
    GTEST_SKIP() << "/tmp is no folder of root's that root may write here";
  }
  ScratchDir dir("/tmp");
  WriteBytes(dir / "src", kList);
  Make(dir, {"a/", "a/b/", "a/b/one.bbs", "a/b/two.bbs", "a/rel>b"},
       "; root's\r\n");
  ASSERT_EQ(symlink((dir / "a/b").c_str(), (dir / "a/abs").c_str()), 0);
  struct {
    std::string target;
    const char* file;
    const char* kept;
  } rows[] = {
      {dir / "a/rel/one.bbs", "a/b/one.bbs", "; root's\r\n"},
      {"a/abs/two.bbs", "a/b/two.bbs", "; root's\r\n"},
      {dir / "a/rel/new.bbs", "a/b/new.bbs", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    RunResult r = RunProgram(dir.path(), {"src", row.target, "-T"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir / row.file), row.kept + kBlocks);
  }
}

// Sets an access list (as setfacl -m u:<user>:<rights>,m::<mask> would) on
// path; false where the file system keeps none.
bool GiveAccess(const std::string& path, uid_t user, uint16_t rights,
                uint16_t mask) {
  struct Entry {
    uint16_t tag;
    uint16_t perm;
    uint32_t id;
  };
  const uint32_t kNoId = 0xFFFFFFFF;
  const Entry entries[] = {
      {0x01, 07, kNoId},   {0x02, rights, user}, {0x04, 05, kNoId},
      {0x10, mask, kNoId}, {0x20, 05, kNoId},
  };
  std::string value(4, '\0');
  value[0] = 2;  // the version of the format, little-endian
  for (const Entry& e : entries) {
    value.append(reinterpret_cast<const char*>(&e), sizeof e);
  }
  return setxattr(path.c_str(), "system.posix_acl_access", value.data(),
                  value.size(), 0) == 0;
}

// An access list may let a user write a folder or a file of root's whose mode
// lets no one but root: the mode's group bits are then the list's mask, and
// the refusal names the list, not the group. A list whose mask takes away
// the write its entry for nobody names lets nobody write, and is gone through.
TEST_F(AsRoot, AccessListThatLetsAnotherUserWriteIsRefused) {
  ScratchDir dir;
  WriteBytes(dir / "src", kList);
  Make(dir,
       {"listed/", "listed/filearea.bbs", "masked/", "masked/filearea.bbs",
        "file.bbs"},
       "; root's\r\n");
  if (!GiveAccess(dir / "listed", nobody_, 07, 07)) {
    GTEST_SKIP() << "this file system keeps no access lists";
  }
  ASSERT_TRUE(GiveAccess(dir / "file.bbs", nobody_, 06, 06));
  ASSERT_TRUE(GiveAccess(dir / "masked", nobody_, 07, 05));
  const std::string err =
      " may be written by users or groups its access list "
      "names";
  struct {
    const char* target;
    std::string err;  // empty: the run appends to the file
  } rows[] = {
      {"listed/filearea.bbs", "its folder listed" + err},
      {"listed/new.bbs", "its folder listed" + err},
      {"file.bbs", "the file" + err},
      {"masked/filearea.bbs", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    const auto before = Tree(dir.path());
    RunResult r = RunProgram(dir.path(), {"src", row.target, "-T"});
    if (row.err.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(ReadBytes(dir / row.target), "; root's\r\n" + kBlocks);
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, Refused(row.target, row.err, KeepItSafe()));
    EXPECT_EQ(Tree(dir.path()), before);
  }
}

// Whatever the umask (a shell's 000, a group's 002), the file root's run makes
// is root's alone to write: any user could fill a file open to all with areas
// of that user's, and the next run would refuse it only then. The run after
// finds it safe and adds nothing.
TEST_F(AsRoot, NewFileIsRootsAloneToWrite) {
  for (mode_t mask : {0000, 0002, 0022}) {
    SCOPED_TRACE(mask);
    ScratchDir dir;
    WriteBytes(dir / "src", kList);
    mode_t was = umask(mask);
    RunResult first = RunProgram(dir.path(), {"src", "new.bbs", "-T"});
    RunResult again = RunProgram(dir.path(), {"src", "new.bbs", "-T"});
    umask(was);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, Console("++"));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, Console(".."));
    EXPECT_EQ(ReadBytes(dir / "new.bbs"), kBlocks);
    struct stat st;
    ASSERT_EQ(stat((dir / "new.bbs").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
  }
}

// Any user who may read the file may lock it, and would hold root's run (a
// cron job) for as long as that user likes: a run as root waits for a lock
// of root's processes only, and fails at once, changing nothing, when
// another user's holds it, also one handed on to a child by a process that is
// gone, and one that may not dump its memory (its /proc folder shows root's).
TEST_F(AsRoot, LockOfAnotherUserIsNotWaitedFor) {
  enum Holder { kItself, kChildOfGone, kNoDump };
  for (Holder holder : {kItself, kChildOfGone, kNoDump}) {
    SCOPED_TRACE(holder);
    ScratchDir dir;
    WriteBytes(dir / "src", kList);
    WriteBytes(dir / "tgt", "; root's\r\n");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // What counts is whose process holds the lock: the file is opened
      // before the rights are dropped, so that nobody need reach the folder.
      int fd = open((dir / "tgt").c_str(), O_RDONLY);
      if (fd < 0 || setgid(nobody_group_) != 0 || setuid(nobody_) != 0 ||
          flock(fd, LOCK_SH) != 0) {
        _exit(1);
      }
      if (holder == kNoDump) prctl(PR_SET_DUMPABLE, 0);
      pid_t holding = holder == kChildOfGone ? fork() : getpid();
      if (holding != 0) {
        ssize_t put = write(ready[1], &holding, sizeof holding);
        if (holder == kChildOfGone) _exit(put == sizeof holding ? 0 : 1);
      }
      pause();
      _exit(0);
    }
    close(ready[1]);
    pid_t holding = 0;
    ASSERT_EQ(read(ready[0], &holding, sizeof holding),
              static_cast<ssize_t>(sizeof holding));
    close(ready[0]);
    if (holder == kChildOfGone) waitpid(pid, nullptr, 0);
    const auto before = Tree(dir.path());
    RunResult r = RunProgram(dir.path(), {"src", "tgt", "-T"});
    kill(holding, SIGKILL);
    if (holder != kChildOfGone) waitpid(pid, nullptr, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "ovx2bbs: cannot lock target file: tgt: a process of another "
              "user holds its lock, which a run as root does not wait for "
              "(any user who may read the file can lock it)\n");
    EXPECT_EQ(Tree(dir.path()), before);
  }
}

// A run that waits for the lock while an editor saves a new copy over the file
// (a new file renamed over the old) appends to the new one, not to the copy
// that no name leads to any more.
TEST(ReplacedFile, WhileWaitingTheNewFileIsTaken) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "the test holds the lock with flock, which wine's file "
                    "locks do not see";
  }
  ScratchDir dir;
  WriteBytes(dir / "src", kList);
  WriteBytes(dir / "tgt", "; old\r\n");
  int held = open((dir / "tgt").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  ScratchDir capture;
  pid_t pid =
      Start(dir.path(), {"src", "tgt", "-T"}, RunOptions(), capture.path());
  ASSERT_TRUE(WaitForBytes(capture / "stderr", 0)) << "the run did not wait";
  WriteBytes(dir / "tgt.new", "; new\r\n");
  ASSERT_EQ(rename((dir / "tgt.new").c_str(), (dir / "tgt").c_str()), 0);
  close(held);
  RunResult r = Wait(pid, capture.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "ovx2bbs: waiting for another run to finish with tgt\n");
  EXPECT_EQ(ReadBytes(dir / "tgt"), "; new\r\n" + kBlocks);
}

// A file replaced while the run reads its list: the blocks went to the old
// file, which no name leads to, so the run must not end as a success.
TEST(ReplacedFile, DuringTheRunFails) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "wine's FIFOs do not hold a writer";
  }
  ScratchDir dir;
  WriteBytes(dir / "tgt", "; old\r\n");
  HeldList list(dir / "src", "AREA a c:\\a\\ DESC Apps\r\n",
                "AREA b c:\\b\\\r\n");
  ScratchDir capture;
  pid_t pid =
      Start(dir.path(), {"src", "tgt", "-T"}, RunOptions(), capture.path());
  // The run holds the lock (the host's list of locks shows it, without taking
  // the lock from the run) and has looked at the name again once it waits
  // for the rest of its list.
  ASSERT_TRUE(WaitForLockOf(pid)) << "the run never locked the file";
  ASSERT_TRUE(WaitForReadOf(pid)) << "the run never waited for its list";
  WriteBytes(dir / "tgt.new", "; new\r\n");
  ASSERT_EQ(rename((dir / "tgt.new").c_str(), (dir / "tgt").c_str()), 0);
  list.End();
  RunResult r = Wait(pid, capture.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "ovx2bbs: target file was replaced during the run: tgt (the "
            "blocks went to the file it replaced; run it again)\n");
  EXPECT_EQ(ReadBytes(dir / "tgt"), "; new\r\n");
}

// A name that another user flips between a file and a FIFO: each run decides
// on what it opened, so none fails on a handle opened for the other kind (a
// FIFO read as a file, a file opened write-only), and the file holds whole
// blocks, each area once. A run may well find the name replaced, and says so.
// A reader keeps the FIFO open, so that no run waits for one.
TEST(FlippingTarget, EveryRunDecidesOnWhatItOpened) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "wine's FIFOs do not hold a writer";
  }
  ScratchDir dir;
  WriteBytes(dir / "src", kList);
  WriteBytes(dir / "file", "");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
  int reader = open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::atomic<bool> stop{false};
  std::thread flipper([&] {
    for (int i = 0; !stop; ++i) {
      std::string from = dir / (i % 2 == 0 ? "file" : "fifo");
      std::string next = dir / "next";
      unlink(next.c_str());
      if (link(from.c_str(), next.c_str()) == 0) {
        rename(next.c_str(), (dir / "tgt").c_str());
      }
    }
  });
  std::thread drain([&] {
    char buf[65536];
    while (!stop) {
      if (read(reader, buf, sizeof buf) <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
  int failed = 0;
  for (int run = 0; run < 200 && failed < 5; ++run) {
    RunResult r = RunProgram(dir.path(), {"src", "tgt", "-T"});
    bool told_replaced =
        r.status == 1 &&
        (r.err ==
             "ovx2bbs: target file was replaced during the run: tgt (the "
             "blocks went to the file it replaced; run it again)\n" ||
         (r.err ==
              "ovx2bbs: cannot open target file: tgt: it was replaced again "
              "and again while this run waited for it\n" ||
          r.err ==
              "ovx2bbs: cannot open target file: tgt: it kept changing while "
              "it was opened\n"));
    if (!told_replaced && (r.status != 0 || !r.err.empty())) {
      ++failed;
      ADD_FAILURE() << "run " << run << ": status " << r.status << ": "
                    << r.err;
    }
  }
  stop = true;
  flipper.join();
  drain.join();
  close(reader);
  std::string file = ReadBytes(dir / "file").value_or("");
  EXPECT_TRUE(file.empty() || file == kBlocks) << Visible(file);
}

// A run killed while it appends leaves its undo record; the next run takes
// back what it appended, says how many whole blocks that was, and then appends
// as if the killed run had never been. When the file changed before that
// point since, or holds bytes after what the run appended, the next run
// refuses it, untouched.
TEST(KilledRun, NextRunTakesBackWhatItLeft) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "wine's FIFOs do not hold a writer";
  }
  const std::string kept =
      "; kept\r\n\x1A"
      "after the mark";
  const std::string source = Areas(3000);
  Reference ref = Convert(source, "; kept\r\n", "-M");
  enum Change { kAsLeft, kEditedBefore, kAppendedAfter };
  for (Change change : {kAsLeft, kEditedBefore, kAppendedAfter}) {
    SCOPED_TRACE(change);
    ScratchDir dir;
    WriteBytes(dir / "tgt", kept);
    // The first half goes in; the run then waits for the rest of its list.
    HeldList list(dir / "src", Areas(2000), Areas(1000, 2000));
    ScratchDir capture;
    pid_t pid =
        Start(dir.path(), {"src", "tgt", "-M"}, RunOptions(), capture.path());
    ASSERT_TRUE(WaitForBytes(dir / "tgt", kept.size() + 100000));
    ASSERT_TRUE(ReadBytes(dir / "tgt.ovx2bbs-undo")) << "no undo record";
    kill(pid, SIGKILL);
    EXPECT_EQ(Wait(pid, capture.path()).status, 128 + SIGKILL);
    std::string left = ReadBytes(dir / "tgt").value_or("");
    // The blocks of what was left: the kill may come in the middle of a write.
    int whole = 0;
    bool part = true;
    for (size_t i = 1; i < ref.ends.size() && ref.ends[i] <= left.size(); ++i) {
      ++whole;
      part = ref.ends[i] != left.size();
    }
    const std::string took_back =
        "the " + std::to_string(whole) + " whole blocks" +
        (part ? " and part of one more" : "") + ", " +
        std::to_string(left.size() - 8) + " bytes, it left";
    // Where what the run appended stops holding it: its last whole block.
    const size_t run_end = part ? ref.ends[whole] : left.size();
    if (change == kEditedBefore) left[0] = '%';
    // More than a block, which the run did not write.
    if (change == kAppendedAfter) {
      left += Maximus(99, "Hand made", "C:\\HAND\\") +
              Maximus(100, "Hand made too", "C:\\HAND2\\");
    }
    WriteBytes(dir / "tgt", left);
    WriteBytes(dir / "again", source);
    const std::string record = ReadBytes(dir / "tgt.ovx2bbs-undo").value_or("");
    if (change == kAsLeft) {
      // A dry run only tells.
      RunResult dry = RunProgram(dir.path(), {"-n", "again", "tgt", "-M"});
      EXPECT_EQ(dry.err.substr(0, dry.err.find('\n') + 1),
                "ovx2bbs: warning: tgt: a run was stopped while appending; a "
                "run without -n first takes back " +
                    took_back +
                    ", puts back the 15 bytes from its end-of-file mark on, "
                    "and appends them again\n");
      EXPECT_EQ(ReadBytes(dir / "tgt"), left);
    }
    RunResult r = RunProgram(dir.path(), {"again", "tgt", "-M"});
    if (change != kAsLeft) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err,
                "ovx2bbs: target file changed after a run was stopped while "
                "appending: tgt: " +
                    std::string(change == kEditedBefore
                                    ? "it no longer holds what that run found "
                                      "before offset 8, where it began to "
                                      "append (check the file; once"
                                    : "that run appended from offset 8 on, "
                                      "and from offset " +
                                          std::to_string(run_end) +
                                          " on the file holds what it did not "
                                          "append (check the file from offset "
                                          "8 on; once") +
                    " it is as it should be, remove tgt.ovx2bbs-undo)\n");
      EXPECT_EQ(ReadBytes(dir / "tgt"), left);
      EXPECT_EQ(ReadBytes(dir / "tgt.ovx2bbs-undo"), record);
      continue;
    }
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "ovx2bbs: repaired target file: tgt: a run was stopped while "
              "appending; took back " +
                  took_back +
                  " and put back the 15 bytes from its end-of-file mark on; "
                  "this run appends them again\n");
    EXPECT_EQ(Visible(ReadBytes(dir / "tgt").value_or("")), Visible(ref.bytes));
    EXPECT_FALSE(ReadBytes(dir / "tgt.ovx2bbs-undo"));
  }
}

// An undo record that is not one of this program's, or that makes no sense,
// is no reason to cut anything: the file is refused as it is.
TEST(KilledRun, RecordThatCannotBeReadRefusesTheFile) {
  const std::string kept = Tornado("Kept", "C:\\K\\");
  const std::string kCut = std::to_string(kept.size());
  const char* const kRecords[] = {
      "garbage\n",
      // More bytes summed than stand before the cut.
      "ovx2bbs undo record 1\nlength 9\ncut 9\nsum 99 0000000000000000\ntail "
      "\n",
      // A tail that is not the bytes between the cut and the length.
      "ovx2bbs undo record 1\nlength 12\ncut 9\nsum 9 0000000000000000\ntail "
      "ab\n",
  };
  for (const char* record : kRecords) {
    SCOPED_TRACE(record);
    ScratchDir dir;
    WriteBytes(dir / "src", kList);
    WriteBytes(dir / "tgt", kept);
    WriteBytes(dir / "tgt.ovx2bbs-undo", record);
    RunResult r = RunProgram(dir.path(), {"src", "tgt", "-T"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "ovx2bbs: target file has an undo record that cannot be read: "
              "tgt.ovx2bbs-undo (check the end of tgt, then remove the "
              "record)\n");
    EXPECT_EQ(ReadBytes(dir / "tgt"), kept);
    EXPECT_EQ(ReadBytes(dir / "tgt.ovx2bbs-undo"), record);
  }
}

}  // namespace
