// PictureView without a window: frames painted into plain SDL surfaces of
// several sizes (a whole zoom, a letterbox, any zoom up, a shrunk picture),
// checked pixel by pixel against the rule of each, the sizes the zoom rules
// give, and the way back from a surface point to a screen pixel.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/palette.h"
#include "window/picture_view.h"

namespace {

constexpr int screen_w_px = 640;
constexpr int screen_h_px = 480;

struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfaceHandle = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

std::uint32_t argb(int colour) {
  const Rgb& rgb = colorblind_palette.at(static_cast<std::size_t>(colour));
  return 0xFF000000U | (static_cast<std::uint32_t>(rgb.r) << 16U) | (static_cast<std::uint32_t>(rgb.g) << 8U) | rgb.b;
}

// The colour at a pixel of an RGB888 surface, whose top byte means nothing.
std::uint32_t at(const SDL_Surface* surface, int x, int y) {
  const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
  return 0xFF000000U | reinterpret_cast<const std::uint32_t*>(row)[x];
}

// How a surface pixel shows the screen pixels under it.
enum class Shown : std::uint8_t {
  repeated,   // the colour of the screen pixel it shows
  mixed,      // each channel between those of the two by two screen pixels around its centre
  kept,       // one of the colours of the screen pixels it covers, black only where all are
};

std::uint32_t channel(std::uint32_t argb, unsigned shift) { return (argb >> shift) & 0xFFU; }

// The screen columns (or rows) around surface column `at`'s centre, or under it.
std::array<int, 2> screen_span(Shown shown, int at, int shown_px, int screen_px) {
  if (shown == Shown::kept) return {at * screen_px / shown_px, ((at + 1) * screen_px + shown_px - 1) / shown_px - 1};
  const double centre = (at + 0.5) * screen_px / shown_px - 0.5;
  return {std::max(static_cast<int>(centre - 1.0 / 128), 0), std::min(static_cast<int>(centre + 1.0 / 128) + 1, screen_px - 1)};
}

// Every surface pixel: by the rule, from the screen pixels under it; black outside the picture.
testing::AssertionResult shows(const PictureView& view, const SDL_Surface* surface,
                               const std::vector<std::uint8_t>& pixels, Shown shown) {
  const SDL_Rect picture = view.picture_rect(surface->w, surface->h);
  for (int y = 0; y < surface->h; ++y) {
    for (int x = 0; x < surface->w; ++x) {
      const std::uint32_t found = at(surface, x, y);
      const auto pixel = view.screen_pixel_at(x, y, surface->w, surface->h);
      bool good = false;
      if (!pixel) {
        good = found == argb(0);
      } else if (shown == Shown::repeated) {
        good = found == argb(pixels[static_cast<std::size_t>((*pixel)[1]) * screen_w_px + static_cast<std::size_t>((*pixel)[0])]);
      } else {
        const std::array<int, 2> columns = screen_span(shown, x - picture.x, picture.w, screen_w_px);
        const std::array<int, 2> rows = screen_span(shown, y - picture.y, picture.h, screen_h_px);
        std::vector<std::uint32_t> under;
        for (int sy = rows[0]; sy <= rows[1]; ++sy) {
          for (int sx = columns[0]; sx <= columns[1]; ++sx) {
            under.push_back(argb(pixels[static_cast<std::size_t>(sy) * screen_w_px + static_cast<std::size_t>(sx)]));
          }
        }
        if (shown == Shown::kept) {
          const bool any_lit = std::any_of(under.begin(), under.end(), [](std::uint32_t c) { return c != argb(0); });
          good = std::find(under.begin(), under.end(), found) != under.end() && (found != argb(0) || !any_lit);
        } else {
          good = true;
          for (const unsigned shift : {16U, 8U, 0U}) {
            const auto [low, high] = std::minmax_element(under.begin(), under.end(), [&](std::uint32_t a, std::uint32_t b) {
              return channel(a, shift) < channel(b, shift);
            });
            good = good && channel(*low, shift) <= channel(found, shift) && channel(found, shift) <= channel(*high, shift);
          }
        }
      }
      if (!good) {
        return testing::AssertionFailure() << "surface pixel (" << x << ", " << y << ") of " << surface->w << "x"
                                           << surface->h << " is " << std::hex << found;
      }
    }
  }
  return testing::AssertionSuccess();
}

SurfaceHandle white_surface(int w_px, int h_px) {
  SurfaceHandle surface(SDL_CreateRGBSurfaceWithFormat(0, w_px, h_px, 32, SDL_PIXELFORMAT_RGB888));
  if (surface) SDL_FillRect(surface.get(), nullptr, 0xFFFFFFFFU);   // no black to begin with
  return surface;
}

bool same_pixels(const SDL_Surface* a, const SDL_Surface* b) {
  for (int y = 0; y < a->h; ++y) {
    for (int x = 0; x < a->w; ++x) {
      if (at(a, x, y) != at(b, x, y)) return false;
    }
  }
  return true;
}

TEST(PictureView, PaintsWholeThenOnlyTheChangedAreas) {
  struct Size {
    int w_px;
    int h_px;
    ZoomRule rule;
    SDL_Rect picture;
    Shown shown;
  };
  const Size sizes[] = {
      {1280, 960, ZoomRule::whole, {0, 0, 1280, 960}, Shown::repeated},    // zoom 2
      {1001, 700, ZoomRule::whole, {180, 110, 640, 480}, Shown::repeated}, // zoom 1, letterboxed
      {1280, 960, ZoomRule::any, {0, 0, 1280, 960}, Shown::repeated},      // any zoom, here a whole one
      {1001, 700, ZoomRule::any, {34, 0, 933, 700}, Shown::mixed},         // any zoom
      {1366, 768, ZoomRule::full_screen, {171, 0, 1024, 768}, Shown::mixed},
      {500, 300, ZoomRule::whole, {50, 0, 400, 300}, Shown::kept},         // shrunk, keeping the aspect
      {641, 481, ZoomRule::any, {0, 0, 641, 480}, Shown::mixed},           // one column more than zoom 1
  };
  for (const Size& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.w_px << "x" << size.h_px << " by rule " << static_cast<int>(size.rule));
    const SurfaceHandle surface = white_surface(size.w_px, size.h_px);
    ASSERT_TRUE(surface) << SDL_GetError();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(screen_w_px) * screen_h_px);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 640) % 16);
    PictureView view(colorblind_palette);
    view.set_zoom_rule(size.rule);
    const std::vector<PixelRect> none;
    const std::vector<SDL_Rect> first = view.paint(Frame{pixels, screen_w_px, screen_h_px, none}, surface.get());
    ASSERT_EQ(first.size(), 1U);
    EXPECT_EQ(first[0].w, size.w_px);
    const SDL_Rect picture = view.picture_rect(size.w_px, size.h_px);
    EXPECT_EQ((std::vector<int>{picture.x, picture.y, picture.w, picture.h}),
              (std::vector<int>{size.picture.x, size.picture.y, size.picture.w, size.picture.h}));
    EXPECT_TRUE(shows(view, surface.get(), pixels, size.shown));

    // Two areas change, one of them a single column at the right edge; what
    // is painted of them matches a picture painted whole.
    const std::vector<PixelRect> changed = {{0, 0, 71, 31}, {639, 100, 639, 200}};
    for (const PixelRect& area : changed) {
      for (int y = area.top_px; y <= area.bottom_px; ++y) {
        for (int x = area.left_px; x <= area.right_px; ++x) pixels[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)] ^= 5U;
      }
    }
    const std::vector<SDL_Rect> painted = view.paint(Frame{pixels, screen_w_px, screen_h_px, changed}, surface.get());
    EXPECT_EQ(painted.size(), changed.size());
    EXPECT_TRUE(shows(view, surface.get(), pixels, size.shown));
    const SurfaceHandle whole = white_surface(size.w_px, size.h_px);
    ASSERT_TRUE(whole) << SDL_GetError();
    PictureView fresh(colorblind_palette);
    fresh.set_zoom_rule(size.rule);
    fresh.paint(Frame{pixels, screen_w_px, screen_h_px, none}, whole.get());
    EXPECT_TRUE(same_pixels(surface.get(), whole.get()));
  }
}

// One-pixel lines across, down and diagonal, shrunk into smaller windows,
// stay unbroken: the surface pixel over each pixel of a line shows it.
TEST(PictureView, ShrunkPictureKeepsOnePixelLines) {
  constexpr int across_y = 239;
  constexpr int down_x = 319;
  constexpr int diagonal_left_x = 80;   // the diagonal runs through (y + 80, y)
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(screen_w_px) * screen_h_px, 0);
  const auto put = [&](int x, int y) { pixels[static_cast<std::size_t>(y) * screen_w_px + static_cast<std::size_t>(x)] = 15; };
  for (int x = 0; x < screen_w_px; ++x) put(x, across_y);
  for (int y = 0; y < screen_h_px; ++y) {
    put(down_x, y);
    put(y + diagonal_left_x, y);
  }
  for (const SDL_Point size : {SDL_Point{500, 300}, SDL_Point{320, 240}, SDL_Point{123, 97}}) {
    SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
    const SurfaceHandle surface = white_surface(size.x, size.y);
    ASSERT_TRUE(surface) << SDL_GetError();
    PictureView view(vga_palette);
    view.paint(Frame{pixels, screen_w_px, screen_h_px, {}}, surface.get());
    const SDL_Rect picture = view.picture_rect(size.x, size.y);
    const auto surface_x = [&](int x) { return picture.x + x * picture.w / screen_w_px; };
    const auto surface_y = [&](int y) { return picture.y + y * picture.h / screen_h_px; };
    const std::uint32_t white = 0xFFFFFFFFU;
    for (int x = 0; x < screen_w_px; ++x) EXPECT_EQ(at(surface.get(), surface_x(x), surface_y(across_y)), white) << x;
    for (int y = 0; y < screen_h_px; ++y) {
      EXPECT_EQ(at(surface.get(), surface_x(down_x), surface_y(y)), white) << y;
      EXPECT_EQ(at(surface.get(), surface_x(y + diagonal_left_x), surface_y(y)), white) << y;
    }
  }
}

// The size of the picture in rooms of several sizes, by each zoom rule.
TEST(FittedSize, ByZoomRule) {
  struct Case {
    int room_w_px;
    int room_h_px;
    ZoomRule rule;
    int w_px;
    int h_px;
  };
  const Case cases[] = {
      {1280, 1024, ZoomRule::whole, 1280, 960},
      {1280, 1024, ZoomRule::any, 1280, 960},
      {1280, 1024, ZoomRule::full_screen, 1280, 960},   // a whole zoom leaves 6% empty
      {1366, 768, ZoomRule::whole, 640, 480},
      {1366, 768, ZoomRule::any, 1024, 768},
      {1366, 768, ZoomRule::full_screen, 1024, 768},    // zoom 1 would leave 71% empty
      {1920, 1080, ZoomRule::whole, 1280, 960},
      {1920, 1080, ZoomRule::full_screen, 1440, 1080},  // zoom 2 would leave 41% empty
      {2560, 1440, ZoomRule::full_screen, 1920, 1440},  // zoom 3 leaves exactly a quarter
      {2560, 1441, ZoomRule::full_screen, 1921, 1441},  // ... and a little more
      {641, 481, ZoomRule::whole, 640, 480},
      {641, 481, ZoomRule::any, 641, 480},
      {600, 400, ZoomRule::whole, 533, 400},            // too small for zoom 1: shrunk by every rule
      {600, 400, ZoomRule::any, 533, 400},
      {600, 400, ZoomRule::full_screen, 533, 400},
      {500, 300, ZoomRule::whole, 400, 300},
      {320, 400, ZoomRule::whole, 320, 240},
  };
  for (const Case& c : cases) {
    const SDL_Point size = fitted_size(c.room_w_px, c.room_h_px, screen_w_px, screen_h_px, c.rule);
    EXPECT_EQ((std::array<int, 2>{size.x, size.y}), (std::array<int, 2>{c.w_px, c.h_px}))
        << c.room_w_px << "x" << c.room_h_px << " by rule " << static_cast<int>(c.rule);
  }
}

TEST(PictureView, PointsOutsideThePictureShowNoPixel) {
  PictureView view(vga_palette);
  const SurfaceHandle surface(SDL_CreateRGBSurfaceWithFormat(0, 1400, 960, 32, SDL_PIXELFORMAT_RGB888));
  ASSERT_TRUE(surface) << SDL_GetError();
  const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(screen_w_px) * screen_h_px, 0);
  const std::vector<PixelRect> none;
  view.paint(Frame{pixels, screen_w_px, screen_h_px, none}, surface.get());
  // Zoom 2, with 60 black columns on each side.
  EXPECT_FALSE(view.screen_pixel_at(59, 10, 1400, 960));
  EXPECT_EQ(view.screen_pixel_at(60, 0, 1400, 960), (std::array<int, 2>{0, 0}));
  EXPECT_EQ(view.screen_pixel_at(1339, 959, 1400, 960), (std::array<int, 2>{639, 479}));
  EXPECT_FALSE(view.screen_pixel_at(1340, 10, 1400, 960));
  EXPECT_FALSE(view.screen_pixel_at(100, 960, 1400, 960));
}

}  // namespace
