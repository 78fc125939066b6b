// Undo, redo and the arrows in the real editing loop, in-process: a property
// over random sessions, a table of undo and redo cases against the key
// scripts that leave the same screen, and a table of arrow moves against
// the rule worked out here from the position table.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "chart_fixture.h"
#include "editor/editing_loop.h"
#include "model/screen_projection.h"
#include "model/shared_state.h"

namespace {

constexpr int undo_code = 26;   // Ctrl+Z
// The table of undo cases also writes this code inside a key script, as \x19.
constexpr int redo_code = 25;   // Ctrl+Y

// `first` is taken by value, so a caller's list stays as it was and can start several different
// scripts.
std::vector<Input> then(std::vector<Input> first, const std::vector<Input>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The parentheses matter: they select the constructor that repeats one input `count` times, and a
// count of 0 gives an empty list.
std::vector<Input> repeated(int key_code, std::size_t count) { return std::vector<Input>(count, Input::key(key_code)); }

// An arrow arrives as two codes, a 0 and then the scan code, so it takes up two inputs of a
// session.
std::vector<Input> arrow(int scan_code) { return {Input::key(0), Input::key(scan_code)}; }

// The middle of legend row `type_code` (640x480).
Input legend_click(int type_code) { return Input::pointer_at(PointerKind::left_button, 10, 360 + 16 * type_code); }

// Every position's point on the 640x480 screen.
std::vector<projection::Pixel> points() {
  // point_of works from the shared chart state, so the state has to be prepared first, and the
  // points are copied out before it is released.
  prepare_chart_state(480);
  std::vector<projection::Pixel> all;
  all.reserve(position_count);
  for (int record = 0; record < position_count; ++record) all.push_back(projection::point_of(record));
  release_shared_state();
  return all;
}

// A random session of digits, + and -, clicks on markers and legend rows,
// and arrows, from random codes (odd ones too); fixed seeds.
struct RandomSession {
  std::vector<std::int16_t> start_codes;
  std::vector<Input> inputs;
};

// The generator comes by reference, so its state runs on from one session to the next and the
// sessions differ although the seed is fixed. Adding or removing a draw anywhere here changes
// every later session.
RandomSession random_session(std::mt19937& generator, const std::vector<projection::Pixel>& all_points) {
  // These lie outside 0 to 6, the range the digit keys and legend rows below can set, so only undo
  // can bring one back once it is overwritten.
  constexpr std::array<std::int16_t, 4> odd_codes = {7, -38, 207, -49};
  constexpr std::array<int, 4> arrow_scan_codes = {72, 80, 75, 77};
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> type(0, 6);
  std::uniform_int_distribution<int> any_record(0, position_count - 1);
  RandomSession session;
  for (int record = 0; record < position_count; ++record) {
    const int roll = percent(generator);
    // Rolls 0 to 4, five in a hundred, give an odd code; roll 4 wraps round to the first one, 7.
    // Other rolls draw a code from 0 to 6.
    session.start_codes.push_back(
        static_cast<std::int16_t>(roll < 5 ? odd_codes.at(static_cast<std::size_t>(roll % 4)) : type(generator)));
  }
  const int length = std::uniform_int_distribution<int>(1, 60)(generator);
  for (int step = 0; step < length; ++step) {
    const int roll = percent(generator);
    // The limits add up: 45% digits, 15% + or -, 15% marker clicks, 10% legend clicks and 15%
    // arrows.
    if (roll < 45) {
      session.inputs.push_back(Input::key('0' + type(generator)));
    } else if (roll < 60) {
      session.inputs.push_back(Input::key(roll % 2 == 0 ? '+' : '-'));
    } else if (roll < 75) {
      const projection::Pixel point = all_points.at(static_cast<std::size_t>(any_record(generator)));
      session.inputs.push_back(Input::pointer_at(PointerKind::left_button, point.x, point.y));
    } else if (roll < 85) {
      session.inputs.push_back(legend_click(type(generator)));
    } else {
      // Roll 87 gives 87 % 4 = 3, scan code 77, the right arrow. This step appends two inputs, so
      // a session can hold more inputs than `length`.
      session.inputs = then(session.inputs, arrow(arrow_scan_codes.at(static_cast<std::size_t>(roll % 4))));
    }
  }
  return session;
}

TEST(UndoRedo, UndoingEverythingGivesBackTheStartAndRedoingEverythingTheSession) {
  const std::vector<projection::Pixel> all_points = points();
  std::mt19937 generator(20261222);   // NOLINT(cert-msc51-cpp): the same sessions on every run
  for (int session_number = 0; session_number < 300; ++session_number) {
    SCOPED_TRACE("session " + std::to_string(session_number));
    const RandomSession session = random_session(generator, all_points);
    // No session makes more changes than it has inputs.
    const std::size_t enough = session.inputs.size();
    const EditOutcome plain = edit_in_process(session.inputs, 480, session.start_codes);
    // There are usually more undos than changes, so this also checks that undo with nothing left
    // does nothing; the redo run below does the same for redo.
    const std::vector<Input> undone_inputs = then(session.inputs, repeated(undo_code, enough));
    const EditOutcome undone = edit_in_process(undone_inputs, 480, session.start_codes);
    // The assertion stops at the first session that fails, and the trace names it.
    ASSERT_EQ(undone.codes, session.start_codes);
    // The whole session and its undos are played again before the redos, because each run begins
    // afresh from the start codes. Only codes are compared here; the table of cases below compares
    // screens.
    const EditOutcome redone = edit_in_process(then(undone_inputs, repeated(redo_code, enough)), 480, session.start_codes);
    ASSERT_EQ(redone.codes, plain.codes);
  }
}

// Starts from code 0 for each position; a record outside the table throws, and a later pair for
// the same record wins.
std::vector<std::int16_t> codes_with(const std::vector<std::pair<int, std::int16_t>>& set) {
  std::vector<std::int16_t> codes(position_count, 0);
  for (const auto& [record, code] : set) codes.at(static_cast<std::size_t>(record)) = code;
  return codes;
}

struct UndoCase {
  const char* name;
  std::vector<Input> inputs;
  // Undoing "3" has to look like "3-0-": 3 sets record 0 and moves on to 1, - goes back, 0 sets
  // the old code and moves on again, and - returns to record 0.
  const char* same_as_keys;   // nullptr: no key script reaches that screen
  std::vector<std::int16_t> codes;
  // Undo ends on the position whose change it took back, redo on the one after it: for "-6" these
  // are records 189 and 0.
  int current_record = 0;
  std::vector<std::int16_t> start_codes = {};
};

// Record 189 is the one before 0; records 0, 1 and 2 lie apart.
const std::vector<UndoCase> undo_cases = {
    {"nothing to undo", repeated(undo_code, 2), "", codes_with({}), 0},
    {"nothing to redo", then(key_inputs("3"), repeated(redo_code, 1)), "3", codes_with({{0, 3}}), 1},
    {"undo a digit: back on its position, as key 0 paints it", then(key_inputs("3"), repeated(undo_code, 1)),
     "3-0-", codes_with({}), 0},
    {"undo twice", then(key_inputs("35"), repeated(undo_code, 2)), "35-0--0-", codes_with({}), 0},
    {"undo the second change of a position: the first comes back", then(key_inputs("3-5"), repeated(undo_code, 1)),
     "3-5-3-", codes_with({{0, 3}}), 0},
    {"redo moves on as the digit did", then(key_inputs("3"), {Input::key(undo_code), Input::key(redo_code)}), "3",
     codes_with({{0, 3}}), 1},
    {"a new change drops the redo", then(key_inputs("3"), then(repeated(undo_code, 1), key_inputs("5\x19"))),
     "3-0-5", codes_with({{0, 5}}), 1},
    {"undo a legend click", {legend_click(4), Input::key(undo_code)}, "4-0-", codes_with({}), 0},
    {"undo across the wrap 189 -> 0", then(key_inputs("-6"), repeated(undo_code, 1)), "-6-0-", codes_with({}), 189},
    {"redo across the wrap 189 -> 0", then(key_inputs("-6"), {Input::key(undo_code), Input::key(redo_code)}), "-6",
     codes_with({{189, 6}}), 0},
    {"a digit that sets the code already there is no change", then(key_inputs("0"), repeated(undo_code, 1)), "0",
     codes_with({}), 1},
    {"Ctrl+Z as the second code of a key is no undo", then(key_inputs("3"), arrow(undo_code)), "3",
     codes_with({{0, 3}}), 1},
    {"undo puts back a code of no type", then(key_inputs("3"), repeated(undo_code, 1)), nullptr,
     codes_with({{0, 7}}), 0, codes_with({{0, 7}})},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UndoCase; failures then show the case's name instead of its bytes.
void PrintTo(const UndoCase& c, std::ostream* out) { *out << c.name; }

class UndoRedoCases : public testing::TestWithParam<UndoCase> {};

TEST_P(UndoRedoCases, LeaveTheCodesAndTheScreenOfTheirKeyScript) {
  const UndoCase& c = GetParam();
  const EditOutcome edited = edit_in_process(c.inputs, 480, c.start_codes);
  EXPECT_EQ(edited.codes, c.codes);
  EXPECT_EQ(edited.current_record, c.current_record);
  // Codes and current record are already checked by now; only the comparison with a key script is
  // left out.
  if (c.same_as_keys == nullptr) return;
  const EditOutcome keyed = edit_in_process(key_inputs(c.same_as_keys), 480, c.start_codes);
  // Checks the table itself: a script that ends in other codes would be the wrong picture to
  // compare with.
  EXPECT_EQ(keyed.codes, c.codes);
  EXPECT_TRUE(same_pixels(keyed.pixels, edited.pixels));
}

// GoogleTest takes only letters, digits and underscores here and needs unique names, so two cases
// must not differ in punctuation alone: "189 -> 0" becomes "189____0". The cast keeps isalnum
// defined for negative chars.
std::string test_name(const char* name) {
  std::string id;
  for (const char c : std::string(name)) id += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  return id;
}

INSTANTIATE_TEST_SUITE_P(Table, UndoRedoCases, testing::ValuesIn(undo_cases),
                         [](const auto& test_info) { return test_name(test_info.param.name); });

// A code of no type put back by undo has neither fill nor dot inside its black outline.
TEST(UndoRedo, ACodeOfNoTypeComesBackWithoutFillOrDot) {
  // 3 sets record 0 and moves to 1, + moves to 2, and the undo brings back both record 0 and its
  // code 7.
  const EditOutcome edited =
      edit_in_process(then(key_inputs("3+"), repeated(undo_code, 1)), 480, codes_with({{0, 7}}));
  const std::vector<projection::Pixel> all_points = points();
  const projection::Pixel point = all_points.at(0);
  // A marker's outline lies 3 pixels from its point, so 2 pixels each way cover the 5x5 inside and
  // leave the outline out.
  for (int y = point.y - 2; y <= point.y + 2; ++y) {
    for (int x = point.x - 2; x <= point.x + 2; ++x) {
      EXPECT_EQ(edited.pixels.at(static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)), 0) << x << "," << y;
    }
  }
}

// The arrows' rule, as a user would state it: the nearest point whose
// direction from the current one is at most 45 degrees off the arrow's.
std::optional<int> arrow_target(const std::vector<projection::Pixel>& all_points, int from, double arrow_deg) {
  std::optional<int> best;
  double best_distance = 0.0;
  for (int record = 0; record < position_count; ++record) {
    const double right = all_points.at(static_cast<std::size_t>(record)).x - all_points.at(static_cast<std::size_t>(from)).x;
    // Screen rows count downwards, so the subtraction is turned round to make up positive, as the
    // angles expect.
    const double up = all_points.at(static_cast<std::size_t>(from)).y - all_points.at(static_cast<std::size_t>(record)).y;
    // Skips the start itself and any record on the same pixel, which has no direction.
    if (right == 0.0 && up == 0.0) continue;
    // remainder folds the difference into -180 to 180. A point straight below has atan2 -90; for
    // the down arrow, -90 - 270 = -360 folds to 0. Unfolded, no point would ever match that arrow.
    const double off_deg = std::abs(std::remainder(std::atan2(up, right) * 180.0 / projection::pi - arrow_deg, 360.0));
    // The small allowance keeps exact diagonals in despite rounding, so a point 10 right and 10 up
    // counts for both the right and the up arrow.
    if (off_deg > 45.0 + 1e-9) continue;
    const double distance = std::hypot(right, up);
    // On equal distances the earlier find stays, so the lower record wins. Testing `best` first
    // matters, since best_distance means nothing before the first find.
    if (best && distance >= best_distance) continue;
    best = record;
    best_distance = distance;
  }
  // Empty when no point lies in that quarter; the arrow then has to stay where it is.
  return best;
}

// The records at `radius` degrees in the direction `angle`.
int record_at(double radius, double angle) {
  prepare_chart_state(480);
  int found = -1;
  for (int record = 0; record < position_count; ++record) {
    // Exact equality suits the whole degrees asked for here; -1 comes back when no record matches.
    if (pos[static_cast<std::size_t>(record)]->radius == radius && pos[static_cast<std::size_t>(record)]->angle == angle) {
      found = record;
    }
  }
  release_shared_state();
  return found;
}

TEST(Arrows, MoveToTheNearestPositionThatWay) {
  const std::vector<projection::Pixel> all_points = points();
  const struct {
    const char* where;
    int record;
  } starts[] = {
      {"centre, 2 degrees at 15", record_at(2, 15)},   {"centre, 2 degrees at 195", record_at(2, 195)},
      {"rim, 30 degrees at 5", record_at(30, 5)},      {"rim, 30 degrees at 95", record_at(30, 95)},
      {"rim, 30 degrees at 185", record_at(30, 185)},  {"rim, 30 degrees at 275", record_at(30, 275)},
      {"pair at 4 degrees, 5", record_at(4, 5)},       {"pair at 4 degrees, 355", record_at(4, 355)},
      {"pair at 4 degrees, 85", record_at(4, 85)},     {"pair at 4 degrees, 95", record_at(4, 95)},
      {"pair at 4 degrees, 175", record_at(4, 175)},   {"pair at 4 degrees, 185", record_at(4, 185)},
      {"pair at 4 degrees, 265", record_at(4, 265)},   {"pair at 4 degrees, 275", record_at(4, 275)},
      {"axis, record 0", 0},                           {"axis, record 93", 93},
  };
  // Directions run anticlockwise from the right, as atan2 gives them in arrow_target.
  const struct {
    const char* name;
    int scan_code;
    double direction_deg;
  } arrows[] = {{"up", 72, 90}, {"down", 80, 270}, {"left", 75, 180}, {"right", 77, 0}};
  int stays = 0;
  for (const auto& start : starts) {
    // Catches the -1 of record_at before it is used as an index.
    ASSERT_GE(start.record, 0) << start.where;
    const projection::Pixel from = all_points.at(static_cast<std::size_t>(start.record));
    // Editing begins on record 0, so a click on the start's own point makes it current before the
    // arrow is pressed.
    const std::vector<Input> reach = {Input::pointer_at(PointerKind::left_button, from.x, from.y)};
    for (const auto& way : arrows) {
      SCOPED_TRACE(std::string(start.where) + ", " + way.name);
      const std::optional<int> target = arrow_target(all_points, start.record, way.direction_deg);
      const EditOutcome moved = edit_in_process(then(reach, arrow(way.scan_code)));
      EXPECT_EQ(moved.current_record, target.value_or(start.record));
      EXPECT_EQ(moved.codes, codes_with({}));
      // The position left gets its black outline, as with a click on the target.
      std::vector<Input> clicked = reach;
      // Without a target only the first click remains, so the arrow must leave the screen as if it
      // had not been pressed.
      if (target) {
        const projection::Pixel to = all_points.at(static_cast<std::size_t>(*target));
        clicked.push_back(Input::pointer_at(PointerKind::left_button, to.x, to.y));
      }
      EXPECT_TRUE(same_pixels(edit_in_process(clicked).pixels, moved.pixels));
      stays += target ? 0 : 1;
    }
  }
  // The rim has arrows that lead nowhere: those keys move nothing.
  EXPECT_GT(stays, 0);
}

}  // namespace
