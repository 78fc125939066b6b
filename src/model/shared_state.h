// The state every stage of the run works on: the position records, their
// type codes and the two file names. Filled by the run sequence
// (driver/run_sequence.cpp); each stage reads or changes it in place.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/save.h"

inline constexpr int position_count = 190;

// One position: its place in degrees, then its offset in pixels from the
// chart centre (dx right positive, dy up positive).
struct PositionRecord {
  double radius = 0.0;
  double angle = 0.0;
  double dx = 0.0;
  double dy = 0.0;
};

// A table of references, each to a record of its own, indexed by record number.
using PositionTable = std::unique_ptr<std::unique_ptr<PositionRecord>[]>;
// The type codes, indexed by record number; a malformed input file can put
// values outside 0..6 here, and every reader accepts them.
using TypeCodes = std::unique_ptr<std::int16_t[]>;

extern PositionTable pos;
extern TypeCodes rec;
extern std::string ifile;  // input name, or "new" when only the output is named
extern std::string ofile;  // output name

// What the save must know of the input; reset with the codes by
// allocate_shared_state, filled by read_position_file.
struct InputState {
  // False when the input could not be opened or read to its end: an output
  // that holds something is then not replaced, since its codes were never read.
  bool read_completely = true;
  // When the input and the output are one file: that file as it was read,
  // held open until the save, which does not replace it once another
  // program has changed it.
  std::optional<os::FileIdentity> output_as_read;
  os::HeldFile input_held;
  // When the input and the output are one file: its codes as read. With none
  // of them changed, the save leaves the file as it is.
  std::optional<std::array<std::int16_t, position_count>> codes_as_read;
  // True when only the output was named and it already holds something: its
  // codes were never read, so it is not replaced.
  bool output_not_read = false;
  // True when only the output was named and it held nothing: what another
  // program writes there while the editor runs is not replaced either.
  bool output_was_new = false;
  // What the user must know before editing (said at start, and in the
  // window's title): the save would not replace the file, or would lose
  // what the file holds beyond its codes. Empty when there is nothing to say.
  std::string notice;
};
extern InputState input_state;

// One change of a code as the undo history keeps it: the record and the code
// it was given (0..6). Two bytes, as a long session keeps one per change.
struct CodeChange {
  std::uint8_t record = 0;
  std::uint8_t code = 0;
};

// What one step of the editing loop changed: none at the start of a run and
// for an input the editor has no use for, nothing for one it acts on that
// changed nothing this time; forward, back, moved (an arrow) and chosen (a
// marker pointed at) are the moves.
enum class StepChange : std::uint8_t { none, set, forward, back, moved, chosen, undone, redone, leave_asked, nothing };

// What the editing loop leaves after each step, for whoever says it (the
// window's title, the page's status line): the current record, its place
// and type code, what the step changed, and what the editor asks, if
// anything. The words for it are the editor's (editor/editing_loop.h).
struct EditingStep {
  std::int16_t record = 0;
  double eccentricity_deg = 0.0;
  double direction_deg = 0.0;
  std::int16_t type_code = 0;
  StepChange change = StepChange::none;
  std::int16_t changed_record = 0;   // set: the record given a type; chosen: the record chosen
  std::int16_t changed_type = 0;     // set: the type it was given
  std::string_view message;          // the editor's question, or empty
};

// What the editing loop keeps for the whole session: the current position
// and the undo history, and what its last step did. The code a change replaced is not kept: it is the
// code of the last earlier change of that record, or its code when the
// history began.
struct EditingState {
  std::int16_t current_record = 0;
  std::array<std::int16_t, position_count> first_codes = {};
  // In the order they were made. A vector, which allocates nothing until the
  // first change: this state is made before main, where running out of
  // memory could not even be reported.
  std::vector<CodeChange> changes;
  std::size_t changes_in_effect = 0;     // the rest were undone and can be redone
  // Set before a run that goes on with this session (the page, after its
  // save): the next allocate_shared_state keeps the position and history.
  bool carry_over = false;
  EditingStep step;
};
extern EditingState editing;

// Which eye a pattern is for; a position file alone cannot say.
enum class Eye { right, left };

// What is known of a pattern beyond its codes: each part absent when unknown.
struct PatternNotes {
  std::optional<Eye> eye;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::array<std::optional<std::string>, 7> type_names;   // by type code
};

// The sidecar beside a position file (model/sidecar.cpp): what the input's
// said, the command line's notes laid over it, and what its save must know.
struct SidecarState {
  PatternNotes given;                 // by the command line; set before any run
  PatternNotes read;                  // from the input's sidecar, the eye flipped by a mirror
  std::string path_read;              // the sidecar read; empty when the input had none
  std::string bytes_read;
  std::optional<os::FileIdentity> identity_read;
  bool unreadable = false;            // it could not be read, or said something it may not
  bool bytes_known = true;            // false when reading it failed: bytes_read is not what it holds
};
extern SidecarState sidecar;

// Allocates pos, its 190 records and rec, in that order, then sets every code
// to 0 and starts a new editing state unless `editing.carry_over` asks to
// keep it. On the first allocation that fails it prints that allocation's
// message and returns false; what was allocated stays until release.
bool allocate_shared_state();
// Releases pos (its records and their table) and rec.
void release_shared_state();
