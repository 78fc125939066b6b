// The position file: one character per record, in record-number order. The
// reader takes each character's value minus 48 as the type code, in text
// mode (carriage returns skipped, Ctrl-Z ends the file). The writer is its
// exact inverse, so any file it saves reads back into the same codes, and it
// replaces the output only once every byte is safely on disk, never when the
// output's own codes were not read or were changed by someone else meanwhile.
// Each message of a failed open, read or save is followed by a line on
// standard error that says why.
#include "model/position_file.h"

#include <array>
#include <new>
#include <string>
#include <string_view>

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

CodeBytes encode_codes() {
  int written_count = position_count;
  while (written_count > 0 && rec[static_cast<std::size_t>(written_count - 1)] == past_end_code) {
    --written_count;
  }
  CodeBytes encoded;
  for (int record = 0; record < written_count; ++record) {
    const int code = rec[static_cast<std::size_t>(record)];
    encoded.bytes.at(encoded.count++) =
        code == past_end_code ? missing_character : static_cast<char>(static_cast<unsigned char>(code + digit_zero));
  }
  return encoded;
}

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
  os::say(ofile);
  os::say("!\n");
  std::array<char, 4096> rescue_path = {};
  if (os::write_rescue_file("morvilka-rescue-", bytes, rescue_path)) {
    os::note("The codes were saved to ");
    os::note(rescue_path.data());
    os::note(" instead (out of memory).\n");
  } else {
    os::note("The codes could not be saved anywhere (out of memory); they are lost.\n");
  }
  return -1;
}

std::string reason_for(os::SaveResult result, const std::string& error) {
  switch (result) {
    case os::SaveResult::kept_not_empty:
      return ofile + " was not replaced, because " + ifile + " could not be read";
    case os::SaveResult::kept_changed:
      return ofile + " was not replaced, because another program changed it after it was read";
    case os::SaveResult::saved:
    case os::SaveResult::failed:
      break;
  }
  return error;
}

}  // namespace

std::int16_t read_position_file() {
  os::ByteReader bytes(ifile);
  if (!bytes.is_open()) return input_failed("cannot open ", bytes.error_number());
  // Taken before reading, so that a change made while the editor runs shows at the save.
  const std::optional<os::FileIdentity> input = os::identify_file(ifile);
  const std::optional<os::FileIdentity> output = os::identify_file(ofile);
  if (input && output && input->device == output->device && input->inode == output->inode) {
    input_state.output_as_read = output;
  }
  TextModeReader text(bytes);
  for (int record = 0; record < position_count; ++record) {
    rec[static_cast<std::size_t>(record)] = static_cast<std::int16_t>(text.next_character() - digit_zero);
  }
  if (bytes.error_number() != 0) return input_failed("cannot read ", bytes.error_number());
  return 0;
}

std::string position_file_bytes() { return std::string(encode_codes().view()); }

std::int16_t write_position_file() {
  const CodeBytes encoded = encode_codes();
  os::SaveRules rules;
  rules.keep_a_file_that_is_not_empty = !input_state.read_completely;
  rules.must_still_be = input_state.output_as_read;
  std::string error;
  try {
    const os::SaveResult result = os::save_file(ofile, encoded.view(), rules, error);
    if (result == os::SaveResult::saved) return 0;
    // The line after the message names the reason, on standard error.
    const std::string reason = reason_for(result, error);
    os::say("Error in output file " + ofile + "!\n");
    const std::string rescue_path = os::write_rescue_file("morvilka-rescue-", encoded.view());
    if (rescue_path.empty()) {
      os::note("The codes could not be saved anywhere (" + reason + "); they are lost.\n");
    } else {
      os::note("The codes were saved to " + rescue_path + " instead (" + reason + ").\n");
    }
  } catch (const std::bad_alloc&) {
    return rescue_without_memory(encoded.view());
  }
  return -1;
}
