// The saves' other ways, where the system does less than it usually does:
// no /proc, a file system that refuses unnamed files, a write the kernel
// cuts short or refuses, a file that goes or is replaced while it is saved,
// a TMPDIR that cannot be opened. Each is made real in a child process of
// the test's own (its own mounts, limits or refused calls), or through the
// file layer's disk calls.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/posix/disk_calls.h"
#include "host/posix/posix_features.h"
#include "support/posix_child.h"
#include "support/posix_test_machine.h"
#include "support/printers.h"

namespace host::posix {
namespace {

using testing_support::AppendOnlyFolder;
using testing_support::FaultyFileSystem;
using testing_support::InChildProcess;
using testing_support::TempFolder;

// What went wrong in a child process, for the test to report.
class Findings {
 public:
  void Check(bool held, const std::string& what) {
    if (!held) text_ += (text_.empty() ? "" : "; ") + what;
  }
  std::string Text() const { return text_; }

 private:
  std::string text_;
};

// The rows a test could not run here, and why, for the skip that names them.
class RowsLeftOut {
 public:
  void Add(const std::string& row, const std::string& why) { text_ += " " + row + " (" + why + ");"; }
  // A row's child says nothing went wrong, or could not be set up (`why`).
  void Expect(const std::optional<std::string>& said, const std::string& row, const std::string& why) {
    if (!said) return Add(row, why);
    EXPECT_EQ(*said, "") << row;
  }
  bool Any() const { return !text_.empty(); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

std::string Shown(const pc::FileStatus& status) { return testing::PrintToString(status); }

// Makes a private mount namespace whose /proc is an empty folder, as in a
// chroot or a container without it.
bool WithoutProc() {
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("tmpfs", "/proc", "tmpfs", 0, "size=16k") == 0 && ::access("/proc/self/fd", F_OK) != 0;
}

// Takes from this process the right to name an unnamed file by descriptor
// (linkat with AT_EMPTY_PATH), which a container's root often lacks.
bool WithoutLinkByDescriptor() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  data[CAP_DAC_READ_SEARCH / 32].effective &= ~(1u << (CAP_DAC_READ_SEARCH % 32));
  data[CAP_DAC_READ_SEARCH / 32].permitted &= ~(1u << (CAP_DAC_READ_SEARCH % 32));
  return ::syscall(SYS_capset, &header, data) == 0;
}

// Makes the kernel refuse every unnamed file (O_TMPFILE) to this process
// with `error`, as a file system without them does, and tries one in
// `folder`; false where the filter cannot be set.
bool RefusingUnnamedFiles(int error, const std::string& folder) {
#if defined(__x86_64__)
  constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
  constexpr unsigned kArch = 0;
#endif
  // The flags' low half, where this machine keeps it.
  constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
  if (kArch == 0 || !kLittleEndian) return false;
  constexpr unsigned kUnnamed = O_TMPFILE & ~O_DIRECTORY;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamed, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    return false;
  }
  const int probe = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (probe >= 0) ::close(probe);
  return probe < 0 && errno == error;
}

// Says which of the new files it made had a name from the start: the way
// taken where unnamed files cannot be had or cannot be named.
class NamesMade : public FaultyFileSystem {
 public:
  using FaultyFileSystem::FaultyFileSystem;
  bool named_at_creation = false;

 protected:
  int CreateTemporary(int dir, const std::string& name, mode_t mode, int& fd, std::string& temporary) override {
    const int err = FaultyFileSystem::CreateTemporary(dir, name, mode, fd, temporary);
    if (err == 0 && !temporary.empty()) named_at_creation = true;
    return err;
  }
};

// What the folder holds when a save is tried: the old file, a second name
// for it, and its contents.
struct Beforehand {
  bool exists = true;
  bool hard_link = false;
  std::string old_text = "7,1,15,1,14,1\r\n";
};

void Fill(const TempFolder& folder, const Beforehand& how) {
  if (how.exists) folder.Write("VCRAFT.CFG", how.old_text);
  if (how.hard_link) {
    ASSERT_EQ(::link((folder.Path() + "/VCRAFT.CFG").c_str(), (folder.Path() + "/other").c_str()), 0);
  }
}

std::vector<std::string> EntriesOf(const Beforehand& how) {
  if (!how.exists) return {"VCRAFT.CFG"};
  return how.hard_link ? std::vector<std::string>{"VCRAFT.CFG", "other"} : std::vector<std::string>{"VCRAFT.CFG"};
}

TEST(SaveFallbacks, WithoutProcANewFileIsStillNamedAndAnOldOneStillFound) {
  // A new file is made unnamed and named through /proc; without it, by
  // descriptor where the right to is held, else a named file serves. An old
  // file is reopened through /proc; without it, by its name.
  struct Case {
    const char* what;
    Beforehand before;
    bool append_only;
  };
  const Case cases[] = {
      {"a new file", {false}, false},
      {"an old file replaced", {}, false},
      {"a hard-linked file rewritten in place", {true, true}, false},
      {"a new file in an append-only folder", {false}, true},
      {"an old file in an append-only folder", {}, true},
  };
  RowsLeftOut left_out;
  for (const Case& c : cases) {
    for (bool may_link_by_descriptor : {true, false}) {
      if (!may_link_by_descriptor && ::geteuid() != 0) continue;  // the right is root's alone
      const std::string what = std::string(c.what) + (may_link_by_descriptor ? "" : ", no right to link by descriptor");
      TempFolder folder;
      Fill(folder, c.before);
      std::optional<AppendOnlyFolder> append_only;
      if (c.append_only) {
        // A build that cannot tell such a folder makes names there that stay.
        if (!kTellsFoldersThatKeepNames) continue;
        append_only.emplace(folder.Path());
        if (!append_only->Set()) {
          left_out.Add(what, "chattr +a refused: needs root and a file system that has it");
          continue;
        }
      }
      const auto said = InChildProcess(
          [&] { return WithoutProc() && (may_link_by_descriptor || WithoutLinkByDescriptor()); },
          [&] {
            Findings found;
            NamesMade files(folder.Path());
            const pc::FileStatus status = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
            found.Check(static_cast<bool>(status), "not saved: " + Shown(status));
            found.Check(folder.Read("VCRAFT.CFG") == "1,2,3,4,5,6\r\n", "the file holds " + folder.Read("VCRAFT.CFG"));
            if (c.before.hard_link) found.Check(folder.Read("other") == "1,2,3,4,5,6\r\n", "the link is not saved");
            found.Check(folder.Entries() == EntriesOf(c.before), "other names are left");
            // Root names the unnamed file by descriptor: nothing named is
            // ever made that a killed save could leave.
            if (VCRAFT_HAVE_O_TMPFILE && may_link_by_descriptor && ::geteuid() == 0) {
              found.Check(!files.named_at_creation, "a named file was made, though the unnamed one could be named");
            }
            return found.Text();
          });
      left_out.Expect(said, what, "no private mount namespace without /proc here");
    }
  }
  if (left_out.Any()) GTEST_SKIP() << "rows left out:" << left_out.Text();
}

TEST(SaveFallbacks, WhereUnnamedFilesAreRefusedNamedOnesServeAndLeaveNothing) {
  // Some file systems refuse O_TMPFILE, each with an error of its own: the
  // new file, and the copy of a large file's old bytes, are then named ones,
  // the copy's name removed before anything is written to it.
  if (!VCRAFT_HAVE_O_TMPFILE) GTEST_SKIP() << "this build makes no unnamed files: the named ones are its only way";
  struct Case {
    const char* what;
    Beforehand before;
    bool write_fails;  // the rewrite in place fails: the old bytes come back from the copy
  };
  const std::string large = std::string(200000, '7') + ",1,15,1,14,1\r\n";
  const Case cases[] = {
      {"a new file", {false}, false},
      {"an old file replaced", {}, false},
      {"a large hard-linked file rewritten in place", {true, true, large}, false},
      {"a large hard-linked file whose rewrite fails", {true, true, large}, true},
  };
  RowsLeftOut left_out;
  for (int refusal : {EOPNOTSUPP, EISDIR, EINVAL, ENOENT}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + ", unnamed files refused with " + std::strerror(refusal);
      TempFolder folder, tmpdir;
      Fill(folder, c.before);
      const auto said = InChildProcess(
          [&] { return RefusingUnnamedFiles(refusal, tmpdir.Path()); },
          [&] {
            ::setenv("TMPDIR", tmpdir.Path().c_str(), 1);
            Findings found;
            NamesMade files(folder.Path());
            files.fail_write = c.write_fails ? EIO : 0;
            const pc::FileStatus status = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
            const std::string saved = c.write_fails ? c.before.old_text : "1,2,3,4,5,6\r\n";
            if (c.write_fails) {
              found.Check(status.error == pc::FileError::Device && status.old == pc::OldContents::Unchanged,
                          "not the write's failure with the old bytes put back: " + Shown(status));
            } else {
              found.Check(static_cast<bool>(status), "not saved: " + Shown(status));
            }
            found.Check(folder.Read("VCRAFT.CFG") == saved, "the file does not hold what it should");
            if (c.before.hard_link) found.Check(folder.Read("other") == saved, "the link does not hold what it should");
            found.Check(folder.Entries() == EntriesOf(c.before), "other names are left");
            found.Check(tmpdir.Entries().empty(), "names are left in TMPDIR");
            if (!c.before.hard_link) found.Check(files.named_at_creation, "no named file was made");
            return found.Text();
          });
      left_out.Expect(said, what, "the kernel's filter of calls (seccomp) cannot be set here");
    }
  }
  if (left_out.Any()) GTEST_SKIP() << "rows left out:" << left_out.Text();
}

TEST(SaveFallbacks, AWriteTheKernelCutsShortAndThenRefusesIsAnErrorWithNothingLost) {
  // A file size limit (ulimit -f) lets a write go up to it, then refuses
  // the rest (EFBIG): the real write calls' error path, for the new file, the
  // file rewritten in place, and the copy of a large file's old bytes.
  struct Case {
    const char* what;
    Beforehand before;
    pc::FileStep step;
    bool private_tmp;  // the copy of the old bytes is tried in /tmp too: a /tmp of the test's own
  };
  const Case cases[] = {
      {"a new file", {false}, pc::FileStep::Write, false},
      {"an old file replaced", {}, pc::FileStep::Write, false},
      {"a hard-linked file rewritten in place", {true, true}, pc::FileStep::Write, false},
      {"a large hard-linked file, its old bytes too many to copy", {true, true, std::string(100, '7')},
       pc::FileStep::Read, true},
  };
  constexpr rlim_t kLimit = 50;
  const std::string contents = std::string(kLimit, '1') + ",2,3,4,5,6\r\n";
  RowsLeftOut left_out;
  for (const Case& c : cases) {
    TempFolder folder, tmpdir;
    Fill(folder, c.before);
    const auto said = InChildProcess(
        [&] {
          if (c.private_tmp && (::unshare(CLONE_NEWNS) != 0 ||
                                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)) {
            return false;
          }
          const rlimit limit{kLimit, RLIM_INFINITY};
          return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        [&]() -> std::string {
          ::setenv("TMPDIR", tmpdir.Path().c_str(), 1);
          FaultyFileSystem files(folder.Path());
          files.InMemoryBackup(16);
          // Held before /tmp is mounted over, which hides the test's folders.
          if (c.private_tmp && ::mount("tmpfs", "/tmp", "tmpfs", 0, "size=1m") != 0) return "cannot mount a tmpfs";
          const pc::FileStatus status = files.Replace("VCRAFT.CFG", contents);
          Findings found;
          found.Check(status.error == pc::FileError::TooLarge && status.step == c.step &&
                          status.reason == std::strerror(EFBIG),
                      "not refused as too large: " + Shown(status));
          found.Check(status.old == (c.before.exists ? pc::OldContents::Unchanged : pc::OldContents::None),
                      "the old file is not said to be kept: " + Shown(status));
          return found.Text();
        });
    left_out.Expect(said, c.what, "no file size limit, or no private /tmp here");
    if (!said) continue;
    if (c.before.exists) {
      EXPECT_EQ(folder.Read("VCRAFT.CFG"), c.before.old_text) << c.what;
    }
    if (c.before.hard_link) {
      EXPECT_EQ(folder.Read("other"), c.before.old_text) << c.what;
    }
    EXPECT_EQ(folder.Entries(), c.before.exists ? EntriesOf(c.before) : std::vector<std::string>{}) << c.what;
    EXPECT_EQ(tmpdir.Entries(), std::vector<std::string>{}) << c.what;
  }
  if (left_out.Any()) GTEST_SKIP() << "rows left out:" << left_out.Text();
}

// Runs `change` once, when the save opens the file it looked at for
// writing: after it found the file by name and before it takes its lock.
class ChangedWhileSaved : public FaultyFileSystem {
 public:
  using FaultyFileSystem::FaultyFileSystem;
  std::function<void()> change;

 protected:
  int ReopenForWriting(int path, int dir, const std::string& name, const struct stat& st, int& fd) override {
    if (change) std::exchange(change, {})();
    return FaultyFileSystem::ReopenForWriting(path, dir, name, st, fd);
  }
};

TEST(SaveFallbacks, AFileReplacedOrRemovedWhileSavedIsLookedForAgain) {
  // Another program's save puts a new file under the name, or the file is
  // removed, between the look and the lock: the save goes to what the name
  // holds then, and keeps that file's permissions, never the ones of the
  // file that lost the name (here still the link's).
  enum class Change { Replaced, Removed };
  struct Case {
    const char* what;
    Change change;
    bool time_left;  // else the wait for the lock is over: left alone, as locked
  };
  const Case cases[] = {
      {"replaced", Change::Replaced, true},
      {"removed", Change::Removed, true},
      {"replaced, no time left", Change::Replaced, false},
  };
  const std::string old_text = "7,1,15,1,14,1\r\n", theirs = "2,2,2,2,2,2\r\n", mine = "1,2,3,4,5,6\r\n";
  RowsLeftOut left_out;
  for (const Case& c : cases) {
    for (bool proc : {true, false}) {
      const std::string what = std::string(c.what) + (proc ? "" : ", without /proc");
      TempFolder folder;
      Fill(folder, {true, true, old_text});
      ::chmod((folder.Path() + "/VCRAFT.CFG").c_str(), 0640);
      const auto said = InChildProcess([&] { return proc || WithoutProc(); }, [&] {
        Findings found;
        ChangedWhileSaved files(folder.Path());
        if (!c.time_left) files.LockWait(std::chrono::milliseconds(0));
        files.change = [&] {
          const std::string path = folder.Path() + "/VCRAFT.CFG";
          if (c.change == Change::Removed) {
            ::unlink(path.c_str());
            return;
          }
          folder.Write("theirs", theirs);
          ::chmod((folder.Path() + "/theirs").c_str(), 0600);
          ::rename((folder.Path() + "/theirs").c_str(), path.c_str());
        };
        const pc::FileStatus status = files.Replace("VCRAFT.CFG", mine);
        found.Check(files.change == nullptr, "the file was never opened for writing");
        if (c.time_left) {
          found.Check(static_cast<bool>(status), "not saved: " + Shown(status));
          found.Check(folder.Read("VCRAFT.CFG") == mine, "the name holds " + folder.Read("VCRAFT.CFG"));
          const mode_t mask = ::umask(0);
          ::umask(mask);
          struct stat st {};
          ::stat((folder.Path() + "/VCRAFT.CFG").c_str(), &st);
          found.Check((st.st_mode & 0777) == (c.change == Change::Replaced ? 0600 : 0666 & ~mask),
                      "the permissions are not those of what the name held: " + std::to_string(st.st_mode & 0777));
        } else {
          found.Check(status.error == pc::FileError::Locked, "not left alone as locked: " + Shown(status));
          found.Check(folder.Read("VCRAFT.CFG") == theirs, "the other program's file is changed");
        }
        found.Check(folder.Read("other") == old_text, "the file that lost the name is written");
        found.Check(folder.Entries() == (std::vector<std::string>{"VCRAFT.CFG", "other"}), "other names are left");
        return found.Text();
      });
      left_out.Expect(said, what, "no private mount namespace without /proc here");
    }
  }
  if (left_out.Any()) GTEST_SKIP() << "rows left out:" << left_out.Text();
}

// Refuses the copy of the old bytes beside the file, as a full disk does,
// and keeps one asked for in /tmp in a folder of the test's own instead:
// says in which folders a copy was asked for.
class NoRoomBeside : public FaultyFileSystem {
 public:
  NoRoomBeside(const std::string& path, const std::string& spare) : FaultyFileSystem(path), spare_(spare) {}
  std::vector<std::string> asked;  // "beside", "/tmp" or "elsewhere"

 protected:
  int CreateBackup(int folder, int& fd) override {
    struct stat place {}, beside {}, tmp {};
    ::fstat(folder, &place);
    ::stat(Folder().c_str(), &beside);
    ::stat("/tmp", &tmp);
    const auto same = [&](const struct stat& other) { return place.st_dev == other.st_dev && place.st_ino == other.st_ino; };
    if (same(beside)) {
      asked.push_back("beside");
      return ENOSPC;
    }
    if (same(tmp)) {
      asked.push_back("/tmp");
      const int spare = ::open(spare_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      const int err = FaultyFileSystem::CreateBackup(spare, fd);
      ::close(spare);
      return err;
    }
    asked.push_back("elsewhere");
    return FaultyFileSystem::CreateBackup(folder, fd);
  }

 private:
  std::string spare_;
};

TEST(SaveFallbacks, ATmpdirThatCannotBeOpenedIsPassedOverForTmp) {
  // The copy of a large file's old bytes goes beside it (where the build can
  // tell that no name made there would stay), else in TMPDIR, else in /tmp: a TMPDIR that is gone, is no folder or is not a full path
  // is passed over, not the end of the save.
  TempFolder folder, spare, roomy;
  struct Case {
    const char* what;
    std::string tmpdir;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"gone", folder.Path() + "/gone", {"beside", "/tmp"}},
      {"a file, not a folder", folder.Path() + "/VCRAFT.CFG", {"beside", "/tmp"}},
      {"not a full path", "tmp", {"beside", "/tmp"}},
      {"empty", "", {"beside", "/tmp"}},
      {"a folder with room", roomy.Path(), {"beside", "elsewhere"}},
  };
  const std::string old_text = std::string(100000, '7') + ",1,15,1,14,1\r\n";
  for (const Case& c : cases) {
    folder.Write("VCRAFT.CFG", old_text);
    ::unlink((folder.Path() + "/other").c_str());
    ASSERT_EQ(::link((folder.Path() + "/VCRAFT.CFG").c_str(), (folder.Path() + "/other").c_str()), 0);
    const auto said = InChildProcess([] { return true; }, [&] {
      ::setenv("TMPDIR", c.tmpdir.c_str(), 1);
      Findings found;
      NoRoomBeside files(folder.Path(), spare.Path());
      files.fail_write = EIO;  // the old bytes must come back from the copy
      const pc::FileStatus failed = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
      found.Check(failed.error == pc::FileError::Device && failed.old == pc::OldContents::Unchanged,
                  "not the write's failure with the old bytes put back: " + Shown(failed));
      found.Check(folder.Read("other") == old_text, "the old bytes are not back");
      // A build that cannot tell a folder that keeps its names makes no
      // copy beside the file, where a name could stay.
      std::vector<std::string> asked = c.asked;
      if (!kTellsFoldersThatKeepNames) asked.erase(asked.begin());
      found.Check(files.asked == asked, "the copy was asked for in " + testing::PrintToString(files.asked));
      const pc::FileStatus saved = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
      found.Check(static_cast<bool>(saved) && folder.Read("other") == "1,2,3,4,5,6\r\n", "not saved: " + Shown(saved));
      return found.Text();
    });
    ASSERT_TRUE(said) << c.what;
    EXPECT_EQ(*said, "") << c.what;
    EXPECT_EQ(spare.Entries(), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(roomy.Entries(), std::vector<std::string>{}) << c.what;
  }
}

}  // namespace
}  // namespace host::posix
