// The editing loop's boxes (status_box.h): their words and keys, and what an
// answer means for the editing.
#include "editor/status_box.h"

#include "display/screen_box.h"
#include "editor/editing_loop.h"
#include "graphics/graphics.h"
#include "model/shared_state.h"

namespace {

constexpr int enter_key_code = 13;

// Esc, alone or as the second code of a key, keeps its meaning in a box.
std::optional<std::int16_t> ended_by_key(const BoxAnswer& answer) {
  if (!answer.button && answer.key_code == esc_key_code) return editing_saves;
  return std::nullopt;
}

}  // namespace

std::optional<std::int16_t> ask_leave_in_box() {
  const ScreenBox box{
      "Leave without saving?",
      "Press Ctrl+Q again to leave without saving: " + ofile +
          " will not be written.\nEsc saves and leaves, as always; any other key goes on editing.",
      {BoxButton{"Leave without saving (Ctrl+Q, Y)", {leave_key_code, 'Y', 'y'}},
       BoxButton{"Go on editing (N, Enter)", {'N', 'n', enter_key_code}}}};
  const BoxAnswer answer = ask_in_box(box);
  if (answer.button == 0) return editing_leaves_unsaved;
  return ended_by_key(answer);
}

std::optional<std::int16_t> tell_in_box(const std::string& note) {
  const ScreenBox box{"morvilka - " + ofile, note + "\nAny key goes on editing; Esc saves and leaves.",
                      {BoxButton{"Go on editing (Enter)", {enter_key_code}}}};
  return ended_by_key(ask_in_box(box));
}
