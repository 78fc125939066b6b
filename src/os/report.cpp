// The messages to the user, on the standard streams that
// prepare_standard_streams (streams.cpp) made safe. Start at say.
#include "os/report.h"

#include <cerrno>
#include <cstdio>
#include <new>

#include "os/readers.h"
#include "os/streams.h"

namespace {

// The KeptMessages that keeps what is said now; nullptr when none lives.
os::KeptMessages* current_kept = nullptr;

// Writes every piece to `stream` and flushes it; false when any of it failed.
bool write_all(std::FILE* stream, std::initializer_list<std::string_view> pieces) {
  bool written = true;
  for (const std::string_view piece : pieces) {
    written = std::fwrite(piece.data(), 1, piece.size(), stream) == piece.size() && written;
  }
  return std::fflush(stream) == 0 && written;
}

constexpr std::string_view program_prefix = "morvilka: ";

}  // namespace

namespace os {

KeptMessages::KeptMessages() : outer_(current_kept) { current_kept = this; }

KeptMessages::~KeptMessages() { current_kept = outer_; }

void KeptMessages::keep(std::string_view text) noexcept {
  if (current_kept == nullptr) return;
  try {
    current_kept->text_ += text;
  } catch (const std::bad_alloc&) {
    return;
  }
}

void say(std::string_view text) {
  KeptMessages::keep(text);
  if (write_all(stdout, {text})) return;
  std::clearerr(stdout);
  write_all(stderr, {text});
}

void explain(std::string_view text) {
  KeptMessages::keep(program_prefix);
  KeptMessages::keep(text);
  KeptMessages::keep("\n");
  write_all(stderr, {program_prefix, text, "\n"});
}

void note(std::string_view text) {
  KeptMessages::keep(text);
  write_all(stderr, {text});
}

bool write_output(std::string_view text, std::string& reason) {
  // Writing to the /dev/null that stands in for it would pass for success.
  if (standard_output_was_closed()) {
    reason = "standard output was closed when the program started";
    return false;
  }
  if (write_all(stdout, {text})) return true;
  reason = "standard output: " + reason_of(errno);
  std::clearerr(stdout);
  return false;
}

}  // namespace os
