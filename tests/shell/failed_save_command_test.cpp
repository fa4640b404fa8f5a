// The command a failed save prints, run by each POSIX shell a user may have:
// every folder comes back as the same folder, and nothing else runs.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "shell/ending_text.h"
#include "support/temp_folder.h"

namespace shell {
namespace {

using testing_support::TempFolder;

// Looks in two fixed folders and not in PATH, so the result is a full path that execve can take.
// An empty result means the shell is not installed.
std::string Where(const std::string& shell) {
  for (const char* folder : {"/usr/bin/", "/bin/"}) {
    const std::string path = folder + shell;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

// Runs `command` with `shell -c` in `folder`, with PATH led by `bin`; what it
// wrote to stdout, or "<failed>".
std::string RunIn(const std::string& shell, const std::string& command, const std::string& folder,
                  const std::string& bin, const std::string& home) {
  int out[2];
  if (::pipe(out) != 0) return "<failed>";
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    // _exit leaves without flushing the stdio buffers copied from the parent, which would print
    // the test's output twice. A status other than 0 makes the parent return "<failed>".
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    // The stub's folder comes first, so the command's vcraft-colors runs the stub. HOME is an
    // empty test folder, which keeps the user's own shell start-up files out.
    const std::string path = "PATH=" + bin + ":/usr/bin:/bin", home_is = "HOME=" + home;
    char* const environment[] = {const_cast<char*>(path.c_str()), const_cast<char*>(home_is.c_str()),
                                 const_cast<char*>("LC_ALL=C.UTF-8"), nullptr};
    char* const arguments[] = {const_cast<char*>(shell.c_str()), const_cast<char*>("-c"),
                               const_cast<char*>(command.c_str()), nullptr};
    ::execve(shell.c_str(), arguments, environment);
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[512];
  // Read to the end before waiting for the child: one that filled the pipe would block and never
  // exit. The end comes only once the write end is closed here too.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Output of a shell that failed or was killed is dropped, so a half-run command cannot pass.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "<failed>";
}

// Arguments are split at NUL because the names themselves hold line ends. A piece without a
// closing NUL is dropped, so "<failed>" gives no arguments at all, while an empty argument still
// counts as one.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\0', at);
    if (end == std::string::npos) break;
    parts.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

// Compares device and inode, so different spellings such as -x and ./-x count as the same folder.
bool SameFolder(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && S_ISDIR(sa.st_mode) &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

TEST(FailedSaveCommand, EveryPosixShellReadsTheFolderBackAndRunsNothingElse) {
  // Names a shell would change, split or run if they were pasted unquoted, and names with bytes
  // that have to be written as escapes. "\x01" "5" is in two pieces because C++ would read \x015
  // as one byte.
  const std::string names[] = {
      "cv",
      "my cv",
      "it's",
      "=ls",  // zsh: the path of the command ls
      "~root",
      "-x",
      "--set",
      "*",
      "{a,b}",
      "!1",
      "$(touch ran)",
      "`touch ran`",
      "a;touch ran",
      "a\nb",
      "ends in a line end\n",
      "\n\n",
      "tab\there",
      "esc\x1b]2;title\x07",
      "del\x7f",
      "c1\xc2\x9b",
      "bad\xff",
      "J\xc3\xbcrgen\x01",
      "100%s\\n\x01",       // printf's own escapes in the name
      "it's\x01'",          // quotes inside the printf form
      "-\x01",              // a dash where printf looks for options
      "\x01" "5",           // a digit after an octal escape
      "$(touch ran)\x01",
  };
  const std::string shells[] = {"dash", "bash", "zsh", "ksh"};
  // Each removed with what it holds: the folders, the stub, nothing else.
  TempFolder bin_folder, home_folder, work_folder;
  const std::string &bin = bin_folder.Path(), &home = home_folder.Path(), &work = work_folder.Path();
  // Stands in for the program: its arguments, each ended by a NUL.
  {
    const std::string stub = bin + "/vcraft-colors";
    const int fd = ::open(stub.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0755);
    ASSERT_GE(fd, 0);
    // The doubled backslash leaves \000 for printf to turn into a NUL; "for a do" walks through
    // the script's arguments.
    const std::string script = "#!/bin/sh\nfor a do printf '%s\\000' \"$a\"; done\n";
    ASSERT_EQ(::write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    ::close(fd);
  }
  for (const std::string& name : names) ASSERT_EQ(::mkdir((work + "/" + name).c_str(), 0755), 0) << name;
  std::vector<std::string> missing;
  for (const std::string& shell_name : shells) {
    const std::string shell = Where(shell_name);
    if (shell.empty()) {
      missing.push_back(shell_name);
      continue;
    }
    for (const std::string& name : names) {
      // Each folder is given by its bare name, which the shell resolves in the work folder, and by
      // its full path.
      for (const std::string& given : {name, work + "/" + name}) {
        Outcome outcome;
        outcome.unsaved = ColorScheme{4, 0, 15, 2, 14, 3};
        const std::string text = OutcomeText(outcome, {"vcraft-colors", given, Quoting::Posix});
        const std::string lead = "to save them: ";
        const std::size_t at = text.find(lead);
        ASSERT_NE(at, std::string::npos) << text;
        // The command runs to the end of the text; the last 1 taken off is the closing line end.
        const std::string command = text.substr(at + lead.size(), text.size() - at - lead.size() - 1);
        for (const char c : command) {
          // Where char is signed, 0xff would be -1 and fail the comparison, although bytes above
          // 0x7f may stand in the command.
          const auto byte = static_cast<unsigned char>(c);
          ASSERT_TRUE(byte >= 0x20 && byte != 0x7f) << "a raw control byte in " << testing::PrintToString(command);
        }
        const std::vector<std::string> arguments = Split(RunIn(shell, command, work, bin, home));
        const std::string what = shell_name + ": " + testing::PrintToString(command);
        // Stops the test here, since the lines below index three arguments.
        ASSERT_EQ(arguments.size(), 3u) << what;
        EXPECT_EQ(arguments[0], "--set") << what;
        EXPECT_EQ(arguments[1], "4,0,15,2,14,3") << what;
        // The first comparison serves an argument relative to the work folder, the second a full
        // path.
        EXPECT_TRUE(SameFolder(work + "/" + arguments[2], work + "/" + name) || SameFolder(arguments[2], given))
            << what << " gave " << testing::PrintToString(arguments[2]);
        // A leading ./ keeps a name like -x from being read as an option, and a closing slash
        // protects line ends at the end of a name, which command substitution strips. No other
        // change is accepted.
        const bool as_given = arguments[2] == given || arguments[2] == given + "/" ||
                              arguments[2] == "./" + given || arguments[2] == "./" + given + "/";
        EXPECT_TRUE(as_given) << what << " gave " << testing::PrintToString(arguments[2]);
      }
    }
  }
  // The commands run in the work folder, so a touch that got through would add the file ran to the
  // one folder per name.
  EXPECT_EQ(work_folder.Entries().size(), std::size(names)) << "a name ran a command";
  EXPECT_EQ(home_folder.Entries(), std::vector<std::string>{}) << "a name ran a command";
  // Skipping comes last, so the shells that are installed have been tested by then.
  if (!missing.empty()) {
    std::string list;
    for (const std::string& shell : missing) list += " " + shell;
    GTEST_SKIP() << "not installed (scripts/setup's test group brings them):" << list;
  }
}

}  // namespace
}  // namespace shell
