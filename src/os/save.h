// Saving a file so that no failure loses the old one or passes for success,
// and the rescue file that keeps the bytes when a save fails.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// Which file a name stood for, and its size, modification and change times
// then: a different identity means another program replaced or changed the
// file. The change time is there because a program can put the modification
// time back after writing, but not the change time.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size_bytes = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file `path` names (links followed), if it exists.
std::optional<FileIdentity> identify_file(const std::string& path);

// A file held open from its reading to its save, so that its inode cannot be
// freed and given to a file made meanwhile (a file system reuses inode
// numbers, and its times have a few milliseconds' grain): its identity then
// tells that file alone, however many saves replace it meanwhile.
class HeldFile {
 public:
  HeldFile() = default;
  explicit HeldFile(const std::string& path);
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&& other) noexcept;
  ~HeldFile();
  // Its identity when it was opened; none when it could not be.
  [[nodiscard]] const std::optional<FileIdentity>& identity() const { return identity_; }

 private:
  int fd_ = -1;
  std::optional<FileIdentity> identity_;
};

// Whether `path` names a file with something in it that a save would replace:
// a regular, non-empty file that is not the program's own standard output or error.
bool holds_bytes_a_save_replaces(const std::string& path);

// Whether `one` and `other` are one file: the same device and inode when both
// exist, else the same name once the links and "." and ".." are resolved.
bool are_one_file(const std::string& one, const std::string& other);

// What a save must leave alone.
struct SaveRules {
  // An existing file that is not empty is not replaced (its codes were never read).
  bool keep_a_file_that_is_not_empty = false;
  // An existing file must still be this one (it was read; nobody may have changed it since).
  std::optional<FileIdentity> must_still_be;
  // The old file's bytes from this offset on follow the new bytes: what
  // another tool wrote after the part the save replaces.
  std::optional<std::int64_t> keep_old_bytes_from;
  // When set, the old file's whole content is first copied to a new file
  // beside it (NAME.morvilka-old, or a numbered one), or where the rescue
  // files go if its folder takes none; the copy's path goes here.
  std::string* copy_old_to = nullptr;
};

enum class SaveResult {
  saved,
  failed,               // `error` says why
  kept_not_empty,       // the rules kept the old file: it is not empty
  kept_changed,         // the rules kept the old file: it is not the one that was read
};

// Replaces the contents of `path` with `bytes` so that a failure at any step
// leaves an existing file exactly as it was. The usual way is a temporary
// file, fsync and rename; a file the rename could not reproduce exactly (its
// owner, group, mode, ACLs, extended attributes, other hard links) or whose
// folder refuses the rename is rewritten in place, with a copy of its old
// bytes kept meanwhile. The program's own standard output or error, devices
// and pipes are written directly (a FIFO only while a program reads it). A
// folder that lets files be added but not removed (chattr +a) gets no
// temporary file. See save.cpp.
// After a save, `error` may hold a note even though it succeeded: a file this
// save made that could not be removed again, to be removed by hand.
SaveResult save_file(const std::string& path, std::string_view bytes, const SaveRules& rules, std::string& error);

// save_file without rules; false on any failure, with a reason in `error`.
bool replace_file(const std::string& path, std::string_view bytes, std::string& error);

// Writes `bytes` to a new file whose name begins with `stem`, in the user's
// state folder ($XDG_STATE_HOME/morvilka, by default ~/.local/state/morvilka),
// which a reboot keeps, or in TMPDIR or /tmp when that cannot be written;
// returns its path, or an empty string if that failed.
std::string write_rescue_file(std::string_view stem, std::string_view bytes);
// The same without allocating memory, for a save that ran out of it: the path
// goes to `path`, NUL-terminated; false if no rescue file could be made.
bool write_rescue_file(std::string_view stem, std::string_view bytes, std::span<char> path);

// The copies of `path`'s old content that rewrites in place kept and that
// were never removed, because the rewrite was cut short (the program was
// killed, the power went): the file may hold new codes with its old end.
// Full paths; none when there are none.
std::vector<std::string> copies_of_interrupted_rewrites(const std::string& path);

// Sets the permissions that new files do not get (the umask) to the usual
// 022. For a runtime that starts with another mask, such as WebAssembly's,
// which masks everything and would make every new file unreadable.
void use_usual_file_mask();

}  // namespace os
