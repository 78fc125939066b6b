// The position file: one character per record, in record-number order. The
// reader takes each character's value minus 48 as the type code, in text
// mode (carriage returns skipped, Ctrl-Z ends the file). The writer is its
// exact inverse, so any file it saves reads back into the same codes, and it
// replaces the output only once every byte is safely on disk, never when the
// output's own codes were not read or were changed by someone else meanwhile.
// A file edited in place with no code changed is not written at all. A save
// never loses what it did not write: what follows the 190 codes of a position
// file stays as it is, and a file that is no position file (a picture or a
// table opened by mistake) is first copied beside itself (in the page, which
// edits its own copy of the user's file, the messages say that the file on
// the user's disk stays as it is).
// Each message of a failed open, read or save is followed by a line on
// standard error that says why.
#include "model/position_file.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "graphics/graphics.h"
#include "model/shared_state.h"
#include "os/readers.h"
#include "os/report.h"
#include "os/save.h"

namespace {

using position_file::carriage_return;
using position_file::ctrl_z;
using position_file::digit_zero;
using position_file::end_of_file;
using position_file::past_end_code;
// Stands for a missing character before a record that has one.
constexpr char missing_character = '?';

// Reads characters the way a DOS text-mode stream delivers them.
class TextModeReader {
 public:
  explicit TextModeReader(os::ByteReader& bytes) : bytes_(bytes) {}

  int next_character() {
    while (!ended_) {
      const int byte = bytes_.next_byte();
      if (byte == end_of_file || byte == ctrl_z) {
        ended_ = true;
      } else if (byte != carriage_return) {
        return byte;
      }
    }
    return end_of_file;
  }

 private:
  os::ByteReader& bytes_;
  bool ended_ = false;
};

// The bytes of a save, in a fixed buffer: encoding them allocates nothing.
struct CodeBytes {
  std::array<char, position_count> bytes = {};
  std::size_t count = 0;
  [[nodiscard]] std::string_view view() const { return {bytes.data(), count}; }
};

// The codes of `codes`, a position's each; those of rec when not given.
CodeBytes encode_codes(std::span<const std::int16_t, position_count> codes) {
  int written_count = position_count;
  while (written_count > 0 && codes[static_cast<std::size_t>(written_count - 1)] == past_end_code) {
    --written_count;
  }
  CodeBytes encoded;
  for (int record = 0; record < written_count; ++record) {
    const int code = codes[static_cast<std::size_t>(record)];
    encoded.bytes.at(encoded.count++) =
        code == past_end_code ? missing_character : static_cast<char>(static_cast<unsigned char>(code + digit_zero));
  }
  return encoded;
}
CodeBytes encode_codes() { return encode_codes(std::span<const std::int16_t, position_count>(rec.get(), position_count)); }

// Records that the input was not read to its end and says so: the input
// message, then the reason on standard error.
std::int16_t input_failed(std::string_view what, int error_number) {
  input_state.read_completely = false;
  os::say("Error in QEV-position file " + ifile + "!\n");
  os::explain(std::string(what) + ifile + ": " + os::reason_of(error_number));
  return -1;
}

// The save's way out when memory ran out: every step here works without allocating.
std::int16_t rescue_without_memory(std::string_view bytes) {
  os::say("Error in output file ");
  os::say_inside_line(ofile);
  os::say("!\n");
  std::array<char, 4096> rescue_path = {};
  if (os::write_rescue_file("morvilka-rescue-", bytes, rescue_path)) {
    os::note("The codes were saved to ");
    os::note_inside_line(rescue_path.data());
    os::note(" instead (out of memory).\n");
  } else {
    os::note("The codes could not be saved anywhere (out of memory); they are lost.\n");
  }
  return -1;
}

// What an existing output holds, as the save must know it before replacing it.
struct OldOutput {
  std::optional<os::FileIdentity> identity;  // none: no file of bytes to keep
  std::int64_t size_bytes = 0;
  // Its first 190 bytes are digits: a save rewrites them and keeps the rest.
  // Otherwise it is not a position file, and its whole content is copied
  // beside it before it is replaced.
  bool is_pattern = false;
  std::string_view looks_like;  // what it seems to be when it is not, if that shows
  // " (it looks like a PNG picture)", or nothing.
  [[nodiscard]] std::string looks_like_in_brackets() const {
    return looks_like.empty() ? std::string() : " (it looks like " + std::string(looks_like) + ")";
  }
};

// How a file that is not a position file begins, and what that says it is.
struct Signature {
  std::string_view first_bytes;
  std::string_view looks_like;
};
constexpr std::array<Signature, 7> signatures = {{
    {"\x89PNG", "a PNG picture"},
    {"%PDF", "a PDF document"},
    {"GIF8", "a GIF picture"},
    {"\xff\xd8\xff", "a JPEG picture"},
    {"<?xml", "an XML file"},
    {"<svg", "an SVG picture"},
    {"PK\x03\x04", "a ZIP archive"},
}};

std::string_view what_it_looks_like(std::string_view head) {
  for (const Signature& signature : signatures) {
    if (head.starts_with(signature.first_bytes)) return signature.looks_like;
  }
  const std::string_view first_line = head.substr(0, head.find('\n'));
  if (first_line.find_first_of(",;\t") != std::string_view::npos) return "a table";
  return {};
}

OldOutput examine_output() {
  OldOutput old;
  if (!os::holds_bytes_a_save_replaces(ofile)) return old;
  old.identity = os::identify_file(ofile);
  if (!old.identity) return old;
  old.size_bytes = old.identity->size_bytes;
  std::string head;
  std::string error;
  if (!os::read_whole_file(ofile, head, error, position_count)) head.clear();
  old.is_pattern = head.size() == position_count &&
                   std::all_of(head.begin(), head.end(), [](char byte) { return byte >= '0' && byte <= '9'; });
  if (!old.is_pattern) old.looks_like = what_it_looks_like(head);
  return old;
}

// What the user must know before editing, said now and kept for the window's title.
void give_notice(std::string text) {
  os::explain(text);
  input_state.notice = std::move(text);
}

std::string reason_for(os::SaveResult result, const std::string& error) {
  switch (result) {
    case os::SaveResult::kept_not_empty:
      if (input_state.output_not_read) {
        return ofile + " was not replaced, because it existed and its codes were not read; to edit it, run morvilka " +
               ofile + " " + ofile;
      }
      if (input_state.output_was_new) {
        return ofile + " was not replaced, because another program wrote it while it was edited";
      }
      return ofile + " was not replaced, because " + ifile + " could not be read";
    case os::SaveResult::kept_changed:
      return ofile + " was not replaced, because another program changed it after it was read";
    case os::SaveResult::saved:
    case os::SaveResult::failed:
      break;
  }
  return error;
}

// Whether the save has something to write: not a file read in place whose
// codes are all as they were.
bool save_writes() {
  const std::optional<std::array<std::int16_t, position_count>>& as_read = input_state.codes_as_read;
  return !as_read || !std::equal(as_read->begin(), as_read->end(), rec.get());
}

// The message of a save that did not happen, and the codes in a rescue file.
void rescue_codes(std::string_view bytes, const std::string& reason) {
  os::say("Error in output file " + ofile + "!\n");
  const std::string rescue_path = os::write_rescue_file("morvilka-rescue-", bytes);
  if (rescue_path.empty()) {
    os::note("The codes could not be saved anywhere (" + reason + "); they are lost.\n");
  } else {
    os::note("The codes were saved to " + rescue_path + " instead (" + reason + ").\n");
  }
}

}  // namespace

std::int16_t read_position_file() {
  // Taken before opening, so that a change made while the file is read, or
  // while the editor runs, shows at the save.
  input_state.input_held = os::HeldFile(ifile);
  const std::optional<os::FileIdentity>& input = input_state.input_held.identity();
  const std::optional<os::FileIdentity> output = os::identify_file(ofile);
  os::ByteReader bytes(ifile);
  if (!bytes.is_open()) return input_failed("cannot open ", bytes.error_number());
  // What this read finds is all that the save may go by.
  input_state.output_as_read.reset();
  input_state.codes_as_read.reset();
  // One name twice is one file even when a save elsewhere replaced it between
  // the two looks; the older look is the one the save must find again.
  const bool one_file =
      ifile == ofile || (input && output && input->device == output->device && input->inode == output->inode);
  if (one_file && input) input_state.output_as_read = input;
  TextModeReader text(bytes);
  for (int record = 0; record < position_count; ++record) {
    rec[static_cast<std::size_t>(record)] = static_cast<std::int16_t>(text.next_character() - digit_zero);
  }
  if (bytes.error_number() != 0) return input_failed("cannot read ", bytes.error_number());
  for (const std::string& copy : os::copies_of_interrupted_rewrites(ifile)) {
    std::string notice = ifile;
    notice += " may hold new codes with its old end: a save that rewrote it in place was cut short. Its old "
              "content is in ";
    notice += copy;
    notice += "; to take it back, run cp ";
    notice += copy;
    notice += " ";
    notice += ifile;
    notice += ", then remove that copy";
    give_notice(std::move(notice));
  }
  if (input_state.output_as_read) {
    input_state.codes_as_read.emplace();
    std::copy_n(rec.get(), position_count, input_state.codes_as_read->begin());
    const OldOutput old = examine_output();
    if (old.identity && !old.is_pattern) {
      give_notice(ifile + " does not look like a position file" + old.looks_like_in_brackets() +
                  (screen.settings.web_page ? "; a save asks first, and the file on your disk stays as it is"
                                            : "; a save first keeps its whole content in a copy beside it"));
    }
  }
  return 0;
}

std::int16_t check_new_position_file() {
  if (!os::holds_bytes_a_save_replaces(ofile)) {
    input_state.output_was_new = true;
    return 0;
  }
  input_state.output_not_read = true;
  give_notice(ofile + " exists and will not be replaced; to edit it, run morvilka " + ofile + " " + ofile);
  return -1;
}

std::string position_file_bytes() { return std::string(encode_codes().view()); }

std::string position_file_bytes(std::span<const std::int16_t, position_count> codes) {
  return std::string(encode_codes(codes).view());
}

std::string output_copied_before_save() {
  if (!save_writes()) return {};
  const OldOutput old = examine_output();
  if (!old.identity || old.is_pattern) return {};
  return ofile + " does not look like a position file" + old.looks_like_in_brackets();
}

std::int16_t rescue_position_file(const std::string& reason) {
  const CodeBytes encoded = encode_codes();
  rescue_codes(encoded.view(), reason);
  return -1;
}

std::int16_t write_position_file() {
  if (!save_writes()) return 0;
  const CodeBytes encoded = encode_codes();
  os::SaveRules rules;
  rules.keep_a_file_that_is_not_empty =
      !input_state.read_completely || input_state.output_not_read || input_state.output_was_new;
  std::string error;
  try {
    // Nothing the program did not write is lost: what follows the codes of a
    // position file stays, and a file that is none is copied first.
    const OldOutput old = examine_output();
    rules.must_still_be = input_state.output_as_read ? input_state.output_as_read : old.identity;
    std::string copy_path;
    if (old.identity && !old.is_pattern) rules.copy_old_to = &copy_path;
    if (old.is_pattern && old.size_bytes > position_count) rules.keep_old_bytes_from = position_count;
    const os::SaveResult result = os::save_file(ofile, encoded.view(), rules, error);
    // The page's copy lies in its memory, out of the user's reach; what the
    // user has is the file on their disk, which the page never writes.
    if (!copy_path.empty()) {
      os::explain("the old content of " + ofile + ", which does not look like a position file" +
                  old.looks_like_in_brackets() +
                  (screen.settings.web_page ? ", stays as it is in the file on your disk: the page hands the codes "
                                              "to the browser as a download, and never writes over that file"
                                            : ", is kept in " + copy_path));
    }
    if (result == os::SaveResult::saved) {
      // A file of the save's own that could not be removed again.
      if (!error.empty()) os::explain(error);
      return 0;
    }
    // The line after the message names the reason, on standard error.
    rescue_codes(encoded.view(), reason_for(result, error));
  } catch (const std::bad_alloc&) {
    return rescue_without_memory(encoded.view());
  }
  return -1;
}

std::int16_t rescue_position_file_without_memory() {
  const CodeBytes encoded = encode_codes();
  return rescue_without_memory(encoded.view());
}
