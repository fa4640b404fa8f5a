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
  // zsh expands a word that begins with `=` to a command's path.
  if (quoting == Quoting::Posix && text.front() == '=') return false;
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

bool AllPrintable(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = PrintableLength(text.substr(i));
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string SingleQuoted(std::string_view text) {
  std::string quoted;
  bool open = false;
  for (char c : text) {
    if (c == '\'') {
      if (open) quoted += '\'';
      open = false;
      quoted += "\\'";
      continue;
    }
    if (!open) quoted += '\'';
    open = true;
    quoted += c;
  }
  if (open) quoted += '\'';
  return quoted.empty() ? "''" : quoted;
}

// A text with control bytes, or bytes that are not UTF-8, as the output of
// printf: every POSIX shell reads "$(printf '...')" alike (dash has no
// $'...'), and no raw control byte reaches the terminal. Each such byte is a
// three-digit octal escape, so that a digit after it cannot join it; so is
// a leading dash, which printf would take for an option.
std::string PrintedByPrintf(std::string_view text) {
  std::string format;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\'') {
      format += "'\\''";
      ++i;
    } else if (c == '%' || c == '\\') {
      format += c;
      format += c == '%' ? '%' : '\\';
      ++i;
    } else if (const std::size_t length = PrintableLength(text.substr(i)); length > 0 && !(i == 0 && c == '-')) {
      format.append(text.substr(i, length));
      i += length;
    } else {
      const auto byte = static_cast<std::uint8_t>(c);
      format += '\\';
      format += static_cast<char>('0' + (byte >> 6));
      format += static_cast<char>('0' + ((byte >> 3) & 7));
      format += static_cast<char>('0' + (byte & 7));
      ++i;
    }
  }
  return "\"$(printf '" + format + "')\"";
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
  if (quoting == Quoting::Windows) return WindowsQuoted(argument);
  return AllPrintable(argument) ? SingleQuoted(argument) : PrintedByPrintf(argument);
}

std::string QuotedFolder(std::string_view folder, Quoting quoting) {
  std::string named(folder);
  if (!named.empty() && named.front() == '-') named.insert(0, quoting == Quoting::Posix ? "./" : ".\\");
  // A command's output loses its trailing line ends; a closing slash, which
  // names the same folder, keeps them.
  if (quoting == Quoting::Posix && !AllPrintable(named) && named.back() != '/') named += '/';
  return QuotedArgument(named, quoting);
}

}  // namespace shell
