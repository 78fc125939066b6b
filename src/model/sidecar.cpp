// Reading and saving the sidecar, a JSON object (nlohmann-json) such as
//   {"eye": "left", "name": "24-2", "description": "...",
//    "types": {"0": "not tested", "1": "seen"}}
// Keys of its own that the program does not know, and their order, are kept
// by a save. Start at read_sidecar, then write_sidecar.
#include "model/sidecar.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/utf8_text.h"
#include "os/readers.h"
#include "os/report.h"
#include "os/save.h"

namespace {

using Json = nlohmann::ordered_json;

// A sidecar is small; a larger file is not one.
constexpr std::size_t most_sidecar_bytes = 1U << 20U;

// One thing wrong in a sidecar's bytes. The parsing functions collect these and carry on where
// they can, so one reading may report several; the offset becomes a line number only in
// say_problems.
struct Problem {
  std::size_t offset = 0;   // in the file's bytes, where the problem shows
  std::string what;
};

// An object and problems can both be present: {"eye": "up", "x": 1} gives a problem for the eye,
// yet object is set, so write_sidecar can still carry "x" over.
struct ReadSidecar {
  std::optional<Json> object;     // nullopt when the bytes are not a JSON object
  PatternNotes notes;
  std::vector<Problem> problems;
};

std::size_t line_at(std::string_view bytes, std::size_t offset) {
  const std::string_view before = bytes.substr(0, std::min(offset, bytes.size()));
  return 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
}

// Where the key `key` is written, at or after `from`; `from` when it cannot be found.
std::size_t offset_of_key(std::string_view bytes, std::string_view key, std::size_t from) {
  // A plain text search, not a parse: a key written with escapes in the file does not match its
  // decoded form and gets `from` instead. The result is used just for the line in a message, not
  // for reading values.
  std::string quoted = "\"";
  quoted.append(key).append("\"");
  const std::size_t at = bytes.find(quoted, from);
  return at == std::string_view::npos ? from : at;
}

// The text of a string value, or a problem.
std::optional<std::string> text_of(const Json& value, std::string_view what, std::size_t offset,
                                   std::vector<Problem>& problems) {
  if (!value.is_string()) {
    problems.push_back({offset, std::string(what) + " is not a text in quotes"});
    return std::nullopt;
  }
  return value.get<std::string>();
}

// A text that must also pass name_problem. A refused name comes back as nullopt, so the note stays
// unset while the rest of the sidecar is still used.
std::optional<std::string> name_of(const Json& value, std::string_view what, std::size_t offset,
                                   std::vector<Problem>& problems) {
  std::optional<std::string> text = text_of(value, what, offset, problems);
  if (!text) return std::nullopt;
  if (std::string problem = name_problem(what, *text); !problem.empty()) {
    problems.push_back({offset, std::move(problem)});
    return std::nullopt;
  }
  return text;
}

// Fills type_names by code. A bad key or name costs its own entry and adds a problem; the loop
// goes on with the others.
void read_types(const Json& types, std::string_view bytes, std::size_t types_offset, ReadSidecar& read) {
  if (!types.is_object()) {
    read.problems.push_back({types_offset, "types is not an object of type codes and names"});
    return;
  }
  for (const auto& [key, value] : types.items()) {
    const std::size_t offset = offset_of_key(bytes, key, types_offset);
    // The key must be exactly one digit from 0 to 6, since its distance from '0' becomes the index
    // below: "3" names type 3, while "7", "03" and an empty key are refused.
    if (key.size() != 1 || key[0] < '0' || key[0] > '6') {
      read.problems.push_back({offset, "\"" + key + "\" is not a type code from 0 to 6"});
      continue;
    }
    read.notes.type_names.at(static_cast<std::size_t>(key[0] - '0')) =
        name_of(value, "the name of type " + key, offset, read.problems);
  }
}

// Never throws for malformed JSON: the parse error becomes a single problem and object stays
// nullopt. In a well-formed object each value is checked on its own, so a bad one leaves the good
// ones in notes.
ReadSidecar parse_sidecar(std::string_view bytes) {
  ReadSidecar read;
  Json object;
  try {
    object = Json::parse(bytes);
  } catch (const Json::parse_error& error) {
    // "[json.exception.parse_error.101] parse error at line 1, column 2: what"
    const std::string_view message = error.what();
    // Drops the library's prefix up to the first ": ", because say_problems puts the file and line
    // in front itself.
    const std::size_t what_at = message.find(": ");
    const std::string_view what = what_at == std::string_view::npos ? message : message.substr(what_at + 2);
    // The library counts bytes from 1, so its byte 2 is offset 1 here. A 0 stays 0 to keep the
    // subtraction from wrapping round.
    read.problems.push_back({error.byte == 0 ? 0 : error.byte - 1, "not JSON: " + std::string(what)});
    return read;
  }
  if (!object.is_object()) {
    read.problems.push_back({0, "not a JSON object {...}"});
    return read;
  }
  // A key that matches none of the branches is no problem: it stays in object and is written back
  // by sidecar_bytes.
  for (const auto& [key, value] : object.items()) {
    const std::size_t offset = offset_of_key(bytes, key, 0);
    if (key == "eye") {
      const std::optional<std::string> text = text_of(value, "eye", offset, read.problems);
      if (!text) continue;
      read.notes.eye = eye_named(*text);
      if (!read.notes.eye) read.problems.push_back({offset, "eye is \"" + *text + "\": use \"right\" or \"left\""});
    } else if (key == "name") {
      read.notes.name = name_of(value, "the name", offset, read.problems);
    } else if (key == "description") {
      read.notes.description = text_of(value, "description", offset, read.problems);
      // Looser than a name: a description may be empty, long or hold line breaks, and just
      // non-characters are refused. The problem text starts with a space, so it is joined straight
      // to the word.
      if (read.notes.description) {
        if (std::string problem = non_character_problem(*read.notes.description); !problem.empty()) {
          read.problems.push_back({offset, "description" + problem});
          read.notes.description.reset();
        }
      }
    } else if (key == "types") {
      read_types(value, bytes, offset, read);
    }
  }
  // Moved only after the loop, whose keys and values refer into object. This is reached with
  // problems present too, so the unknown keys survive a bad note.
  read.object = std::move(object);
  return read;
}

void say_problems(const std::string& path, std::string_view bytes, const std::vector<Problem>& problems) {
  for (const Problem& problem : problems) {
    os::explain(path + ":" + std::to_string(line_at(bytes, problem.offset)) + ": " + problem.what);
  }
}

// An unset `over` leaves `under` alone, so a note that was not given can never erase one that was
// read.
template <typename T>
void lay_over(std::optional<T>& under, const std::optional<T>& over) {
  if (over) under = over;
}

bool says_anything(const PatternNotes& notes) {
  return notes.eye || notes.name || notes.description ||
         std::any_of(notes.type_names.begin(), notes.type_names.end(),
                     [](const std::optional<std::string>& name) { return name.has_value(); });
}

// Assigning to a key that exists keeps its place in the ordered object, and a new key goes to the
// end. Erasing an absent key does nothing.
template <typename T>
void set_or_erase(Json& object, const std::string& key, const std::optional<T>& value) {
  if (value) {
    object[key] = *value;
  } else {
    object.erase(key);
  }
}

// The sidecar's bytes for `notes`, over the keys of `base`.
std::string sidecar_bytes(Json base, const PatternNotes& notes) {
  std::optional<std::string> eye;
  if (notes.eye) eye = std::string(eye_name(*notes.eye));
  set_or_erase(base, "eye", eye);
  set_or_erase(base, "name", notes.name);
  set_or_erase(base, "description", notes.description);
  // Built afresh rather than edited, so a type whose name is unset does not linger from `base`.
  // With no names left the whole key goes, instead of an empty object being written.
  Json types = Json::object();
  for (std::size_t type_code = 0; type_code < notes.type_names.size(); ++type_code) {
    set_or_erase(types, std::to_string(type_code), notes.type_names.at(type_code));
  }
  if (types.empty()) {
    base.erase("types");
  } else {
    base["types"] = std::move(types);
  }
  // With the replace handler, invalid UTF-8 in a note comes out as U+FFFD; the default handler
  // would throw in the middle of a save.
  return base.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Keeps the bytes of a sidecar that cannot be read beside it, in a file of
// their own that did not hold anything; the name of that file, or empty
// after saying why none could be made.
std::string keep_unreadable(const std::string& path, std::string_view bytes) {
  constexpr int most_tries = 100;
  os::SaveRules rules;
  rules.keep_a_file_that_is_not_empty = true;
  std::string error;
  // Tries ".broken", then ".broken-2" up to ".broken-100". Only a name already holding bytes leads
  // to the next try; any other failure ends the loop, and its reason is reported below.
  for (int n = 1; n <= most_tries; ++n) {
    std::string kept = path + ".broken";
    if (n > 1) {
      kept += '-';
      kept += std::to_string(n);
    }
    error.clear();
    const os::SaveResult result = os::save_file(kept, bytes, rules, error);
    if (result == os::SaveResult::saved) {
      // A save can succeed and still leave a text in error. It is passed on, but the copy counts
      // as made.
      if (!error.empty()) os::explain(error);
      return kept;
    }
    if (result != os::SaveResult::kept_not_empty) break;
  }
  os::explain(path + " cannot be read and its bytes could not be kept (" +
              (error.empty() ? "every name for them is taken" : error) + "), so it was not replaced");
  return {};
}

}  // namespace

std::string sidecar_path_of(const std::string& position_path) { return position_path + ".json"; }

std::string_view eye_name(Eye eye) { return eye == Eye::right ? "right" : "left"; }

std::optional<Eye> eye_named(std::string_view name) {
  if (name == "right") return Eye::right;
  if (name == "left") return Eye::left;
  return std::nullopt;
}

// The checks run in this order because the count exists only for printable text. The limit is in
// characters, not bytes: 40 two-byte letters take 80 bytes and pass, while 41 characters of any
// width fail.
std::string name_problem(std::string_view what, std::string_view text) {
  const std::optional<std::size_t> chars = printable_chars(text);
  if (!chars) return std::string(what) + " is not UTF-8 text without control characters";
  if (*chars == 0) return std::string(what) + " is empty";
  if (const std::string non_character = non_character_problem(text); !non_character.empty()) {
    return std::string(what) + non_character;
  }
  if (*chars > pattern_name_max_chars) {
    return std::string(what) + " has " + std::to_string(*chars) + " characters; a name has at most " +
           std::to_string(pattern_name_max_chars);
  }
  return {};
}

std::int16_t read_sidecar() {
  // Clears what an earlier reading left, but not sidecar.given. An empty path_read afterwards
  // tells write_sidecar that no sidecar was read.
  sidecar.read = {};
  sidecar.path_read.clear();
  sidecar.bytes_read.clear();
  sidecar.identity_read.reset();
  sidecar.unreadable = false;
  sidecar.bytes_known = true;
  const std::string path = sidecar_path_of(ifile);
  const std::optional<os::FileIdentity> identity = os::identify_file(path);
  if (!identity) return 0;
  std::string bytes;
  std::string error;
  sidecar.path_read = path;
  // Taken before the bytes are read; write_sidecar passes it on as must_still_be when it replaces
  // this same file.
  sidecar.identity_read = identity;
  // One byte over the limit is asked for, so that a file of exactly 1048576 bytes can be told from
  // a larger one.
  if (!os::read_whole_file(path, bytes, error, most_sidecar_bytes + 1)) {
    sidecar.unreadable = true;
    sidecar.bytes_known = false;
    os::explain(path + ":0: cannot be read (" + error + "); " + ifile + " opens without it");
    return -1;
  }
  sidecar.bytes_read = bytes;
  if (bytes.size() > most_sidecar_bytes) {
    sidecar.unreadable = true;
    os::explain(path + ":0: holds more than " + std::to_string(most_sidecar_bytes) + " bytes, too many for a sidecar; " +
                ifile + " opens without it");
    return -1;
  }
  ReadSidecar read = parse_sidecar(bytes);
  sidecar.read = read.notes;
  if (read.problems.empty()) return 0;
  // Set for a single bad value too, although the good notes are already in use. It makes
  // write_sidecar keep a copy before replacing this file.
  sidecar.unreadable = true;
  say_problems(path, bytes, read.problems);
  os::explain(ifile + " opens without what those lines say; a save keeps the bytes of " + path + " in " + path +
              ".broken first");
  return -1;
}

std::optional<PatternNotes> notes_of_sidecar(std::string_view bytes) {
  // Stricter than read_sidecar: one problem discards all the notes.
  ReadSidecar read = parse_sidecar(bytes);
  if (!read.problems.empty()) return std::nullopt;
  return read.notes;
}

PatternNotes pattern_notes() {
  PatternNotes notes = sidecar.read;
  const PatternNotes& given = sidecar.given;
  lay_over(notes.eye, given.eye);
  lay_over(notes.name, given.name);
  lay_over(notes.description, given.description);
  // Laid over type by type, so a given name for type 2 leaves the names read for the other types
  // in place.
  for (std::size_t type_code = 0; type_code < notes.type_names.size(); ++type_code) {
    lay_over(notes.type_names.at(type_code), given.type_names.at(type_code));
  }
  return notes;
}

void mirror_sidecar() {
  // Only the eye that was read is flipped. One in sidecar.given is untouched and still wins in
  // pattern_notes.
  if (sidecar.read.eye) sidecar.read.eye = *sidecar.read.eye == Eye::right ? Eye::left : Eye::right;
}

std::int16_t write_sidecar() {
  const PatternNotes notes = pattern_notes();
  std::optional<Json> base;
  // Parsed again from the bytes kept at reading, for the keys that PatternNotes has no place for.
  // Bytes that are no JSON object leave base unset, and the save starts from an empty object.
  if (!sidecar.path_read.empty()) base = parse_sidecar(sidecar.bytes_read).object;
  // Nothing known and nothing to keep: an unreadable sidecar stays as it is.
  if (!says_anything(notes) && (!base || base->empty())) return 0;
  const std::string path = sidecar_path_of(ofile);
  // When output and input share a sidecar, the state from read_sidecar describes the old file;
  // otherwise a file already at the output path is read and judged here.
  const bool replaces_the_one_read = !sidecar.path_read.empty() && os::are_one_file(path, sidecar.path_read);
  const bool holds_bytes = os::holds_bytes_a_save_replaces(path);
  std::string old_bytes;
  bool old_unreadable = false;
  bool old_bytes_known = true;
  if (replaces_the_one_read) {
    old_bytes = sidecar.bytes_read;
    old_unreadable = sidecar.unreadable;
    old_bytes_known = sidecar.bytes_known;
  } else if (holds_bytes) {
    std::string error;
    old_bytes_known = os::read_whole_file(path, old_bytes, error, most_sidecar_bytes + 1);
    old_unreadable = !old_bytes_known || old_bytes.size() > most_sidecar_bytes ||
                     !parse_sidecar(old_bytes).problems.empty();
  }
  if (!old_bytes_known) {
    os::explain(path + " cannot be read, so its bytes cannot be kept; it was not replaced");
    return -1;
  }
  const std::string bytes = sidecar_bytes(base.value_or(Json::object()), notes);
  // Nothing would change, so the file is not rewritten.
  if (!old_unreadable && holds_bytes && bytes == old_bytes) return 0;
  // The copy must exist before the save below replaces the file; if none could be made, the old
  // file stays and the stage fails.
  if (old_unreadable) {
    const std::string kept = keep_unreadable(path, old_bytes);
    if (kept.empty()) return -1;
    os::explain("the old bytes of " + path + ", which could not be read, are kept in " + kept);
  }
  os::SaveRules rules;
  // Only the sidecar that was read has an earlier identity to hold it to. If the file no longer
  // matches, the save answers kept_changed and leaves it.
  if (replaces_the_one_read) rules.must_still_be = sidecar.identity_read;
  std::string error;
  const os::SaveResult result = os::save_file(path, bytes, rules, error);
  if (result == os::SaveResult::saved) {
    if (!error.empty()) os::explain(error);
    return 0;
  }
  if (result == os::SaveResult::kept_changed) error = "another program changed it after it was read";
  os::explain(path + " was not saved (" + error + "); the codes were");
  return -1;
}
