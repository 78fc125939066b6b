// The sidecar: FILE.json beside the position file FILE, which says what 190
// codes cannot: the eye the pattern is for, its name and description, and the
// names of its types. The position file stays its codes alone, for the
// programs that read it. Start at read_sidecar.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/shared_state.h"

// The longest pattern name and type name, in characters.
inline constexpr std::size_t pattern_name_max_chars = 40;

// The sidecar of the position file `position_path`.
std::string sidecar_path_of(const std::string& position_path);

// "right" or "left"; an eye from its name, nullopt for any other word.
std::string_view eye_name(Eye eye);
std::optional<Eye> eye_named(std::string_view name);

// Why `text` cannot be a name (of a pattern or a type) for `what`; empty when it can.
std::string name_problem(std::string_view what, std::string_view text);

// The stage after read_position_file: reads the sidecar of ifile, when there
// is one, into sidecar.read. One it cannot read, or that says what it may
// not, never stops the pattern: each of its problems is said as
// "FILE:LINE: what", and the rest of it is used. Returns 0, or -1 after
// saying so.
std::int16_t read_sidecar();

// The notes a sidecar's bytes say; nullopt when they are not a sidecar or
// say anything they may not.
std::optional<PatternNotes> notes_of_sidecar(std::string_view bytes);

// What is known of the pattern: the input's sidecar with the command line's
// notes laid over it.
PatternNotes pattern_notes();

// The eye of the input's sidecar flipped: the codes were mirrored.
void mirror_sidecar();

// The stage after write_position_file: saves the sidecar of ofile, with the
// same safe save as the codes, when there is anything to say: the keys of
// the input's sidecar that the program does not know are kept. A sidecar
// there that cannot be read is first kept as FILE.json.broken (or
// .broken-2 and so on). Returns 0, or -1 after saying why nothing was saved.
std::int16_t write_sidecar();
