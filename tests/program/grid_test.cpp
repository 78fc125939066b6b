// Standard grids and grids from elsewhere placed onto the positions, through
// the built program: both eyes alike (a grid imported and mirrored against
// its mirror image imported), equally near positions and rows on the
// vertical meridian, and one-to-one placing against an assignment of the
// test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/position_table.h"
#include "model/shared_state.h"
#include "test_support.h"

namespace {

// Builds CSV tables of points, runs the built program on them in a scratch directory, and compares
// the data file, report, messages and exit code with what the test works out for itself. The test
// process loads the position layout too, so a record number from a report can be turned back into
// x and y and its distance recomputed. Files stay in the directory between the runs of one test,
// so a result is removed or read before the next run could confuse it. Least totals are checked
// twice, by a flow computation on a full grid and by exhaustive search on a small one. The presets
// are compared with lattices generated from a step and a radius.
constexpr double pi = 3.141592653589793;

struct Point {
  double x = 0.0;
  double y = 0.0;
};

// The grid shipped in data/grids/NAME.csv, as x and y.
std::vector<Point> shipped_grid(const std::string& name) {
  std::vector<Point> points;
  const std::vector<std::string> lines =
      split(read_whole_file(std::filesystem::path(MORVILKA_SOURCE_DIR) / "data/grids" / (name + ".csv")), '\n');
  // Starts at 1 to pass over the header. A row with a missing or non-numeric coordinate throws
  // from at or stod and so fails the test that asked for the grid.
  for (std::size_t line = 1; line < lines.size(); ++line) {
    const std::vector<std::string> fields = split(lines[line], ',');
    points.push_back({std::stod(fields.at(0)), std::stod(fields.at(1))});
  }
  return points;
}

std::string number(double value) {
  std::array<char, 40> text = {};
  // Seventeen significant digits bring a double back exactly when parsed, so a mirrored table
  // holds the exact negatives of the plain one. The text can look odd in a trace: 0.3 prints as
  // 0.29999999999999999.
  std::snprintf(text.data(), text.size(), "%.17g", value);
  return text.data();
}

// A table of the points, with types 1 to 6 in turn so that each row's place shows in the file.
std::string table_of(const std::vector<Point>& points, bool mirrored = false) {
  std::string table = "x,y,type\n";
  for (std::size_t row = 0; row < points.size(); ++row) {
    // Mirroring negates x alone; the row order and the types stay, so both tables give a row the
    // same type. Types repeat every six rows: rows 0 and 6 both get 1, and a swap of those two
    // would not show in the file.
    table += number(mirrored ? -points[row].x : points[row].x) + "," + number(points[row].y) + "," +
             std::to_string(row % 6 + 1) + "\n";
  }
  return table;
}

// Turns a record's polar place, with the angle in degrees, into x and y. Record 27, at radius 4
// and angle 60, gives about (2, 3.464). It reads the shared table, so the suite's set-up must have
// run first.
Point point_of(int record) {
  const PositionRecord& place = *pos[static_cast<std::size_t>(record)];
  return {place.radius * std::cos(place.angle * pi / 180), place.radius * std::sin(place.angle * pi / 180)};
}

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The least total distance of rows to positions of their own, each within
// `snap_deg`: successive shortest paths (Bellman-Ford) in the residual graph,
// a method of its own beside the program's.
double least_total_distance(const std::vector<Point>& rows, double snap_deg) {
  // Nodes are numbered in one range: rows from 0, then the records from row_count, then the
  // source, then the sink. That makes sink + 1 the number of nodes and the size of the per-node
  // vectors.
  const int row_count = static_cast<int>(rows.size());
  const int source = row_count + position_count;
  const int sink = source + 1;
  struct Edge {
    int to;
    int capacity;
    double cost;
  };
  // Edges are stored in pairs, the forward one at an even index and its reverse right after it, so
  // e ^ 1 is the partner of edge e. Adding a single edge outside `add` would break this pairing.
  std::vector<Edge> edges;
  std::vector<std::vector<int>> out(static_cast<std::size_t>(sink + 1));
  const auto add = [&](int from, int to, double cost) {
    out[static_cast<std::size_t>(from)].push_back(static_cast<int>(edges.size()));
    // Capacity 1 on the source and sink edges is what lets a row be placed once and a position
    // hold one row.
    edges.push_back({to, 1, cost});
    out[static_cast<std::size_t>(to)].push_back(static_cast<int>(edges.size()));
    // The reverse edge opens only when the forward one is used. Its negative cost gives the
    // distance back when a later path takes a row off its position.
    edges.push_back({from, 0, -cost});
  };
  for (int row = 0; row < row_count; ++row) {
    add(source, row, 0.0);
    for (int record = 0; record < position_count; ++record) {
      const double d = distance(rows[static_cast<std::size_t>(row)], point_of(record));
      // Pairs farther apart than the limit get no edge at all, so no path can use them; a distance
      // equal to the limit still counts.
      if (d <= snap_deg) add(row, row_count + record, d);
    }
  }
  for (int record = 0; record < position_count; ++record) add(row_count + record, sink, 0.0);
  double total = 0.0;
  // Each round sends one unit from source to sink and so places one more row, moving rows placed
  // earlier where that makes the sum smaller.
  for (int flow = 0; flow < row_count; ++flow) {
    std::vector<double> best(static_cast<std::size_t>(sink + 1), std::numeric_limits<double>::infinity());
    // The edge by which the best path enters each node, or -1 while the node is unreached; the
    // path is read back from it.
    std::vector<int> via(static_cast<std::size_t>(sink + 1), -1);
    best[static_cast<std::size_t>(source)] = 0.0;
    // Sweeps until nothing improves. Reverse edges have negative costs, so a node's first value
    // need not be its final one.
    for (bool changed = true; changed;) {
      changed = false;
      for (int node = 0; node <= sink; ++node) {
        if (std::isinf(best[static_cast<std::size_t>(node)])) continue;
        for (const int e : out[static_cast<std::size_t>(node)]) {
          const Edge& edge = edges[static_cast<std::size_t>(e)];
          const double through = best[static_cast<std::size_t>(node)] + edge.cost;
          // The small margin keeps rounding from making a cycle of zero cost look like an
          // improvement, which could keep the sweeps going without end.
          if (edge.capacity > 0 && through < best[static_cast<std::size_t>(edge.to)] - 1e-12) {
            best[static_cast<std::size_t>(edge.to)] = through;
            via[static_cast<std::size_t>(edge.to)] = e;
            changed = true;
          }
        }
      }
    }
    // With no path left, the rows cannot all have positions of their own within the limit.
    // Infinity then fails a comparison with any finite total.
    if (via[static_cast<std::size_t>(sink)] < 0) return std::numeric_limits<double>::infinity();
    // Walks back from the sink, using up each edge of the path and opening its reverse. The
    // reverse edge's target is the node the edge came from, which is the next step back.
    for (int node = sink; node != source;) {
      const int e = via[static_cast<std::size_t>(node)];
      edges[static_cast<std::size_t>(e)].capacity -= 1;
      edges[static_cast<std::size_t>(e ^ 1)].capacity += 1;
      node = edges[static_cast<std::size_t>(e ^ 1)].to;
    }
    // The path cost is the net change. Say row A sits on P at distance 1 and could take Q at 1.5,
    // while row B reaches only P, at 2: the second path costs 2 - 1 + 1.5 = 2.5, and the total
    // becomes 3.5, which is B on P and A on Q.
    total += best[static_cast<std::size_t>(sink)];
  }
  return total;
}

class Grids : public ::testing::Test {
 protected:
  // Runs once before the tests of this suite and fills the table that point_of reads. If the
  // allocation fails, the assertion returns before the layout is written.
  static void SetUpTestSuite() {
    ASSERT_TRUE(allocate_shared_state());
    fill_position_layout();
  }
  static void TearDownTestSuite() { release_shared_state(); }

  RunResult run(const std::vector<std::string>& args) {
    // The scratch directory is the working directory, so bare names such as T.csv and R.csv in the
    // arguments land there.
    return run_program(MORVILKA_BINARY, args, {.working_dir = dir.path()});
  }

  // Imports `table` into OUT.DAT with `options`; the run.
  RunResult imported(const std::string& table, std::vector<std::string> options) {
    write_whole_file(dir.file("T.csv"), table);
    // Removes the last result, so that a refused run leaves no older file to be taken for its own.
    // A report is not removed here; a test that repeats runs must see to that itself.
    std::filesystem::remove(dir.file("OUT.DAT"));
    // The import option goes first and the output name last, around the caller's options;
    // `options` is a copy, so the caller's list stays as it was.
    options.insert(options.begin(), "--import=T.csv");
    options.push_back("OUT.DAT");
    return run(options);
  }

  // GoogleTest makes a new fixture object for each test, so files pass between the runs of one
  // test but not from one test to another.
  ScratchDir dir;
};

struct MirrorCase {
  std::string name;
  std::vector<Point> grid;
};

// The standard grids, and random ones made from them: every point moved by
// noise far below the tie tolerance or well above it, and some left out.
std::vector<MirrorCase> mirror_cases() {
  std::vector<MirrorCase> cases;
  // A fixed seed repeats the same grids on every run with one standard library. The distributions'
  // results are not fixed by the standard, so another library may give other points, and the test
  // must hold for those too.
  std::mt19937 random(34);
  for (const std::string name : {"24-2", "10-2", "30-2"}) {
    const std::vector<Point> grid = shipped_grid(name);
    cases.push_back({name, grid});
    for (const double noise_deg : {1e-9, 0.3}) {
      std::uniform_real_distribution<double> noise(-noise_deg, noise_deg);
      std::bernoulli_distribution kept(0.7);
      std::vector<Point> points;
      for (const Point& point : grid) {
        // Braces evaluate left to right, so x draws its noise before y and the sequence is well
        // defined.
        if (kept(random)) points.push_back({point.x + noise(random), point.y + noise(random)});
      }
      cases.push_back({name + " with noise " + number(noise_deg), points});
    }
  }
  return cases;
}

TEST_F(Grids, AGridImportedThenMirroredIsItsMirrorImageImported) {
  // Counts the pairs that were really compared. Without a lower limit on it, the test would pass
  // even if both runs of each pair were refused.
  int placed_runs = 0;
  for (const MirrorCase& c : mirror_cases()) {
    for (const std::string assign : {"nearest", "one-to-one"}) {
      for (const std::string snap : {"0.05", "1", "3", "5"}) {
        SCOPED_TRACE(c.name + ", " + assign + ", --snap=" + snap);
        const std::vector<std::string> options = {"--snap=" + snap, "--assign=" + assign, "--fill=0"};
        std::vector<std::string> mirrored_options = options;
        mirrored_options.emplace_back("--mirror");
        const RunResult then_mirrored = imported(table_of(c.grid), mirrored_options);
        // Read before the second import, which removes and rewrites OUT.DAT. A refused run has no
        // file, so the text stays empty.
        const std::string then_mirrored_file =
            then_mirrored.exit_code == 0 ? read_whole_file(dir.file("OUT.DAT")) : std::string();
        const RunResult of_mirror = imported(table_of(c.grid, true), options);
        ASSERT_EQ(then_mirrored.exit_code, of_mirror.exit_code) << then_mirrored.err << of_mirror.err;
        // The same lines refused, for the same reasons.
        EXPECT_EQ(split(then_mirrored.err, '\n').size(), split(of_mirror.err, '\n').size());
        // Refused alike, so there are no files to compare.
        if (of_mirror.exit_code != 0) continue;
        ++placed_runs;
        EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), then_mirrored_file);
      }
    }
  }
  // Many runs place their grids; the rest are refused alike.
  EXPECT_GE(placed_runs, 16);
}

struct TieCase {
  const char* name;
  // The coordinates as typed. They go into the table and are expected back in the report with the
  // same spelling.
  std::string row;
  std::vector<std::string> options;
  std::string report_end;   // distance and tied_with of the row placed; empty: refused
  // The whole expected message; left empty, the test asks only that there is some message.
  std::string err;
};

TEST_F(Grids, EquallyNearPositionsAreTiesAndTheMeridianTakesNoSide) {
  // The data row is the second line of the table, after the header, hence T.csv:2 here and the
  // leading 2 in the report rows below.
  const std::string fovea_refused =
      "T.csv:2: x 0, y 0 lies on the vertical meridian: records 8 21 34 54 67 80 103 116 129 149 162 175 are "
      "equally near, mirror images of each other, and placing it would take a side; move it off the meridian, or "
      "leave such rows out with --skip-meridian\n";
  const std::vector<TieCase> cases = {
      // 4 degrees out at 30 and 60 (records 14 and 27) are equally near; the upper one is taken.
      {"a 24-2 point", "3,3", {}, "27,4,60,1.102447,14", ""},
      {"its mirror image", "-3,3", {}, "60,4,120,1.102447,73", ""},
      // 6 degrees out at 15 and 345 (records 9 and 176): on the horizontal meridian the upper one.
      {"on the horizontal meridian", "6,0", {}, "9,6,15,1.566314,176", ""},
      {"the fovea", "0,0", {}, "", fovea_refused},
      {"the fovea one to one", "0,0", {"--assign=one-to-one"}, "", fovea_refused},
      {"a point above the fovea", "-0,9", {}, "", ""},
      {"the fovea left out", "0,0", {"--skip-meridian"}, "",
       "morvilka: T.csv: 1 row lies on the vertical meridian and was left out (line 2)\n"},
  };
  for (const TieCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--snap=3", "--fill=0", "--report=R.csv"});
    // `imported` clears only OUT.DAT, so the report of the case before is removed here.
    std::filesystem::remove(dir.file("R.csv"));
    const RunResult run_result = imported("x,y,type\n" + c.row + ",1\n", options);
    // An empty report_end covers two outcomes: a refusal with exit code 1, and a row left out on
    // request, which succeeds.
    if (c.report_end.empty()) {
      EXPECT_NE(run_result.err, "");
      if (!c.err.empty()) {
        EXPECT_EQ(run_result.err, c.err);
      }
      const bool left_out = std::find(c.options.begin(), c.options.end(), "--skip-meridian") != c.options.end();
      EXPECT_EQ(run_result.exit_code, left_out ? 0 : 1);
      if (left_out) {
        // With its only row left out, the import still writes a full file, with the --fill type at
        // every position.
        EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), std::string(position_count, '0'));
      }
      continue;
    }
    ASSERT_EQ(run_result.exit_code, 0) << run_result.err;
    const std::vector<std::string> report = split(read_whole_file(dir.file("R.csv")), '\n');
    ASSERT_EQ(report.size(), 2U);
    // A report row is the table line, x, y, record, eccentricity, direction, distance and the tied
    // record. For the first case that is 2,3,3,27,4,60,1.102447,14, where the distance is that
    // from (3, 3) to (2, 3.464). Other tests pick the record as field 3 and the distance as field
    // 6.
    EXPECT_EQ(report[1], "2," + c.row + "," + c.report_end);
  }
}

TEST_F(Grids, TheTenTwoIsPlacedOneToOneAtTheLeastTotalDistance) {
  const std::vector<Point> grid = shipped_grid("10-2");
  ASSERT_EQ(grid.size(), 68U);
  // Nearest placing puts several rows on one position.
  EXPECT_EQ(imported(table_of(grid), {"--snap=3", "--fill=0"}).exit_code, 1);
  const RunResult placed = imported(table_of(grid), {"--snap=3", "--fill=0", "--assign=one-to-one", "--report=R.csv"});
  ASSERT_EQ(placed.exit_code, 0) << placed.err;
  const std::vector<std::string> report = split(read_whole_file(dir.file("R.csv")), '\n');
  ASSERT_EQ(report.size(), grid.size() + 1);
  std::set<int> records;
  double total = 0.0;
  double largest = 0.0;
  for (std::size_t row = 0; row < grid.size(); ++row) {
    const std::vector<std::string> fields = split(report[row + 1], ',');
    const int record = std::stoi(fields.at(3));
    // The set drops repeats, so its size equals the number of rows only if no position was given
    // twice.
    records.insert(record);
    const double d = distance(grid[row], point_of(record));
    EXPECT_NEAR(std::stod(fields.at(6)), d, 1e-6);
    total += d;
    largest = std::max(largest, d);
  }
  EXPECT_EQ(records.size(), grid.size()) << "two rows on one position";
  // The limit must be the same as in --snap=3 above, or the two totals would answer different
  // questions.
  const double least = least_total_distance(grid, 3.0);
  // Compares the totals and not the records, since different assignments can share the least
  // total.
  EXPECT_NEAR(total, least, 1e-6);
  // The summary line gives the largest distance and the total.
  std::array<char, 64> expected = {};
  std::snprintf(expected.data(), expected.size(), " to %.2f degrees", largest);
  EXPECT_NE(placed.err.find(expected.data()), std::string::npos) << placed.err;
  std::snprintf(expected.data(), expected.size(), ", total %.2f", least);
  EXPECT_NE(placed.err.find(expected.data()), std::string::npos) << placed.err;
  // A tighter bound than the 3 degrees allowed, so a placement that sends one row far off shows up
  // here.
  EXPECT_LE(largest, 2.1);
}

// A small grid, crowded round one place, against every assignment there is.
TEST_F(Grids, OneToOneMatchesEveryAssignmentTriedOnASmallGrid) {
  const std::vector<Point> grid = {{3.1, 3.2}, {3.4, 2.6}, {2.2, 3.9}, {4.4, 1.2}, {1.0, 2.0}};
  const RunResult placed = imported(table_of(grid), {"--snap=5", "--fill=0", "--assign=one-to-one", "--report=R.csv"});
  ASSERT_EQ(placed.exit_code, 0) << placed.err;
  const std::vector<std::string> report = split(read_whole_file(dir.file("R.csv")), '\n');
  ASSERT_EQ(report.size(), grid.size() + 1);
  double total = 0.0;
  // Sums the distances as the report prints them, rounded. Five rounding errors add up, which is
  // why the comparison at the end allows 1e-5.
  for (std::size_t row = 0; row < grid.size(); ++row) total += std::stod(split(report[row + 1], ',').at(6));
  // Every choice of distinct positions among those within 5 degrees.
  std::vector<std::vector<int>> near(grid.size());
  for (std::size_t row = 0; row < grid.size(); ++row) {
    for (int record = 0; record < position_count; ++record) {
      if (distance(grid[row], point_of(record)) <= 5.0) near[row].push_back(record);
    }
  }
  double least = std::numeric_limits<double>::infinity();
  // The positions held by the rows before the current one, used as a stack along the search.
  std::vector<int> taken;
  // A lambda cannot name itself, so it is handed itself as the first argument. The return type is
  // written out because the recursive call comes before it could be deduced.
  const auto search = [&](const auto& self, std::size_t row, double sum) -> void {
    // Distances are never negative, so a sum that has reached the best one cannot get below it and
    // the branch is cut. A complete assignment that passes this test is therefore a new best and
    // is stored without another comparison.
    if (sum >= least) return;
    if (row == grid.size()) {
      least = sum;
      return;
    }
    for (const int record : near[row]) {
      if (std::find(taken.begin(), taken.end(), record) != taken.end()) continue;
      taken.push_back(record);
      self(self, row + 1, sum + distance(grid[row], point_of(record)));
      // Gives the position back before the next one is tried; each push needs this pop, or later
      // branches would find positions wrongly taken.
      taken.pop_back();
    }
  };
  // If no complete assignment existed, `least` would stay infinite and the comparison would fail.
  search(search, 0, 0.0);
  EXPECT_NEAR(total, least, 1e-5);
}

}  // namespace

namespace {

// The standard grids by their published rule: a lattice `step` degrees apart,
// offset by half of it from both meridians, of the points within
// `radius_sq` (the square of the farthest point's distance), right eye.
std::set<std::pair<double, double>> lattice(double step, double radius_sq) {
  std::set<std::pair<double, double>> points;
  // Thirty values on each axis, symmetric about zero: step 6 runs -87, -81 and so on through -3
  // and 3 to 87. For the steps used here the values are whole numbers, exact in a double, so the
  // sets can be compared for equality.
  for (double x = -29 * step / 2; x <= 29 * step / 2; x += step) {
    for (double y = -29 * step / 2; y <= 29 * step / 2; y += step) {
      if (x * x + y * y <= radius_sq) points.insert({x, y});
    }
  }
  return points;
}

std::set<std::pair<double, double>> grid_24_2() {
  // The limit is 522, the square of the distance of (21, 9). It lets in (15, 15) at 450 but not
  // (21, 15) at 666, which leaves 52 points; the two added below make 54.
  std::set<std::pair<double, double>> points = lattice(6, 21 * 21 + 9 * 9);
  // Two nasal points beside the horizontal meridian, 27 degrees out.
  points.insert({-27, 3});
  points.insert({-27, -3});
  return points;
}

struct PresetCase {
  std::string name;
  std::size_t points;
  std::set<std::pair<double, double>> published;   // empty: checked otherwise
};

TEST_F(Grids, EachPresetIsItsPublishedGridOnPositionsOfItsOwn) {
  const std::vector<PresetCase> cases = {
      {"24-2", 54, grid_24_2()},
      {"24-2C", 64, {}},
      {"30-2", 76, lattice(6, 27 * 27 + 9 * 9)},
      {"10-2", 68, lattice(2, 9 * 9 + 1)},
  };
  const std::string manual_page = read_whole_file(std::filesystem::path(MORVILKA_SOURCE_DIR) / "docs/morvilka.1");
  const RunResult list = run({"--preset=list"});
  EXPECT_EQ(list.exit_code, 0);
  EXPECT_EQ(list.out, "24-2     54 points\n24-2C    64 points\n30-2     76 points\n10-2     68 points\n");
  for (const PresetCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.published.empty()) {
      // Checks the generated set first, so that an error in the rule is not taken for one in the
      // program.
      EXPECT_EQ(c.published.size(), c.points) << "the test's own rule";
    }
    // Removes the file of the preset before, so the bytes read below come from this run.
    std::filesystem::remove(dir.file("R.DAT"));
    const RunResult made = run({"--preset=" + c.name, "--report=R.csv", "R.DAT"});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    EXPECT_TRUE(made.err.starts_with("morvilka: " + c.name + ": " + std::to_string(c.points) + " rows placed"))
        << made.err;
    // The manual's worked examples show these lines as the program says them.
    if (c.name == "24-2" || c.name == "10-2") {
      // The page writes each dash as \-.
      std::string in_manual;
      // Leaves out the closing newline, since the page need not break its line there. A name such
      // as 24-2 is looked for as 24\-2.
      for (const char byte : made.err.substr(0, made.err.size() - 1)) {
        if (byte == '-') in_manual += '\\';
        in_manual += byte;
      }
      EXPECT_NE(manual_page.find(in_manual), std::string::npos) << in_manual;
    }
    const std::string right = read_whole_file(dir.file("R.DAT"));
    ASSERT_EQ(right.size(), static_cast<std::size_t>(position_count));
    // The count of '1' equals the number of points only if no two rows share a position. With the
    // count of '0' below, it also shows that the file holds no other type.
    EXPECT_EQ(static_cast<std::size_t>(std::count(right.begin(), right.end(), '1')), c.points);
    EXPECT_EQ(static_cast<std::size_t>(std::count(right.begin(), right.end(), '0')), position_count - c.points);
    const std::vector<std::string> report = split(read_whole_file(dir.file("R.csv")), '\n');
    ASSERT_EQ(report.size(), c.points + 1);
    std::set<std::pair<double, double>> given;
    for (std::size_t row = 1; row < report.size(); ++row) {
      const std::vector<std::string> fields = split(report[row], ',');
      given.insert({std::stod(fields.at(1)), std::stod(fields.at(2))});
      const int record = std::stoi(fields.at(3));
      // The record number in the report is also the offset of its byte in the data file.
      EXPECT_EQ(right.at(static_cast<std::size_t>(record)), '1') << report[row];
      EXPECT_LE(std::stod(fields.at(6)), 5.0);
    }
    if (!c.published.empty()) {
      EXPECT_EQ(given, c.published);
    } else {
      // The 24-2 and ten points of the 10-2.
      const std::set<std::pair<double, double>> twenty_four_two = grid_24_2();
      std::set<std::pair<double, double>> central;
      // The set algorithms need sorted ranges, which std::set provides. What remains of the 64
      // points after the 54 of the 24-2 should be the ten central ones.
      std::set_difference(given.begin(), given.end(), twenty_four_two.begin(), twenty_four_two.end(),
                          std::inserter(central, central.begin()));
      const std::set<std::pair<double, double>> ten_two = lattice(2, 9 * 9 + 1);
      EXPECT_EQ(central.size(), 10U);
      EXPECT_TRUE(std::includes(ten_two.begin(), ten_two.end(), central.begin(), central.end()));
      EXPECT_TRUE(std::includes(given.begin(), given.end(), twenty_four_two.begin(), twenty_four_two.end()));
    }
    // The left eye is the right eye mirrored, and --fill gives the rest.
    const RunResult left = run({"--preset=" + c.name, "--mirror", "--fill=3", "L.DAT"});
    ASSERT_EQ(left.exit_code, 0) << left.err;
    ASSERT_EQ(run({"--mirror", "R.DAT", "M.DAT"}).exit_code, 0);
    std::string expected_left = read_whole_file(dir.file("M.DAT"));
    std::replace(expected_left.begin(), expected_left.end(), '0', '3');
    EXPECT_EQ(read_whole_file(dir.file("L.DAT")), expected_left);
    std::filesystem::remove(dir.file("L.DAT"));
  }
}

TEST_F(Grids, PresetRefusesAnUnknownNameAndWhatDoesNotGoWithIt) {
  const std::vector<CommandLineCase> cases = {
      {{"--preset=", "P.DAT"}, "",
       "morvilka: --preset= needs a grid's name, as in --preset=24-2 (--preset=list lists them)\n"},
      {{"--preset=24-2", "--import=T.csv", "P.DAT"}, "",
       "morvilka: --render, --export, --import and --preset are runs of their own; give only one of them.\n"},
      {{"--preset=24-2"}, "Error in number of arguments!\nCommand: morvilka --preset=NAME FOUT\n", ""},
      {{"--preset=list", "P.DAT"}, "Error in number of arguments!\nCommand: morvilka --preset=list\n", ""},
  };
  expect_refused_command_lines(MORVILKA_BINARY, cases);
  const RunResult unknown = run({"--preset=24-3", "P.DAT"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_EQ(unknown.err,
            "morvilka: --preset=24-3 is not a standard grid: use one of 24-2, 24-2C, 30-2, 10-2 (--preset=list shows "
            "them with their points)\n");
  // The point (-9, 27) lies 3.81 degrees from record 59, at about (-6.47, 24.15). The suggested
  // limit is rounded up to 3.9, because 3.8 would still fall short.
  const RunResult too_near = run({"--preset=30-2", "--snap=3", "P.DAT"});
  EXPECT_EQ(too_near.exit_code, 1);
  EXPECT_NE(too_near.err.find("30-2:2: no position lies within 3 degrees of x -9, y 27: the nearest is record 59 "
                              "(eccentricity 25, direction 105), 3.81 degrees away; --snap=3.9 would take it\n"),
            std::string::npos)
      << too_near.err;
  // The refused runs in this directory must leave nothing behind, not even a partly written P.DAT.
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{});
}

}  // namespace
