#pragma once
// Names from the file system, made safe to show on a terminal.

#include <string>
#include <string_view>

namespace text {

// `text` with every control character escaped, so that a name cannot drive
// the terminal it is shown on: ESC becomes "\e", any other control character
// (C0, DEL, C1) and any byte that is not UTF-8 becomes "?".
std::string Printable(std::string_view text);

}  // namespace text
