#include "shell/quoted_argument.h"

#include <cstddef>
#include <cstdint>

#include "text/printable.h"
#include "text/utf8.h"

namespace shell {

namespace {

bool Plain(char c, Quoting quoting) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // A comma would make an array of PowerShell's; a backslash is POSIX's escape.
  const std::string_view safe = quoting == Quoting::Posix ? "_@%+=:,./-" : "_.\\/:-";
  return safe.find(c) != std::string_view::npos;
}

bool AllPlain(std::string_view text, Quoting quoting) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!Plain(c, quoting)) return false;
  }
  return true;
}

// The length of the printable UTF-8 character at the front of `text`, or 0
// for a control character or a byte that is not UTF-8.
std::size_t PrintableLength(std::string_view text) {
  const text::Utf8Char decoded = text::DecodeUtf8(text);
  if (decoded.kind != text::Utf8Char::Kind::Character) return 0;
  if (decoded.code < 0x20 || (decoded.code >= 0x7F && decoded.code <= 0x9F)) return 0;
  return decoded.length;
}

std::string PosixQuoted(std::string_view text) {
  enum class In { Nothing, Quotes, Escapes };
  In in = In::Nothing;
  std::string quoted;
  auto enter = [&](In next) {
    if (in == next) return;
    if (in != In::Nothing) quoted += '\'';
    if (next == In::Quotes) quoted += '\'';
    if (next == In::Escapes) quoted += "$'";
    in = next;
  };
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\'') {
      enter(In::Nothing);
      quoted += "\\'";
      ++i;
    } else if (const std::size_t length = PrintableLength(text.substr(i))) {
      enter(In::Quotes);
      quoted.append(text.substr(i, length));
      i += length;
    } else {
      enter(In::Escapes);
      const auto byte = static_cast<std::uint8_t>(text[i++]);
      if (byte == '\n') {
        quoted += "\\n";
      } else if (byte == '\t') {
        quoted += "\\t";
      } else {
        quoted += '\\';
        quoted += static_cast<char>('0' + (byte >> 6));
        quoted += static_cast<char>('0' + ((byte >> 3) & 7));
        quoted += static_cast<char>('0' + (byte & 7));
      }
    }
  }
  enter(In::Nothing);
  return quoted.empty() ? "''" : quoted;
}

// As the C runtime's command-line parser reads it back: backslashes stand for
// themselves but where a quote follows them, the closing one included.
std::string WindowsQuoted(std::string_view text) {
  const std::string shown = text::Printable(text);
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : shown) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') backslashes = 2 * backslashes + 1;
    quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  quoted += '"';
  return quoted;
}

}  // namespace

std::string QuotedArgument(std::string_view argument, Quoting quoting) {
  if (AllPlain(argument, quoting)) return std::string(argument);
  return quoting == Quoting::Posix ? PosixQuoted(argument) : WindowsQuoted(argument);
}

std::string QuotedFolder(std::string_view folder, Quoting quoting) {
  if (!folder.empty() && folder.front() == '-') {
    return QuotedArgument((quoting == Quoting::Posix ? "./" : ".\\") + std::string(folder), quoting);
  }
  return QuotedArgument(folder, quoting);
}

}  // namespace shell
