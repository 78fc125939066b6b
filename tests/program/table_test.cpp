// --export and --import through the built program: the table's rows against
// the position table, the round trip of every kind of file the writer makes,
// the shapes of table that import accepts, and the problems it refuses with
// their line numbers while the output stays exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "model/position_table.h"
#include "model/shared_state.h"
#include "test_support.h"

namespace {

constexpr double pi = 3.141592653589793;
// The header row as a default export writes it. The import messages for an empty table and for a
// missing type column quote the same text, so a new column changes the expected output in both
// directions.
const std::string header = "record,eccentricity,direction,x,y,type";
// Put into OUT.DAT before an import that must fail and compared afterwards, so even a truncated or
// half-written output shows.
const std::string old_output = "the old file, which must survive\n";

// The last line gets a line end too, and no lines give an empty text. A caller that wants a table
// without its final line end has to cut it off again.
std::string joined(const std::vector<std::string>& lines, const std::string& line_end) {
  std::string text;
  for (const std::string& line : lines) text += line + line_end;
  return text;
}

// Each character's code, then -49 for every record past the end.
std::vector<int> codes_of(const std::string& characters) {
  // Filling with -49 first means a short file needs no case of its own: "61" gives 6, 1 and then
  // 188 times -49.
  std::vector<int> codes(position_count, -49);
  for (std::size_t i = 0; i < characters.size() && i < codes.size(); ++i) {
    // The cast keeps bytes from 0x80 up positive where char is signed. Byte 0xFF gives 255 - 48 =
    // 207; as a signed -1 it would give -49 and look like a record past the end.
    codes[i] = static_cast<unsigned char>(characters[i]) - 48;
  }
  // Each byte counts as one record here, line ends included, so the text passed in must hold no
  // bytes that the program skips or stops at, such as a carriage return or Ctrl-Z.
  return codes;
}

// Every type, and codes outside 0..6 that a file can hold: "?" is 15, "A" 17.
const std::string reference_file = cycled("0123456789A?", position_count);

// The line an import says of the rows whose type lies outside 0..6 (but is
// no -49), for a table by record in record order: record r on line r + 2.
std::string odd_types_note(const std::vector<int>& codes) {
  std::vector<int> lines;
  for (std::size_t record = 0; record < codes.size(); ++record) {
    if ((codes[record] < 0 || codes[record] > 6) && codes[record] != -49) lines.push_back(static_cast<int>(record) + 2);
  }
  // With no odd type the import must print nothing, and the empty text lets callers compare
  // standard error without a special case.
  if (lines.empty()) return "";
  // One row has a wording of its own, with "row has", "line" and "it is" in the singular.
  if (lines.size() == 1) {
    return "morvilka: T.csv: 1 row has a type outside 0 to 6 (line " + std::to_string(lines[0]) +
           "); it is kept as given\n";
  }
  std::string listed;
  // At most three lines are named while the count covers them all. For reference_file the odd
  // types begin at records 7, 8 and 9, so the list reads "9, 10, 11" although 78 rows are odd.
  for (std::size_t i = 0; i < lines.size() && i < 3; ++i) listed += (i == 0 ? "" : ", ") + std::to_string(lines[i]);
  return "morvilka: T.csv: " + std::to_string(lines.size()) + " rows have types outside 0 to 6 (" +
         (lines.size() > 3 ? "the first on lines " : "lines ") + listed + "); they are kept as given\n";
}

// The position layout is built once for the whole suite, as it is only read, while GoogleTest
// makes a new fixture object for each test, so each has a directory of its own. The program under
// test runs as a separate process and sees nothing of the layout held here; the two meet only in
// files and output.
class Table : public ::testing::Test {
 protected:
  // Allocation has to come first, since the layout is filled into the shared state. A failed
  // ASSERT_TRUE returns from this function, so the fill does not run without its memory.
  static void SetUpTestSuite() {
    ASSERT_TRUE(allocate_shared_state());
    fill_position_layout();
  }
  static void TearDownTestSuite() { release_shared_state(); }

  // The table of `file_bytes` as --export writes it to standard output.
  std::string exported(const std::string& file_bytes) {
    // IN.DAT stays in the directory after the call, so a test that lists the directory afterwards
    // has to expect it.
    write_whole_file(dir.file("IN.DAT"), file_bytes);
    const RunResult run = run_program(MORVILKA_BINARY, {"--export=-", "IN.DAT"}, {.working_dir = dir.path()});
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions can only be used in functions
    // that return void. After a failure the caller still gets whatever was printed.
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return run.out;
  }

  // Imports `table` into OUT.DAT; returns the run.
  RunResult imported(const std::string& table) {
    // The name is fixed because the expected messages begin with "T.csv:". The working directory
    // is set to the scratch directory so that the program is given, and quotes, bare names without
    // a path.
    write_whole_file(dir.file("T.csv"), table);
    // The exit code is left to the caller, since this serves both the imports that succeed and
    // those that are refused.
    return run_program(MORVILKA_BINARY, {"--import=T.csv", "OUT.DAT"}, {.working_dir = dir.path()});
  }

  ScratchDir dir;
};

struct ExportCase {
  const char* name;
  std::string file;
};

// Reads the exported numbers back and compares them with the program's own position layout, record
// by record. Eccentricity and direction must come back as exactly the same double; x and y are
// printed rounded, so they only have to be near.
TEST_F(Table, ExportGivesEveryPositionsPlaceAndCodeInRecordOrder) {
  // The odd codes are 12 single characters followed by 178 threes, 190 in all, and include both
  // ends of the byte range. The zero byte is added as a char because a string literal would end
  // there. The short file leaves records 100 to 189 at -49, and the empty file leaves all of them
  // so.
  const std::vector<ExportCase> cases = {
      {"every type", cycled("0123456", position_count)},
      {"odd codes", std::string("789A?- \t~\x7f") + '\0' + "\xff" + cycled("3", 178)},
      {"a short file", cycled("61", 100)},
      {"an empty file", ""},
  };
  for (const ExportCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines = split(exported(c.file), '\n');
    // Fatal, because the loop below takes line record + 1 for each record and the rest would make
    // no sense with lines missing.
    ASSERT_EQ(lines.size(), position_count + 1U);
    EXPECT_EQ(lines[0], header);
    const std::vector<int> codes = codes_of(c.file);
    for (int record = 0; record < position_count; ++record) {
      SCOPED_TRACE("record " + std::to_string(record));
      const std::vector<std::string> fields = split(lines.at(static_cast<std::size_t>(record) + 1), ',');
      ASSERT_EQ(fields.size(), 6U);
      const PositionRecord& place = *pos[static_cast<std::size_t>(record)];
      // The layout holds directions in degrees, while std::cos and std::sin take radians.
      const double direction_rad = place.angle * pi / 180;
      EXPECT_EQ(std::stoi(fields[0]), record);
      EXPECT_EQ(std::stod(fields[1]), place.radius);
      EXPECT_EQ(std::stod(fields[2]), place.angle);
      // Six decimals are off by at most half a unit in the last place, 0.0000005, which the
      // tolerance of 1e-6 covers. Record 3, at 12.5 and 5 degrees, has x 12.452434 and y 1.089447.
      EXPECT_NEAR(std::stod(fields[3]), place.radius * std::cos(direction_rad), 1e-6);
      EXPECT_NEAR(std::stod(fields[4]), place.radius * std::sin(direction_rad), 1e-6);
      for (const std::size_t field : {3U, 4U}) {
        // The difference counts the point and the digits after it: 9 - 2 = 7 for "15.000000". At
        // least 5 therefore asks for four decimals or more, so that a place can be found again
        // from its x and y.
        EXPECT_GE(fields[field].size() - fields[field].find('.'), 5U) << fields[field];
      }
      EXPECT_EQ(std::stoi(fields[5]), codes.at(static_cast<std::size_t>(record)));
    }
  }
}

// Compares whole lines as text, which the numeric comparison above cannot do: whole numbers stand
// without a point (15), others keep theirs (12.5), and x and y have six decimals even when they
// are 0.
TEST_F(Table, ExportPlacesTheFirstTheLoneAndTheLastPosition) {
  const std::vector<std::string> lines = split(exported(cycled("5", position_count)), '\n');
  ASSERT_EQ(lines.size(), position_count + 1U);
  EXPECT_EQ(lines[1], "0,15,0,15.000000,0.000000,5");
  EXPECT_EQ(lines[94], "93,15,180,-15.000000,0.000000,5");
  EXPECT_EQ(lines[97], "96,12.5,185,-12.452434,-1.089447,5");
  EXPECT_EQ(lines[190], "189,30,355,29.885841,-2.614672,5");
}

struct WrittenCase {
  const char* name;
  std::string input;   // read by the editor...
  std::string keys;    // ...edited with these keys, and saved: a file the writer made
};

// Each input goes through the editor into SAVED.DAT, from there into a table, and from the table
// into BACK.DAT. The comparison is with SAVED.DAT and not with the input, because saving may
// change the bytes: a carriage return in the input is skipped on reading and is gone from the
// saved file.
TEST_F(Table, ExportThenImportGivesBackEveryFileTheWriterMakes) {
  const std::vector<WrittenCase> cases = {
      {"types 0 to 6", cycled("0123456", position_count), ""},
      {"every byte a file can hold", sample_codes_of_every_byte(), ""},
      {"line ends and odd codes", "7\n8\r\n9A?-\x1f", "012"},
      {"a short file", cycled("42", 100), ""},
      {"an empty file", "", ""},
      {"a short file set past its end", cycled("42", 100), std::string(150, '+') + "3"},
  };
  for (const WrittenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case makes its files anew: a save over a file that is no position
    // file would first copy it and say so.
    std::filesystem::remove(dir.file("SAVED.DAT"));
    std::filesystem::remove(dir.file("BACK.DAT"));
    write_whole_file(dir.file("IN.DAT"), c.input);
    // The keys arrive on standard input through --keys=-. With an empty string the editor has
    // nothing to change and the save is a plain rewrite of what it read.
    const RunResult edit =
        run_program(MORVILKA_BINARY, {"--keys=-", "IN.DAT", "SAVED.DAT"},
                    {.stdin_bytes = c.keys, .working_dir = dir.path()});
    ASSERT_EQ(edit.exit_code, 0) << edit.out;
    const RunResult out =
        run_program(MORVILKA_BINARY, {"--export=T.csv", "SAVED.DAT"}, {.working_dir = dir.path()});
    // Fatal because T.csv is not removed between cases: after a failed export the import below
    // would read the table of the case before.
    ASSERT_EQ(out.exit_code, 0) << out.err;
    const RunResult back = run_program(MORVILKA_BINARY, {"--import=T.csv", "BACK.DAT"}, {.working_dir = dir.path()});
    ASSERT_EQ(back.exit_code, 0) << back.err;
    EXPECT_EQ(back.out, "");
    // The rows of an export are in record order, one line each, as odd_types_note needs. The types
    // are taken from the saved file, so the note is empty where it holds only types 0 to 6 and
    // records past its end.
    EXPECT_EQ(back.err, odd_types_note(codes_of(read_whole_file(dir.file("SAVED.DAT")))));
    // Comparing whole files checks the length as well as the codes: an import that wrote some
    // character for a row of type -49 would make BACK.DAT too long.
    EXPECT_EQ(read_whole_file(dir.file("BACK.DAT")), read_whole_file(dir.file("SAVED.DAT")));
  }
}

// The function takes its rows by value, so a shape may edit them in place and the next case still
// starts from the rows as exported.
struct ShapeCase {
  const char* name;
  // Makes the table from the exported rows (fields of each row, header first).
  std::function<std::string(std::vector<std::vector<std::string>>)> shape;
};

// Fields are joined as they stand, with no quoting, so a shape that wants quotes puts them into
// the fields itself.
std::string csv_of(const std::vector<std::vector<std::string>>& rows, const std::string& line_end = "\n") {
  std::vector<std::string> lines;
  for (const auto& fields : rows) {
    std::string line;
    // The comma is added only once the line holds some text, so the first field of a row must not
    // be empty.
    for (const std::string& field : fields) line += (line.empty() ? "" : ",") + field;
    lines.push_back(line);
  }
  return joined(lines, line_end);
}

// The data rows in an order of their own; the header stays first.
std::vector<std::vector<std::string>> shuffled(std::vector<std::vector<std::string>> rows) {
  // A fixed seed, so that a failing order comes up again when the same test program is run again.
  std::mt19937 random(16);
  // Starting one past the beginning keeps the header in place, which needs at least that one row
  // to be there.
  std::shuffle(rows.begin() + 1, rows.end(), random);
  return rows;
}

// Only the fields at `picks`, in that order.
std::vector<std::vector<std::string>> columns(const std::vector<std::vector<std::string>>& rows,
                                              const std::vector<std::size_t>& picks) {
  std::vector<std::vector<std::string>> picked;
  for (const auto& fields : rows) {
    std::vector<std::string> row;
    // Picks can drop, reorder or repeat fields: {4, 5, 3} turns an exported row into y, type, x.
    // The checked access throws if a row is shorter than a pick asks for.
    for (const std::size_t pick : picks) row.push_back(fields.at(pick));
    picked.push_back(row);
  }
  return picked;
}

// One reference file is exported once and its table rewritten in many ways; each version must
// import into the same 190 bytes. This shows that rows are matched by what they say and not by
// where they stand.
TEST_F(Table, ImportTakesTablesInEveryShapeASpreadsheetWrites) {
  using Rows = std::vector<std::vector<std::string>>;
  // The shape with y, type and x only has no record column and its rows are shuffled, so positions
  // can be found by place alone. Most of the other shapes keep all six columns.
  const std::vector<ShapeCase> cases = {
      {"as exported", [](const Rows& rows) { return csv_of(rows); }},
      {"rows shuffled", [](const Rows& rows) { return csv_of(shuffled(rows)); }},
      {"x and y only, shuffled", [](const Rows& rows) { return csv_of(shuffled(columns(rows, {4, 5, 3}))); }},
      {"columns in another order", [](const Rows& rows) { return csv_of(columns(rows, {5, 4, 3, 2, 1, 0})); }},
      {"CRLF line ends, no line end at the end",
       [](const Rows& rows) {
         // With two-character line ends the cut below has to take off two characters, so that the
         // last row ends directly after its type.
         std::string text = csv_of(rows, "\r\n");
         return text.substr(0, text.size() - 2);
       }},
      {"byte order mark, header in capitals with blanks",
       [](const Rows& rows) {
         // Only record and type remain, the smallest table that names its positions by number. The
         // header is then replaced by names in other letter cases with blanks and a tab around
         // them, which must still be recognised.
         Rows picked = columns(rows, {0, 5});
         picked[0] = {" RECORD ", "Type\t"};
         return "\xEF\xBB\xBF" + csv_of(picked);
       }},
      {"every field quoted",
       [](Rows rows) {
         for (auto& fields : rows) {
           // The header's names are quoted too, so quotes have to be removed before the columns
           // are looked up.
           for (std::string& field : fields) field = "\"" + field + "\"";
         }
         return csv_of(rows, "\r\n");
       }},
      {"fields padded with blanks and tabs",
       [](Rows rows) {
         for (std::size_t row = 1; row < rows.size(); ++row) {
           // The loop starts at row 1 and leaves the header alone, so this case tests padding
           // around numbers only.
           for (std::string& field : rows[row]) field = "\t " + field + " \t";
         }
         return csv_of(rows);
       }},
      {"quoted fields padded with tabs",
       [](Rows rows) {
         for (std::size_t row = 1; row < rows.size(); ++row) {
           // Here the padding is inside the quotes and thus part of the field's text, so it is not
           // enough to skip blanks outside them.
           for (std::string& field : rows[row]) field = "\"\t" + field + "\t\"";
         }
         return csv_of(rows);
       }},
      // The separator is guessed from the header outside its quotes.
      {"a quoted column name with semicolons",
       [](Rows rows) {
         for (std::size_t row = 0; row < rows.size(); ++row) {
           // The quoted name holds 11 semicolons, while the row's seven fields are parted by 6
           // commas. A count that took in the quoted text would choose the semicolon and find none
           // of the columns.
           rows[row].insert(rows[row].begin(), row == 0 ? "\"a;b;c;d;e;f;g;h;i;j;k;l\"" : "n");
         }
         return csv_of(rows);
       }},
      {"an extra column with commas, quotes and line breaks",
       [](Rows rows) {
         for (std::size_t row = 0; row < rows.size(); ++row) {
           // Each note holds a comma, doubled quotes and a line break, so every row fills two
           // lines of the file. Splitting the text at line ends before reading the quotes would
           // break each row in two.
           rows[row].insert(rows[row].begin() + 1, row == 0 ? "Note" : "\"a, \"\"b\"\"\nc " + std::to_string(row) + "\"");
         }
         return csv_of(rows);
       }},
  };
  std::vector<std::vector<std::string>> rows;
  // Splitting at commas alone will do here, because the exported rows hold plain numbers without
  // quotes.
  for (const std::string& line : split(exported(reference_file), '\n')) rows.push_back(split(line, ','));
  ASSERT_EQ(rows.size(), position_count + 1U);
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, an import that wrote nothing could pass on the output of the shape before it.
    std::filesystem::remove(dir.file("OUT.DAT"));
    const RunResult run = imported(c.shape(rows));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // The odd codes are on other lines in each shape; their count is the same.
    EXPECT_TRUE(run.err.starts_with("morvilka: T.csv: 78 rows have types outside 0 to 6 (the first on lines "))
        << run.err;
    // The reference file holds odd types as well, so these must come through unchanged even though
    // the import remarks on them.
    EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), reference_file);
  }
}

// UTF-8 text (code points below U+10000) as UTF-16 with its byte order mark.
std::string utf16(const std::string& text, bool big_end_first) {
  // The mark is the code point U+FEFF in the byte order of the text that follows, which is how a
  // reader tells the two orders apart.
  std::string bytes = big_end_first ? "\xFE\xFF" : "\xFF\xFE";
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The first byte tells the length of a UTF-8 sequence: below 0x80 one byte, below 0xE0 two,
    // otherwise three. The input must be valid UTF-8, as nothing here checks the bytes that
    // follow.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    unsigned unit = length == 1 ? lead : length == 2 ? lead & 0x1FU : lead & 0x0FU;
    for (std::size_t more = 1; more < length; ++more) {
      // Each following byte adds its low six bits. For the Unicode minus, E2 88 92, the value goes
      // from 0x2 to 0x88 and then to 0x2212.
      unit = (unit << 6U) | (static_cast<unsigned char>(text[at + more]) & 0x3FU);
    }
    const char high = static_cast<char>(unit >> 8U);
    const char low = static_cast<char>(unit & 0xFFU);
    // The braces build a string of exactly two chars, so a zero byte is kept: "x" becomes 78 00
    // with the little end first. A C string would stop at that zero.
    bytes += big_end_first ? std::string{high, low} : std::string{low, high};
    at += length;
  }
  return bytes;
}

struct SpreadsheetCase {
  const char* name;
  std::string table;
};

// Records 0, 60 and 94 (at 15,0; -2,3.464102; -3.984779,-0.348623) with
// types 3, 2 and 5, saved as spreadsheets save them; --fill=0 gives the rest.
TEST_F(Table, ImportTakesTablesAsSpreadsheetsSaveThem) {
  // This and the two tables below hold the same three rows, each with a separator of its own. The
  // places are the layout's rounded to six decimals: eccentricity 4 at 120 degrees is x -2 and y
  // 3.464102.
  const std::string by_place_tabs = "x\ty\ttype\r\n15\t0\t3\r\n-2\t3.464102\t2\r\n-3.984779\t-0.348623\t5\r\n";
  // With semicolons between the fields the comma is free to be the decimal sign, so "-3,984779" is
  // one number here and not two fields.
  const std::string by_place_semicolons = "x;y;type\n15,0;0;3\n-2;3,464102;2\n-3,984779;-0,348623;5\n";
  const std::string by_place_commas = "x,y,type\n15,0,3\n-2,3.464102,2\n-3.984779,-0.348623,5\n";
  // U+2212 in UTF-8, the minus sign of typeset text, which is a different character from the ASCII
  // hyphen that number parsers expect.
  const std::string minus = "\xE2\x88\x92";
  // Encodings, separators, number styles, titles above the header and units in the column names,
  // all with the same expected file. The bare 0xB0 degree sign is not valid UTF-8 and so forces
  // the Windows-1252 reading. Type "3,00" is the whole number 3 only if the semicolon has been
  // taken as the separator.
  const std::vector<SpreadsheetCase> cases = {
      {"UTF-8 byte order mark, semicolons", "\xEF\xBB\xBF" + by_place_semicolons},
      {"UTF-8 byte order mark, tabs", "\xEF\xBB\xBF" + by_place_tabs},
      {"UTF-16 little end first, tabs (Unicode text)", utf16(by_place_tabs, false)},
      {"UTF-16 big end first, commas", utf16(by_place_commas, true)},
      {"UTF-16 little end first, semicolons", utf16(by_place_semicolons, false)},
      {"types 3.00", "record,type\n0,3.00\n60,2.00\n94,5.00\n"},
      {"types 3,00 between semicolons", "record;type\n0;3,00\n60;2,0\n94;5,000\n"},
      {"a title and blank lines before the header", "Study A, right eye\n\n,,\nrecord,type\n0,3\n60,2\n94,5\n"},
      {"a title with semicolons before a header with tabs", "Study; A\n" + by_place_tabs},
      {"units in brackets", "X (deg),Y (deg),Type\n15,0,3\n-2,3.464102,2\n-3.984779,-0.348623,5\n"},
      {"x [\xC2\xB0] in Windows-1252", "x [\xB0];y [\xB0];type\n15,0;0;3\n-2;3,464102;2\n-3,984779;-0,348623;5\n"},
      {"the Unicode minus", "x,y,type\n15,0,3\n" + minus + "2,3.464102,2\n" + minus + "3.984779," + minus +
                                "0.348623,5\n"},
      {"the Unicode minus in UTF-16", utf16("x\ty\ttype\n15\t0\t3\n" + minus + "2\t3.464102\t2\n" + minus +
                                                "3.984779\t" + minus + "0.348623\t5\n",
                                            false)},
      {"eccentricity and direction only", "eccentricity,direction,type\n15,0,3\n4,120,2\n4,185,5\n"},
      {"eccentricity and direction with units", "Eccentricity (deg);Direction (deg);Type\n15;0;3\n4;120;2\n4;185;5\n"},
  };
  // A full file of type 0, then the three records the tables name. The other 187 zeros come from
  // --fill=0, without which the import would refuse the table for its missing rows.
  std::string expected(position_count, '0');
  expected[0] = '3';
  expected[60] = '2';
  expected[94] = '5';
  for (const SpreadsheetCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.file("OUT.DAT"));
    write_whole_file(dir.file("T.csv"), c.table);
    const RunResult run =
        run_program(MORVILKA_BINARY, {"--import=T.csv", "--fill=0", "OUT.DAT"}, {.working_dir = dir.path()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Types 3, 2 and 5 lie within 0 to 6, so there is nothing to remark on and both streams must
    // stay empty.
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), expected);
  }
}

// A table of record and type, every type 1: record r on line r + 2.
std::vector<std::string> record_type_lines() {
  std::vector<std::string> lines = {"record,type"};
  for (int record = 0; record < position_count; ++record) lines.push_back(std::to_string(record) + ",1");
  return lines;
}

// The change gets the lines before they are joined and may edit, erase or extend them. A line it
// gives a line break of its own fills more than one line of the file, which moves the numbers
// after it.
std::string record_table_with(const std::function<void(std::vector<std::string>&)>& change,
                              const std::string& line_end = "\n") {
  std::vector<std::string> lines = record_type_lines();
  change(lines);
  return joined(lines, line_end);
}

// The same by place: record r's exported x and y, then type 1.
std::string place_table_with(const std::string& exported_table,
                             const std::function<void(std::vector<std::string>&)>& change) {
  std::vector<std::string> lines = {"x,y,type"};
  const std::vector<std::string> rows = split(exported_table, '\n');
  // Starts at 1 to leave out the exported header, as the new table has its own. The indexes of the
  // lines then mean the same as in the table by record.
  for (std::size_t row = 1; row < rows.size(); ++row) {
    const std::vector<std::string> fields = split(rows[row], ',');
    lines.push_back(fields.at(3) + "," + fields.at(4) + ",1");
  }
  change(lines);
  return joined(lines, "\n");
}

// `table` with its commas as semicolons.
std::string with_semicolons(std::string table) {
  // Every comma is replaced, so this suits only tables whose fields hold no comma of their own.
  std::replace(table.begin(), table.end(), ',', ';');
  return table;
}

// The messages are kept without their common prefix, which the test puts in front of each line.
// What follows them, such as the count of problems not listed, has another prefix and so is given
// in full.
struct ProblemCase {
  const char* name;
  std::string table;
  std::string messages;   // on standard error, each after "T.csv:"
  std::string after = ""; // on standard error after them
};

// Standard error is compared as a whole, so each case also shows that nothing else is reported.
// Problems come in the order of their lines, and missing records are told on the table's last
// line, which is 191 for a header and 190 rows.
TEST_F(Table, ImportRefusesEveryProblemOnItsLineAndLeavesTheOutputAlone) {
  const std::string by_place = exported(cycled("0", position_count));
  const std::string empty_hint = "its first row must name the columns, such as " + header;
  const std::vector<ProblemCase> cases = {
      {"an empty table", "", "1: the table is empty; " + empty_hint + "\n"},
      {"only a byte order mark and blank lines", "\xEF\xBB\xBF\r\n\n", "1: the table is empty; " + empty_hint + "\n"},
      {"no header row", record_table_with([](auto& lines) { lines.erase(lines.begin()); }),
       "1: the header row names no type column; the first row must name the columns, such as " + header +
           "; the columns found are \"0\", \"1\"\n1: the header row names neither a record column nor both x and y "
           "columns (or eccentricity and direction), so the rows cannot be matched to positions; the columns found "
           "are \"0\", \"1\"\n"},
      {"no type column", record_table_with([](auto& lines) { lines[0] = "record,kind"; }),
       "1: the header row names no type column; the first row must name the columns, such as " + header +
           "; the columns found are \"record\", \"kind\"\n"},
      {"x without y", record_table_with([](auto& lines) { lines[0] = "x,type"; }),
       "1: the header row names neither a record column nor both x and y columns (or eccentricity and direction), "
       "so the rows cannot be matched to positions; the columns found are \"x\", \"type\"\n"},
      {"a column named twice", record_table_with([](auto& lines) { lines[0] = "Type,record,type "; }),
       "1: two columns are named type (fields 1 and 3); keep one\n"},
      {"a row with too few fields", record_table_with([](auto& lines) { lines[6] = "5"; }),
       "7: the row has 1 field, too few: the type column is field 2\n191: no row for record 5\n"},
      {"bad numbers",
       record_table_with([](auto& lines) {
         lines[4] = "3,one";
         lines[5] = "4,1.5";
         lines[7] = "6.5,1";
         lines[8] = "\"\",1";
       }),
       "5: type \"one\" is not a whole number\n6: type \"1.5\" is not a whole number\n"
       "8: record \"6.5\" is not a whole number\n9: record \"\" is not a whole number\n"
       "191: no row for records 6-7\n"},
      {"a bad type after CR LF line ends", record_table_with([](auto& lines) { lines[4] = "3,one"; }, "\r\n"),
       "5: type \"one\" is not a whole number\n"},
      {"a record outside 0 to 189",
       record_table_with([](auto& lines) {
         // The two rows replaced here were those of records 0 and 188, so these are missing in
         // addition to the two numbers out of range.
         lines[1] = "-1,1";
         lines[189] = "190,1";
       }),
       "2: record -1 is outside 0 to 189\n190: record 190 is outside 0 to 189\n191: no row for records 0, 188\n"},
      {"types without a character, or one that reads back as another; 207 and -48 have one",
       record_table_with([](auto& lines) {
         // A type is written as the byte type + 48. So 208 would need byte 256 and -50 byte -2,
         // which do not exist, while 207 is byte 255 and -48 is byte 0. Type -35 gives 13, the
         // carriage return, and -22 gives 26, Ctrl-Z.
         lines[2] = "1,208";
         lines[6] = "5,207";
         lines[7] = "6,-48";
         lines[3] = "2,-50";
         lines[4] = "3,-35";
         lines[5] = "4,-22";
       }),
       "3: type 208 has no character in a position file; types run from -48 to 207, and -49 past the end of a "
       "short file\n4: type -50 has no character in a position file; types run from -48 to 207, and -49 past the "
       "end of a short file\n5: type -35 would be written as a carriage return, which reading the file skips\n"
       "6: type -22 would be written as Ctrl-Z, which ends the file when it is read\n"},
      {"type -49 before a record with a character", record_table_with([](auto& lines) { lines[11] = "10,-49"; }),
       "12: type -49 (no character: past the end of a short file) may only be followed by more -49, but record "
       "189 has type 1\n"},
      // Found after the last row, yet told on its own line, before the later ones.
      {"type -49 too early, a record twice and one missing",
       record_table_with([](auto& lines) {
         lines[11] = "10,-49";
         lines[101] = "99,1";
       }),
       "12: type -49 (no character: past the end of a short file) may only be followed by more -49, but record "
       "189 has type 1\n102: record 99 is given twice, first on line 101\n191: no row for record 100\n"},
      {"a place that is no position",
       place_table_with(by_place,
                        [](auto& lines) {
                          // 15.06 is 0.06 degrees from record 0, just over the default reach of
                          // 0.05, so the message can name the nearest position and the --snap
                          // value that would accept it.
                          lines[1] = "15.06,0,1";
                          lines[2] = "abc,0.3,1";
                        }),
       "2: no position lies within 0.05 degrees of x 15.06, y 0: the nearest is record 0 (eccentricity 15, direction "
       "0), 0.06 degrees away; --snap=0.1 would take it\n3: x \"abc\" is not a number\n"
       "191: no row for records 0-1\n"},
      {"a position twice, by record", record_table_with([](auto& lines) { lines[9] = "7,2"; }),
       "10: record 7 is given twice, first on line 9\n191: no row for record 8\n"},
      {"a position twice, by place", place_table_with(by_place, [](auto& lines) { lines[3] = "3.99,0.35,1"; }),
       "4: record 1 is given twice, first on line 3; --assign=one-to-one gives each row a position of its own\n"
       "191: no row for record 2\n"},
      {"positions missing",
       record_table_with([](auto& lines) {
         lines.erase(lines.begin() + 6, lines.begin() + 11);
         lines.erase(lines.begin() + 4);
         lines.pop_back();
       }),
       "184: no row for records 3, 5-9, 189\n"},
      {"a quoted field not closed", record_table_with([](auto& lines) { lines[190] = "189,\"1"; }),
       "191: a quoted field is not closed: a quote (\") is missing\n"},
      {"a bad type after fields with line breaks and a blank line",
       record_table_with([](auto& lines) {
         lines[0] = "note,record,type";
         for (std::size_t line = 1; line < lines.size(); ++line) lines[line] = "\"two\nlines\"," + lines[line];
         lines[1] += "\n";
         lines[3] = "\"\",2,x";
       }),
       "7: type \"x\" is not a whole number\n"},
      {"a stray quote, after a field with a line break",
       record_table_with([](auto& lines) {
         lines[0] = "note,record,type";
         for (std::size_t line = 1; line < lines.size(); ++line) lines[line] = "\"two\nlines\"," + lines[line];
         lines[3] = "x\"y,2,1";
       }),
       "6: a quote (\") inside a field that does not begin with one, or text after a closing quote; quote the whole "
       "field and double each quote inside it\n"},
      // A table can come from anywhere: what it holds cannot drive the terminal.
      {"bytes that could drive a terminal",
       record_table_with([](auto& lines) {
         // Control characters from the table must appear in the message as \x and two hex digits,
         // so that the terminal shows them and does not act on them.
         lines[4] = "3,\x1b]0;owned\x07";
         // The length is given because the text holds a zero byte, at which the usual constructor
         // would stop.
         lines[5] = std::string("4,a\0b", 5);
         // Not UTF-8, so read as Windows-1252, whose unused 0x9D stays a control character.
         lines[6] = "5,\xff\xc2\x9b\x9d" "2J";
         // One encoding holds for the whole table, and the bytes of the line before have made it
         // Windows-1252. These UTF-8 letters are therefore read byte by byte, and each accented e
         // is shown as two characters.
         lines[7] = "6,\xc3\xa9t\xc3\xa9";
       }),
       "5: type \"\\x1B]0;owned\\x07\" is not a whole number\n6: type \"a\\x00b\" is not a whole number\n"
       "7: type \"\xc3\xbf\xc3\x82\xe2\x80\xba\\xC2\\x9D2J\" is not a whole number\n"
       "8: type \"\xc3\x83\xc2\xa9t\xc3\x83\xc2\xa9\" is not a whole number\n"},
      {"a thousand bad rows: the first twenty and a count",
       [] {
         std::string table = "record,type\n";
         // A thousand rows that name no record give a thousand problems, and the records left
         // without a row add one more. Twenty are listed, so 1001 - 20 = 981 remain.
         for (int row = 0; row < 1000; ++row) table += "x,1\n";
         return table;
       }(),
       [] {
         std::string messages;
         for (int line = 2; line <= 21; ++line) messages += std::to_string(line) + ": record \"x\" is not a whole number\n";
         return messages;
       }(),
       "morvilka: T.csv: 981 more problems not listed\n"},
      // After a line "sep=X" the lines count on from it, whatever their ends.
      {"a bad type after a sep= line", "sep=;\n" + with_semicolons(record_table_with([](auto& lines) { lines[3] = "2,x"; })),
       "5: type \"x\" is not a whole number\n"},
      {"a bad type after a sep= line, CRLF",
       "sep=;\r\n" + with_semicolons(record_table_with([](auto& lines) { lines[3] = "2,x"; }, "\r\n")),
       "5: type \"x\" is not a whole number\n"},
      // Only "sep=" and one character name the separator; a longer line is a
      // title above the header, and the separator is found from the rows.
      {"a sep= line of two characters", "sep=;;\n" + record_table_with([](auto& lines) { lines[3] = "2,x"; }),
       "5: type \"x\" is not a whole number\n"},
      {"a header that names one column 25 times",
       [] {
         std::string table = "record,type";
         // The x columns are fields 3 to 27, and each one after the first is reported with its
         // neighbour: 24 problems, 20 listed and 4 counted. The 189 records without a row add
         // nothing, so a bad header ends the import before its rows are judged.
         for (int field = 0; field < 25; ++field) table += ",x";
         return table + "\n0,1\n";
       }(),
       [] {
         std::string messages;
         for (int field = 3; field < 23; ++field) {
           messages += "1: two columns are named x (fields " + std::to_string(field) + " and " +
                       std::to_string(field + 1) + "); keep one\n";
         }
         return messages;
       }(),
       "morvilka: T.csv: 4 more problems not listed\n"},
  };
  for (const ProblemCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, so that a case which damages the file does not make the next
    // ones fail as well.
    write_whole_file(dir.file("OUT.DAT"), old_output);
    const RunResult run = imported(c.table);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    std::string expected;
    for (const std::string& message : split(c.messages, '\n')) expected += "T.csv:" + message + "\n";
    EXPECT_EQ(run.err, expected + c.after);
    EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), old_output);
    // IN.DAT comes from the export at the top of the test. Any other name would be a temporary or
    // backup file left behind by a refused import.
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"IN.DAT", "OUT.DAT", "T.csv"}));
  }
}

// A header that names its type column 22 times: 21 problems, all on line 1.
TEST_F(Table, ImportListsTwentyHeaderProblemsAndCountsTheRest) {
  std::string header_row = "record";
  // Fields 2 to 23 are all named type, which makes 21 neighbouring pairs: one more than the list
  // takes, so the last line must use the singular "problem".
  for (int column = 0; column < 22; ++column) header_row += ",type";
  write_whole_file(dir.file("OUT.DAT"), old_output);
  const RunResult run = imported(header_row + "\n0,1\n");
  EXPECT_EQ(run.exit_code, 1);
  const std::vector<std::string> lines = split(run.err, '\n');
  ASSERT_EQ(lines.size(), 21U) << run.err;
  EXPECT_EQ(lines[0], "T.csv:1: two columns are named type (fields 2 and 3); keep one");
  // Index 19 is the twentieth pair, fields 2 + 19 = 21 and 22.
  EXPECT_EQ(lines[19], "T.csv:1: two columns are named type (fields 21 and 22); keep one");
  EXPECT_EQ(lines[20], "morvilka: T.csv: 1 more problem not listed");
  EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), old_output);
}

// The fixture starts with an empty directory and no table is written, so opening T.csv fails. The
// directory must still be empty afterwards: OUT.DAT may not be created before the table has been
// read.
TEST_F(Table, ImportOfAnUnreadableTableSaysWhyAndWritesNothing) {
  const RunResult run = run_program(MORVILKA_BINARY, {"--import=T.csv", "OUT.DAT"}, {.working_dir = dir.path()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "T.csv: cannot be read (No such file or directory)\n");
  EXPECT_TRUE(list_dir(dir.path()).empty());
}

// A read that fails after the first (strace fails the table's reads from
// the `when`th on) is no end of the table: the import says so and writes
// nothing, even where the rows read so far would make a whole table.
TEST_F(Table, ImportOfATableWhoseReadFailsMidwaySaysWhyAndWritesNothing) {
  // The helper returns the reason why system calls cannot be traced on this machine, or an empty
  // string when they can.
  if (const std::string why = missing(MachineNeed::traced_system_calls); !why.empty()) GTEST_SKIP() << why;
  std::string table = "record,type,note\n";
  for (int record = 0; record < position_count; ++record) {
    // The note of 500 characters makes the table about 96 KB long. Each row is complete by itself,
    // with a valid record and type.
    table += std::to_string(record) + ",1," + std::string(500, 'n') + "\n";
  }
  write_whole_file(dir.file("T.csv"), table);
  for (const std::string when : {"2", "3"}) {
    SCOPED_TRACE("reads failing from the " + when + "th");
    // The -P option limits the failure to reads of the table, so that loading the program and its
    // libraries is not disturbed, and "when=2+" lets the first read through. The trace goes to
    // /dev/null. Leak detection is off because LeakSanitizer does not work in a process that is
    // being traced.
    const RunResult run = run_program(
        "/usr/bin/strace",
        {"-f", "-o", "/dev/null", "-P", dir.file("T.csv"), "-e", "trace=read", "-e",
         "inject=read:error=EIO:when=" + when + "+", "--", MORVILKA_BINARY, "--import=T.csv", "OUT.DAT"},
        {.env = {{"ASAN_OPTIONS", "detect_leaks=0"}}, .working_dir = dir.path()});
    EXPECT_EQ(run.exit_code, 1);
    const std::string system_says = std::generic_category().message(EIO);
    // Searched for and not compared as a whole, since strace shares this standard error and may
    // add lines of its own.
    EXPECT_NE(run.err.find("T.csv: cannot be read (" + system_says + ")\n"), std::string::npos) << run.err;
    // Only the table may be there: no OUT.DAT, and no temporary file beside it.
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"T.csv"});
  }
}

// Far more than any table: refused once the limit is passed, with no more read.
TEST_F(Table, ImportOfAnEndlessOrHugeTableStopsAtTheLimit) {
  constexpr std::uintmax_t limit_bytes = 64U * 1024U * 1024U;
  write_whole_file(dir.file("HUGE.csv"), header + "\n");
  // Growing the file fills it with zero bytes up to one byte more than the limit, with no need to
  // build 64 MiB in memory here.
  std::filesystem::resize_file(dir.path() / "HUGE.csv", limit_bytes + 1);
  write_whole_file(dir.file("OUT.DAT"), old_output);
  // The device has no end and no size that could be asked for beforehand, so the limit has to hold
  // while reading. The file covers the ordinary case of a table that is just too large.
  for (const std::string table : {"/dev/zero", "HUGE.csv"}) {
    SCOPED_TRACE(table);
    const RunResult run = run_program(MORVILKA_BINARY, {"--import=" + table, "OUT.DAT"}, {.working_dir = dir.path()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "morvilka: " + table + " is larger than 64 MiB, the most a table may hold; it was not read further\n");
    EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), old_output);
  }
}

// A table as large as may be, of one row over and over: read row by row, so
// that it takes no more memory than its bytes, and far less than a record of
// each of its 16 million rows would.
TEST_F(Table, ImportOfAHugeTableOfOneRowRepeatedNeedsLittleMemory) {
  // AddressSanitizer reserves far more address space than the limit below allows, so the program
  // could not even start under it.
  if (kAddressSanitizer) GTEST_SKIP() << kNoLimitUnderAddressSanitizer;
  const std::string first_row = "record,type\n";
  const std::string row = "0,1\n";
  // The first line has 12 bytes and each row 4: (67108864 - 12) / 4 = 16777213 rows with nothing
  // left over. The table is thus exactly 64 MiB, the largest size accepted, and one byte more
  // would test the refusal instead.
  const std::size_t rows = (64U * 1024U * 1024U - first_row.size()) / row.size();
  std::string table = first_row;
  table.reserve(first_row.size() + rows * row.size());
  for (std::size_t i = 0; i < rows; ++i) table += row;
  write_whole_file(dir.file("T.csv"), table);
  table = std::string();
  write_whole_file(dir.file("OUT.DAT"), old_output);
  // In units of 1024 bytes, as ulimit -v takes it: 256 MiB of address space. Sixteen bytes kept
  // for each of the 16777213 rows would already use up nearly all of that.
  constexpr int limit_kb = 256 * 1024;
  // The limit is set in the shell and inherited by the program. With exec the program takes the
  // shell's place, so the exit code is its own, and passing its path in M saves quoting it inside
  // the command.
  const RunResult run = run_program(
      "/bin/sh", {"-c", "ulimit -v " + std::to_string(limit_kb) + " && exec \"$M\" --import=T.csv OUT.DAT"},
      {.env = {{"M", MORVILKA_BINARY}}, .working_dir = dir.path()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  // Every row after the first names record 0 again; the last line also lacks records 1-189.
  std::string expected;
  for (int line = 3; line <= 22; ++line) {
    expected += "T.csv:" + std::to_string(line) + ": record 0 is given twice, first on line 2\n";
  }
  // All rows but the first are repeats, and the missing records add one problem, so there are as
  // many problems as rows. Twenty of them are listed above.
  expected += "morvilka: T.csv: " + std::to_string(rows - 20) + " more problems not listed\n";
  EXPECT_EQ(run.err, expected);
  EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), old_output);
}

// The table itself is good here and only the last step fails, so the exit code is 2 and not the 1
// of a refused table. The codes must then be found in a rescue file, with the old output left as
// it was.
TEST_F(Table, ImportWhoseSaveFailsKeepsTheOldFileAndRescuesTheCodes) {
  const std::string table = exported(reference_file);
  write_whole_file(dir.file("T.csv"), table);
  write_whole_file(dir.file("OUT.DAT"), old_output);
  std::filesystem::create_directory(dir.path() / "tmp");
  // This other build takes the name of the step that is to fail from MORVILKA_FAULT.
  // XDG_STATE_HOME is pointed into the scratch directory, so that the rescue file lands where the
  // test can see it and not in the user's home.
  const RunResult run = run_program(
      MORVILKA_FAULTS_BINARY, {"--import=T.csv", "OUT.DAT"},
      {.env = {{"MORVILKA_FAULT", "rename"}, {"XDG_STATE_HOME", dir.file("tmp")}}, .working_dir = dir.path()});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.out.find("Error in output file OUT.DAT!\n"), std::string::npos) << run.out;
  EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), old_output);
  const std::vector<std::string> rescued = list_dir(dir.path() / "tmp" / "morvilka");
  // The rescue file's name is not fixed by the test, so it is taken from the listing, which must
  // hold exactly one.
  ASSERT_EQ(rescued.size(), 1U);
  EXPECT_EQ(read_whole_file((dir.path() / "tmp" / "morvilka" / rescued[0]).string()), reference_file);
}

// The general error goes to standard output, the cause and the remark about the table to standard
// error. T.csv must not be created just to stay empty.
TEST_F(Table, ExportOfAMissingFileSaysWhyAndWritesNoTable) {
  const RunResult run = run_program(MORVILKA_BINARY, {"--export=T.csv", "IN.DAT"}, {.working_dir = dir.path()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "Error in QEV-position file IN.DAT!\n");
  EXPECT_EQ(run.err, "morvilka: cannot open IN.DAT: No such file or directory\nmorvilka: no table written.\n");
  EXPECT_TRUE(list_dir(dir.path()).empty());
}

TEST_F(Table, ExportToAFileThatCannotBeWrittenFails) {
  write_whole_file(dir.file("IN.DAT"), reference_file);
  const RunResult run =
      run_program(MORVILKA_BINARY, {"--export=no/such/folder/T.csv", "IN.DAT"}, {.working_dir = dir.path()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  // Only the beginning of the message is checked, up to the bracket that opens the reason.
  EXPECT_NE(run.err.find("morvilka: the table was not written ("), std::string::npos) << run.err;
  // The missing folders must not be created on the way to the table.
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"IN.DAT"}));
}

// --skip leaves the rows of its types out (--fill gives them back), --sep
// writes semicolons and decimal commas, and a known eye is a column of its
// own; each table reads back through --import into the same codes.
TEST_F(Table, SkippedTypesSemicolonsAndTheEyeReadBackIntoTheSameCodes) {
  // Each group of 16 holds types 1 to 6 once and ten zeros. In 190 records there are 11 full
  // groups and 14 more characters, which hold all six types again: 12 * 6 = 72 rows without type
  // 0, and 60 without type 1 as well.
  const std::string codes = cycled("0001020304050600", position_count);
  const struct {
    std::string title;
    std::vector<std::string> export_words;
    std::vector<std::string> import_words;
    std::string sidecar;            // IN.DAT.json unless empty
    std::string first_lines;        // the header and the first row
    int rows;
    bool reads_back = true;         // false: the skipped rows of a type but 0 are lost
  } cases[] = {
      {"tested points only", {"--skip=0"}, {"--fill=0"}, "",
       "record,eccentricity,direction,x,y,type\n3,12.5,5,12.452434,1.089447,1\n", 72},
      {"two types left out", {"--skip=0,1"}, {"--fill=0"}, "",
       "record,eccentricity,direction,x,y,type\n5,22.5,5,22.414381,1.961004,2\n", 60, false},
      {"semicolons", {"--sep=semicolon"}, {}, "",
       "record;eccentricity;direction;x;y;type\n0;15;0;15,000000;0,000000;0\n", position_count},
      {"the eye", {}, {}, "{\"eye\": \"left\"}",
       "record,eccentricity,direction,x,y,type,eye\n0,15,0,15.000000,0.000000,0,left\n", position_count},
      {"all of them", {"--skip=0", "--sep=semicolon"}, {"--fill=0"}, "{\"eye\": \"right\"}",
       "record;eccentricity;direction;x;y;type;eye\n3;12,5;5;12,452434;1,089447;1;right\n", 72},
  };
  // A directory for each case, as a sidecar left from one would add the eye column to the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ScratchDir work;
    write_whole_file(work.file("IN.DAT"), codes);
    if (!c.sidecar.empty()) write_whole_file(work.file("IN.DAT.json"), c.sidecar);
    std::vector<std::string> words = c.export_words;
    words.insert(words.end(), {"--export=T.csv", "IN.DAT"});
    // This local name, like imported further down, hides the fixture's method within the loop. The
    // methods would not do here, since they pass no further options.
    const RunResult exported = run_program(MORVILKA_BINARY, words, {.working_dir = work.path()});
    ASSERT_EQ(exported.exit_code, 0) << exported.err;
    const std::string table = read_whole_file(work.file("T.csv"));
    const std::vector<std::string> lines = split(table, '\n');
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines[0] + "\n" + lines[1] + "\n", c.first_lines);
    // The header is taken off the count, leaving only the rows of positions.
    EXPECT_EQ(static_cast<int>(lines.size()) - 1, c.rows);
    // The import is not told the separator even for tables with semicolons, so it has to find it
    // from the header. Rows that were skipped need --fill=0 in order not to count as missing.
    words = c.import_words;
    words.insert(words.end(), {"--import=T.csv", "OUT.DAT"});
    const RunResult imported = run_program(MORVILKA_BINARY, words, {.working_dir = work.path()});
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
    // Where type 1 was left out as well, the fill turns those records into 0 and the codes differ.
    // That import must still succeed, so only this comparison is passed over.
    if (c.reads_back) {
      EXPECT_EQ(read_whole_file(work.file("OUT.DAT")), codes);
    }
  }
}

// Every other table the program writes takes --sep=semicolon too.
TEST_F(Table, SemicolonsGoForTheReportTheSummaryAndTheComparison) {
  write_whole_file(dir.file("A.DAT"), std::string(position_count, '0'));
  // Record 5 has type 3 and the rest type 0: 5 + 1 + 184 = 190. The summary therefore counts 189
  // and 1, and the comparison finds a single row.
  write_whole_file(dir.file("B.DAT"), std::string(5, '0') + "3" + std::string(position_count - 6, '0'));
  // The place is 0.014381 and 0.061004 away from record 5 in x and y, a distance of 0.062676. That
  // is beyond the default 0.05, hence the --snap=1 in the first case.
  write_whole_file(dir.file("T.csv"), "x;y;type\n22,4;1,9;3\n");
  const struct {
    std::vector<std::string> words;
    // The comparison ends with 1 when it finds a difference, so a code other than 0 is no failure
    // in that case.
    int exit_code;
    std::string file;     // the table written; empty: standard output
    std::string wanted;   // its first two lines
  } cases[] = {
      {{"--sep=semicolon", "--import=T.csv", "--snap=1", "--fill=0", "--report=R.csv", "OUT.DAT"}, 0, "R.csv",
       "line;x;y;record;eccentricity;direction;distance;tied_with\n2;22,4;1,9;5;22,5;5;0,062676;\n"},
      {{"--sep=semicolon", "--summary=S.csv", "B.DAT"}, 0, "S.csv",
       "group;value;positions;type0;type1;type2;type3;type4;type5;type6;other\nall;;190;189;0;0;1;0;0;0;0\n"},
      // A file's name keeps its point; a ring's eccentricity takes a comma.
      {{"--sep=semicolon", "--summary=M.csv", "A.DAT", "B.DAT"}, 0, "M.csv",
       "file;group;value;positions;type0;type1;type2;type3;type4;type5;type6;other\n"
       "A.DAT;all;;190;190;0;0;0;0;0;0;0\n"},
      {{"--sep=semicolon", "--diff", "A.DAT", "B.DAT"}, 1, "",
       "record;eccentricity;direction;x;y;a;b\n5;22,5;5;22,414381;1,961004;0;3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[1]);
    const RunResult run = run_program(MORVILKA_BINARY, c.words, {.working_dir = dir.path()});
    ASSERT_EQ(run.exit_code, c.exit_code) << run.err;
    const std::string text = c.file.empty() ? run.out : read_whole_file(dir.file(c.file));
    // Only the first two lines are compared. They show the header, the separator and the decimal
    // commas, and the rest of each table is left unchecked.
    EXPECT_EQ(text.substr(0, c.wanted.size()), c.wanted);
  }
}

// Although a file can hold other types, --skip takes only 0 to 6, so 7 is refused, as is an empty
// list. Skipping also needs --export, since an ordinary save has no rows to leave out.
TEST_F(Table, BadSkipsAndSeparatorsAreRefused) {
  expect_refused_command_lines(
      MORVILKA_BINARY,
      {
          {{"--skip=0", "IN.DAT", "OUT.DAT"}, "",
           "morvilka: --skip leaves rows out of the table of --export: add --export=FILE\n"},
          {{"--skip=7", "--export=T.csv", "IN.DAT"}, "",
           "morvilka: --skip=7 is not a list of types: use types from 0 to 6, as in --skip=0 or --skip=0,5\n"},
          {{"--skip=", "--export=T.csv", "IN.DAT"}, "", "morvilka: --skip= needs the types to leave out, as in --skip=0\n"},
          {{"--sep=tab", "--export=T.csv", "IN.DAT"}, "",
           "morvilka: --sep=tab is not a separator: use --sep=comma or --sep=semicolon\n"},
      });
}

// An export takes one input name and an import one output name, so both none and two are tried.
// Options that each start a run of their own are refused together before the number of names
// matters.
TEST_F(Table, ExportAndImportTakeOneNameAndGoWithNoOtherRun) {
  const std::vector<CommandLineCase> cases = {
      {{"--export=T.csv"}, "Error in number of arguments!\nCommand: morvilka --export=FILE.csv FINP\n", ""},
      {{"--export=T.csv", "A", "B"}, "Error in number of arguments!\nCommand: morvilka --export=FILE.csv FINP\n", ""},
      {{"--import=T.csv"}, "Error in number of arguments!\nCommand: morvilka --import=FILE.csv FOUT\n", ""},
      {{"--import=T.csv", "A", "B"}, "Error in number of arguments!\nCommand: morvilka --import=FILE.csv FOUT\n", ""},
      {{"--export=T.csv", "--import=U.csv", "A"}, "",
       "morvilka: --render, --export, --import and --preset are runs of their own; give only one of them.\n"},
      {{"--render=T.png", "--export=U.csv", "A"}, "",
       "morvilka: --render, --export, --import and --preset are runs of their own; give only one of them.\n"},
  };
  expect_refused_command_lines(MORVILKA_BINARY, cases);
}

}  // namespace
