// The drawing operations of the pixel screen, checked pixel by pixel: each
// case names the pixels an operation must set, and every other pixel of the
// screen must keep the paper colour it had, at the screen's edges and off them
// too. Start with only_these_pixels, which every case goes through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chart_fixture.h"
#include "graphics/graphics.h"

namespace {

// paper_screen passes height_px to the screen settings, and the scans below run over the same two
// numbers, so the area checked and the screen's size stay equal.
constexpr int width_px = Screen::width_px;
constexpr int height_px = 480;
// Not the background colour 0, so that a pixel cleared by mistake shows.
constexpr int paper = 1;

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
  // std::set needs this order: row first, then column, so {5, 1} sorts before {0, 2}. Two points
  // count as the same set member exactly when both coordinates are equal, which agrees with
  // operator==.
  bool operator<(const Point& other) const { return std::pair(y, x) < std::pair(other.y, other.x); }
};

// The last valid pixel is (639, 479); 640 and 480 are already off the screen.
bool on_screen(Point p) { return p.x >= 0 && p.x < width_px && p.y >= 0 && p.y < height_px; }

// Called afresh for each drawing, so that ink left by the case before cannot pass for the result
// of the next one. The fill comes after reset_screen because it needs the pixel buffer in its
// final size.
void paper_screen() {
  ScreenSettings settings;
  settings.display = DisplayKind::headless;
  settings.height_px = height_px;
  reset_screen(settings);
  std::fill(screen.pixels.begin(), screen.pixels.end(), static_cast<std::uint8_t>(paper));
}

// Success when the on-screen points of `expected` hold `ink` and every other
// pixel still holds paper.
testing::AssertionResult only_these_pixels(const std::vector<Point>& expected, int ink) {
  // Points off the screen are dropped here, so a case may list them freely; they then ask that
  // nothing at all be painted in their place. The set also merges points listed twice.
  std::set<Point> inked;
  for (const Point p : expected) {
    if (on_screen(p)) inked.insert(p);
  }
  int wrong = 0;
  std::string first;
  for (int y = 0; y < height_px; ++y) {
    for (int x = 0; x < width_px; ++x) {
      const bool should_be_inked = inked.contains({x, y});
      const int want = should_be_inked ? ink : paper;
      if (screen.at(x, y) == want) continue;
      // Just the first mismatch is put into words and the rest are counted, so a wholly wrong
      // screen gives one line of output and not 307200.
      if (wrong == 0) {
        std::ostringstream where;
        where << "(" << x << ", " << y << ") holds " << screen.at(x, y) << ", expected " << want;
        first = where.str();
      }
      ++wrong;
    }
  }
  if (wrong == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << wrong << " pixels wrong; the first at " << first;
}

// The lit pixels of the screen, relative to (cx, cy).
std::set<Point> inked_around(int cx, int cy) {
  std::set<Point> inked;
  for (int y = 0; y < height_px; ++y) {
    for (int x = 0; x < width_px; ++x) {
      // Anything that is not paper counts, whatever its colour, so a caller that cares about the
      // ink has to check it separately. Offsets left of or above the centre are negative.
      if (screen.at(x, y) != paper) inked.insert({x - cx, y - cy});
    }
  }
  return inked;
}

std::vector<Point> row_run(int x1, int x2, int y) {
  std::vector<Point> points;
  // Both ends are included: x1 equal to x2 gives one point, and x1 greater than x2 gives none.
  for (int x = x1; x <= x2; ++x) points.push_back({x, y});
  return points;
}

std::vector<Point> column_run(int x, int y1, int y2) {
  std::vector<Point> points;
  for (int y = y1; y <= y2; ++y) points.push_back({x, y});
  return points;
}

// n + 1 points from (x, y), one step right and one step down (dy = 1) or up (dy = -1) each.
std::vector<Point> diagonal_run(int x, int y, int n, int dy) {
  std::vector<Point> points;
  // For example, (50, 50, 3, 1) gives (50, 50), (51, 51), (52, 52) and (53, 53).
  for (int i = 0; i <= n; ++i) points.push_back({x + i, y + dy * i});
  return points;
}

std::vector<Point> outline(int left, int top, int right, int bottom) {
  std::vector<Point> points;
  // Taking the smaller and larger of each pair lets the corners come in either order: (20, 15, 10,
  // 10) gives the same 30 points as (10, 10, 20, 15). A box of one row or one column comes out as
  // a plain run without repeats.
  for (int y = std::min(top, bottom); y <= std::max(top, bottom); ++y) {
    for (int x = std::min(left, right); x <= std::max(left, right); ++x) {
      if (x == left || x == right || y == top || y == bottom) points.push_back({x, y});
    }
  }
  return points;
}

TEST(Putpixel, SetsOnePixelOnScreenAndNothingOffIt) {
  // The points just outside matter most. The buffer is stored row by row, so a putpixel that
  // checked nothing but the index would take (640, 0) for index 640, which is (0, 1), and (0, 480)
  // for the first index past the end.
  const Point points[] = {{0, 0},   {639, 0},   {0, 479},   {639, 479}, {320, 240},
                          {-1, 0},  {640, 0},   {0, -1},    {0, 480},   {-5000, 9000}};
  for (const Point p : points) {
    SCOPED_TRACE(testing::Message() << "(" << p.x << ", " << p.y << ")");
    paper_screen();
    putpixel(p.x, p.y, 13);
    EXPECT_TRUE(only_these_pixels({p}, 13));
  }
}

TEST(Line, OnePixelWideWithBothEndsInEitherDirection) {
  struct Case {
    const char* name;
    Point from;
    Point to;
    std::vector<Point> pixels;   // off-screen ones included; they must be skipped
  };
  // The expected pixels are the nearest ones to the true line. From (10, 20) to (15, 22) it climbs
  // 0.4 per column, so the rows 20.4, 20.8, 21.2 and 21.6 in between round to 20, 21, 21 and 22.
  // No listed slope passes exactly halfway between two pixels, so the answer does not depend on
  // how ties are rounded.
  const std::vector<Case> cases = {
      {"shallow", {10, 20}, {15, 22}, {{10, 20}, {11, 20}, {12, 21}, {13, 21}, {14, 22}, {15, 22}}},
      {"shallow rising", {40, 22}, {45, 20}, {{40, 22}, {41, 22}, {42, 21}, {43, 21}, {44, 20}, {45, 20}}},
      {"steep", {30, 10}, {32, 15}, {{30, 10}, {30, 11}, {31, 12}, {31, 13}, {32, 14}, {32, 15}}},
      {"steep leaning left", {32, 30}, {30, 35}, {{32, 30}, {32, 31}, {31, 32}, {31, 33}, {30, 34}, {30, 35}}},
      {"45 degrees", {50, 50}, {53, 53}, diagonal_run(50, 50, 3, 1)},
      {"horizontal", {60, 7}, {64, 7}, row_run(60, 64, 7)},
      {"vertical", {70, 5}, {70, 9}, column_run(70, 5, 9)},
      {"single point", {80, 8}, {80, 8}, {{80, 8}}},
      {"top edge", {0, 0}, {639, 0}, row_run(0, 639, 0)},
      {"bottom edge", {0, 479}, {639, 479}, row_run(0, 639, 479)},
      {"left edge", {0, 0}, {0, 479}, column_run(0, 0, 479)},
      {"right edge", {639, 0}, {639, 479}, column_run(639, 0, 479)},
      {"into the left edge", {-3, 100}, {3, 100}, row_run(-3, 3, 100)},
      {"through the top left corner", {-5, -5}, {5, 5}, diagonal_run(-5, -5, 10, 1)},
      {"through the bottom right corner", {630, 470}, {650, 490}, diagonal_run(630, 470, 20, 1)},
      {"out of the top", {100, -10}, {100, 10}, column_run(100, -10, 10)},
      {"far across the screen", {-100000, 240}, {100000, 240}, row_run(0, 639, 240)},
      {"wholly left", {-10, -10}, {-1, -20}, {}},
      {"wholly right", {700, 100}, {800, 100}, {}},
      {"wholly below", {0, 480}, {639, 500}, {}},
  };
  for (const Case& c : cases) {
    // Both directions are compared with the same list, so line must choose the same pixels
    // whichever end it starts from.
    for (const bool reversed : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (reversed ? ", reversed" : ""));
      paper_screen();
      // The ink has to differ from paper; with equal colours a pixel that was never drawn would
      // still look right.
      setcolor(11);
      const Point a = reversed ? c.to : c.from;
      const Point b = reversed ? c.from : c.to;
      line(a.x, a.y, b.x, b.y);
      EXPECT_TRUE(only_these_pixels(c.pixels, 11));
    }
  }
}

TEST(Rectangle, OutlineOnlyAndClipped) {
  struct Case {
    const char* name;
    int left;
    int top;
    int right;
    int bottom;
  };
  // Clipping must cut the outline, not move its sides onto the screen edge. "off the top left"
  // leaves the 11 pixels of its right and bottom sides that lie in 0 to 5, and "sides off screen"
  // leaves rows 100 and 110 over the full width with no vertical side.
  const Case cases[] = {
      {"plain", 10, 10, 20, 15},          {"corners swapped", 20, 15, 10, 10},  {"one column", 30, 5, 30, 9},
      {"one row", 40, 5, 45, 5},          {"one pixel", 50, 5, 50, 5},          {"screen border", 0, 0, 639, 479},
      {"off the top left", -5, -5, 5, 5}, {"off the bottom right", 630, 470, 700, 500},
      {"sides off screen", -10, 100, 700, 110}, {"wholly off", -20, -20, -10, -10},
      // One past the last row or column: the edges of the wholly-on-screen
      // test and of the row clipping, where a slip writes past the buffer or
      // into the next row.
      {"ending on row 480", 100, 470, 200, 480}, {"ending on column 640", 630, 100, 640, 200},
      {"ending on both", 630, 470, 640, 480},    {"off the top, ending on column 640", 600, -5, 640, 50},
      {"off the left, ending on row 480", -5, 400, 50, 480}, {"last row and column exactly", 600, 400, 639, 479},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    paper_screen();
    setcolor(12);
    rectangle(c.left, c.top, c.right, c.bottom);
    EXPECT_TRUE(only_these_pixels(outline(c.left, c.top, c.right, c.bottom), 12));
  }
}

TEST(Circle, SmallRadiiExactly) {
  struct Case {
    int radius;
    std::vector<Point> offsets;
  };
  // The offsets follow from rounding. For radius 3, row 1 meets the circle at x = 2.83, giving (3,
  // 1), and row 2 at x = 2.24, giving (2, 2). Radius 0 is the centre pixel alone.
  const std::vector<Case> cases = {
      {0, {{0, 0}}},
      {1, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}},
      {2, {{2, 0}, {-2, 0}, {0, 2}, {0, -2}, {2, 1}, {2, -1}, {-2, 1}, {-2, -1},
           {1, 2}, {-1, 2}, {1, -2}, {-1, -2}}},
      {3, {{3, 0}, {-3, 0}, {0, 3}, {0, -3}, {3, 1}, {3, -1}, {-3, 1}, {-3, -1},
           {1, 3}, {-1, 3}, {1, -3}, {-1, -3}, {2, 2}, {2, -2}, {-2, 2}, {-2, -2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "radius " << c.radius);
    paper_screen();
    setcolor(14);
    circle(100, 100, c.radius);
    std::vector<Point> pixels;
    for (const Point o : c.offsets) pixels.push_back({100 + o.x, 100 + o.y});
    EXPECT_TRUE(only_these_pixels(pixels, 14));
  }
}

TEST(Circle, ThinClosedSymmetricAndExactlyRAcross) {
  const int cx = 319;
  const int cy = 239;
  // Around this centre even radius 234 covers columns 85 to 553 and rows 5 to 473, so nothing is
  // clipped and the checks below see whole circles.
  for (const int r : {4, 5, 10, 33, 71, 147, 234}) {
    SCOPED_TRACE(testing::Message() << "radius " << r);
    paper_screen();
    setcolor(14);
    circle(cx, cy, r);
    const std::set<Point> inked = inked_around(cx, cy);
    ASSERT_FALSE(inked.empty());
    for (const Point extreme : {Point{r, 0}, Point{-r, 0}, Point{0, r}, Point{0, -r}}) {
      EXPECT_TRUE(inked.contains(extreme)) << extreme.x << ", " << extreme.y;
    }
    int worst_distance_error = 0;
    for (const Point p : inked) {
      EXPECT_EQ(screen.at(cx + p.x, cy + p.y), 14);
      EXPECT_LE(std::max(std::abs(p.x), std::abs(p.y)), r) << p.x << ", " << p.y;
      // These are the seven mirror images of p in the two axes and the two diagonals. For a point
      // on an axis or a diagonal some coincide, which does no harm.
      const Point images[] = {{-p.x, p.y}, {p.x, -p.y}, {-p.x, -p.y}, {p.y, p.x},
                              {-p.y, p.x}, {p.y, -p.x}, {-p.y, -p.x}};
      for (const Point image : images) EXPECT_TRUE(inked.contains(image)) << p.x << ", " << p.y;
      // Within half a pixel of the true circle, as the nearest pixels are.
      const double error = std::abs(std::hypot(p.x, p.y) - r);
      // The allowance beyond half a pixel shrinks as the circle grows: the limit is 0.625 for
      // radius 4 and about 0.502 for radius 234. Offenders are counted here and checked once after
      // the loop.
      if (error > 0.5 + 0.5 / r) ++worst_distance_error;
      int neighbours = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        // Each of the eight surrounding pixels adds 0 or 1. On a closed curve a pixel has one
        // neighbour on either side, while the loose end at a gap has just one.
        for (int dx = -1; dx <= 1; ++dx) neighbours += (dx != 0 || dy != 0) && inked.contains({p.x + dx, p.y + dy});
      }
      EXPECT_GE(neighbours, 2) << "a gap next to " << p.x << ", " << p.y;
    }
    EXPECT_EQ(worst_distance_error, 0);
    // One pixel wide: in each row of the octants beside the horizontal axis,
    // one pixel on each side.
    for (int y = 0; y * y * 2 <= r * r; ++y) {
      // For radius 10 the rows are 0 to 7, since 2 * 49 is within 100 and 2 * 64 is not. Near the
      // top and bottom a row may hold several pixels side by side; the condition on x leaves those
      // out. Rows above the centre are covered by the symmetry check.
      const auto beside_axis = std::count_if(inked.begin(), inked.end(), [y](Point p) {
        return p.y == y && std::abs(p.x) >= y;
      });
      EXPECT_EQ(beside_axis, 2) << "row " << y;
    }
  }
}

TEST(Circle, ClippedAtTheEdgesLikeTheWholeCircle) {
  const int r = 10;
  paper_screen();
  setcolor(14);
  circle(100, 100, r);
  // The reference is drawn by circle itself, well inside the screen, so this test judges the
  // clipping and leaves the shape to the two tests above. Centres such as (-11, 0) and (320, 491)
  // put a circle of radius 10 just out of sight, so nothing may show.
  const std::set<Point> whole = inked_around(100, 100);
  const Point centres[] = {{0, 0},     {639, 0},   {0, 479}, {639, 479}, {-5, 240},
                           {320, 484}, {645, 200}, {-11, 0}, {320, 491}, {-1000, -1000}};
  for (const Point centre : centres) {
    SCOPED_TRACE(testing::Message() << "centre (" << centre.x << ", " << centre.y << ")");
    paper_screen();
    setcolor(14);
    circle(centre.x, centre.y, r);
    std::vector<Point> shifted;
    shifted.reserve(whole.size());
    for (const Point o : whole) shifted.push_back({centre.x + o.x, centre.y + o.y});
    EXPECT_TRUE(only_these_pixels(shifted, 14));
  }
}

TEST(Floodfill, PaintsTheFourConnectedRegionBoundedByTheBorderColour) {
  constexpr int border = 4;
  struct Case {
    const char* name;
    std::function<void()> draw_borders;   // in the border colour unless said otherwise
    Point seed;
    int fill;
    // Asked after draw_borders and before floodfill, so it may read the borders off the screen, as
    // not_border does.
    std::function<bool(int x, int y)> in_region;
  };
  const auto box = [] { rectangle(10, 10, 20, 20); };
  // The sides themselves are excluded, which leaves columns and rows 11 to 19.
  const auto inside_box = [](int x, int y) { return x > 10 && x < 20 && y > 10 && y < 20; };
  const auto not_border = [](int x, int y) { return screen.at(x, y) != border; };
  const auto everywhere = [](int, int) { return true; };
  const auto nowhere = [](int, int) { return false; };
  const std::vector<Case> cases = {
      {"seed on the border", box, {10, 15}, 9, nowhere},
      {"seed off screen to the left", box, {-1, 15}, 9, nowhere},
      {"seed off screen below", box, {15, 480}, 9, nowhere},
      {"closed box", box, {15, 15}, 9, inside_box},
      {"closed box whatever it held",
       [&box] {
         box();
         // Pixels of other colours inside the box, the fill colour among them, must neither stop
         // the fill nor survive it.
         for (const Point p : {Point{11, 11}, Point{19, 19}, Point{15, 12}, Point{12, 18}}) putpixel(p.x, p.y, 15);
         putpixel(13, 13, 9);
         putpixel(17, 14, 0);
         putpixel(14, 16, 7);
       },
       {15, 15}, 9, inside_box},
      {"box already in the fill colour",
       [&box] {
         box();
         // Painting 9 over 9 changes no pixel, so this case shows that the fill comes to an end
         // and stays inside.
         setfillstyle(1, 9);
         floodfill(15, 15, border);
       },
       {15, 15}, 9, inside_box},
      {"fill colour is the border colour", box, {15, 15}, border, inside_box},
      {"one-pixel gap leaks",
       [&box] {
         box();
         putpixel(20, 15, paper);
       },
       {15, 15}, 9, not_border},
      {"a missing corner is only a diagonal gap",
       [&box] {
         box();
         // The inner pixel (19, 19) touches this gap by its corner alone; (19, 20) and (20, 19)
         // are still border.
         putpixel(20, 20, paper);
       },
       {15, 15}, 9, inside_box},
      {"diagonal steps do not leak",
       [] {
         // The pixels of these slanted sides touch one another by their corners, so a fill that
         // also stepped diagonally would slip out between them.
         line(50, 40, 60, 50);
         line(60, 50, 50, 60);
         line(50, 60, 40, 50);
         line(40, 50, 50, 40);
       },
       {50, 50}, 9, [](int x, int y) { return std::abs(x - 50) + std::abs(y - 50) < 10; }},
      {"band from the left edge to the right edge",
       [] {
         // Without side walls, the fill has to stop at columns 0 and 639 and not run on into the
         // neighbouring row of the buffer.
         line(0, 100, 639, 100);
         line(0, 110, 639, 110);
       },
       {320, 105}, 9, [](int, int y) { return y > 100 && y < 110; }},
      {"top left corner", [] { line(0, 10, 10, 0); }, {0, 0}, 9, [](int x, int y) { return x + y < 10; }},
      {"bottom right corner", [] { line(629, 479, 639, 469); }, {639, 479}, 9,
       [](int x, int y) { return x + y > 639 + 469; }},
      {"below the top band reaches the bottom edge", [] { line(0, 5, 639, 5); }, {3, 400}, 9,
       [](int, int y) { return y > 5; }},
      {"winding corridor",
       [] {
         rectangle(100, 100, 200, 160);
         for (int x = 110; x < 200; x += 10) {
           // The nine walls leave their gap in turn at the bottom (x = 110, rows 151 to 159) and
           // at the top (x = 120, rows 101 to 109), so the fill must go up and down through ten
           // lanes to reach the far end.
           const bool from_top = (x / 10) % 2 == 1;
           line(x, from_top ? 101 : 110, x, from_top ? 150 : 159);
         }
       },
       {105, 155}, 9,
       [](int x, int y) { return x > 100 && x < 200 && y > 100 && y < 160 && screen.at(x, y) != border; }},
      {"whole screen", [] {}, {320, 240}, 9, everywhere},
      {"lines of another colour do not bound",
       [&box] {
         // This replaces the border colour set by the loop below, so the box counts as ordinary
         // picture and is itself painted over.
         setcolor(5);
         box();
       },
       {15, 15}, 9, everywhere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    paper_screen();
    setcolor(border);
    c.draw_borders();
    // Starting from a copy of the drawn screen means that borders and everything outside the
    // region are compared too, not just the filled part.
    std::vector<std::uint8_t> expected = screen.pixels;
    for (int y = 0; y < height_px; ++y) {
      for (int x = 0; x < width_px; ++x) {
        if (c.in_region(x, y)) {
          expected[static_cast<std::size_t>(y) * width_px + static_cast<std::size_t>(x)] =
              static_cast<std::uint8_t>(c.fill);
        }
      }
    }
    // The drawing colour is neither the fill nor the border colour of any case, so a fill that
    // used it for either purpose would be noticed.
    setcolor(2);
    setfillstyle(1, c.fill);
    floodfill(c.seed.x, c.seed.y, border);
    EXPECT_TRUE(same_pixels(expected, screen.pixels));
  }
}

}  // namespace
