// The pattern runs through the built program: a grid from elsewhere snapped
// onto the positions, tables as spreadsheets write them, the other eye's
// pattern, the comparison of two files and the counts of a summary, each
// checked against the position table; and what each refuses, with the
// output left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chart_fixture.h"
#include "image/png_image.h"
#include "model/screen_projection.h"
#include "model/shared_state.h"
#include "png_reading.h"
#include "test_support.h"

namespace {

// The position table gives directions in degrees, while std::cos and std::sin take radians.
constexpr double pi = 3.141592653589793;
// Written to an output file before a run that must refuse. Finding the same bytes afterwards shows
// that the run neither replaced nor truncated the file.
const std::string old_output = "the old file, which must survive\n";

// 190 different codes, none of them a carriage return or Ctrl-Z: record r
// has the character 30 + r.
std::string distinct_codes() {
  // The exported type is the byte minus 48, so record 0 reads as -18 and record 189 (byte 219) as
  // 171. Since no two records share a code, a code found after a run tells which record it came
  // from. Most of these codes lie outside the types 0 to 6.
  std::string codes;
  for (int record = 0; record < position_count; ++record) codes += static_cast<char>(30 + record);
  return codes;
}

// A place on the chart in degrees from the centre, x to the right and y upwards, the same axes as
// the x and y columns of the tables.
struct Point {
  double x = 0.0;
  double y = 0.0;
};

// Works out x and y from the table's radius and angle, independently of the program under test. It
// dereferences an entry of pos, so it is for use after the fixture's suite setup, and record must
// lie in 0 to position_count - 1.
Point point_of(int record) {
  const PositionRecord& place = *pos[static_cast<std::size_t>(record)];
  return {place.radius * std::cos(place.angle * pi / 180), place.radius * std::sin(place.angle * pi / 180)};
}

// These two hand out the table's own numbers without any arithmetic, which is why the tests can
// compare them with == where values computed through cos and sin need a tolerance.
double direction_of(int record) { return pos[static_cast<std::size_t>(record)]->angle; }
double eccentricity_of(int record) { return pos[static_cast<std::size_t>(record)]->radius; }

// The record nearest to a point, and how far it is: of records within 1e-6
// degree of the nearest, the one nearer the centre, then the upper one.
std::pair<int, double> nearest_record(Point given) {
  // Two passes are needed: the least distance must be known before the records that tie with it
  // can be compared by the other rules. A single pass that kept the smallest distance would let
  // rounding in the last digits decide a tie.
  std::vector<double> distances;
  for (int record = 0; record < position_count; ++record) {
    distances.push_back(std::hypot(point_of(record).x - given.x, point_of(record).y - given.y));
  }
  const double least = *std::min_element(distances.begin(), distances.end());
  // Stands for no candidate yet, so the first record within the tolerance is taken without a
  // comparison. The record with the least distance passes its own test, so a record has been
  // chosen by the time the result is indexed.
  int nearest = -1;
  for (int record = 0; record < position_count; ++record) {
    if (distances[static_cast<std::size_t>(record)] > least + 1e-6) continue;
    // For (3, 3), the positions 4 degrees out at 30 and at 60 are both about 1.10 away. Their
    // eccentricities are equal, so height decides: y is 2.00 for the first and 3.46 for the
    // second, and the second, record 27, wins.
    const bool better = nearest < 0 || eccentricity_of(record) < eccentricity_of(nearest) ||
                        (eccentricity_of(record) == eccentricity_of(nearest) && point_of(record).y > point_of(nearest).y);
    if (better) nearest = record;
  }
  // The distance belongs to the chosen record, so on a tie it may exceed the least one by up to
  // 1e-6.
  return {nearest, distances[static_cast<std::size_t>(nearest)]};
}

// The records but `record` within 1e-6 degree of the point's distance to it, space-separated.
std::string tied_records(Point given, int record) {
  // The same sum serves for the chosen record and for its rivals, so the tolerance compares like
  // with like. The text is built in the form of the report's tied_with column: record numbers
  // rising, single spaces between them, and empty when nothing ties.
  const auto distance = [&](int r) { return std::hypot(point_of(r).x - given.x, point_of(r).y - given.y); };
  std::string tied;
  for (int other = 0; other < position_count; ++other) {
    if (other != record && std::abs(distance(other) - distance(record)) <= 1e-6) {
      if (!tied.empty()) tied += ' ';
      tied += std::to_string(other);
    }
  }
  return tied;
}

// The 54 points of a 24-2 style grid, 6 degrees apart and 3 off each axis:
// rows at y = +-3, +-9, +-15, +-21, without x = 27 beside the horizontal axis.
std::vector<Point> grid_24_2() {
  std::vector<Point> points;
  const std::vector<std::pair<int, std::vector<int>>> rows = {
      {21, {-9, -3, 3, 9}},
      {15, {-15, -9, -3, 3, 9, 15}},
      {9, {-21, -15, -9, -3, 3, 9, 15, 21}},
      {3, {-27, -21, -15, -9, -3, 3, 9, 15, 21}},
  };
  for (const auto& [y, xs] : rows) {
    for (const int sign : {1, -1}) {
      for (const int x : xs) points.push_back({static_cast<double>(x), static_cast<double>(sign * y)});
    }
  }
  return points;
}

// Formats a number as the program's messages do, with two decimals. It also writes the grid's
// coordinates into tables, so 21 becomes 21.00, the form in which the refusals quote it back.
std::string two_decimals(double value) {
  std::array<char, 32> text = {};
  std::snprintf(text.data(), text.size(), "%.2f", value);
  // The returned string is a copy made from the terminated buffer, so it outlives the local array.
  return text.data();
}

// Shared by the tests below. The position table is prepared once for the whole suite because the
// tests only read it, while each test gets a fixture object, and with it a scratch folder, of its
// own. The runs happen in that folder, so the commands and the expected messages can use bare file
// names.
class Patterns : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { prepare_chart_state(); }
  static void TearDownTestSuite() { release_shared_state(); }

  // Both output streams and the exit code come back for the test to check; a failing exit code is
  // not an error here, since many tests want one.
  RunResult run(const std::vector<std::string>& args, const std::string& stdin_bytes = "") {
    return run_program(MORVILKA_BINARY, args, {.stdin_bytes = stdin_bytes, .working_dir = dir.path()});
  }

  // The table --export writes for `file_bytes`, split into rows of fields.
  std::vector<std::vector<std::string>> exported_rows(const std::string& file_bytes, const std::string& option = "") {
    // Row 0 of the result is the header and row r + 1 is record r. The columns the tests use are 0
    // record, 1 eccentricity, 2 direction, 3 x, 4 y and 5 type.
    write_whole_file(dir.file("E.DAT"), file_bytes);
    std::vector<std::string> args = {"--export=-", "E.DAT"};
    if (!option.empty()) args.insert(args.begin(), option);
    const RunResult exported = run(args);
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one. Callers check the number of rows before relying on it.
    EXPECT_EQ(exported.exit_code, 0) << exported.err;
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : split(exported.out, '\n')) rows.push_back(split(line, ','));
    // Removed again so that tests which list the folder afterwards find only the files they made
    // themselves.
    std::filesystem::remove(dir.file("E.DAT"));
    return rows;
  }

  // Declared in the fixture, so it is made anew for each test and files cannot leak from one test
  // into the next.
  ScratchDir dir;
};

TEST_F(Patterns, AGridFromElsewhereSnapsOntoDistinctPositionsAndReportsHowFarEachMoved) {
  const std::vector<Point> grid = grid_24_2();
  ASSERT_EQ(grid.size(), 54U);
  std::string table = "x,y,type\n";
  for (std::size_t row = 0; row < grid.size(); ++row) {
    // The types run through 1 to 6 and leave out 0, the fill. A 0 in the saved file therefore
    // comes from the fill and never from a row of the table.
    table += two_decimals(grid[row].x) + "," + two_decimals(grid[row].y) + "," + std::to_string(row % 6 + 1) + "\n";
  }
  write_whole_file(dir.file("T.csv"), table);
  const RunResult imported = run({"--import=T.csv", "--snap=3", "--fill=0", "--report=R.csv", "OUT.DAT"});
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  EXPECT_EQ(imported.out, "");

  // The expected file, distances and tie count are worked out here from the position table alone,
  // before anything the program wrote is read.
  std::vector<double> distances;
  std::string expected_file(position_count, '0');
  int tied = 0;
  for (std::size_t row = 0; row < grid.size(); ++row) {
    const auto [record, distance] = nearest_record(grid[row]);
    distances.push_back(distance);
    // The character for type t is '0' + t. Row 0 has type 1 and row 6 has it again, matching the
    // types written into the table above.
    expected_file[static_cast<std::size_t>(record)] = static_cast<char>('1' + row % 6);
    if (!tied_records(grid[row], record).empty()) ++tied;
  }
  // The four points at (+-3, +-3) lie as near to a position at 30 degrees as to one at 60.
  EXPECT_EQ(tied, 4);
  // Sorting gives the least, the greatest and the median for the summary line. With 54 values the
  // median is the mean of the two middle ones, at indexes 26 and 27. The row order is lost from
  // here on, so the report is checked against distances computed again.
  std::sort(distances.begin(), distances.end());
  EXPECT_EQ(imported.err, "morvilka: 54 rows placed, " + two_decimals(distances.front()) + " to " +
                              two_decimals(distances.back()) + " degrees from the given points, median " +
                              two_decimals((distances[26] + distances[27]) / 2) + ", 4 of them tied\n");
  EXPECT_LE(distances.back(), 3.0);
  EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), expected_file);

  const std::vector<std::string> report = split(read_whole_file(dir.file("R.csv")), '\n');
  ASSERT_EQ(report.size(), grid.size() + 1);
  EXPECT_EQ(report[0], "line,x,y,record,eccentricity,direction,distance,tied_with");
  std::set<int> records;
  for (std::size_t row = 0; row < grid.size(); ++row) {
    SCOPED_TRACE(report[row + 1]);
    // The added newline makes the last field non-empty, so tied_with is there to be checked even
    // for a row without ties. That is why it is compared with a newline at its end further down.
    const std::vector<std::string> fields = split(report[row + 1] + "\n", ',');
    ASSERT_EQ(fields.size(), 8U);
    EXPECT_EQ(std::stoi(fields[0]), static_cast<int>(row) + 2);
    EXPECT_EQ(std::stod(fields[1]), grid[row].x);
    EXPECT_EQ(std::stod(fields[2]), grid[row].y);
    const int record = std::stoi(fields[3]);
    ASSERT_GE(record, 0);
    ASSERT_LT(record, position_count);
    records.insert(record);
    EXPECT_EQ(std::stod(fields[4]), eccentricity_of(record));
    EXPECT_EQ(std::stod(fields[5]), direction_of(record));
    // The distance is worked out again from the record the report names, so the record and the
    // distance columns have to agree with each other as well as with the nearest position.
    const Point at = point_of(record);
    const double distance = std::hypot(at.x - grid[row].x, at.y - grid[row].y);
    EXPECT_NEAR(std::stod(fields[6]), distance, 1e-6);
    EXPECT_NEAR(distance, nearest_record(grid[row]).second, 1e-12) << "a nearer position exists";
    // The distance check alone would accept either side of a tie; this one also holds the program
    // to the choice of the nearer-to-centre, then upper, record.
    EXPECT_EQ(record, nearest_record(grid[row]).first);
    EXPECT_EQ(fields[7], tied_records(grid[row], record) + "\n");
  }
  // A set drops repeats, so 54 different records mean that no row overwrote another one's type.
  EXPECT_EQ(records.size(), grid.size()) << "two rows landed on one position";
}

TEST_F(Patterns, WithoutSnapTheGridIsRefusedWithTheFirstTwentyProblemsAndACount) {
  std::string table = "x,y,type\n";
  for (const Point& point : grid_24_2()) table += two_decimals(point.x) + "," + two_decimals(point.y) + ",1\n";
  // The output exists before the run, so the test can tell a refusal that leaves it alone from one
  // that empties it first.
  write_whole_file(dir.file("T.csv"), table);
  write_whole_file(dir.file("OUT.DAT"), old_output);
  const RunResult imported = run({"--import=T.csv", "OUT.DAT"});
  EXPECT_EQ(imported.exit_code, 1);
  // Twenty problems and the closing count make 21 lines. The distance each problem suggests is
  // rounded up to a tenth, as 2.71 to 2.8 and 1.21 to 1.3; rounding to the nearest would offer 2.7
  // and 1.2, which are too short to reach the position.
  const std::vector<std::string> lines = split(imported.err, '\n');
  ASSERT_EQ(lines.size(), 21U) << imported.err;
  EXPECT_EQ(lines[0],
            "T.csv:2: no position lies within 0.05 degrees of x -9.00, y 21.00: the nearest is record 64 (eccentricity "
            "22.5, direction 120), 2.71 degrees away; --snap=2.8 would take it");
  EXPECT_EQ(lines[19],
            "T.csv:21: no position lies within 0.05 degrees of x 15.00, y -15.00: the nearest is record 166 "
            "(eccentricity 20, direction 315), 1.21 degrees away; --snap=1.3 would take it");
  // 54 rows refused and the positions without a row: 55 problems.
  EXPECT_EQ(lines[20], "morvilka: T.csv: 35 more problems not listed");
  EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), old_output);
}

// One way of writing the same pattern as a table. There is no field for the result, because each
// of these tables must give back the same 190 bytes.
struct SeparatorCase {
  const char* name;
  std::string table;
};

// A table by x and y of every position: `separator` between fields and
// `decimal` as the decimal point; `before` ahead of the header.
std::string place_table(const std::vector<std::vector<std::string>>& exported, char separator, char decimal,
                        const std::string& before = "", const std::string& line_end = "\n") {
  // The text in before goes in front unchanged, so a sep= line has to bring its own line end.
  std::string text = before + "x" + separator + "y" + separator + "type" + line_end;
  // Starts at 1 to pass over the exported header; a header with the wanted separator has just been
  // written.
  for (std::size_t row = 1; row < exported.size(); ++row) {
    std::string x = exported[row].at(3);
    std::string y = exported[row].at(4);
    std::replace(x.begin(), x.end(), '.', decimal);
    std::replace(y.begin(), y.end(), '.', decimal);
    text += x + separator + y + separator + exported[row].at(5) + line_end;
  }
  return text;
}

TEST_F(Patterns, ImportReadsTheSeparatorsAndDecimalCommasOfSpreadsheets) {
  // The types 0 to 6 in turn, so neighbouring records differ and a row that slips by one position
  // would change the saved bytes.
  const std::string file = cycled("0123456", position_count);
  const auto rows = exported_rows(file);
  ASSERT_EQ(rows.size(), position_count + 1U);
  // The empty rows go right behind the header and at the very end, some with blanks or empty
  // quotes in their fields. They must be skipped: the run has no --fill, so the real rows still
  // have to cover the 190 positions by themselves.
  std::string with_empty_rows = place_table(rows, ';', ',');
  with_empty_rows.insert(with_empty_rows.find('\n') + 1, ";;\n  ; ;\t\n");
  with_empty_rows += ";;\n\"\";\"\";\n";
  // The quoted column holds a comma, a semicolon and, in the header, a tab. Quotes therefore have
  // to be honoured both when the separator is chosen and when a line is cut into fields. These
  // rows name their position by record, not by x and y.
  std::string quoted_note = "\"note, with; all three\t\";record;type\n";
  for (int record = 0; record < position_count; ++record) {
    quoted_note +=
        "\"a;b,c\";" + std::to_string(record) + ";" + file.substr(static_cast<std::size_t>(record), 1) + "\n";
  }
  std::string with_sep_comma = "sep=,\n" + place_table(rows, ',', '.');
  // The first line, sep=, with its newline, is six characters long, so the search from 6 finds the
  // end of the header line. The extra quoted name goes there, while the rows below keep their
  // three fields and must still be accepted.
  with_sep_comma.insert(with_sep_comma.find('\n', 6), ",\"a;b;c;d\"");
  const std::vector<SeparatorCase> cases = {
      {"semicolons, decimal commas", place_table(rows, ';', ',')},
      {"semicolons, decimal points", place_table(rows, ';', '.')},
      {"tabs", place_table(rows, '\t', '.')},
      {"sep=; first, CRLF", place_table(rows, ';', ',', "sep=;\r\n", "\r\n")},
      {"sep=| first", place_table(rows, '|', '.', "sep=|\n")},
      {"sep=, before a header with more semicolons in a quoted name", with_sep_comma},
      {"rows of empty fields", with_empty_rows},
      {"a quoted note with every separator", quoted_note},
  };
  for (const SeparatorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the output of the case before would pass for this one's, as the expected bytes
    // are the same. Removing a file that is not there, as in the first case, is no error.
    std::filesystem::remove(dir.file("OUT.DAT"));
    write_whole_file(dir.file("T.csv"), c.table);
    const RunResult imported = run({"--import=T.csv", "OUT.DAT"});
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
    // Joined, so one check shows that both streams stayed empty: rows that match their positions
    // without --snap bring no summary of distances.
    EXPECT_EQ(imported.out + imported.err, "");
    EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), file);
  }
}

// A table the import must turn down. The options go between --import and the output name, and err
// is the whole of standard error, so an extra or missing message fails the case too.
struct RefusedCase {
  const char* name;
  std::vector<std::string> options;
  std::string table;
  std::string err;
  // 1 is for a table that is refused; the case whose report cannot be saved sets 2.
  int exit_code = 1;
};

// A table of record and type, type 1 for every record, then `rows`.
std::string record_table(char separator, const std::string& rows, int first_missing = position_count) {
  std::string text = std::string("record") + separator + "type\n";
  for (int record = 0; record < first_missing; ++record) text += std::to_string(record) + separator + "1\n";
  return text + rows;
}

TEST_F(Patterns, ImportRefusesWhatTheNewRulesForbidAndLeavesTheOutputAlone) {
  std::string many_bad_types = "record,type\n";
  for (int record = 0; record < position_count; ++record) {
    many_bad_types += std::to_string(record) + (record < 25 ? ",x\n" : ",1\n");
  }
  std::string expected_bad_types;
  for (int line = 2; line < 22; ++line) {
    expected_bad_types += "T.csv:" + std::to_string(line) + ": type \"x\" is not a whole number\n";
  }
  // Type -49 stands for a position without a character, since -49 + 48 is no byte value. The table
  // thus has a row for each position but only one real code, which a mirrored file cannot do with.
  std::string short_table = "record,type\n0,1\n";
  for (int record = 1; record < position_count; ++record) short_table += std::to_string(record) + ",-49\n";
  // One case writes its minus as the Unicode sign U+2212, three bytes in UTF-8. It must be read as
  // a minus, which the distance of 10.45 to record 92 on the left shows, and quoted back
  // unchanged. The literal is split before 40 because a hex escape would otherwise swallow the
  // digits.
  const std::vector<RefusedCase> cases = {
      {"two rows snapped onto one position", {"--snap=3", "--fill=2"}, "x,y,type\n4,0.3,1\n3.9,0.5,2\n",
       "T.csv:3: record 1 is given twice, first on line 2; --assign=one-to-one gives each row a position of its own\n"},
      {"a row farther than the snap", {"--snap=1.5"}, "x,y,type\n31.4,0,1\n",
       "T.csv:2: no position lies within 1.5 degrees of x 31.4, y 0: the nearest is record 7 (eccentricity 30, "
       "direction 5), 3.02 degrees away; --snap=3.1 would take it\nT.csv:2: no row for records 0-189\n"},
      {"a row farther than a snap of 1 degree", {"--snap=1"}, "x,y,type\n31.4,0,1\n",
       "T.csv:2: no position lies within 1 degree of x 31.4, y 0: the nearest is record 7 (eccentricity 30, "
       "direction 5), 3.02 degrees away; --snap=3.1 would take it\nT.csv:2: no row for records 0-189\n"},
      {"a row beyond the largest snap", {"--snap=5", "--fill=0"}, "x,y,type\n\"\xE2\x88\x92" "40\",0,1\n",
       "T.csv:2: no position lies within 5 degrees of x \xE2\x88\x92" "40, y 0: the nearest is record 92 "
       "(eccentricity 30, direction 175), 10.45 degrees away, farther than the largest --snap (5) takes\n"},
      {"more rows by place than positions, one to one", {"--assign=one-to-one", "--snap=5", "--fill=0"},
       [] {
         std::string table = "x,y,type\n";
         for (int row = 0; row < 191; ++row) table += std::to_string(row % 20) + ",1,1\n";
         return table;
       }(),
       "T.csv:192: the table has 191 rows by place, more than the 190 positions, so they cannot each have one of "
       "their own\n"},
      {"a decimal comma between tabs", {"--fill=0"}, "x\ty\ttype\n15,0\t0\t1\n",
       "T.csv:2: x \"15,0\" is not a number\n"},
      {"a decimal comma in a type that is no whole number", {}, record_table(';', "189;1,5\n", 189),
       "T.csv:191: type \"1,5\" is not a whole number\n"},
      {"a decimal point in a type between semicolons", {}, record_table(';', "189;1.00\n", 189),
       "T.csv:191: type \"1.00\" is not a whole number\n"},
      {"the fill does not mend a bad row", {"--fill=4"}, "record,type\n7,9x\n",
       "T.csv:2: type \"9x\" is not a whole number\n"},
      {"more than twenty problems", {}, many_bad_types,
       expected_bad_types + "morvilka: T.csv: 5 more problems not listed\n"},
      {"a short table mirrored", {"--mirror"}, short_table,
       "morvilka: T.csv holds only 1 of the 190 codes; a mirrored pattern would have gaps between its codes, so give "
       "every position a code first\n"},
      {"a report that cannot be saved", {"--report=no/such/folder/R.csv"}, record_table(',', ""),
       "morvilka: the report was not written (the folder no/such/folder does not exist); check the name and the "
       "free space.\n",
       2},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    write_whole_file(dir.file("T.csv"), c.table);
    // Written anew for each case, so a case that damaged the output cannot affect the next one.
    write_whole_file(dir.file("OUT.DAT"), old_output);
    std::vector<std::string> args = c.options;
    args.insert(args.begin(), "--import=T.csv");
    args.push_back("OUT.DAT");
    const RunResult imported = run(args);
    EXPECT_EQ(imported.exit_code, c.exit_code);
    EXPECT_EQ(imported.out, "");
    EXPECT_EQ(imported.err, c.err);
    EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), old_output);
    // Only the two files the test wrote may be there: a refused run leaves neither a report nor a
    // half-written file behind.
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"OUT.DAT", "T.csv"}));
  }
}

// Rows placed at the edges of the rules: exactly --snap away, the largest
// --snap, a point as near to two positions as to one (the upper one takes
// it). Record 0 lies at x 15, y 0, and no other position within 2 degrees of
// x 16; (3, 3) is as far from record 14 (4 degrees at 30) as from record 27
// (4 degrees at 60). Eccentricity 3 at direction 5 lies exactly 1 degree in
// from record 1 (4 degrees at 5), and 13.5 at 95 1 degree out from record 49
// (12.5 at 95, on the left), though their distances worked out from x and y
// come a rounding above 1.
struct PlacedCase {
  const char* name;
  std::vector<std::string> options;
  std::string table;   // header and rows
  int record;          // the position that takes the row's type
  // The character expected in the saved file, which for types 0 to 6 is the digit the table gives.
  char type;
};

TEST_F(Patterns, ImportPlacesRowsAtTheEdgesOfTheRules) {
  const std::vector<PlacedCase> cases = {
      {"exactly the snap away", {"--snap=1"}, "x,y,type\n16,0,3\n", 0, '3'},
      {"the largest snap", {"--snap=5"}, "x,y,type\n16,0,5\n", 0, '5'},
      {"as near to two positions, the upper one", {"--snap=3"}, "x,y,type\n3,3,6\n", 27, '6'},
      {"exactly the snap in, by eccentricity", {"--snap=1"}, "eccentricity,direction,type\n3,5,4\n", 1, '4'},
      {"exactly the snap out, on the left", {"--snap=1"}, "eccentricity,direction,type\n13.5,95,2\n", 49, '2'},
  };
  for (const PlacedCase& c : cases) {
    SCOPED_TRACE(c.name);
    write_whole_file(dir.file("T.csv"), c.table);
    // Each case must create the file itself; a leftover from the case before could hide a run that
    // wrote nothing.
    std::filesystem::remove(dir.file("OUT.DAT"));
    std::vector<std::string> args = c.options;
    args.insert(args.begin(), {"--import=T.csv", "--fill=0"});
    args.push_back("OUT.DAT");
    const RunResult imported = run(args);
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
    // The fill of 0 supplies the other 189 positions, so the comparison also shows that the row's
    // type landed nowhere else.
    std::string expected(position_count, '0');
    expected[static_cast<std::size_t>(c.record)] = c.type;
    EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), expected);
  }
}

// The summary of rows placed by x and y: the middle distance of an odd
// count, the mean of the two middle ones of an even count, whatever the
// rows' order. Each row lies the given distance to the right of record r's
// position, for r = 0, 1, ...
TEST_F(Patterns, ThePlacingSummaryGivesTheMedianDistance) {
  // The rows are deliberately out of order. Sorted, 0.1, 0.2 and 0.6 have the middle value 0.20,
  // while 0.1, 0.2, 0.4 and 0.8 give (0.2 + 0.4) / 2 = 0.30. Taking the middle of the unsorted
  // rows would give 0.10 and 0.25. The one-row case also fixes the singular wording.
  const struct {
    std::vector<double> distances_deg;
    std::string summary;
  } cases[] = {
      {{0.5}, "1 row placed, 0.50 to 0.50 degrees from the given points, median 0.50"},
      {{0.6, 0.1, 0.2}, "3 rows placed, 0.10 to 0.60 degrees from the given points, median 0.20"},
      {{0.8, 0.1, 0.4, 0.2}, "4 rows placed, 0.10 to 0.80 degrees from the given points, median 0.30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.summary);
    std::string table = "x,y,type\n";
    for (std::size_t row = 0; row < c.distances_deg.size(); ++row) {
      const Point at = point_of(static_cast<int>(row));
      std::array<char, 96> line = {};
      // Nine decimals keep the rounding of the written coordinates far below the two decimals of
      // the summary. Only x is moved, so the distance to the position is exactly the shift.
      std::snprintf(line.data(), line.size(), "%.9f,%.9f,1\n", at.x + c.distances_deg[row], at.y);
      table += line.data();
    }
    write_whole_file(dir.file("T.csv"), table);
    std::filesystem::remove(dir.file("OUT.DAT"));
    const RunResult imported = run({"--import=T.csv", "--snap=1", "--fill=0", "OUT.DAT"});
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
    EXPECT_EQ(imported.err, "morvilka: " + c.summary + "\n");
  }
}

TEST_F(Patterns, AReportOfRowsByRecordGivesEachPositionsOwnPlaceToStandardOutput) {
  write_whole_file(dir.file("T.csv"), "record,type\n189,2\n0,1\n");
  const RunResult imported = run({"--import=T.csv", "--snap=3", "--fill=0", "--report=-", "OUT.DAT"});
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  // No row was placed by x and y, so there is nothing to say about the distances.
  EXPECT_EQ(imported.err, "");
  const std::vector<std::string> lines = split(imported.out, '\n');
  ASSERT_EQ(lines.size(), 3U) << imported.out;
  EXPECT_EQ(lines[0], "line,x,y,record,eccentricity,direction,distance,tied_with");
  const std::vector<std::pair<std::string, int>> rows = {{"2", 189}, {"3", 0}};
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // The newline keeps the empty tied_with field at the end from going unnoticed; it is then the
    // only character in that field.
    const std::vector<std::string> fields = split(lines.at(row + 1) + "\n", ',');
    ASSERT_EQ(fields.size(), 8U);
    const int record = rows[row].second;
    EXPECT_EQ(fields[0], rows[row].first);
    // The table gives no x and y, so the report has to take them from the position itself, and the
    // distance is then zero.
    EXPECT_NEAR(std::stod(fields[1]), point_of(record).x, 1e-9);
    EXPECT_NEAR(std::stod(fields[2]), point_of(record).y, 1e-9);
    EXPECT_EQ(std::stoi(fields[3]), record);
    EXPECT_EQ(std::stod(fields[4]), eccentricity_of(record));
    EXPECT_EQ(std::stod(fields[5]), direction_of(record));
    EXPECT_EQ(fields[6], "0.000000");
    EXPECT_EQ(fields[7], "\n");
  }
  std::string expected_file(position_count, '0');
  // Record 0 is the first byte of the file and record 189 the last.
  expected_file.front() = '1';
  expected_file.back() = '2';
  EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), expected_file);
}

TEST_F(Patterns, ImportSaysWhereTheTypesOutsideZeroToSixAreAndKeepsThem) {
  write_whole_file(dir.file("T.csv"), record_table(',', "", 186) + "186,100\n187,7\n188,-3\n189,9\n");
  const RunResult imported = run({"--import=T.csv", "OUT.DAT"});
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  EXPECT_EQ(imported.err, "morvilka: T.csv: 4 rows have types outside 0 to 6 (the first on lines 188, 189, 190); "
                          "they are kept as given\n");
  EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), std::string(186, '1') + static_cast<char>(148) + "7-9");
}

TEST_F(Patterns, EveryPositionHasOneMirrorTwinAndMirrorMovesEachCodeToIt) {
  for (int record = 0; record < position_count; ++record) {
    // The mirror image about the vertical axis has direction 180 - d. Starting from 540 keeps the
    // value positive for std::fmod, which would otherwise return a negative remainder: 30 gives
    // 150, 270 gives 270, and 350 gives 190. A position on the vertical axis is its own twin.
    const double twin_direction = std::fmod(540.0 - direction_of(record), 360.0);
    int twins = 0;
    for (int other = 0; other < position_count; ++other) {
      if (eccentricity_of(other) == eccentricity_of(record) && direction_of(other) == twin_direction) ++twins;
    }
    // Exactly one twin for each position is what makes mirroring a rearrangement of the codes:
    // with none a code would be lost, and with two its place would be undecided.
    EXPECT_EQ(twins, 1) << "record " << record;
  }
  const std::string file = distinct_codes();
  write_whole_file(dir.file("IN.DAT"), file);
  const RunResult mirrored = run({"--mirror", "IN.DAT", "M.DAT"});
  ASSERT_EQ(mirrored.exit_code, 0) << mirrored.err;
  EXPECT_EQ(mirrored.out + mirrored.err, "");
  const auto before = exported_rows(file);
  const auto after = exported_rows(read_whole_file(dir.file("M.DAT")));
  ASSERT_EQ(before.size(), position_count + 1U);
  ASSERT_EQ(after.size(), position_count + 1U);
  // Keyed by the type column, which works because the codes are all different. If mirroring lost
  // or doubled a code, the map would have fewer than 190 entries.
  std::map<std::string, std::vector<std::string>> after_by_code;
  for (std::size_t row = 1; row < after.size(); ++row) after_by_code[after[row].at(5)] = after[row];
  ASSERT_EQ(after_by_code.size(), static_cast<std::size_t>(position_count));
  for (std::size_t row = 1; row < before.size(); ++row) {
    SCOPED_TRACE("record " + before[row][0]);
    // Finds where this record's code went, and the checks below hold that place to the mirror
    // image: the same eccentricity, the direction turned over, x with its sign changed and y kept.
    const std::vector<std::string>& twin = after_by_code.at(before[row].at(5));
    EXPECT_EQ(twin[1], before[row][1]);
    EXPECT_EQ(std::stod(twin[2]), std::fmod(540.0 - std::stod(before[row][2]), 360.0));
    EXPECT_NEAR(std::stod(twin[3]), -std::stod(before[row][3]), 1e-6);
    EXPECT_NEAR(std::stod(twin[4]), std::stod(before[row][4]), 1e-6);
  }
  // --export --mirror writes the mirrored file's table; --import --mirror saves it.
  EXPECT_EQ(exported_rows(file, "--mirror"), after);
  const RunResult exported = run({"--export=T.csv", "IN.DAT"});
  ASSERT_EQ(exported.exit_code, 0);
  // The table holds the unmirrored pattern, so the mirroring happens during the import, and the
  // result must equal what --mirror made straight from the file. Most of these codes lie outside 0
  // to 6, so standard error is not expected to be empty.
  const RunResult imported = run({"--import=T.csv", "--mirror", "BACK.DAT"});
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  EXPECT_EQ(read_whole_file(dir.file("BACK.DAT")), read_whole_file(dir.file("M.DAT")));
}

TEST_F(Patterns, MirroringTwiceGivesBackTheSameBytes) {
  // The third file mixes printable characters with 0x7f, a zero byte, 0xff and 0x80: twelve bytes,
  // then 178 more to make 190. The zero is added as a character because a literal would end at it.
  // Mirroring has to move bytes without interpreting them.
  const std::vector<std::string> files = {
      distinct_codes(),
      cycled("0123456", position_count),
      std::string("789A?- ~\x7f") + '\0' + "\xff\x80" + cycled("63", 178),
  };
  for (const std::string& file : files) {
    write_whole_file(dir.file("IN.DAT"), file);
    ASSERT_EQ(run({"--mirror", "IN.DAT", "ONCE.DAT"}).exit_code, 0);
    // Without this check, a --mirror that merely copied the file would pass the test.
    EXPECT_NE(read_whole_file(dir.file("ONCE.DAT")), file);
    // The second time in place: the input is also the output.
    ASSERT_EQ(run({"--mirror", "ONCE.DAT", "ONCE.DAT"}).exit_code, 0);
    EXPECT_EQ(read_whole_file(dir.file("ONCE.DAT")), file);
  }
}

TEST_F(Patterns, MirrorRefusesAShortOrMissingFileAndLeavesTheOutputAlone) {
  // A code missing at one position would leave a hole at its twin, and a file of consecutive bytes
  // cannot show a hole in the middle. So 100 codes are refused instead of being mirrored in part.
  write_whole_file(dir.file("IN.DAT"), cycled("12", 100));
  write_whole_file(dir.file("OUT.DAT"), old_output);
  const RunResult short_file = run({"--mirror", "IN.DAT", "OUT.DAT"});
  EXPECT_EQ(short_file.exit_code, 1);
  EXPECT_EQ(short_file.out, "");
  EXPECT_EQ(short_file.err, "morvilka: IN.DAT holds only 100 of the 190 codes; a mirrored pattern would have gaps "
                            "between its codes, so give every position a code first\n");
  const RunResult missing = run({"--mirror", "NONE.DAT", "OUT.DAT"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out, "Error in QEV-position file NONE.DAT!\n");
  EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), old_output);
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"IN.DAT", "OUT.DAT"}));
}

TEST_F(Patterns, DiffListsEveryChangedPositionAndAnswersAsCmpDoes) {
  const std::string a = distinct_codes();
  std::string b = a;
  // Takes in both ends of the file and two records in the middle. The new code 3 is the byte 51,
  // which in these codes belongs to record 21 alone, so each of the four really changes.
  const std::vector<int> changed = {0, 93, 96, 189};
  for (const int record : changed) b[static_cast<std::size_t>(record)] = '3';
  write_whole_file(dir.file("A.DAT"), a);
  write_whole_file(dir.file("B.DAT"), b);
  write_whole_file(dir.file("SHORT.DAT"), a.substr(0, 150));

  // The exit codes follow cmp: 0 when the files agree, 1 when they differ and 2 when one cannot be
  // read. Equal files still give the header, so the output remains a valid table.
  const RunResult same = run({"--diff", "A.DAT", "A.DAT"});
  EXPECT_EQ(same.exit_code, 0);
  EXPECT_EQ(same.out, "record,eccentricity,direction,x,y,a,b\n");
  EXPECT_EQ(same.err, "");

  const RunResult differ = run({"--diff", "A.DAT", "B.DAT"});
  EXPECT_EQ(differ.exit_code, 1);
  EXPECT_EQ(differ.err, "");
  // The expected fields are taken as text from --export, so --diff has to write its numbers in
  // exactly the same form. Row r + 1 is record r, because of the header.
  const auto rows = exported_rows(a);
  std::string expected = "record,eccentricity,direction,x,y,a,b\n";
  for (const int record : changed) {
    const std::vector<std::string>& fields = rows.at(static_cast<std::size_t>(record) + 1);
    expected += fields[0] + "," + fields[1] + "," + fields[2] + "," + fields[3] + "," + fields[4] + "," + fields[5] +
                ",3\n";
  }
  EXPECT_EQ(differ.out, expected);

  // A short file's missing records have no character: -49.
  const RunResult shorter = run({"--diff", "SHORT.DAT", "A.DAT"});
  EXPECT_EQ(shorter.exit_code, 1);
  const std::vector<std::string> lines = split(shorter.out, '\n');
  // The header and one row for each of the records 150 to 189, 40 in all. Record 150 has the byte
  // 180 in the full file, so its row ends in -49,132.
  ASSERT_EQ(lines.size(), 41U);
  EXPECT_TRUE(lines[1].starts_with("150,")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(",-49," + std::to_string(30 + 150 - 48))) << lines[1];

  const RunResult missing = run({"--diff", "A.DAT", "NONE.DAT"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.out, "Error in QEV-position file NONE.DAT!\n");
  EXPECT_EQ(missing.err, "morvilka: cannot open NONE.DAT: No such file or directory\n");
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"A.DAT", "B.DAT", "SHORT.DAT"}));
}

// Reports a picture that cannot be read as a test failure and returns an empty image, since an
// ASSERT cannot be used in a function with a return value.
IndexedImage read_picture(const std::string& path) {
  std::string error;
  const std::optional<IndexedImage> image = read_indexed_png(path, error);
  if (!image) ADD_FAILURE() << path << ": " << error;
  return image.value_or(IndexedImage{});
}

TEST_F(Patterns, DiffRenderIsTheSecondChartWithAWhiteFrameAroundEachChangedPosition) {
  const std::string a = cycled("0123456", position_count);
  std::string b = a;
  // In the repeating codes these records hold 1, 5, 2 and 3. None is already 6, so each of them
  // counts as changed and must get a frame.
  const std::vector<int> changed = {1, 40, 100, 150};
  for (const int record : changed) b[static_cast<std::size_t>(record)] = '6';
  write_whole_file(dir.file("A.DAT"), a);
  write_whole_file(dir.file("B.DAT"), b);
  // One picture name for both, since the chart shows it.
  ASSERT_EQ(run({"--render=P.png", "B.DAT"}).exit_code, 0);
  // Must be read before the next run, which writes its own picture over P.png.
  const IndexedImage plain = read_picture(dir.file("P.png"));
  const RunResult marked = run({"--diff", "--render=P.png", "A.DAT", "B.DAT"});
  // The exit code is still that of a comparison: 1 because the files differ, although the picture
  // was written.
  ASSERT_EQ(marked.exit_code, 1) << marked.err;
  const IndexedImage framed = read_picture(dir.file("P.png"));
  ASSERT_EQ(plain.pixels.size(), framed.pixels.size());
  // The pixel indexes below are worked out with a width of 640, so the test stops here if the
  // picture has another one.
  ASSERT_EQ(framed.width_px, 640);

  // Pixels 5 and 6 from the point, one apart from the 7x7 marker, are the frame.
  std::vector<bool> in_frame(framed.pixels.size(), false);
  for (const int record : changed) {
    const projection::Pixel point = projection::point_of(record);
    for (int y = point.y - 6; y <= point.y + 6; ++y) {
      for (int x = point.x - 6; x <= point.x + 6; ++x) {
        // Skips the 9 by 9 block around the point, which leaves a ring two pixels thick, 169 - 81
        // = 88 pixels. The skipped gap and marker stay out of in_frame and are compared with the
        // plain chart instead.
        if (std::max(std::abs(x - point.x), std::abs(y - point.y)) < 5) continue;
        const std::size_t index = static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x);
        in_frame[index] = true;
        // 15 is white in the picture's colour numbers.
        EXPECT_EQ(framed.pixels[index], 15) << "record " << record << " at " << x << "," << y;
      }
    }
  }
  std::size_t differing = 0;
  for (std::size_t index = 0; index < framed.pixels.size(); ++index) {
    // The frames are left out, as they are meant to differ; what remains has to be B's chart pixel
    // for pixel, which shows that the marker comes from the second file and not the first.
    if (in_frame[index]) continue;
    if (framed.pixels[index] != plain.pixels[index]) ++differing;
  }
  EXPECT_EQ(differing, 0U) << "pixels outside the frames differ from B's chart";
}

// The summary's rows, counted here from the position table.
std::vector<std::string> expected_summary(const std::string& file) {
  // Records beyond the end of a short file keep -49 and are counted under other. Bytes beyond the
  // last position are ignored. The cast to unsigned char keeps bytes above 127 from turning into
  // negative codes.
  std::vector<int> codes(position_count, -49);
  for (std::size_t i = 0; i < file.size() && i < codes.size(); ++i) codes[i] = static_cast<unsigned char>(file[i]) - 48;
  // One row of the summary: which records it counts, and its first two columns already joined by a
  // comma. A group without a value therefore ends its name in a comma, which leaves the value
  // column empty.
  struct Group {
    std::string name;
    std::function<bool(int record)> holds;
  };
  std::vector<Group> groups = {{"all,", [](int) { return true; }}};
  // A set gives each eccentricity once and in rising order, which is also the order expected of
  // the ring rows.
  std::set<double> rings;
  for (int record = 0; record < position_count; ++record) rings.insert(eccentricity_of(record));
  for (const double ring : rings) {
    std::ostringstream value;
    // The stream writes 20 as 20 and 22.5 as 22.5, where std::to_string would add zeros up to six
    // decimals.
    value << ring;
    groups.push_back({"ring," + value.str(), [ring](int record) { return eccentricity_of(record) == ring; }});
  }
  const auto d = direction_of;
  // The limits are strict, so a position on an axis belongs to neither half but to the row for the
  // axis itself. Thus direction 90 counts as vertical and upper, and direction 0 as right and
  // horizontal.
  groups.push_back({"side,right", [d](int r) { return d(r) < 90 || d(r) > 270; }});
  groups.push_back({"side,left", [d](int r) { return d(r) > 90 && d(r) < 270; }});
  groups.push_back({"side,vertical", [d](int r) { return d(r) == 90 || d(r) == 270; }});
  groups.push_back({"hemifield,upper", [d](int r) { return d(r) > 0 && d(r) < 180; }});
  groups.push_back({"hemifield,lower", [d](int r) { return d(r) > 180; }});
  groups.push_back({"hemifield,horizontal", [d](int r) { return d(r) == 0 || d(r) == 180; }});
  // Counts a record when its twin has the same code. Both partners of an agreeing pair are
  // counted, and a position on the vertical axis agrees with itself. Two missing codes, both -49,
  // agree as well and go under other.
  groups.push_back({"mirror-agreement,", [&codes](int record) {
                      for (int twin = 0; twin < position_count; ++twin) {
                        if (eccentricity_of(twin) == eccentricity_of(record) &&
                            direction_of(twin) == std::fmod(540.0 - direction_of(record), 360.0)) {
                          return codes[static_cast<std::size_t>(twin)] == codes[static_cast<std::size_t>(record)];
                        }
                      }
                      return false;
                    }});
  std::vector<std::string> rows = {"group,value,positions,type0,type1,type2,type3,type4,type5,type6,other"};
  for (const Group& group : groups) {
    // Index 0 is the number of positions in the group, 1 to 7 are the types 0 to 6, and 8 is
    // other. Code 3 goes to index 4, while the letter A, code 17, goes to index 8.
    std::vector<int> counts(9, 0);
    for (int record = 0; record < position_count; ++record) {
      if (!group.holds(record)) continue;
      const int code = codes[static_cast<std::size_t>(record)];
      ++counts[0];
      ++counts[code >= 0 && code <= 6 ? static_cast<std::size_t>(code) + 1 : 8];
    }
    std::string row = group.name;
    for (const int count : counts) {
      row += ',';
      row += std::to_string(count);
    }
    rows.push_back(row);
  }
  return rows;
}

TEST_F(Patterns, SummaryCountsEachTypeByRingSideHemifieldAndMirrorAgreement) {
  // The three files cover types within the range, characters outside it (A and ? are 17 and 15),
  // and a file that stops after 120 codes, whose 70 missing ones must appear under other.
  const std::vector<std::string> files = {
      cycled("0123456", position_count),
      cycled("00112A?", position_count),
      cycled("54", 120),
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file.substr(0, 8));
    write_whole_file(dir.file("IN.DAT"), file);
    const RunResult to_stdout = run({"--summary=-", "IN.DAT"});
    // Written three ways: =- puts the table on standard output, =FILE into a file with the same
    // bytes, and the bare option gives the lined-up text.
    ASSERT_EQ(to_stdout.exit_code, 0) << to_stdout.err;
    const std::vector<std::string> expected = expected_summary(file);
    EXPECT_EQ(split(to_stdout.out, '\n'), expected);
    ASSERT_EQ(run({"--summary=S.csv", "IN.DAT"}).exit_code, 0);
    EXPECT_EQ(read_whole_file(dir.file("S.csv")), to_stdout.out);

    // For people: the same words and numbers, lined up.
    const RunResult text = run({"--summary", "IN.DAT"});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    const std::vector<std::string> lines = split(text.out, '\n');
    ASSERT_EQ(lines.size(), expected.size());
    // Where each column's words start and end on the header line: the group
    // and the value start where their names do, the counts end where theirs do.
    std::vector<std::pair<std::size_t, std::size_t>> header_spans;
    for (std::size_t line = 0; line < lines.size(); ++line) {
      const std::vector<std::string> fields = split(expected[line], ',');
      std::vector<std::string> words;
      // Each search starts where the last word ended, so equal counts in neighbouring columns are
      // matched one after the other and not all to the first.
      std::size_t from = 0;
      for (std::size_t column = 0; column < fields.size(); ++column) {
        // A group without a value has no word to look for, but its column still counts, so the
        // counts that follow are held against the right header words.
        if (fields[column].empty()) continue;
        const std::size_t start = lines[line].find(fields[column], from);
        ASSERT_NE(start, std::string::npos) << "no " << fields[column] << " in: " << lines[line];
        from = start + fields[column].size();
        words.push_back(fields[column]);
        if (line == 0) {
          // The header has no empty field, so the index in header_spans is the column number.
          header_spans.emplace_back(start, from);
        } else if (column < 2) {
          EXPECT_EQ(start, header_spans.at(column).first) << "not lined up: " << lines[line];
        } else {
          EXPECT_EQ(from, header_spans.at(column).second) << "not lined up: " << lines[line];
        }
      }
      std::vector<std::string> found;
      std::istringstream stream(lines[line]);
      for (std::string word; stream >> word;) found.push_back(word);
      // The searches above would pass over stray text between the columns; comparing the whole
      // list of words does not.
      EXPECT_EQ(found, words);
    }
    // Makes the next file's run write the table itself, so an old one cannot be read in its place.
    std::filesystem::remove(dir.file("S.csv"));
  }
}

TEST_F(Patterns, SummaryOfManyFilesIsOneTableWithEachFilesRowsAsAlone) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"A.DAT", cycled("0123456", position_count)},
      {"b, with \"quotes\".dat", cycled("00112A?", position_count)},
      {"C.DAT", cycled("54", 120)},
  };
  std::vector<std::string> names;
  // Only the header row is wanted from this call, and it does not depend on the file's bytes, so
  // an empty file will do.
  std::vector<std::string> expected = {"file," + expected_summary("").front()};
  for (const auto& [name, bytes] : files) {
    write_whole_file(dir.file(name), bytes);
    names.push_back(name);
    // The second name has a comma and quotes, so in the table it has to be enclosed in quotes with
    // its inner ones doubled. The lined-up text shows the name as it is.
    const std::string field = name.find(',') == std::string::npos ? name : "\"b, with \"\"quotes\"\".dat\"";
    const std::vector<std::string> alone = expected_summary(bytes);
    // Starts at 1, since the header appears once for the whole table and not again for each file.
    for (std::size_t row = 1; row < alone.size(); ++row) expected.push_back(field + "," + alone[row]);
  }
  std::vector<std::string> args = names;
  args.insert(args.begin(), "--summary=S.csv");
  ASSERT_EQ(run(args).exit_code, 0);
  EXPECT_EQ(split(read_whole_file(dir.file("S.csv")), '\n'), expected);

  // For people: a file column, lined up.
  args.front() = "--summary";
  const RunResult text = run(args);
  ASSERT_EQ(text.exit_code, 0) << text.err;
  const std::vector<std::string> lines = split(text.out, '\n');
  ASSERT_EQ(lines.size(), expected.size());
  EXPECT_TRUE(lines[0].starts_with("file")) << lines[0];
  for (std::size_t line = 1; line < lines.size(); ++line) {
    // The counts end on a common column, so lines that are lined up all have the header's length.
    EXPECT_EQ(lines[line].size(), lines[0].size()) << "not lined up: " << lines[line];
    EXPECT_TRUE(lines[line].starts_with(names.at((line - 1) / (expected.size() / 3)))) << lines[line];
  }

  // One file that cannot be read: no table at all.
  std::filesystem::remove(dir.file("S.csv"));
  // The unreadable file stands between two good ones, so a program that wrote each file's rows as
  // it went would already have begun the table.
  const RunResult missing = run({"--summary=S.csv", "A.DAT", "NONE.DAT", "C.DAT"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "morvilka: cannot open NONE.DAT: No such file or directory\nmorvilka: no summary written.\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("S.csv")));
}

TEST_F(Patterns, SummaryThatCannotBeWrittenFailsAndWritesNothing) {
  write_whole_file(dir.file("IN.DAT"), cycled("1", position_count));
  const RunResult run_result = run({"--summary=no/such/folder/S.csv", "IN.DAT"});
  // As with a report that cannot be saved, 2 marks a failed write, while 1 is the answer to an
  // input that cannot be read.
  EXPECT_EQ(run_result.exit_code, 2);
  EXPECT_EQ(run_result.out, "");
  EXPECT_EQ(run_result.err,
            "morvilka: the summary was not written (the folder no/such/folder does not exist); check the name "
            "and the free space.\n");
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"IN.DAT"}));
}

TEST_F(Patterns, TheNewOptionsRefuseBadValuesAndRunsThatDoNotGoTogether) {
  // These texts are shared by several cases. Each case gives the arguments, then all of standard
  // output, then all of standard error.
  const std::string clash =
      "morvilka: --diff and --summary are runs of their own; --mirror goes alone or with --import, --preset or "
      "--export, and --render goes with --diff; give one run.\n";
  const std::string arguments = "Error in number of arguments!\n";
  const std::string only_with_import =
      "morvilka: --snap, --assign, --skip-meridian, --fill and --report go with --import or --preset only.\n";
  // A wrong number of arguments is answered on standard output with the command's form; a bad
  // value or a clash of options goes to standard error. The nan case matters because nan compares
  // false with both limits, so a check that only asks for values too small or too large would let
  // it through. Type 7 is refused as a fill, although a table may contain it.
  const std::vector<CommandLineCase> cases = {
      {{"--import=T.csv", "--snap=0", "OUT.DAT"}, "",
       "morvilka: --snap=0 is not a distance: use degrees above 0 and up to 5, as in --snap=3\n"},
      {{"--import=T.csv", "--snap=5.5", "OUT.DAT"}, "",
       "morvilka: --snap=5.5 is not a distance: use degrees above 0 and up to 5, as in --snap=3\n"},
      {{"--import=T.csv", "--snap=nan", "OUT.DAT"}, "",
       "morvilka: --snap=nan is not a distance: use degrees above 0 and up to 5, as in --snap=3\n"},
      {{"--import=T.csv", "--fill=7", "OUT.DAT"}, "",
       "morvilka: --fill=7 is not a type: use a type from 0 to 6, as in --fill=0\n"},
      {{"--import=T.csv", "--report=", "OUT.DAT"}, "",
       "morvilka: --report= needs a file name, as in --report=FILE\n"},
      {{"--summary=", "IN.DAT"}, "", "morvilka: --summary= needs a file name, as in --summary=FILE\n"},
      {{"--mirror=yes", "A", "B"}, "", "morvilka: --mirror takes no value\n"},
      {{"--snap=3", "OUT.DAT"}, "", only_with_import},
      {{"--export=T.csv", "--fill=1", "IN.DAT"}, "", only_with_import},
      {{"--diff", "--summary", "A", "B"}, "", clash},
      {{"--diff", "--mirror", "A", "B"}, "", clash},
      {{"--summary", "--export=T.csv", "A"}, "", clash},
      {{"--mirror", "--render=P.png", "A", "B"}, "", clash},
      // --diff's picture is a PNG: no PNG bytes under another name.
      {{"--diff", "--render=P.pdf", "A", "B"}, "",
       "morvilka: --diff frames its changes in a PNG picture only: use --render=FILE.png\n"},
      {{"--diff", "--render=P.svg", "A", "B"}, "",
       "morvilka: --diff frames its changes in a PNG picture only: use --render=FILE.png\n"},
      {{"--diff", "A"}, arguments + "Command: morvilka --diff [--render=FILE.png] A B\n", ""},
      {{"--summary"}, arguments + "Command: morvilka --summary[=FILE.csv] FINP...\n", ""},
      {{"--mirror", "A"}, arguments + "Command: morvilka --mirror FINP FOUT\n", ""},
      {{"--import=T.csv", "--snap=3"},
       arguments +
           "Command: morvilka --import=FILE.csv [--snap=DEG] [--assign=one-to-one] [--fill=TYPE] "
           "[--report=FILE.csv] [--mirror] FOUT\n",
       ""},
      {{"--export=T.csv", "--mirror", "A", "B"}, arguments + "Command: morvilka --export=FILE.csv [--mirror] FINP\n",
       ""},
  };
  expect_refused_command_lines(MORVILKA_BINARY, cases);
}

}  // namespace
