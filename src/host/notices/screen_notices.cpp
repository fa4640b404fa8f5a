#include "host/notices/screen_notices.h"

#include <cstddef>

namespace host::notices {

namespace {

// `text` in lines of `width` at most, broken at blanks.
std::vector<std::string> Wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t blank = text.find(' ', at);
    std::string_view word = text.substr(at, blank == std::string_view::npos ? std::string_view::npos : blank - at);
    at = blank == std::string_view::npos ? text.size() : blank + 1;
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() <= width) {
      line += ' ';
      line += word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    line.clear();
    // Only a word wider than the screen is cut.
    while (word.size() > width) {
      lines.emplace_back(word.substr(0, width));
      word.remove_prefix(width);
    }
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<std::string> TooSmallNoticeLines(int columns, int rows) {
  if (columns <= 0 || rows <= 0) return {};
  const std::size_t width = static_cast<std::size_t>(columns);
  const std::size_t most = static_cast<std::size_t>(rows);
  const std::string_view advice = kTooSmallNotice[1];
  // The way out with no loss, which the notice must keep longest.
  const std::string_view hint = advice.substr(advice.rfind(", ") + 2);
  std::vector<std::string> lines = Wrapped(kTooSmallNotice[0], width);
  const std::vector<std::string> second = Wrapped(advice, width);
  if (lines.size() + second.size() <= most) {
    lines.insert(lines.end(), second.begin(), second.end());
    return lines;
  }
  if (second.size() <= most) return second;
  lines = Wrapped(hint, width);
  if (lines.size() > most) lines.resize(most);
  return lines;
}

}  // namespace host::notices
