#pragma once
// Starting the program on a test terminal, as the end-to-end tests do.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "e2e/pty_terminal.h"
#include "support/temp_folder.h"

namespace e2e {

inline constexpr const char* kStatusEnd = "f10 Quit And Save";

// Writes `config` as the folder's VCRAFT.CFG and starts the program there;
// true once the status line, the last of the preview, stands.
inline bool Launch(PtyTerminal& t, const testing_support::TempFolder& folder, const std::string& config,
                   const std::map<std::string, std::string>& environment = {},
                   const std::vector<std::string>& arguments = {}) {
  folder.Write("VCRAFT.CFG", config);
  t.Start(VCRAFT_BINARY, folder.Path(), environment, arguments);
  return t.WaitForText(kStatusEnd);
}

// The program started by `t` runs under a shell of the test's own with job
// control: in a process group of its own in the foreground, and when the
// program stops, the shell takes the terminal back until ResumeFromStop, then
// resumes it (fg).
inline void UnderJobControl(PtyTerminal& t) {
  t.BeforeExec([] {
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::sigprocmask(SIG_BLOCK, &usr1, nullptr);
    ::signal(SIGTTOU, SIG_IGN);
    const pid_t program = ::fork();
    if (program == 0) {
      ::setpgid(0, 0);
      ::tcsetpgrp(0, ::getpid());
      ::sigprocmask(SIG_UNBLOCK, &usr1, nullptr);
      ::signal(SIGTTOU, SIG_DFL);
      return;  // the child goes on to run the program
    }
    ::setpgid(program, program);
    ::tcsetpgrp(0, program);
    for (;;) {
      int status = 0;
      if (::waitpid(program, &status, WUNTRACED) < 0) {
        if (errno == EINTR) continue;
        ::_exit(126);
      }
      if (WIFSTOPPED(status)) {
        ::tcsetpgrp(0, ::getpgrp());
        int taken = 0;
        ::sigwait(&usr1, &taken);
        ::tcsetpgrp(0, program);
        ::kill(-program, SIGCONT);
        continue;
      }
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
  });
}

inline void ResumeFromStop(PtyTerminal& t) { ::kill(t.Pid(), SIGUSR1); }

// Whether this system has a terminfo entry for `term` (the rarer ones come
// with ncurses-term).
inline bool TerminfoHas(const std::string& term) {
  FILE* out = ::popen(("infocmp " + term + " 2>&1").c_str(), "r");
  if (out == nullptr) return false;
  char buffer[4096];
  while (std::fread(buffer, 1, sizeof buffer, out) > 0) {
  }
  return ::pclose(out) == 0;
}

}  // namespace e2e
