// The position file: one character per record, in record-number order. The
// reader takes each character's value minus 48 as the type code, in text
// mode (carriage returns skipped, Ctrl-Z ends the file). The writer is its
// exact inverse, so any file it saves reads back into the same codes, and it
// replaces the output only once every byte is safely on disk.
#include "model/position_file.h"

#include <cstdio>
#include <string>

#include "model/shared_state.h"
#include "os/readers.h"
#include "os/save.h"

namespace {

constexpr int carriage_return = 13;
constexpr int ctrl_z = 26;
constexpr int end_of_file = -1;
constexpr int digit_zero = 48;
// The code of a record past the end of a short file: end of file minus 48.
constexpr std::int16_t past_end_code = end_of_file - digit_zero;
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

}  // namespace

std::string position_file_bytes() {
  int written_count = position_count;
  while (written_count > 0 && rec[static_cast<std::size_t>(written_count - 1)] == past_end_code) {
    --written_count;
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(written_count));
  for (int record = 0; record < written_count; ++record) {
    const int code = rec[static_cast<std::size_t>(record)];
    bytes.push_back(code == past_end_code ? missing_character
                                          : static_cast<char>(static_cast<unsigned char>(code + digit_zero)));
  }
  return bytes;
}

std::int16_t read_position_file() {
  os::ByteReader bytes(ifile);
  if (!bytes.is_open()) {
    std::printf("Error in QEV-position file %s!\n", ifile.c_str());
    return -1;
  }
  TextModeReader text(bytes);
  for (int record = 0; record < position_count; ++record) {
    rec[static_cast<std::size_t>(record)] = static_cast<std::int16_t>(text.next_character() - digit_zero);
  }
  return 0;
}

std::int16_t write_position_file() {
  const std::string bytes = position_file_bytes();
  std::string reason;
  if (os::replace_file(ofile, bytes, reason)) return 0;

  std::printf("Error in output file %s!\n", ofile.c_str());
  const std::string rescue_path = os::write_rescue_file("morvilka-rescue", bytes);
  if (rescue_path.empty()) {
    std::printf("The codes could not be saved anywhere (%s); they are lost.\n", reason.c_str());
  } else {
    std::printf("The codes were saved to %s instead (%s).\n", rescue_path.c_str(), reason.c_str());
  }
  return -1;
}
