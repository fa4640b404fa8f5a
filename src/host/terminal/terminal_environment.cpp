#include "host/terminal/terminal_environment.h"

#include <cstdlib>
#include <string_view>

namespace host::terminal {

TerminalEnvironment TerminalEnvironment::OfProcess() {
  TerminalEnvironment environment;
  const auto value = [](const char* name) {
    const char* text = std::getenv(name);
    return std::string(text != nullptr ? text : "");
  };
  environment.term = value("TERM");
  environment.colorterm = value("COLORTERM");
  environment.escape_wait = EscapeWaitOf(std::getenv("ESCDELAY"));
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    environment.locale = value(name);
    if (!environment.locale.empty()) break;
  }
  return environment;
}

pc::Nanos TerminalEnvironment::EscapeWaitOf(const char* text) {
  if (text == nullptr || *text == '\0') return kEscapeWait;
  char* end = nullptr;
  const long ms = std::strtol(text, &end, 10);
  if (*end != '\0' || ms < 0 || ms > 60'000) return kEscapeWait;
  return static_cast<pc::Nanos>(ms) * 1'000'000;
}

bool TerminalEnvironment::EastAsianLocale() const {
  const std::string_view language = std::string_view(locale).substr(0, locale.find_first_of("_.@"));
  return language == "ja" || language == "zh" || language == "ko";
}

bool TerminalEnvironment::TermStartsWith(std::initializer_list<const char*> prefixes) const {
  for (const std::string_view prefix : prefixes) {
    if (std::string_view(term).substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

}  // namespace host::terminal
