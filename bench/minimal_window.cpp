// The floor of the window figures: the least an SDL2 program must do to show
// a 640x480 16-colour picture at a whole-number zoom. It opens the window,
// shows one full frame, then times N frames of each kind: full (every pixel
// converted into the window's surface at the zoom, and the whole surface
// sent), changed part (only what one editing key changes: the two status
// lines and two markers, painted and sent as three rectangles) and bare sends
// of those three rectangles. One line on standard output says
//   minimal window: framebuffer R; first frame at T s; full frame p50 .. ms,
//   p99 .. ms, max .. ms; changed part p50 ..; present only p50 ..; over N frames
// where T is the first frame's moment in seconds since the epoch, for timing
// it from the exec (bench/window_latency.sh). With --gap-ms=G it waits G ms
// before each changed part, as an editor waits for the next key, so that the
// part is timed from the same idle state as the program's key to frame.
// Usage: morvilka_minimal_window [--scale=N] [--frames=N] [--gap-ms=G]
#include <SDL.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr int width_px = 640;
constexpr int height_px = 480;

// The standard VGA colours as ARGB.
constexpr std::array<std::uint32_t, 16> argb_palette = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};

struct SdlVideo {
  SdlVideo() { started = SDL_Init(SDL_INIT_VIDEO) == 0; }
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  SdlVideo(SdlVideo&&) = delete;
  SdlVideo& operator=(SdlVideo&&) = delete;
  ~SdlVideo() { SDL_Quit(); }
  bool started = false;
};
struct WindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};

double ms_between(std::uint64_t start_count, std::uint64_t end_count) {
  return static_cast<double>(end_count - start_count) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
}

// Nearest-rank percentile, as the program's --stats computes it.
double percentile(std::vector<double> values_ms, double fraction) {
  if (values_ms.empty()) return 0.0;
  std::sort(values_ms.begin(), values_ms.end());
  const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values_ms.size())));
  return values_ms[std::clamp<std::size_t>(rank, 1, values_ms.size()) - 1];
}

bool parse_number(std::string_view word, std::string_view name, int& value) {
  if (!word.starts_with(name)) return false;
  const std::string_view text = word.substr(name.size());
  int parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc{} || end != text.data() + text.size() || parsed < 1) return false;
  value = parsed;
  return true;
}

// Converts the pixels inside `rect` into the surface, each a scale x scale block.
void paint(SDL_Surface* surface, const std::vector<std::uint8_t>& pixels, const SDL_Rect& rect, int scale) {
  auto* rows = static_cast<std::uint8_t*>(surface->pixels);
  for (int y = rect.y * scale; y < (rect.y + rect.h) * scale; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(y) * surface->pitch);
    const std::uint8_t* source = pixels.data() + static_cast<std::size_t>(y / scale) * width_px;
    for (int x = rect.x * scale; x < (rect.x + rect.w) * scale; ++x) row[x] = argb_palette[source[x / scale] & 15U];
  }
}

SDL_Rect scaled(const SDL_Rect& rect, int scale) {
  return SDL_Rect{rect.x * scale, rect.y * scale, rect.w * scale, rect.h * scale};
}

}  // namespace

int main(int argc, char** argv) {
  int scale = 2;
  int frames = 300;
  int gap_ms = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (!parse_number(word, "--scale=", scale) && !parse_number(word, "--frames=", frames) &&
        !parse_number(word, "--gap-ms=", gap_ms)) {
      std::fprintf(stderr, "usage: morvilka_minimal_window [--scale=N] [--frames=N] [--gap-ms=G]\n");
      return 2;
    }
  }

  // The same framebuffer as the program's window (the environment variable overrides it).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const SdlVideo video;
  if (!video.started) {
    std::fprintf(stderr, "minimal window: %s\n", SDL_GetError());
    return 1;
  }
  const std::unique_ptr<SDL_Window, WindowDeleter> window(SDL_CreateWindow(
      "minimal window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_px * scale, height_px * scale, 0));
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window.get()) : nullptr;
  if (surface == nullptr || surface->format->BytesPerPixel != 4 || surface->w < width_px * scale ||
      surface->h < height_px * scale) {
    std::fprintf(stderr, "minimal window: no 32-bit window surface of the size asked for (%s)\n", SDL_GetError());
    return 1;
  }
  // A picture of every colour in bands, so no row is uniform.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_px) * height_px, 0);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<std::uint8_t>((i % width_px / 40 + i / width_px / 30) % 16);
  }
  constexpr SDL_Rect whole{0, 0, width_px, height_px};
  // What one editing key changes: the status lines at the top left and two 7x7 markers.
  const std::array<SDL_Rect, 3> changed = {SDL_Rect{0, 0, 72, 32}, SDL_Rect{424, 236, 7, 7},
                                           SDL_Rect{344, 233, 7, 7}};
  std::array<SDL_Rect, 3> changed_on_surface = {};
  for (std::size_t i = 0; i < changed.size(); ++i) changed_on_surface.at(i) = scaled(changed.at(i), scale);
  paint(surface, pixels, whole, scale);
  SDL_UpdateWindowSurface(window.get());
  const double first_frame_s =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();

  std::vector<double> full_frame_ms;
  std::vector<double> changed_part_ms;
  std::vector<double> present_only_ms;
  for (int frame = 0; frame < frames; ++frame) {
    SDL_PumpEvents();
    pixels[static_cast<std::size_t>(frame) % pixels.size()] ^= 1U;   // a new picture each time
    const std::uint64_t full_start = SDL_GetPerformanceCounter();
    paint(surface, pixels, whole, scale);
    SDL_UpdateWindowSurface(window.get());
    const std::uint64_t full_end = SDL_GetPerformanceCounter();
    if (gap_ms > 0) SDL_Delay(static_cast<Uint32>(gap_ms));
    const std::uint64_t part_start = SDL_GetPerformanceCounter();
    for (const SDL_Rect& rect : changed) paint(surface, pixels, rect, scale);
    SDL_UpdateWindowSurfaceRects(window.get(), changed_on_surface.data(), static_cast<int>(changed_on_surface.size()));
    const std::uint64_t present_start = SDL_GetPerformanceCounter();
    SDL_UpdateWindowSurfaceRects(window.get(), changed_on_surface.data(), static_cast<int>(changed_on_surface.size()));
    const std::uint64_t present_end = SDL_GetPerformanceCounter();
    full_frame_ms.push_back(ms_between(full_start, full_end));
    changed_part_ms.push_back(ms_between(part_start, present_start));
    present_only_ms.push_back(ms_between(present_start, present_end));
  }

  const char* framebuffer = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  const auto print_times = [](const char* name, const std::vector<double>& times_ms) {
    std::printf("; %s p50 %.2f ms, p99 %.2f ms, max %.2f ms", name, percentile(times_ms, 0.50),
                percentile(times_ms, 0.99), percentile(times_ms, 1.0));
  };
  std::printf("minimal window: framebuffer %s; first frame at %.6f s",
              framebuffer != nullptr && std::string_view(framebuffer) != "0" ? "accelerated" : "native", first_frame_s);
  print_times("full frame", full_frame_ms);
  print_times("changed part", changed_part_ms);
  print_times("present only", present_only_ms);
  std::printf("; over %d frames\n", frames);
  return 0;
}
