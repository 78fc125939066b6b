// --render and --screenshot to SVG and PDF through the built program, checked
// with the tools a reader would use: the SVG parses (xmllint), and drawn at
// 640x480 (rsvg-convert) or printed (pdftoppm) every position's square has
// the colours the PNG has there; the PDF is one page with its fonts embedded
// (pdfinfo, pdffonts); names and title from --types and --title are text;
// and every bad --types file or figure option is refused before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chart_fixture.h"
#include "image/palette.h"
#include "image/png_image.h"
#include "model/screen_projection.h"
#include "model/shared_state.h"
#include "png_reading.h"
#include "test_support.h"

namespace {

// The screen chart is 640 by 480 pixels. Drawn at exactly this size, pixel (x, y) of the SVG can
// be compared with pixel (x, y) of the PNG; on the PDF page the same numbers are scaled to points.
constexpr int width_px = 640;
constexpr int height_px = 480;

// Absolute paths, so which tool runs does not depend on PATH.
const std::string xmllint = "/usr/bin/xmllint";
const std::string rsvg_convert = "/usr/bin/rsvg-convert";
const std::string pdfinfo = "/usr/bin/pdfinfo";
const std::string pdffonts = "/usr/bin/pdffonts";
const std::string pdftoppm = "/usr/bin/pdftoppm";
const std::string pdftotext = "/usr/bin/pdftotext";

// Why a test that reads figures with the checking tools cannot run here, or ""
// (scripts/deps.sh test installs them).
std::string missing_figure_tools() {
  // The pairs hold references to the path strings above, which live as long as the program, so
  // nothing is copied. The second member is the package named when the tool is missing.
  const std::pair<const std::string&, const char*> tools[] = {
      {xmllint, "libxml2-utils"}, {rsvg_convert, "librsvg2-bin"}, {pdfinfo, "poppler-utils"},
      {pdffonts, "poppler-utils"}, {pdftoppm, "poppler-utils"}, {pdftotext, "poppler-utils"}};
  for (const auto& [tool, package] : tools) {
    // Stops at the first missing tool, so the skip message names one package even when several are
    // absent.
    if (std::string why = missing_tool(tool, package); !why.empty()) return why;
  }
  // An empty answer means the tests may run; callers skip on anything else.
  return "";
}

// The tool runs inside `dir`, so arguments such as chart.svg and page.png are relative to the
// test's scratch directory and runs do not meet each other's files.
RunResult run_tool(const std::string& tool, const std::vector<std::string>& args,
                   const std::filesystem::path& dir) {
  return run_program(tool, args, {.working_dir = dir});
}

// Computes where each record's square lies by asking the projection code within the test process,
// not the built program. Element r belongs to record r, which lets callers index it together with
// the codes string.
std::vector<projection::Pixel> points_of_positions() {
  // The projection is read between preparing and releasing the shared state. The points are
  // collected by value, so the result stays usable after the release.
  prepare_chart_state(height_px);
  std::vector<projection::Pixel> points;
  points.reserve(position_count);
  for (int record = 0; record < position_count; ++record) points.push_back(projection::point_of(record));
  release_shared_state();
  return points;
}

// One code for every position, or the mix: every type and codes outside 0..6.
std::string codes_of_type(char type) { return std::string(position_count, type); }
// The ten characters repeat by record number: record 3 gets '3', record 7 gets '-', record 9 gets
// 'A' and record 10 starts again with '0'. Seven of each ten are types, the other three are codes
// outside the range.
std::string mixed_codes() {
  std::string codes;
  while (codes.size() < position_count) codes += "0123456-9A"[codes.size() % 10];
  return codes;
}

// The common form into which both the indexed PNG of the program and the RGBA PNGs of the tools
// are brought, so that one comparison serves for both. Pixels lie row by row from the top left.
struct RgbPicture {
  int width_px = 0;
  int height_px = 0;
  std::vector<Rgb> pixels;
  [[nodiscard]] Rgb at(int x, int y) const {
    // With a width of 640, (5, 2) is element 2 * 640 + 5 = 1285. The bounds-checked at() throws on
    // the empty picture a failed read returns, instead of reading past the vector.
    return pixels.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_px) + static_cast<std::size_t>(x));
  }
};

// Reads a picture a checking tool drew. A file that cannot be decoded is recorded as a test
// failure and comes back as an empty picture of size 0 by 0.
RgbPicture decoded(const std::string& path) {
  std::string error;
  // The decoder gets a view into these bytes, so the string has to outlive the call.
  const std::string bytes = read_whole_file(path);
  const std::optional<RgbaImage> image =
      decode_rgba_png({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, error);
  if (!image) {
    // ADD_FAILURE rather than an ASSERT, because gtest's ASSERT macros return without a value and
    // so do not compile in a function that returns one.
    ADD_FAILURE() << path << ": " << error;
    return {};
  }
  RgbPicture picture{image->width_px, image->height_px, {}};
  // Four bytes make one pixel and the fourth, alpha, is dropped: bytes 0 to 2 form the first
  // pixel, 4 to 6 the second. The test on i + 3 keeps the loop inside the vector if its length
  // were not a multiple of four.
  for (std::size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
    picture.pixels.push_back({image->pixels[i], image->pixels[i + 1], image->pixels[i + 2]});
  }
  return picture;
}

// Reads the program's own PNG, which stores palette indices. The palette must be the one the
// picture was rendered with, since the colours compared later are looked up in it.
RgbPicture png_picture(const std::string& path, const Palette& palette) {
  std::string error;
  const std::optional<IndexedImage> image = read_indexed_png(path, error, palette);
  if (!image) {
    ADD_FAILURE() << path << ": " << error;
    return {};
  }
  RgbPicture picture{image->width_px, image->height_px, {}};
  // at() throws for an index the palette does not have, so a stray index cannot turn into an
  // arbitrary colour.
  for (const std::uint8_t index : image->pixels) picture.pixels.push_back(palette.at(index));
  return picture;
}

// Colours are compared as text so that a failed check prints them readably: red 255, green 0, blue
// 128 becomes #ff0080.
std::string hex(const Rgb& rgb) {
  // Room for '#', six hex digits and the closing zero.
  char text[8] = {};
  std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb.r, rgb.g, rgb.b);
  return text;
}

// The position of record `code` in `codes` is a type 0..6.
bool is_type(char code) { return code >= '0' && code <= '6'; }

// Renders the same codes once as PNG and once as SVG, has rsvg-convert draw the SVG at the PNG's
// size, and compares pixels at each position. The PNG is the reference, so a palette or projection
// change has to reach both pictures to pass.
TEST(Figure, SvgSquaresHaveThePngColoursForEveryTypeAndPalette) {
  if (const std::string why = missing_figure_tools(); !why.empty()) GTEST_SKIP() << why;
  const std::vector<projection::Pixel> points = points_of_positions();
  // Eight inputs per palette: the mix, which brings in codes outside 0..6, and one file for each
  // type, so that each position is seen with each of the seven types.
  std::vector<std::string> code_files = {mixed_codes()};
  for (char type = '0'; type <= '6'; ++type) code_files.push_back(codes_of_type(type));
  for (const NamedPalette& named : named_palettes) {
    for (const std::string& codes : code_files) {
      // Twelve codes are enough to tell the inputs apart: the mix shows as 0123456-9A01, a single
      // type as twelve equal digits.
      SCOPED_TRACE(std::string(named.name) + " " + codes.substr(0, 12));
      ScratchDir dir;
      write_whole_file(dir.file("IN.DAT"), codes);
      const std::string palette = "--palette=" + std::string(named.name);
      // No --style here: the program refuses that option for a PNG. The SVG below needs
      // --style=screen, because the default look is the print figure, whose layout differs from
      // the PNG's.
      ASSERT_EQ(run_program(MORVILKA_BINARY, {palette, "--render=chart.png", "IN.DAT"}, {.working_dir = dir.path()})
                    .exit_code, 0);
      const RunResult svg = run_program(MORVILKA_BINARY, {palette, "--style=screen", "--render=chart.svg", "IN.DAT"},
                                        {.working_dir = dir.path()});
      ASSERT_EQ(svg.exit_code, 0) << svg.err;
      // A successful render is silent on both streams; joining them checks both at once.
      EXPECT_EQ(svg.out + svg.err, "");
      const RunResult lint = run_tool(xmllint, {"--noout", "chart.svg"}, dir.path());
      EXPECT_EQ(lint.exit_code, 0) << lint.err;
      const RunResult drawn = run_tool(
          rsvg_convert, {"--width=640", "--height=480", "--output=drawn.png", "chart.svg"}, dir.path());
      ASSERT_EQ(drawn.exit_code, 0) << drawn.err;

      const RgbPicture png = png_picture(dir.file("chart.png"), *named.palette);
      const RgbPicture vector = decoded(dir.file("drawn.png"));
      // The size is settled before any pixel is read, because a different width would shift each
      // row and make the comparisons below meaningless.
      ASSERT_EQ(vector.width_px, width_px);
      ASSERT_EQ(vector.height_px, height_px);
      for (int record = 0; record < position_count; ++record) {
        // The record number indexes the point and the code alike, so both must be in record order.
        const projection::Pixel p = points.at(static_cast<std::size_t>(record));
        // A code outside 0..6 leaves the inside as the grid left it, which
        // the SVG draws smoothed; its outline is exact as every square's is.
        if (is_type(codes[static_cast<std::size_t>(record)])) {
          EXPECT_EQ(hex(vector.at(p.x, p.y)), hex(png.at(p.x, p.y))) << "centre of record " << record;
        }
        // Points three pixels diagonally from the centre: for a centre at (100, 50) these are (97,
        // 47), (103, 47), (97, 53) and (103, 53). They are checked for codes outside the types
        // too.
        for (const auto& [dx, dy] : {std::pair{-3, -3}, {3, -3}, {-3, 3}, {3, 3}}) {
          EXPECT_EQ(hex(vector.at(p.x + dx, p.y + dy)), hex(png.at(p.x + dx, p.y + dy)))
              << "corner " << dx << "," << dy << " of record " << record;
        }
      }
    }
  }
}

// Follows names and title from the types file and the command line into both formats, first as
// searchable text, then by their place in the legend.
TEST(Figure, TypeNamesAndTitleAreText) {
  if (const std::string why = missing_figure_tools(); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  write_whole_file(dir.file("IN.DAT"), mixed_codes());
  // The file mixes a CRLF line end, an empty line and a name with an umlaut, all of which must be
  // accepted. A carriage return kept in the name would break the search for ">seen</text>" below.
  write_whole_file(dir.file("types.txt"), "1=seen\r\n\n2=not seen\n3=Rändern\n");
  for (const std::string picture : {"chart.svg", "chart.pdf"}) {
    // The angle brackets and the ampersand in the title test escaping: the SVG must hold them as
    // entities, while the text taken from the PDF shows them plain.
    const RunResult run = run_program(
        MORVILKA_BINARY,
        {"--style=screen", "--types=types.txt", "--title=Grid <left> & right", "--render=" + picture, "IN.DAT"},
        {.working_dir = dir.path()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
  }
  const std::string svg = read_whole_file(dir.file("chart.svg"));
  // The leading '>' and the closing tag pin the whole content of a text element, so "seen" is not
  // satisfied by "not seen", and a number and its name must be separate elements.
  for (const std::string text : {">seen</text>", ">not seen</text>", ">Rändern</text>", ">1 =</text>",
                                 ">Grid &lt;left&gt; &amp; right</text>", ">IFile: IN.DAT</text>"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
  // The "-" sends the text to standard output, where the test picks it up, instead of to a file.
  const RunResult text = run_tool(pdftotext, {"chart.pdf", "-"}, dir.path());
  ASSERT_EQ(text.exit_code, 0) << text.err;
  for (const std::string words : {"seen", "not seen", "Rändern", "Grid <left> & right", "OFile: chart.pdf"}) {
    EXPECT_NE(text.out.find(words), std::string::npos) << words << " in\n" << text.out;
  }
  // Each name on its legend row, beside the type's number and sample: in the
  // SVG at the same height as the row's "N =", in the printed page on its line.
  const RunResult laid_out = run_tool(pdftotext, {"-layout", "chart.pdf", "-"}, dir.path());
  ASSERT_EQ(laid_out.exit_code, 0) << laid_out.err;
  const std::vector<std::pair<std::string, std::string>> rows = {{"1 =", "seen"}, {"2 =", "not seen"}, {"3 =", "Rändern"}};
  for (const auto& [label, name] : rows) {
    const auto label_at = svg.find(">" + label + "</text>");
    const auto name_at = svg.find(">" + name + "</text>");
    ASSERT_NE(label_at, std::string::npos) << label;
    ASSERT_NE(name_at, std::string::npos) << name;
    // Finds the y of the element that holds the position `end`: back to its "<text ", then on to
    // the next y attribute. In <text x="10" y="24">seen</text> the 4 characters of ' y="' are
    // skipped and the substring up to the closing quote is 24.
    const auto height_of = [&](std::size_t end) {
      const std::size_t start = svg.rfind("<text ", end);
      // The space before y keeps the search from matching the end of another attribute's name,
      // such as dy.
      const std::size_t y = svg.find(" y=\"", start);
      return svg.substr(y + 4, svg.find('"', y + 4) - y - 4);
    };
    // The heights are compared as the text in the SVG, not as numbers, so both elements must write
    // the same digits.
    EXPECT_EQ(height_of(name_at), height_of(label_at)) << name << " is not on the row of " << label;
    bool on_its_line = false;
    for (const std::string& line : split(laid_out.out, '\n')) {
      // Assigns instead of accumulating: if several lines began with the label, the last one would
      // decide.
      if (line.starts_with(label)) on_its_line = line.find(name) != std::string::npos;
    }
    EXPECT_TRUE(on_its_line) << name << " is not on the printed line of " << label << " in\n" << laid_out.out;
  }
}

// The captions say what the screen shows: a UTF-8 name in the characters of
// the console font, '?' for one the font lacks.
TEST(Figure, CaptionsShowNamesAsTheScreenDoes) {
  ScratchDir dir;
  // The file name combines a character the caption must keep, ü, with one that must turn into a
  // question mark. The file itself keeps its real name; only the caption changes.
  write_whole_file(dir.file("Grün\u65e5.dat"), mixed_codes());
  const RunResult run =
      run_program(MORVILKA_BINARY, {"--style=screen", "--render=Maß.svg", "Grün\u65e5.dat"}, {.working_dir = dir.path()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string svg = read_whole_file(dir.file("Maß.svg"));
  // Input and output names are both checked, so the conversion has to cover the IFile and the
  // OFile caption.
  for (const std::string text : {">IFile: Grün?.dat</text>", ">OFile: Maß.svg</text>"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
}

// The PDF page: its size, one page, every font embedded, and the squares of
// types 1..6 in their colours where the chart, centred inside 20 mm margins
// at the widest that fits, puts them.
TEST(Figure, PdfIsOnePageWithEmbeddedFontsAndTheSquaresInPlace) {
  // Each paper is printed once for each type from 1 to 6, with all positions of that type, so one
  // wanted colour holds for the whole page.
  if (const std::string why = missing_figure_tools(); !why.empty()) GTEST_SKIP() << why;
  const std::vector<projection::Pixel> points = points_of_positions();
  // The sizes are in points, 72 to the inch: A4 is 210 mm * 72 / 25.4 = 595.276 wide, letter 8.5
  // in * 72 = 612. The row without an option fixes A4 as the default.
  const struct {
    std::string option;
    double width_pt;
    double height_pt;
    std::string size_line;
  } papers[] = {
      {"", 595.276, 841.89, "595.276 x 841.89 pts (A4)"},
      {"--paper=a4", 595.276, 841.89, "595.276 x 841.89 pts (A4)"},
      {"--paper=letter", 612, 792, "612 x 792 pts (letter)"},
  };
  // Two printed pixels per point, which leaves more than one printed pixel for each chart pixel.
  constexpr int dpi = 144;
  // 20 mm in points, about 56.69.
  const double margin_pt = 72.0 * 20.0 / 25.4;
  for (const auto& paper : papers) {
    for (char type = '1'; type <= '6'; ++type) {
      SCOPED_TRACE(paper.option + " type " + type);
      ScratchDir dir;
      write_whole_file(dir.file("IN.DAT"), codes_of_type(type));
      std::vector<std::string> words = {"--style=screen", "--render=chart.pdf", "IN.DAT"};
      // The default paper is tested by leaving the option out altogether; an empty string would
      // reach the program as an argument of its own.
      if (!paper.option.empty()) words.insert(words.begin(), paper.option);
      const RunResult run = run_program(MORVILKA_BINARY, words, {.working_dir = dir.path()});
      ASSERT_EQ(run.exit_code, 0) << run.err;

      const RunResult info = run_tool(pdfinfo, {"chart.pdf"}, dir.path());
      // The spaces belong to pdfinfo's column layout, and the newline after the 1 keeps a count
      // such as 10 from matching.
      EXPECT_NE(info.out.find("Pages:           1\n"), std::string::npos) << info.out;
      EXPECT_NE(info.out.find("Page size:       " + paper.size_line), std::string::npos) << info.out;
      const RunResult fonts = run_tool(pdffonts, {"chart.pdf"}, dir.path());
      ASSERT_EQ(fonts.exit_code, 0) << fonts.err;
      // Two heading lines, then one line per font: "name type encoding emb sub uni ...".
      std::istringstream lines(fonts.out);
      std::string line;
      int font_count = 0;
      for (int n = 0; std::getline(lines, line); ++n) {
        if (n < 2) continue;
        ++font_count;
        // The searches run over the whole line, so a "no" in any of the three columns emb, sub and
        // uni fails, not just one under emb.
        EXPECT_NE(line.find(" yes "), std::string::npos) << "not embedded: " << line;
        EXPECT_EQ(line.find(" no  "), std::string::npos) << "not embedded: " << line;
      }
      // Without this a PDF with no fonts at all would pass, since the loop above would have had
      // nothing to check.
      EXPECT_GE(font_count, 1) << fonts.out;

      // With -singlefile the picture is named page.png, without a page number added to the name.
      const RunResult printed =
          run_tool(pdftoppm, {"-r", std::to_string(dpi), "-png", "-singlefile", "chart.pdf", "page"}, dir.path());
      ASSERT_EQ(printed.exit_code, 0) << printed.err;
      const RgbPicture page = decoded(dir.file("page.png"));
      // The chart takes the largest scale that fits both ways. On A4 the width allows (595.276 -
      // 113.386) / 640 = 0.753 points per pixel and the height 1.518, so the width decides.
      const double pt_per_px =
          std::min((paper.width_pt - 2 * margin_pt) / width_px, (paper.height_pt - 2 * margin_pt) / height_px);
      // Centring the scaled chart: on A4 the left edge falls on the margin, 56.69 points, and the
      // top edge at (841.89 - 361.42) / 2 = 240.24 points.
      const double left_pt = (paper.width_pt - pt_per_px * width_px) / 2;
      const double top_pt = (paper.height_pt - pt_per_px * height_px) / 2;
      // The wanted palette entries are spelled out for types 1 to 6 in order, independent of the
      // program's own table: '1' takes the first number, 5, and '6' the last, 12.
      const Rgb wanted = vga_palette.at(static_cast<std::size_t>(std::vector<int>{5, 9, 3, 2, 14, 12}.at(
          static_cast<std::size_t>(type - '1'))));
      for (int record = 0; record < position_count; ++record) {
        const projection::Pixel p = points.at(static_cast<std::size_t>(record));
        // Adding 0.5 aims at the middle of the chart pixel. On A4 p.x = 320 gives 56.69 + 320.5 *
        // 0.753 = 298.01 points, which at 144 dpi is 596.03, so printed column 596.
        const auto x = static_cast<int>(std::floor((left_pt + (p.x + 0.5) * pt_per_px) * dpi / 72));
        const auto y = static_cast<int>(std::floor((top_pt + (p.y + 0.5) * pt_per_px) * dpi / 72));
        EXPECT_EQ(hex(page.at(x, y)), hex(wanted)) << "record " << record;
      }
    }
  }
}

// A session's --screenshot=FILE.svg is the figure --render draws for the
// codes it ends with; the extension counts in any case.
TEST(Figure, SvgScreenshotIsTheRenderedFigure) {
  ScratchDir dir;
  write_whole_file(dir.file("IN.DAT"), mixed_codes());
  // Neither run gives --style, so the figures compared are both in the default look.
  ASSERT_EQ(run_program(MORVILKA_BINARY, {"--render=chart.svg", "IN.DAT"}, {.working_dir = dir.path()}).exit_code, 0);
  // The session gets a directory of its own because chart.svg is its output file there, whereas in
  // the first directory that name is the reference picture.
  ScratchDir session_dir;
  write_whole_file(session_dir.file("IN.DAT"), mixed_codes());
  // The output is named like the picture so that both show the same captions.
  const RunResult session = run_program(
      MORVILKA_BINARY, {"--display=headless", "--screenshot=SHOT.SVG", "IN.DAT", "chart.svg"},
      {.working_dir = session_dir.path()});
  ASSERT_EQ(session.exit_code, 0) << session.err;
  // The comparison is byte for byte, so the screenshot may differ from the render in nothing, its
  // own file name included.
  EXPECT_EQ(read_whole_file(session_dir.file("SHOT.SVG")), read_whole_file(dir.file("chart.svg")));
}

// A word of `pdftotext -bbox`: its box in points and its text.
struct PdfWord {
  // The difference of y_max and y_min is the height of the font's box, from which the print test
  // works out the text size.
  double x_min = 0;
  double y_min = 0;
  double x_max = 0;
  double y_max = 0;
  std::string text;
};

// Picks the word elements out of pdftotext's output, relying on one element per line. The text is
// taken as written there, with entities such as &amp; left undecoded.
std::vector<PdfWord> pdf_words(const std::string& bbox_html) {
  std::vector<PdfWord> words;
  std::istringstream lines(bbox_html);
  std::string line;
  while (std::getline(lines, line)) {
    // Lines for the page and the document around it carry no word and are passed over.
    if (line.find("<word ") == std::string::npos) continue;
    const auto number = [&](const std::string& key) {
      // Steps over the key, the equals sign and the opening quote: for xMin that is 4 + 2
      // characters. std::stod then stops by itself at the closing quote.
      const std::size_t at = line.find(key + "=\"") + key.size() + 2;
      return std::stod(line.substr(at));
    };
    // The first '>' ends the opening tag, so the text runs from the next character up to </word>.
    const std::size_t text_at = line.find('>') + 1;
    words.push_back({number("xMin"), number("yMin"), number("xMax"), number("yMax"),
                     line.substr(text_at, line.find("</word>") - text_at)});
  }
  return words;
}

// What pdfinfo says after `key`: on its line.
std::string info_field(const std::string& info, const std::string& key) {
  const std::size_t at = info.find(key + ":");
  // An absent field gives an empty string, which then fails the caller's comparison with the
  // field's wanted value.
  if (at == std::string::npos) return "";
  // The length is what remains between the colon and the end of the line. The padding that pdfinfo
  // puts before the value is still in front and is stripped next.
  std::string value = info.substr(at + key.size() + 1, info.find('\n', at) - at - key.size() - 1);
  value.erase(0, value.find_first_not_of(' '));
  return value;
}

// The print figure of each eye, through the tools a reader uses: white
// where nothing is drawn, none of the editor's texts, nasal and temporal at
// the ends of the horizontal axis as the patient sees (a right eye's temporal
// field on the right), names of 40 characters whole, and at 85 mm every text
// at least 7 pt and every square at least 1.2 mm.
TEST(Figure, PrintFigureNamesEachEyesSidesInTextLargeEnoughForAColumn) {
  // Both names use the full 40 characters the figure has room for, and each ends in a word of its
  // own, "40ch" and "ok". Finding those last words later shows that nothing was cut off. The size
  // checks guard against an edit that changes the length.
  const std::string name_40 = "A pattern name of forty characters: 40ch";
  const std::string type_40 = "Catch trial: a type name of 40 chars, ok";
  ASSERT_EQ(name_40.size(), 40U);
  ASSERT_EQ(type_40.size(), 40U);
  // DejaVu Sans's ascent and descent, which pdftotext's boxes span, per em.
  constexpr double box_per_em = 1.164;
  constexpr double pt_per_mm = 72.0 / 25.4;
  for (const std::string eye : {"right", "left"}) {
    SCOPED_TRACE(eye);
    ScratchDir dir;
    write_whole_file(dir.file("IN.DAT"), mixed_codes());
    write_whole_file(dir.file("types.txt"), "1=" + type_40 + "\n");
    for (const std::string picture : {"chart.svg", "chart.pdf"}) {
      // Without --style and --width this is the print look at its default width, which the checks
      // below expect to be 85 mm.
      const RunResult run = run_program(
          MORVILKA_BINARY, {"--eye=" + eye, "--name=" + name_40, "--types=types.txt", "--blind-spot", "--render=" + picture, "IN.DAT"},
          {.working_dir = dir.path()});
      ASSERT_EQ(run.exit_code, 0) << run.err;
    }
    const std::string svg = read_whole_file(dir.file("chart.svg"));
    EXPECT_EQ(run_tool(xmllint, {"--noout", "chart.svg"}, dir.path()).exit_code, 0);
    for (const std::string editor_text : {"IFile", "OFile", "Esc", "RNr", "MORVILKA"}) {
      EXPECT_EQ(svg.find(editor_text), std::string::npos) << editor_text;
    }
    // Every square, in mm at the figure's 85 mm.
    const double view_width = std::stod(svg.substr(svg.find("viewBox=\"0 0 ") + 13));
    EXPECT_NE(svg.find("width=\"85mm\""), std::string::npos);
    int squares = 0;
    for (std::size_t at = svg.find("<rect x="); at != std::string::npos; at = svg.find("<rect x=", at + 1)) {
      const double side = std::stod(svg.substr(svg.find("width=\"", at) + 7));
      // Drawing units become millimetres through the ratio of 85 mm to the view width: in a view
      // 850 wide, a side of 12 would be exactly 1.2 mm.
      EXPECT_GE(side * 85.0 / view_width, 1.2);
      ++squares;
    }
    // Also makes sure that the loop found the squares at all. More rectangles than positions are
    // allowed, and they must pass the size check too.
    EXPECT_GE(squares, position_count);

    // Only the width is given, so the height is taken from the decoded picture when choosing the
    // points below.
    ASSERT_EQ(run_tool(rsvg_convert, {"--width=640", "--output=drawn.png", "chart.svg"}, dir.path()).exit_code, 0);
    const RgbPicture drawn = decoded(dir.file("drawn.png"));
    for (const auto& [x, y] : {std::pair{0, 0}, {drawn.width_px - 1, 0}, {0, drawn.height_px - 1}, {5, drawn.height_px / 2}}) {
      EXPECT_EQ(hex(drawn.at(x, y)), "#ffffff") << x << "," << y;
    }
    ASSERT_EQ(run_tool(pdftoppm, {"-r", "72", "-png", "-singlefile", "chart.pdf", "page"}, dir.path()).exit_code, 0);
    const RgbPicture page = decoded(dir.file("page.png"));
    // Sampled one pixel in from the corners: at 72 dpi a pixel is a point, and a page 240.945
    // points wide does not fill a whole number of pixels.
    EXPECT_EQ(hex(page.at(1, 1)), "#ffffff");
    EXPECT_EQ(hex(page.at(page.width_px - 2, page.height_px - 2)), "#ffffff");

    const RunResult info = run_tool(pdfinfo, {"chart.pdf"}, dir.path());
    // 85 mm * 72 / 25.4 = 240.945 points. Only the width is compared, as the height is left to the
    // figure.
    EXPECT_EQ(info_field(info.out, "Page size").substr(0, 7), "240.945") << info.out;
    const RunResult text = run_tool(pdftotext, {"-bbox", "chart.pdf", "-"}, dir.path());
    ASSERT_EQ(text.exit_code, 0) << text.err;
    EXPECT_NE(text.out.find(">40ch</word>"), std::string::npos) << "the name is cut";
    EXPECT_NE(text.out.find(">ok</word>"), std::string::npos) << "the type name is cut";
    const std::vector<PdfWord> words = pdf_words(text.out);
    const double page_width_pt = 85 * pt_per_mm;
    // -1 stands for not found. The assertions after the loop need a value of at least 0, so a
    // missing word cannot pass as one on the left half.
    double nasal_x = -1;
    double temporal_x = -1;
    for (const PdfWord& word : words) {
      // The box height divided by box heights per em gives the font size: text of 7 pt has a box
      // of 8.148 points. The 0.01 allows for rounding in the printed coordinates.
      EXPECT_GE((word.y_max - word.y_min) / box_per_em, 7.0 - 0.01) << word.text;
      EXPECT_GE(word.x_min, 0) << word.text;
      EXPECT_LE(word.x_max, page_width_pt) << word.text;
      if (word.text == "nasal") nasal_x = word.x_min;
      if (word.text == "temporal") temporal_x = word.x_min;
    }
    ASSERT_GE(nasal_x, 0);
    ASSERT_GE(temporal_x, 0);
    // Compares two truth values, so one line covers both eyes: for the right eye the word must lie
    // beyond the middle, 120.47 points, and for the left eye it must not.
    EXPECT_EQ(temporal_x > page_width_pt / 2, eye == "right") << "temporal at " << temporal_x;
    EXPECT_EQ(nasal_x > page_width_pt / 2, eye == "left") << "nasal at " << nasal_x;
    const std::string eye_words = eye == "right" ? "Right eye (OD)" : "Left eye (OS)";
    // A plain run is needed here because -bbox puts each word in an element of its own, where a
    // phrase such as "Right eye (OD)" cannot be found.
    const RunResult plain = run_tool(pdftotext, {"chart.pdf", "-"}, dir.path());
    EXPECT_NE(plain.out.find(eye_words), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("Blind spot"), std::string::npos) << plain.out;
  }
}

// With SOURCE_DATE_EPOCH two runs give the same bytes, the PDF dated then;
// the PDF names the pattern and the program; its page is the figure's own
// size, as wide as --width asks, unless --paper asks for a page.
TEST(Figure, PrintFigureIsTheSameBytesOnEveryRunAndSizedAsAsked) {
  // Sizes are compared as prefixes, so the print figures fix only their width: 17 cm is 481.89
  // points, 3.5 in is 252. The screen look at 85 mm also has a known height, 240.945 * 480 / 640 =
  // 180.709.
  const struct {
    std::vector<std::string> words;
    std::string page_size;
  } cases[] = {
      {{}, "240.945 x "},
      {{"--width=17cm"}, "481.89 x "},
      {{"--width=3.5in"}, "252 x "},
      {{"--paper=letter"}, "612 x 792 pts (letter)"},
      {{"--style=screen"}, "595.276 x 841.89 pts (A4)"},
      {{"--style=screen", "--width=85mm"}, "240.945 x 180.709 pts"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    SCOPED_TRACE(c.words.empty() ? "default" : c.words[0]);
    write_whole_file(dir.file("IN.DAT"), mixed_codes());
    // The name comes from this file beside the data, not from an option; the Title check below
    // depends on it.
    write_whole_file(dir.file("IN.DAT.json"), "{\"name\": \"Grid 24-2\", \"eye\": \"left\"}");
    std::vector<std::string> bytes;
    // Each picture twice, under the same name, which the screen's look shows.
    for (const std::string picture : {"chart.svg", "chart.pdf", "chart.svg", "chart.pdf"}) {
      std::vector<std::string> words;
      // --paper goes with a PDF only.
      for (const std::string& word : c.words) {
        // Leaving --paper out of the SVG runs lets one case serve both formats, since the program
        // refuses it there.
        if (!word.starts_with("--paper") || picture.ends_with(".pdf")) words.push_back(word);
      }
      words.push_back("--render=" + picture);
      words.emplace_back("IN.DAT");
      // The fixed time keeps the creation date in the PDF from differing between the two runs.
      const RunResult run =
          run_program(MORVILKA_BINARY, words, {.env = {{"SOURCE_DATE_EPOCH", "1700000000"}}, .working_dir = dir.path()});
      ASSERT_EQ(run.exit_code, 0) << run.err;
      bytes.push_back(read_whole_file(dir.file(picture)));
    }
    // The order of rendering was SVG, PDF, SVG, PDF, so 0 pairs with 2 and 1 with 3. EXPECT_TRUE
    // keeps whole files out of the failure message.
    EXPECT_TRUE(bytes[0] == bytes[2]) << "the SVG differs";
    EXPECT_TRUE(bytes[1] == bytes[3]) << "the PDF differs";
    const RunResult info = run_tool(pdfinfo, {"-isodates", "chart.pdf"}, dir.path());
    EXPECT_EQ(info_field(info.out, "CreationDate"), "2023-11-14T22:13:20Z") << info.out;
    EXPECT_EQ(info_field(info.out, "Creator"), "morvilka " MORVILKA_VERSION);
    EXPECT_TRUE(info_field(info.out, "Page size").starts_with(c.page_size)) << info.out;
    // The title is checked for print figures alone. The test for an empty list comes first because
    // the default case has no word 0.
    if (c.words.empty() || c.words[0] != "--style=screen") {
      EXPECT_EQ(info_field(info.out, "Title"), "Grid 24-2");
    }
  }
}

TEST(Figure, RefusedTypesAndOptionsSaySoAndWriteNothing) {
  const struct {
    std::string title;
    // Some cases fail before any types file matters, or point --types elsewhere; they leave this
    // empty and then no types.txt exists.
    std::string types_file;          // written as types.txt unless empty
    std::vector<std::string> words;
    // In this table 255 goes with options refused for what they say or how they are combined, and
    // 1 with trouble found in the files or in what is known about the data.
    int exit_code;
    // The complete error output, compared exactly, so a case with two bad lines must report both,
    // in file order and with nothing added.
    std::string err;
  } cases[] = {
      {"missing types file", "", {"--types=missing.txt", "--render=chart.svg", "IN.DAT"}, 1,
       "morvilka: missing.txt: cannot be read (No such file or directory)\n"},
      {"types file is a folder", "", {"--types=folder", "--render=chart.svg", "IN.DAT"}, 1,
       "morvilka: folder: cannot be read (Is a directory)\n"},
      {"not N=name", "1=seen\nseen\n", {"--types=types.txt", "--render=chart.svg", "IN.DAT"}, 1,
       "morvilka: types.txt:2: not a line N=name with a type N from 0 to 6\n"},
      {"type out of range", "7=seven\n", {"--types=types.txt", "--render=chart.pdf", "IN.DAT"}, 1,
       "morvilka: types.txt:1: not a line N=name with a type N from 0 to 6\n"},
      {"named twice, no name", "1=a\n1=b\n2=\n", {"--types=types.txt", "--render=chart.svg", "IN.DAT"}, 1,
       "morvilka: types.txt:2: type 1 is named twice\nmorvilka: types.txt:3: type 2 has no name after =\n"},
      {"name too long", "4=" + std::string(41, 'n') + "\n", {"--types=types.txt", "--render=chart.svg", "IN.DAT"}, 1,
       "morvilka: types.txt:1: the name has 41 characters; the figure has room for 40\n"},
      {"not UTF-8", "5=caf\xE9\n6=tab\there\n", {"--types=types.txt", "--render=chart.svg", "IN.DAT"}, 1,
       "morvilka: types.txt:1: the name is not UTF-8 text without control characters\n"
       "morvilka: types.txt:2: the name is not UTF-8 text without control characters\n"},
      // Non-characters: U+FFFE and U+FFFF, which XML refuses, and the others.
      {"U+FFFE in a name", "1=a\xEF\xBF\xBE\n", {"--types=types.txt", "--render=chart.svg", "IN.DAT"}, 1,
       "morvilka: types.txt:1: the name holds U+FFFE, a non-character that a figure cannot carry (an SVG with it "
       "is no XML); leave it out\n"},
      {"U+FFFF in the title", "", {"--title=a\xEF\xBF\xBF", "--render=chart.svg", "IN.DAT"}, 255,
       "morvilka: --title: the title holds U+FFFF, a non-character that a figure cannot carry (an SVG with it is no "
       "XML); leave it out\n"},
      {"U+FDD0 and U+10FFFE", "2=\xEF\xB7\x90\n3=\xF4\x8F\xBF\xBE\n", {"--types=types.txt", "--render=chart.pdf", "IN.DAT"},
       1,
       "morvilka: types.txt:1: the name holds U+FDD0, a non-character that a figure cannot carry (an SVG with it "
       "is no XML); leave it out\n"
       "morvilka: types.txt:2: the name holds U+10FFFE, a non-character that a figure cannot carry (an SVG with it "
       "is no XML); leave it out\n"},
      {"endless types", "", {"--types=/dev/zero", "--render=chart.svg", "IN.DAT"}, 1,
       "morvilka: /dev/zero is larger than 64 KiB, the most a file of type names may hold; it was not read "
       "further\n"},
      {"5,000 bad lines", cycled("bad\n", 4 * 5000),
       {"--types=types.txt", "--render=chart.svg", "IN.DAT"}, 1, [] {
         // The file has 20,000 characters in lines of four, so 5,000 bad lines, well under the 64
         // KiB limit. The first 20 are listed and the remaining 5000 - 20 = 4980 are only counted.
         std::string err;
         for (int line = 1; line <= 20; ++line) {
           err += "morvilka: types.txt:" + std::to_string(line) + ": not a line N=name with a type N from 0 to 6\n";
         }
         return err + "morvilka: types.txt: 4980 more problems not listed\n";
       }()},
      {"title too long for the screen", "", {"--style=screen", "--title=" + std::string(31, 't'), "--render=chart.svg", "IN.DAT"}, 255,
       "morvilka: --title: the title has 31 characters; the figure has room for 30\n"},
      {"title too long", "", {"--title=" + std::string(41, 't'), "--render=chart.pdf", "IN.DAT"}, 255,
       "morvilka: --title: the title has 41 characters; the figure has room for 40\n"},
      {"unknown style", "", {"--style=paper", "--render=chart.svg", "IN.DAT"}, 255,
       "morvilka: --style=paper is not a look: use --style=print or --style=screen\n"},
      {"width without a unit", "", {"--width=85", "--render=chart.svg", "IN.DAT"}, 255,
       "morvilka: --width=85 is not a width: use a length from 20 mm to 1 m in mm, cm or in, as in --width=85mm\n"},
      {"width too small", "", {"--width=1cm", "--render=chart.svg", "IN.DAT"}, 255,
       "morvilka: --width=1cm is not a width: use a length from 20 mm to 1 m in mm, cm or in, as in --width=85mm\n"},
      {"width for a PNG", "", {"--width=85mm", "--render=chart.png", "IN.DAT"}, 255,
       "morvilka: --style, --width and --blind-spot shape SVG and PDF pictures only: add --render=FILE.svg or .pdf\n"},
      {"blind spot in the screen's look", "", {"--style=screen", "--blind-spot", "--render=chart.svg", "IN.DAT"}, 255,
       "morvilka: --blind-spot marks print figures only: leave out --style=screen\n"},
      {"blind spot of no known eye", "", {"--blind-spot", "--render=chart.svg", "IN.DAT"}, 1,
       "morvilka: cannot mark the blind spot in chart.svg: the eye is not known; give --eye=right or --eye=left\n"},
      {"types for a PNG", "1=seen\n", {"--types=types.txt", "--render=chart.png", "IN.DAT"}, 255,
       "morvilka: --types and --title name things in SVG and PDF pictures only: "
       "add --render=FILE.svg or .pdf\n"},
      {"paper for an SVG", "", {"--paper=a4", "--render=chart.svg", "IN.DAT"}, 255,
       "morvilka: --paper sets the page of a PDF picture: add --render=FILE.pdf\n"},
      {"unknown paper", "", {"--paper=a5", "--render=chart.pdf", "IN.DAT"}, 255,
       "morvilka: --paper=a5 is not a paper size: use --paper=a4 or --paper=letter\n"},
      {"changes framed in an SVG", "", {"--diff", "--render=chart.svg", "IN.DAT", "IN.DAT"}, 255,
       "morvilka: --diff frames its changes in a PNG picture only: use --render=FILE.png\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ScratchDir dir;
    write_whole_file(dir.file("IN.DAT"), mixed_codes());
    // Made for each case, so that --types=folder meets a real directory and the listing below
    // starts the same way throughout.
    std::filesystem::create_directory(dir.path() / "folder");
    // The order matters, because the vector is compared element by element with what list_dir
    // returns; types.txt is therefore added at the end.
    std::vector<std::string> before = {"IN.DAT", "folder"};
    if (!c.types_file.empty()) {
      write_whole_file(dir.file("types.txt"), c.types_file);
      before.emplace_back("types.txt");
    }
    const RunResult run = run_program(MORVILKA_BINARY, c.words, {.working_dir = dir.path()});
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    // The unchanged listing shows that neither a picture nor a leftover temporary file was
    // written.
    EXPECT_EQ(list_dir(dir.path()), before);
  }
}

// The characters next to the refused ones stand in the figure, which stays
// valid: the SVG parses (xmllint), the PDF opens (pdfinfo).
TEST(Figure, CharactersBesideTheRefusedOnesMakeValidFigures) {
  // Guards the refusal from growing too wide: U+FFFD, U+FDCF and U+10FFFD come right before
  // refused characters and U+10000 right after one, so a range check off by one would show here.
  ScratchDir dir;
  write_whole_file(dir.file("IN.DAT"), mixed_codes());
  // U+FFFD, U+E000, U+FDCF, U+10000 and U+10FFFD.
  write_whole_file(dir.file("types.txt"), "1=\xEF\xBF\xBD\n2=\xEE\x80\x80\n3=\xEF\xB7\x8F\n4=\xF0\x90\x80\x80\n"
                                          "5=\xF4\x8F\xBF\xBD\n");
  for (const std::string picture : {"chart.svg", "chart.pdf"}) {
    SCOPED_TRACE(picture);
    const RunResult run = run_program(
        MORVILKA_BINARY, {"--types=types.txt", "--title=\xEF\xBF\xBD\xF4\x8F\xBF\xBD", "--render=" + picture, "IN.DAT"},
        {.working_dir = dir.path()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const RunResult check = picture.ends_with(".svg") ? run_tool(xmllint, {"--noout", picture}, dir.path())
                                                       : run_tool(pdfinfo, {picture}, dir.path());
    EXPECT_EQ(check.exit_code, 0) << check.err;
    // A tool may complain about a file and still exit with 0, so its error output must be empty
    // too.
    EXPECT_EQ(check.err, "");
  }
}

}  // namespace

// A program installed without its PDF module still makes every other
// picture, and says which module a PDF needs.
TEST(Figure, PdfWithoutTheModuleSaysSoAndWritesNothing) {
  ScratchDir dir;
  const std::filesystem::path program = dir.path() / "morvilka";
  // Only the program is copied, so the modules that lie beside the original in the build directory
  // are not beside this copy.
  std::filesystem::copy_file(MORVILKA_BINARY, program);
  write_whole_file(dir.file("IN.DAT"), mixed_codes());
  const RunResult pdf = run_program(program.string(), {"--render=chart.pdf", "IN.DAT"}, {.working_dir = dir.path()});
  EXPECT_EQ(pdf.exit_code, 1);
  EXPECT_EQ(pdf.out, "");
  EXPECT_EQ(pdf.err, "morvilka: cannot make the PDF chart.pdf: the PDF module morvilka-pdf.so is not installed\n");
  // The same two files as before the run: no chart.pdf, not even an empty one.
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"IN.DAT", "morvilka"}));
  // The same copy must still draw an SVG, which shows that the module is needed for the PDF alone.
  const RunResult svg = run_program(program.string(), {"--render=chart.svg", "IN.DAT"}, {.working_dir = dir.path()});
  EXPECT_EQ(svg.exit_code, 0) << svg.err;
}

// A module file beside the program that is not the module it is named for,
// or no module at all: the run says which file failed and how, writes
// nothing, and the other module's runs go on.
TEST(Figure, ABrokenModuleIsNamedAndNothingIsWritten) {
  // The built modules lie beside the program, and the cases borrow them from there to put one in
  // the other's place.
  const std::filesystem::path build_dir = std::filesystem::path(MORVILKA_BINARY).parent_path();
  struct Case {
    const char* module_name;
    std::filesystem::path module_bytes;   // empty: a file of text
    std::vector<std::string> words;
    // Only the beginning and the end of the message are fixed, because what stands between them
    // can depend on the scratch directory.
    std::string said_prefix;
    std::string said_suffix;
  };
  // Each module is tried two ways. A text file is not loadable at all, so the loader's own "file
  // too short" is passed on; the other module's file is a real library, so the program itself must
  // notice that it is the wrong kind.
  const std::vector<Case> cases = {
      {"morvilka-pdf.so", {}, {"--render=chart.pdf", "IN.DAT"}, "morvilka: cannot make the PDF chart.pdf: ",
       "morvilka-pdf.so: file too short\n"},
      {"morvilka-pdf.so", build_dir / "morvilka-window.so", {"--render=chart.pdf", "IN.DAT"},
       "morvilka: cannot make the PDF chart.pdf: ", "morvilka-pdf.so is not a morvilka PDF module\n"},
      {"morvilka-window.so", {}, {"IN.DAT", "OUT.DAT"}, "morvilka: cannot open a window: ",
       "morvilka-window.so: file too short\n"},
      {"morvilka-window.so", build_dir / "morvilka-pdf.so", {"IN.DAT", "OUT.DAT"}, "morvilka: cannot open a window: ",
       "morvilka-window.so is not a morvilka window module\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.module_name) + (c.module_bytes.empty() ? " of text" : " from " + c.module_bytes.string()));
    ScratchDir dir;
    const std::filesystem::path program = dir.path() / "morvilka";
    std::filesystem::copy_file(MORVILKA_BINARY, program);
    if (c.module_bytes.empty()) {
      // These 13 bytes are shorter than the header of a shared library, which is what the loader's
      // message is about.
      write_whole_file(dir.file(c.module_name), "not a module\n");
    } else {
      std::filesystem::copy_file(c.module_bytes, dir.path() / c.module_name);
    }
    write_whole_file(dir.file("IN.DAT"), mixed_codes());
    // Listed after the program, the module file and the data are in place, so a difference later
    // can only come from the run.
    const std::vector<std::string> before = list_dir(dir.path());
    const RunResult run = run_program(program.string(), c.words, {.working_dir = dir.path()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with(c.said_prefix) && run.err.ends_with(c.said_suffix)) << run.err;
    EXPECT_EQ(list_dir(dir.path()), before);
    // An SVG needs neither module, so it must succeed with the broken file still lying beside the
    // program.
    const RunResult svg = run_program(program.string(), {"--render=chart.svg", "IN.DAT"}, {.working_dir = dir.path()});
    EXPECT_EQ(svg.exit_code, 0) << svg.err;
  }
}
