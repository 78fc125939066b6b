// The messages to the user, on the standard streams that
// prepare_standard_streams (streams.cpp) made safe, with their control
// characters shown as \xNN (in_shown_pieces). Start at say.
#include "os/report.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "os/readers.h"
#include "os/streams.h"

namespace {

// The KeptMessages that keeps what is said now; nullptr when none lives.
os::KeptMessages* current_kept = nullptr;

// Whether a newline that ends a text passed in is the message's line break,
// or is shown as \x0A too: a piece inside a line (a name) has none.
enum class LineBreak { kept_at_end, none };

// The length in bytes of the control character at the start of `text` (the
// ones report.h lists): 1 for one below a space and for DEL, 2 for a C1
// control in UTF-8, 0 for any other character. A newline is one unless it
// ends the text and `line_break` keeps it.
std::size_t control_length(std::string_view text, LineBreak line_break) {
  const auto lead = static_cast<unsigned char>(text.front());
  if (lead == '\n') return line_break == LineBreak::kept_at_end && text.size() == 1 ? 0 : 1;
  if (lead < 0x20 || lead == 0x7F) return 1;
  if (lead != 0xC2 || text.size() < 2) return 0;
  const auto next = static_cast<unsigned char>(text[1]);
  return next >= 0x80 && next <= 0x9F ? 2 : 0;
}

// Hands `text` to `take` in pieces, as the messages show it: the runs between
// control characters as they are, each byte of a control character as \xNN
// from a buffer of its own, so that showing allocates nothing.
template <typename Take>
void in_shown_pieces(std::string_view text, const Take& take, LineBreak line_break = LineBreak::kept_at_end) {
  std::size_t run = 0;
  while (run < text.size()) {
    const std::size_t control = control_length(text.substr(run), line_break);
    if (control == 0) {
      ++run;
      continue;
    }
    if (run > 0) take(text.substr(0, run));
    for (const char byte : text.substr(run, control)) {
      constexpr std::string_view hex_digits = "0123456789ABCDEF";
      const auto value = static_cast<unsigned char>(byte);
      const std::array<char, 4> escaped = {'\\', 'x', hex_digits[value >> 4U], hex_digits[value & 0x0FU]};
      take(std::string_view(escaped.data(), escaped.size()));
    }
    text.remove_prefix(run + control);
    run = 0;
  }
  if (!text.empty()) take(text);
}

bool write_piece(std::FILE* stream, std::string_view piece) {
  return std::fwrite(piece.data(), 1, piece.size(), stream) == piece.size();
}

// Writes every piece to `stream` as the messages show it and flushes it;
// false when any of it failed.
bool write_shown(std::FILE* stream, std::initializer_list<std::string_view> pieces,
                 LineBreak line_break = LineBreak::kept_at_end) {
  bool written = true;
  for (const std::string_view piece : pieces) {
    in_shown_pieces(piece, [&](std::string_view part) { written = write_piece(stream, part) && written; },
                    line_break);
  }
  return std::fflush(stream) == 0 && written;
}

constexpr std::string_view program_prefix = "morvilka: ";

}  // namespace

namespace os {

KeptMessages::KeptMessages() : outer_(current_kept) { current_kept = this; }

KeptMessages::~KeptMessages() { current_kept = outer_; }

void KeptMessages::keep(std::string_view text, bool inside_line) noexcept {
  if (current_kept == nullptr) return;
  std::string& kept = current_kept->text_;
  const std::size_t kept_size = kept.size();
  try {
    in_shown_pieces(text, [&](std::string_view part) { kept += part; },
                    inside_line ? LineBreak::none : LineBreak::kept_at_end);
  } catch (const std::bad_alloc&) {
    // Shrinking allocates nothing: no half of the text stays.
    kept.resize(kept_size);
  }
}

void say(std::string_view text) {
  KeptMessages::keep(text);
  if (write_shown(stdout, {text})) return;
  std::clearerr(stdout);
  write_shown(stderr, {text});
}

void explain(std::string_view text) {
  KeptMessages::keep(program_prefix);
  KeptMessages::keep(text);
  KeptMessages::keep("\n");
  write_shown(stderr, {program_prefix, text, "\n"});
}

void note(std::string_view text) {
  KeptMessages::keep(text);
  write_shown(stderr, {text});
}

void say_inside_line(std::string_view text) {
  KeptMessages::keep(text, true);
  if (write_shown(stdout, {text}, LineBreak::none)) return;
  std::clearerr(stdout);
  write_shown(stderr, {text}, LineBreak::none);
}

void note_inside_line(std::string_view text) {
  KeptMessages::keep(text, true);
  write_shown(stderr, {text}, LineBreak::none);
}

bool write_output(std::string_view text, std::string& reason) {
  // Writing to the /dev/null that stands in for it would pass for success.
  if (standard_output_was_closed()) {
    reason = "standard output was closed when the program started";
    return false;
  }
  // Byte for byte: the help or the table the user asked for is theirs as it is.
  const bool written = write_piece(stdout, text);
  if (std::fflush(stdout) == 0 && written) return true;
  reason = "standard output: " + reason_of(errno);
  std::clearerr(stdout);
  return false;
}

std::string as_shown(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  in_shown_pieces(text, [&](std::string_view part) { shown += part; });
  return shown;
}

}  // namespace os
