// The PNG files of the WebAssembly build, which has no PNG library: the page
// shows the screen itself and never asks for a picture, so saving one only
// says that this build has none.
#include "image/png_image.h"

namespace {

constexpr const char* no_png = "this build of morvilka reads and writes no PNG files";

}  // namespace

bool write_indexed_png(const std::string& /*path*/, const IndexedImage& /*image*/, std::string& error) {
  error = no_png;
  return false;
}
