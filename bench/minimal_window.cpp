// The floor of the window figures: the least an SDL2 program must do to show
// a 640x480 16-colour picture at a whole-number zoom. It opens the window,
// shows one full frame, then times N frames of each kind: full (every pixel
// converted into the texture, then presented), changed part (only what one
// editing key changes: the two status lines and one marker) and bare
// presents. One line on standard output says
//   minimal window: renderer R; first frame F ms; full frame p50 .. ms, p99 .. ms,
//   max .. ms; changed part p50 ..; present only p50 ..; over N frames
// Usage: morvilka_minimal_window [--scale=N] [--frames=N]
#include <SDL.h>

#include <algorithm>
#include <array>
#include <charconv>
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
struct RendererDeleter {
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct TextureDeleter {
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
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

// Converts the pixels inside `rect` into the texture.
bool upload(SDL_Texture* texture, const std::vector<std::uint8_t>& pixels, const SDL_Rect& rect) {
  void* locked = nullptr;
  int pitch_bytes = 0;
  if (SDL_LockTexture(texture, &rect, &locked, &pitch_bytes) != 0) return false;
  auto* rows = static_cast<std::uint8_t*>(locked);
  for (int y = 0; y < rect.h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(y) * pitch_bytes);
    const std::uint8_t* source =
        pixels.data() + static_cast<std::size_t>(rect.y + y) * width_px + static_cast<std::size_t>(rect.x);
    for (int x = 0; x < rect.w; ++x) row[x] = argb_palette[source[x] & 15U];
  }
  SDL_UnlockTexture(texture);
  return true;
}

void present(SDL_Renderer* renderer, SDL_Texture* texture) {
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
}

}  // namespace

int main(int argc, char** argv) {
  int scale = 2;
  int frames = 300;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (!parse_number(word, "--scale=", scale) && !parse_number(word, "--frames=", frames)) {
      std::fprintf(stderr, "usage: morvilka_minimal_window [--scale=N] [--frames=N]\n");
      return 2;
    }
  }

  const std::uint64_t start_count = SDL_GetPerformanceCounter();
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The same renderer choice as the program's window (environment variables override both).
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const SdlVideo video;
  if (!video.started) {
    std::fprintf(stderr, "minimal window: %s\n", SDL_GetError());
    return 1;
  }
  const std::unique_ptr<SDL_Window, WindowDeleter> window(SDL_CreateWindow(
      "minimal window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_px * scale, height_px * scale, 0));
  const std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(
      window ? SDL_CreateRenderer(window.get(), -1, 0) : nullptr);
  const std::unique_ptr<SDL_Texture, TextureDeleter> texture(
      renderer ? SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width_px,
                                   height_px)
               : nullptr);
  if (!texture) {
    std::fprintf(stderr, "minimal window: %s\n", SDL_GetError());
    return 1;
  }
  // A picture of every colour in bands, so no row is uniform.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_px) * height_px, 0);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<std::uint8_t>((i % width_px / 40 + i / width_px / 30) % 16);
  }
  constexpr SDL_Rect whole{0, 0, width_px, height_px};
  // What one editing key changes: the status lines at the top left and a 7x7 marker.
  constexpr SDL_Rect status_lines{0, 0, 72, 32};
  constexpr SDL_Rect marker{424, 236, 7, 7};
  if (!upload(texture.get(), pixels, whole)) {
    std::fprintf(stderr, "minimal window: %s\n", SDL_GetError());
    return 1;
  }
  present(renderer.get(), texture.get());
  const double first_frame_ms = ms_between(start_count, SDL_GetPerformanceCounter());

  std::vector<double> full_frame_ms;
  std::vector<double> changed_part_ms;
  std::vector<double> present_only_ms;
  for (int frame = 0; frame < frames; ++frame) {
    SDL_PumpEvents();
    pixels[static_cast<std::size_t>(frame) % pixels.size()] ^= 1U;   // a new picture each time
    const std::uint64_t full_start = SDL_GetPerformanceCounter();
    upload(texture.get(), pixels, whole);
    present(renderer.get(), texture.get());
    const std::uint64_t part_start = SDL_GetPerformanceCounter();
    upload(texture.get(), pixels, status_lines);
    upload(texture.get(), pixels, marker);
    present(renderer.get(), texture.get());
    const std::uint64_t present_start = SDL_GetPerformanceCounter();
    present(renderer.get(), texture.get());
    const std::uint64_t present_end = SDL_GetPerformanceCounter();
    full_frame_ms.push_back(ms_between(full_start, part_start));
    changed_part_ms.push_back(ms_between(part_start, present_start));
    present_only_ms.push_back(ms_between(present_start, present_end));
  }

  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer.get(), &info);
  const auto print_times = [](const char* name, const std::vector<double>& times_ms) {
    std::printf("; %s p50 %.2f ms, p99 %.2f ms, max %.2f ms", name, percentile(times_ms, 0.50),
                percentile(times_ms, 0.99), percentile(times_ms, 1.0));
  };
  std::printf("minimal window: renderer %s; first frame %.2f ms", info.name != nullptr ? info.name : "?",
              first_frame_ms);
  print_times("full frame", full_frame_ms);
  print_times("changed part", changed_part_ms);
  print_times("present only", present_only_ms);
  std::printf("; over %d frames\n", frames);
  return 0;
}
