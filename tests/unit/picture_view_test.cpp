// PictureView without a window: frames painted into plain SDL surfaces of
// several sizes (a whole zoom, a letterbox, a shrunk picture), checked pixel
// by pixel against the nearest-neighbour rule, and the way back from a
// surface point to a screen pixel.
#include <gtest/gtest.h>

#include <SDL.h>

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

// Every surface pixel: the colour of the screen pixel it shows, black outside the picture.
testing::AssertionResult shows(const PictureView& view, const SDL_Surface* surface,
                               const std::vector<std::uint8_t>& pixels) {
  for (int y = 0; y < surface->h; ++y) {
    for (int x = 0; x < surface->w; ++x) {
      const auto pixel = view.screen_pixel_at(x, y, surface->w, surface->h);
      const std::uint32_t expected =
          pixel ? argb(pixels[static_cast<std::size_t>((*pixel)[1]) * screen_w_px + static_cast<std::size_t>((*pixel)[0])])
                : argb(0);
      if (at(surface, x, y) != expected) {
        return testing::AssertionFailure() << "surface pixel (" << x << ", " << y << ") of " << surface->w << "x"
                                           << surface->h << " is " << std::hex << at(surface, x, y) << ", not "
                                           << expected;
      }
    }
  }
  return testing::AssertionSuccess();
}

TEST(PictureView, PaintsWholeThenOnlyTheChangedAreas) {
  struct Size {
    int w_px;
    int h_px;
    SDL_Rect picture;
    std::size_t areas_shown;   // a shrunk picture leaves out some screen columns
  };
  const Size sizes[] = {
      {1280, 960, {0, 0, 1280, 960}, 2},     // zoom 2
      {1001, 700, {180, 110, 640, 480}, 2},  // zoom 1, letterboxed
      {500, 300, {50, 0, 400, 300}, 1},      // shrunk, keeping the aspect: column 639 is not shown
  };
  for (const Size& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.w_px << "x" << size.h_px);
    const SurfaceHandle surface(SDL_CreateRGBSurfaceWithFormat(0, size.w_px, size.h_px, 32, SDL_PIXELFORMAT_RGB888));
    ASSERT_TRUE(surface) << SDL_GetError();
    SDL_FillRect(surface.get(), nullptr, 0xFFFFFFFFU);   // no black to begin with
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(screen_w_px) * screen_h_px);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 640) % 16);
    PictureView view(colorblind_palette);
    const std::vector<PixelRect> none;
    const std::vector<SDL_Rect> first = view.paint(Frame{pixels, screen_w_px, screen_h_px, none}, surface.get());
    ASSERT_EQ(first.size(), 1U);
    EXPECT_EQ(first[0].w, size.w_px);
    const SDL_Rect picture = view.picture_rect(size.w_px, size.h_px);
    EXPECT_EQ((std::vector<int>{picture.x, picture.y, picture.w, picture.h}),
              (std::vector<int>{size.picture.x, size.picture.y, size.picture.w, size.picture.h}));
    EXPECT_TRUE(shows(view, surface.get(), pixels));

    // Two areas change, one of them a single column at the right edge.
    const std::vector<PixelRect> changed = {{0, 0, 71, 31}, {639, 100, 639, 200}};
    for (const PixelRect& area : changed) {
      for (int y = area.top_px; y <= area.bottom_px; ++y) {
        for (int x = area.left_px; x <= area.right_px; ++x) pixels[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)] ^= 5U;
      }
    }
    const std::vector<SDL_Rect> painted = view.paint(Frame{pixels, screen_w_px, screen_h_px, changed}, surface.get());
    EXPECT_EQ(painted.size(), size.areas_shown);
    EXPECT_TRUE(shows(view, surface.get(), pixels));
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
