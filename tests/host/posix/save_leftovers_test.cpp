// What a save may leave behind, and what it may not make: a signal that
// ends the process midway leaves no name the save made, and a lookup that
// failed names no file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/posix/posix_file_system.h"
#include "host/posix/process.h"
#include "shell/program.h"
#include "support/found_entry.h"
#include "support/posix_test_machine.h"

namespace host::posix {
namespace {

using testing_support::FaultyFileSystem;
using testing_support::TempFolder;

// As the terminal's handler ends: by the signal, through EndBySignal.
void EndsAsTheScreenDoes(int signal) { EndBySignal(signal); }

TEST(SaveLeftovers, ASignalThatEndsTheProcessMidSaveLeavesNoNameItMade) {
  // The signal comes as the record is written: into a new file under a name
  // of its own, or, in a build or folder without unnamed files, under a
  // temporary name or the file's own.
  const int signals[] = {SIGQUIT, SIGUSR1, SIGPIPE, SIGALRM, SIGABRT};
  for (const int signal : signals) {
    for (bool exists : {false, true}) {
      for (bool unnamed : {true, false}) {
        for (bool screen : {false, true}) {  // a handler of the screen's stands, or none (--set)
          const std::string what = std::string(::strsignal(signal)) + (exists ? ", a file there" : ", no file") +
                                   (unnamed ? "" : ", no unnamed files") + (screen ? ", the screen's handler" : "");
          TempFolder folder;
          const std::string old_text = "7,1,15,1,14,1\r\n", new_text = "1,2,3,4,5,6\r\n";
          if (exists) folder.Write("VCRAFT.CFG", old_text);
          const pid_t child = ::fork();
          ASSERT_GE(child, 0);
          if (child == 0) {
            // No core file anywhere.
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
            ::prctl(PR_SET_DUMPABLE, 0);
            struct sigaction action {};
            action.sa_handler = screen ? EndsAsTheScreenDoes : SIG_DFL;
            sigfillset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
            sigset_t all;
            sigfillset(&all);
            ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
            FaultyFileSystem files(folder.Path());
            files.no_unnamed_files = !unnamed;
            files.on_write = [signal] { ::raise(signal); };
            files.Replace("VCRAFT.CFG", new_text);
            ::_exit(0);
          }
          int status = 0;
          ASSERT_EQ(::waitpid(child, &status, 0), child);
          EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << what << ": status " << status;
          EXPECT_EQ(folder.Entries(), exists ? std::vector<std::string>{"VCRAFT.CFG"} : std::vector<std::string>{})
              << what;
          // A file rewritten in place is rewritten whole before the signal
          // ends the process.
          if (exists) {
            const std::string now = folder.Read("VCRAFT.CFG");
            EXPECT_TRUE(now == old_text || now == new_text) << what << ": " << testing::PrintToString(now);
          }
        }
      }
    }
  }
}

TEST(SaveLeftovers, ALookupThatFailsIsAnErrorAndNoOtherNameIsMade) {
  // The save asks for vcraft.cfg; a new file takes the name VCRAFT.CFG.
  struct Case {
    int error;
    pc::FileError kind;
    int status;  // of the program
  };
  const Case cases[] = {
      {EIO, pc::FileError::Device, 57},
      {ENOSPC, pc::FileError::Full, 61},
      {EDQUOT, pc::FileError::Full, 61},
      {EACCES, pc::FileError::Denied, 70},
      {ENAMETOOLONG, pc::FileError::Other, 75},
  };
  for (const Case& c : cases) {
    for (const char* failing : {"vcraft.cfg", "VCRAFT.CFG", ""}) {
      for (bool exists : {false, true}) {
        const std::string what = std::string(std::strerror(c.error)) + " on the lookup of " +
                                 (*failing ? failing : "every name") + (exists ? ", the file there" : ", no file");
        testing_support::ProgramRun run(exists ? std::optional<std::string>("7,1,15,1,14,1\r\n") : std::nullopt);
        run.files.fail_lookup = c.error;
        run.files.fail_lookup_of = failing;
        std::optional<std::string> found;
        const pc::FileStatus looked = run.files.Find("vcraft.cfg", found);
        EXPECT_EQ(looked.error, c.kind) << what;
        EXPECT_EQ(looked.step, pc::FileStep::Open) << what;
        const shell::Outcome outcome = run.program.SetScheme(shell::ColorScheme{1, 2, 3, 4, 5, 6});
        EXPECT_EQ(outcome.status, c.status) << what << ": " << outcome.sentence;
        EXPECT_NE(outcome.sentence.find(std::strerror(c.error)), std::string::npos) << what << ": " << outcome.sentence;
        EXPECT_TRUE(outcome.unsaved.has_value()) << what;
        EXPECT_EQ(run.folder.Entries(), exists ? std::vector<std::string>{"VCRAFT.CFG"} : std::vector<std::string>{})
            << what;
        if (exists) {
          EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n") << what;
        }
      }
    }
  }
}

TEST(SaveLeftovers, OnlyNoSuchEntryMeansNothingIsThere) {
  // A link that leads nowhere, or loops, is an entry that is not a file: a
  // regular file of another case wins over it, and alone it is found.
  TempFolder folder;
  // Two links that point at each other.
  ASSERT_EQ(::symlink("VCRAFT.CFG", (folder.Path() + "/vcraft.cfg").c_str()), 0);
  ASSERT_EQ(::symlink("vcraft.cfg", (folder.Path() + "/VCRAFT.CFG").c_str()), 0);
  PosixFileSystem files(folder.Path());
  EXPECT_EQ(testing_support::FoundEntry(files, "vcraft.cfg"), "VCRAFT.CFG");
  folder.Write("Vcraft.cfg", "7,1,15,1,14,1\r\n");
  EXPECT_EQ(testing_support::FoundEntry(files, "vcraft.cfg"), "Vcraft.cfg");
  ASSERT_EQ(::unlink((folder.Path() + "/Vcraft.cfg").c_str()), 0);
  ASSERT_EQ(::unlink((folder.Path() + "/VCRAFT.CFG").c_str()), 0);
  EXPECT_EQ(testing_support::FoundEntry(files, "VCRAFT.CFG"), "vcraft.cfg");  // dangling now
}

}  // namespace
}  // namespace host::posix
