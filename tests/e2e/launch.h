#pragma once
// Starting the program on a test terminal, as the end-to-end tests do.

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
