// The print figure, top to bottom: the title, the eye, the chart with nasal
// and temporal beside the ends of its horizontal axis, a line that says what
// the circles are, and the legend. Every length is in points of the figure
// at 85 mm (the viewBox); the width and height in mm scale it. The squares
// sit at the places the projection gives, unrounded.
#include "display/print_figure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "display/position_markers.h"
#include "display/svg_text.h"
#include "model/screen_projection.h"
#include "model/shared_state.h"
#include "model/sidecar.h"
#include "model/utf8_text.h"

namespace {

// One inch is 72 points and 25.4 mm, so a millimetre is about 2.835 points.
constexpr double pt_per_mm = 72.0 / 25.4;
// At 85 mm this comes to about 240.9 points, the width of the viewBox whatever size the figure is
// finally given.
constexpr double layout_width_pt = print_width_mm * pt_per_mm;
constexpr double margin_pt = 6.0;
// With the centre at about 120.5, a radius of 77 leaves 43.5 points on either side, or 40.5 for
// the word after the label gap.
constexpr double chart_radius_pt = 77.0;      // leaves room for "temporal" on either side
constexpr double marker_side_pt = 3.8;        // 1.34 mm
constexpr double title_size_pt = 9.0;
constexpr double text_size_pt = 7.5;
constexpr double legend_row_pt = 10.0;
constexpr double axis_label_gap_pt = 3.0;
// Written unescaped into a double-quoted attribute, so the names with spaces must stay without
// double quotes.
constexpr std::string_view font_family = "DejaVu Sans, Arial, Helvetica, sans-serif";
constexpr std::string_view white = "#ffffff";
constexpr std::string_view black = "#000000";
constexpr std::string_view grid_grey = "#808080";
constexpr std::string_view untested_grey = "#606060";
constexpr std::string_view caption_grey = "#404040";
// The physiological blind spot: its centre in degrees temporal and below the
// horizontal meridian, and its half width and half height.
constexpr double blind_spot_temporal_deg = 15.0;
constexpr double blind_spot_below_deg = 1.5;
constexpr double blind_spot_half_width_deg = 2.75;
constexpr double blind_spot_half_height_deg = 3.75;
// Shared by the outline on the chart and its legend sample, so that the two keep the same look.
constexpr std::string_view blind_spot_stroke =
    "fill=\"none\" stroke=\"#000000\" stroke-width=\"0.5\" stroke-dasharray=\"1.5 1\"";
// A legend with names no longer than this has two columns.
constexpr std::size_t two_column_name_chars = 20;

// A place in the figure's layout points, with y growing downwards as in SVG.
struct Point {
  double x = 0.0;
  double y = 0.0;
};

// The chart's centre and its points per pixel of the screen's projection.
struct ChartPlace {
  Point centre;
  double pt_per_px = 0.0;
};

// A place in degrees (right and up positive) on the chart.
Point point_of_degrees(const ChartPlace& chart, double x_deg, double y_deg) {
  // The projection changes only the distance from the centre: the place is split into eccentricity
  // and direction, the eccentricity is projected, and the direction is kept.
  const double eccentricity_rad = projection::degrees_to_radians(std::hypot(x_deg, y_deg));
  const double direction_rad = std::atan2(y_deg, x_deg);
  // This scale must be the one that pt_per_px was worked out from, or the grid and the blind spot
  // would no longer fit the squares.
  const auto radius_px = static_cast<double>(projection::projected_radius(eccentricity_rad, projection::scale()));
  return {chart.centre.x + radius_px * std::cos(direction_rad) * chart.pt_per_px,
          chart.centre.y - radius_px * std::sin(direction_rad) * chart.pt_per_px};
}

// `at` is on the text's baseline, not at its top. `text` is escaped here, but `extra` goes into
// the tag as it is, so it must be well-formed attributes with a leading space.
void append_text(std::string& svg, Point at, std::string_view anchor, std::string_view text,
                 std::string_view extra = {}) {
  svg += "<text x=\"" + decimal(at.x) + "\" y=\"" + decimal(at.y) + "\"";
  // "start" is SVG's default anchor and is left out.
  if (anchor != "start") svg += " text-anchor=\"" + std::string(anchor) + "\"";
  svg += extra;
  svg += ">";
  append_escaped(svg, text);
  svg += "</text>\n";
}

// How a code's square looks: its fill and outline, dashed for a code that is no type.
struct MarkerLook {
  std::string fill;
  std::string stroke;
  bool dashed = false;
};

// Every path returns a look, and the callers dereference the result without a test; a path
// returning nothing would break them.
std::optional<MarkerLook> look_of(int code, const Palette& palette) {
  if (code == 0) return MarkerLook{std::string(white), std::string(untested_grey), false};
  // The range check has to come before type_colour, whose table lookup throws for a code above 6.
  if (code >= 1 && code <= 6) return MarkerLook{colour_of(palette, type_colour(code)), std::string(black), false};
  return MarkerLook{"none", std::string(black), true};
}

// Sets no stroke width of its own: the group around it must give one, as both groups that hold
// squares do with 0.35.
void append_marker(std::string& svg, Point centre, const MarkerLook& look) {
  const double half = marker_side_pt / 2;
  svg += "<rect x=\"" + decimal(centre.x - half) + "\" y=\"" + decimal(centre.y - half) + "\" width=\"" +
         decimal(marker_side_pt) + "\" height=\"" + decimal(marker_side_pt) + "\" fill=\"" + look.fill +
         "\" stroke=\"" + look.stroke + "\"" + (look.dashed ? " stroke-dasharray=\"0.8 0.6\"" : "") + "/>\n";
}

void append_grid(std::string& svg, const ChartPlace& chart) {
  const double r = chart_radius_pt;
  const Point c = chart.centre;
  svg += "<g fill=\"none\" stroke=\"" + std::string(grid_grey) + "\" stroke-width=\"0.5\">\n";
  for (const double degrees : {10.0, 20.0, 30.0}) {
    // On the horizontal axis the distance from the centre is the projected radius itself. For 30
    // degrees it comes to chart_radius_pt, so the outer circle passes through the ends of the
    // lines below.
    const double radius = point_of_degrees(chart, degrees, 0).x - c.x;
    svg += "<circle cx=\"" + decimal(c.x) + "\" cy=\"" + decimal(c.y) + "\" r=\"" + decimal(radius) + "\"/>\n";
  }
  // The reach of a diagonal along each axis: 77 / 1.414 is about 54.4, which puts its ends on the
  // outer circle.
  const double d = r / std::sqrt(2.0);
  const std::array<std::array<double, 4>, 4> lines = {{
      {c.x - r, c.y, c.x + r, c.y},
      {c.x, c.y - r, c.x, c.y + r},
      {c.x - d, c.y + d, c.x + d, c.y - d},
      {c.x - d, c.y - d, c.x + d, c.y + d},
  }};
  for (const auto& l : lines) {
    svg += "<line x1=\"" + decimal(l[0]) + "\" y1=\"" + decimal(l[1]) + "\" x2=\"" + decimal(l[2]) + "\" y2=\"" +
           decimal(l[3]) + "\"/>\n";
  }
  svg += "</g>\n";
}

// The blind spot's outline, an ellipse in degrees drawn through the projection.
void append_blind_spot(std::string& svg, const std::vector<Point>& outline) {
  svg += "<path " + std::string(blind_spot_stroke) + " d=\"";
  for (std::size_t i = 0; i < outline.size(); ++i) {
    // The first point starts the path and the others draw lines to it; the closing Z joins the
    // last to the first, so the outline must not repeat its first point.
    svg += (i == 0 ? "M" : " L") + decimal(outline[i].x) + " " + decimal(outline[i].y);
  }
  svg += " Z\"/>\n";
}

std::vector<Point> blind_spot_outline(const ChartPlace& chart, Eye eye) {
  constexpr int points = 48;
  const double side = eye == Eye::right ? 1.0 : -1.0;   // temporal is to the right for a right eye
  std::vector<Point> outline;
  for (int i = 0; i < points; ++i) {
    // 48 steps of 7.5 degrees, stopping one short of the full turn. For a right eye, i = 0 gives
    // 15 + 2.75 = 17.75 degrees to the right and 1.5 below; a left eye mirrors that to -17.75.
    const double t = 2 * projection::pi * i / points;
    outline.push_back(point_of_degrees(chart, side * (blind_spot_temporal_deg + blind_spot_half_width_deg * std::cos(t)),
                                       -blind_spot_below_deg + blind_spot_half_height_deg * std::sin(t)));
  }
  return outline;
}

// One row of the legend: a code's square (or the blind spot's outline) and its name.
struct LegendRow {
  std::optional<int> code;   // none: the blind spot
  std::string name;
};

// A type gets a row when some position has it or when the notes name it, so a named type is listed
// even if unused. Codes outside 0 to 6 share one row, however many different ones occur.
std::vector<LegendRow> legend_rows(const PatternNotes& notes, bool blind_spot) {
  std::array<bool, 7> present = {};
  bool other_codes = false;
  for (int record = 0; record < position_count; ++record) {
    const int code = rec[static_cast<std::size_t>(record)];
    if (code >= 0 && code <= 6) {
      present.at(static_cast<std::size_t>(code)) = true;
    } else {
      other_codes = true;
    }
  }
  std::vector<LegendRow> rows;
  for (std::size_t code = 0; code < present.size(); ++code) {
    const std::optional<std::string>& name = notes.type_names.at(code);
    if (!present.at(code) && !name) continue;
    rows.push_back({static_cast<int>(code), name.value_or("Type " + std::to_string(code))});
  }
  // -1 stands for every code outside 0 to 6: look_of gives them all the same dashed, unfilled
  // square.
  if (other_codes) rows.push_back({-1, "Other code"});
  if (blind_spot) rows.push_back({std::nullopt, "Blind spot"});
  return rows;
}

// The legend from `top`; returns its bottom.
double append_legend(std::string& svg, const std::vector<LegendRow>& rows, double top, const Palette& palette) {
  std::size_t longest = 0;
  // Where printable_chars gives no count, the length in bytes is taken; it is never less than the
  // number of characters, so it can only lean towards one column.
  for (const LegendRow& row : rows) longest = std::max(longest, printable_chars(row.name).value_or(row.name.size()));
  const std::size_t columns = longest <= two_column_name_chars ? 2 : 1;
  // Rounded up, so 7 rows in two columns make 4 and 3. Without rows this is 0, but then the loop
  // that divides by it does not run.
  const std::size_t rows_per_column = (rows.size() + columns - 1) / columns;
  const double column_width = (layout_width_pt - 2 * margin_pt) / static_cast<double>(columns);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LegendRow& row = rows[i];
    // Rows fill the left column downwards first: with 4 to a column, row 4 starts the second
    // column at the top.
    const std::size_t column = i / rows_per_column;
    const double left = margin_pt + static_cast<double>(column) * column_width;
    const double row_top = top + static_cast<double>(i % rows_per_column) * legend_row_pt;
    const Point sample = {left + 2 + marker_side_pt / 2, row_top + legend_row_pt / 2};
    if (row.code) {
      append_marker(svg, sample, *look_of(*row.code, palette));
    } else {
      // The radii keep the proportions of the spot in degrees: 2.2 / 3 equals 2.75 / 3.75.
      svg += "<ellipse cx=\"" + decimal(sample.x) + "\" cy=\"" + decimal(sample.y) + "\" rx=\"2.2\" ry=\"3\" " +
             std::string(blind_spot_stroke) + "/>\n";
    }
    // The baseline lies 0.36 of the text size, 2.7 points, under the row's middle, so that the
    // letters look centred beside the sample.
    append_text(svg, {left + 10, row_top + legend_row_pt / 2 + text_size_pt * 0.36}, "start", row.name);
  }
  return top + static_cast<double>(rows_per_column) * legend_row_pt;
}

std::string_view eye_caption(Eye eye) { return eye == Eye::right ? "Right eye (OD)" : "Left eye (OS)"; }

}  // namespace

// Reads pos, rec and the pattern's notes, and sets `size`. The body is built first, with y moving
// down as each block takes its room, because the height in the svg tag is known only after the
// legend is laid out.
std::string print_chart_svg(const FigureSettings& figure, const Palette& palette, FigureSize& size) {
  const PatternNotes notes = pattern_notes();
  // A title in the settings goes before the pattern's name; with neither, the title row takes no
  // room.
  const std::string title = !figure.title.empty() ? figure.title : notes.name.value_or("");
  std::string body;
  body += "<rect width=\"100%\" height=\"100%\" fill=\"" + std::string(white) + "\"/>\n";
  body += "<g font-family=\"" + std::string(font_family) + "\" font-size=\"" + decimal(text_size_pt) + "\" fill=\"" +
          std::string(black) + "\">\n";
  double y = margin_pt;
  if (!title.empty()) {
    append_text(body, {layout_width_pt / 2, y + title_size_pt * 0.8}, "middle", title,
                " font-size=\"" + decimal(title_size_pt) + "\" font-weight=\"bold\"");
    y += title_size_pt * 1.3;
  }
  if (notes.eye) {
    append_text(body, {layout_width_pt / 2, y + text_size_pt * 0.8}, "middle", eye_caption(*notes.eye));
    y += text_size_pt * 1.3;
  }
  y += 3;
  const double scale = projection::scale();
  // pt_per_px is chosen so that 30 degrees (pi / 6) projects to exactly chart_radius_pt, whatever
  // the projection's scale.
  const ChartPlace chart = {
      {layout_width_pt / 2, y + chart_radius_pt},
      chart_radius_pt / static_cast<double>(projection::projected_radius(projection::pi_over_6, scale))};
  if (notes.eye) {
    // As the patient sees: a right eye's temporal field is on the right.
    const bool right = *notes.eye == Eye::right;
    const double baseline = chart.centre.y + text_size_pt * 0.36;
    append_text(body, {chart.centre.x - chart_radius_pt - axis_label_gap_pt, baseline}, "end",
                right ? "nasal" : "temporal");
    append_text(body, {chart.centre.x + chart_radius_pt + axis_label_gap_pt, baseline}, "start",
                right ? "temporal" : "nasal");
  }
  y = chart.centre.y + chart_radius_pt + 4;
  append_text(body, {layout_width_pt / 2, y + text_size_pt * 0.8}, "middle", "Circles at 10\u00b0, 20\u00b0 and 30\u00b0",
              " fill=\"" + std::string(caption_grey) + "\"");
  y += text_size_pt * 1.3 + 2;
  body += "</g>\n";

  // SVG paints in document order: the grid, then the blind spot, then the squares, which so stay
  // on top.
  append_grid(body, chart);
  // Without a known eye the temporal side is unknown, so no spot is drawn. The legend gets this
  // same flag and lists the spot only when the chart shows it.
  const bool blind_spot = figure.blind_spot && notes.eye;
  if (blind_spot) append_blind_spot(body, blind_spot_outline(chart, *notes.eye));
  body += "<g stroke-width=\"0.35\">\n";
  for (int record = 0; record < position_count; ++record) {
    const PositionRecord& place = *pos[static_cast<std::size_t>(record)];
    const std::optional<MarkerLook> look = look_of(rec[static_cast<std::size_t>(record)], palette);
    // dx and dy are in the projection's pixels with dy positive upwards, hence the minus for SVG's
    // downward y.
    append_marker(body, {chart.centre.x + place.dx * chart.pt_per_px, chart.centre.y - place.dy * chart.pt_per_px}, *look);
  }
  body += "</g>\n";
  // Carries both the font and the stroke width, since append_legend writes texts and squares.
  body += "<g font-family=\"" + std::string(font_family) + "\" font-size=\"" + decimal(text_size_pt) + "\" fill=\"" +
          std::string(black) + "\" stroke-width=\"0.35\">\n";
  y = append_legend(body, legend_rows(notes, blind_spot), y, palette);
  body += "</g>\n";
  const double layout_height_pt = y + margin_pt;

  // A width of zero or less means the default width.
  const double width_mm = figure.width_mm > 0 ? figure.width_mm : print_width_mm;
  const double height_mm = width_mm * layout_height_pt / layout_width_pt;
  // The finished size after scaling, unlike the layout's points: at 170 mm the width is about 482
  // points while the viewBox stays at 240.9.
  size = {width_mm * pt_per_mm, height_mm * pt_per_mm};
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + decimal(width_mm) + "mm\" height=\"" +
         decimal(height_mm) + "mm\" viewBox=\"0 0 " + decimal(layout_width_pt) + " " + decimal(layout_height_pt) +
         "\">\n";
  if (!title.empty()) {
    svg += "<title>";
    append_escaped(svg, title);
    svg += "</title>\n";
  }
  // The description is not drawn anywhere in the figure; it is kept only in this element.
  if (notes.description) {
    svg += "<desc>";
    append_escaped(svg, *notes.description);
    svg += "</desc>\n";
  }
  return svg + body + "</svg>\n";
}
