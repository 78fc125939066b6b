// Breaks a message box's text into lines that fit (message_lines.h).
#include "window/message_lines.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

// The length of the first character of `text`, a whole UTF-8 sequence (a
// stray continuation byte counts alone).
std::size_t first_character_length(std::string_view text) {
  std::size_t length = 1;
  while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0U) == 0x80U) ++length;
  return length;
}

// Appends `word` to `out`, starting a new line whenever the line so far,
// `line`, would grow wider than the limit, between characters.
void append_broken_word(std::string_view word, int max_width_px, const LineWidth& width_px, std::string& line,
                        std::string& out) {
  while (!word.empty()) {
    const std::size_t length = first_character_length(word);
    const std::string_view character = word.substr(0, length);
    if (!line.empty() && width_px(line + std::string(character)) > max_width_px) {
      out += '\n';
      line.clear();
    }
    line += character;
    out += character;
    word.remove_prefix(length);
  }
}

}  // namespace

int estimated_width_px(std::string_view line) {
  constexpr int character_width_px = 10;
  int characters = 0;
  while (!line.empty()) {
    line.remove_prefix(first_character_length(line));
    ++characters;
  }
  return characters * character_width_px;
}

std::string broken_to_fit(std::string_view text, int max_width_px, const LineWidth& width_px) {
  std::string out;
  std::string line;  // the current line of `out`
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of(" \n"), text.size());
    const std::string_view word = text.substr(0, end);
    std::string joined = line;
    if (!joined.empty()) joined += ' ';
    joined += word;
    if (width_px(joined) <= max_width_px) {
      out.append(joined, line.size());
      line = std::move(joined);
    } else {
      if (!line.empty()) {
        out += '\n';
        line.clear();
      }
      append_broken_word(word, max_width_px, width_px, line, out);
    }
    if (end < text.size() && text[end] == '\n') {
      out += '\n';
      line.clear();
    }
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return out;
}
