#pragma once
// Windows names are UTF-16, the program's text is UTF-8. A name may hold a
// lone surrogate, which UTF-8 cannot; it is carried as its own three-byte
// form (as WTF-8 does), so that every name found can be opened again.

#include <string>
#include <string_view>

namespace host::win32 {

std::string ToUtf8(std::wstring_view text);
// Bytes that are not UTF-8 become U+FFFD.
std::wstring ToWide(std::string_view text);

}  // namespace host::win32
