// The one way the program speaks to the user. Every message leaves through
// these calls, so that each reaches the user even when standard output is
// gone, and so that a window session can show them again on the desktop
// (KeptMessages). The layers below the stages do not call them: they give
// their reason back, and the stage or run that called them speaks.
//
// What is said, explained, noted and kept shows each control character as
// \xNN, one for each of its bytes: the bytes 0x00 to 0x1F, DEL (0x7F) and the
// C1 controls U+0080 to U+009F in UTF-8 (0xC2 0x80 to 0xC2 0x9F). A newline is
// the message's line break only as the last byte of what one call passes
// (explain adds its own); anywhere else, as inside a name, it shows as \x0A. A file's name or an option's value can hold any of them, and
// would otherwise drive the terminal (ESC and so every escape sequence, the
// C1 CSI). Every other byte passes as it is, so names in any language show
// as they are; the program's own texts hold no control character but the
// newline, so they are unchanged. What write_output writes is not touched.
#pragma once

#include <string>
#include <string_view>

namespace os {

// The program's fixed texts ("Error in number of arguments!" and the like,
// each with its newline): to standard output at once; if that fails (a closed
// pipe, a full disk), to standard error instead, so that it still reaches the user.
void say(std::string_view text);

// Our own words: "morvilka: TEXT" and a newline on standard error.
void explain(std::string_view text);

// `text` as it is on standard error, for lines that name their own subject
// ("FILE:LINE: what is wrong") and for a line written in pieces. Writing
// allocates nothing, so that it also serves a save that ran out of memory
// (a copy that KeptMessages cannot take then is left out).
void note(std::string_view text);

// The same as say and note for a piece inside a line written in pieces (a
// name): a newline at its end is shown as \x0A too. Allocates nothing.
void say_inside_line(std::string_view text);
void note_inside_line(std::string_view text);

// What the user asked to see (the help, the version, a table on "-") to
// standard output, with no fallback: false, with the reason in `reason`,
// when it could not be written or standard output was closed at start.
bool write_output(std::string_view text, std::string& reason);

// `text` as the calls above show it, for a text that reaches the user
// another way (the title and text of a message box built from names).
std::string as_shown(std::string_view text);

// While one lives, every message said, explained or noted is also kept in
// it, in order: for a session started from the desktop, whose messages
// nobody may read on a terminal. The newest one keeps them.
class KeptMessages {
 public:
  KeptMessages();
  KeptMessages(const KeptMessages&) = delete;
  KeptMessages& operator=(const KeptMessages&) = delete;
  KeptMessages(KeptMessages&&) = delete;
  KeptMessages& operator=(KeptMessages&&) = delete;
  ~KeptMessages();
  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  friend void say(std::string_view text);
  friend void explain(std::string_view text);
  friend void note(std::string_view text);
  friend void say_inside_line(std::string_view text);
  friend void note_inside_line(std::string_view text);
  // Adds `text` to the one that lives, if any, as the calls above show it
  // (`inside_line`: a piece of a line); out of memory, the copy goes without
  // it (the streams have it).
  static void keep(std::string_view text, bool inside_line = false) noexcept;

  KeptMessages* outer_ = nullptr;
  std::string text_;
};

}  // namespace os
