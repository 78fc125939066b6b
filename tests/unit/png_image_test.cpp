// PNG pictures of the screen: a saved picture holds exactly its pixels with the
// VGA palette at 8 bits per pixel, pictures that other tools saved with fewer
// bits or another palette order read back as the same colour numbers, and
// every failure to save or read gives a reason instead of a picture.
//
// The chunks of saved files are checked by a small reader of their own here,
// and the pictures of "other tools" are made with libpng's simplified API, so
// that neither check goes through the code under test.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/png_image.h"
#include "png_reading.h"
#include "test_support.h"

namespace {

struct Chunk {
  std::string type;
  std::string data;
};

std::uint32_t big_endian_u32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8U) | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

// The chunks of a PNG file, in file order.
std::vector<Chunk> chunks_of(const std::string& file) {
  std::vector<Chunk> chunks;
  std::size_t at = 8;  // after the signature
  while (at + 12 <= file.size()) {
    const std::size_t length = big_endian_u32(file, at);
    chunks.push_back({file.substr(at + 4, 4), file.substr(at + 8, length)});
    at += 12 + length;
  }
  return chunks;
}

const Chunk& chunk_named(const std::vector<Chunk>& chunks, const std::string& type) {
  for (const Chunk& chunk : chunks) {
    if (chunk.type == type) return chunk;
  }
  throw std::runtime_error("no " + type + " chunk");
}

void append_big_endian_u32(std::string& bytes, std::uint32_t value) {
  for (const unsigned shift : {24U, 16U, 8U, 0U}) bytes += static_cast<char>((value >> shift) & 0xFFU);
}

// `file` with the data of its first chunk of `type` replaced, under a correct CRC.
std::string with_chunk_data(const std::string& file, const std::string& type, const std::string& data) {
  const std::size_t type_at = file.find(type);
  const std::size_t length_at = type_at - 4;
  const std::size_t old_end = type_at + 4 + big_endian_u32(file, length_at) + 4;
  const std::string body = type + data;
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  std::string chunk;
  append_big_endian_u32(chunk, static_cast<std::uint32_t>(data.size()));
  chunk += body;
  append_big_endian_u32(chunk, static_cast<std::uint32_t>(crc));
  return file.substr(0, length_at) + chunk + file.substr(old_end);
}

std::uint32_t rgb_of(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return (r << 16U) | (g << 8U) | b; }

int bit_depth_of(const std::string& file) { return static_cast<unsigned char>(chunk_named(chunks_of(file), "IHDR").data.at(8)); }

// Each pixel's colour number from its place, so that all 16 colours occur and
// a row or column slip changes what is read back.
IndexedImage sample_image(int width_px, int height_px) {
  IndexedImage image;
  image.width_px = width_px;
  image.height_px = height_px;
  for (int y = 0; y < height_px; ++y) {
    for (int x = 0; x < width_px; ++x) image.pixels.push_back(static_cast<std::uint8_t>((x * 7 + y * 3) % 16));
  }
  return image;
}

// Writes `indices` over `colours` (RGB) the way another program might: through
// libpng's simplified API, which picks the fewest bits per pixel the palette needs.
void write_with_simplified_api(const std::string& path, int width_px, int height_px,
                               const std::vector<std::uint8_t>& colours, const std::vector<std::uint8_t>& indices) {
  png_image picture{};
  picture.version = PNG_IMAGE_VERSION;
  picture.width = static_cast<png_uint_32>(width_px);
  picture.height = static_cast<png_uint_32>(height_px);
  picture.format = PNG_FORMAT_RGB_COLORMAP;
  picture.colormap_entries = static_cast<png_uint_32>(colours.size() / 3);
  ASSERT_NE(png_image_write_to_file(&picture, path.c_str(), 0, indices.data(), 0, colours.data()), 0)
      << picture.message;
}

TEST(PngImage, SavedPictureHoldsItsPixelsAndTheVgaPalette) {
  const ScratchDir scratch;
  const std::string path = scratch.file("chart.png");
  const IndexedImage image = sample_image(37, 23);  // odd sizes: no row padding can hide
  std::string error;
  ASSERT_TRUE(write_indexed_png(path, image, error)) << error;

  const std::string file = read_whole_file(path);
  const std::vector<Chunk> chunks = chunks_of(file);
  const std::string& header = chunk_named(chunks, "IHDR").data;
  EXPECT_EQ(big_endian_u32(header, 0), 37U);
  EXPECT_EQ(big_endian_u32(header, 4), 23U);
  EXPECT_EQ(static_cast<int>(header.at(8)), 8) << "bit depth";
  EXPECT_EQ(static_cast<int>(header.at(9)), PNG_COLOR_TYPE_PALETTE);

  const std::uint32_t vga_rgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                     0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  const std::string& palette = chunk_named(chunks, "PLTE").data;
  ASSERT_EQ(palette.size(), 16U * 3);
  for (std::size_t colour = 0; colour < 16; ++colour) {
    const auto part = [&](std::size_t i) { return static_cast<unsigned char>(palette.at(colour * 3 + i)); };
    EXPECT_EQ(rgb_of(part(0), part(1), part(2)), vga_rgb[colour]) << "palette entry " << colour;
    const Rgb& declared = vga_palette.at(colour);
    EXPECT_EQ(rgb_of(declared.r, declared.g, declared.b), vga_rgb[colour]) << "vga_palette " << colour;
  }

  const std::optional<IndexedImage> read = read_indexed_png(path, error);
  ASSERT_TRUE(read.has_value()) << error;
  EXPECT_EQ(read->width_px, 37);
  EXPECT_EQ(read->height_px, 23);
  EXPECT_EQ(read->pixels, image.pixels);
}

TEST(PngImage, PicturesOfOtherToolsReadAsColourNumbers) {
  struct Case {
    std::vector<int> colour_of_entry;  // the file's palette, as VGA colour numbers
    int bit_depth;
  };
  const Case cases[] = {
      {{15, 1}, 1},
      {{14, 0, 9, 4}, 2},
      {{3, 12, 7, 0, 15, 8, 1, 5, 2, 10, 6}, 4},
      {{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0}, 8},
  };
  const ScratchDir scratch;
  for (const Case& c : cases) {
    const int entries = static_cast<int>(c.colour_of_entry.size());
    SCOPED_TRACE(std::to_string(entries) + " palette entries");
    std::vector<std::uint8_t> colours;
    for (const int colour : c.colour_of_entry) {
      const Rgb& rgb = vga_palette.at(static_cast<std::size_t>(colour));
      colours.insert(colours.end(), {rgb.r, rgb.g, rgb.b});
    }
    const int width_px = 13;
    const int height_px = 5;
    std::vector<std::uint8_t> indices;
    std::vector<std::uint8_t> expected;
    for (int i = 0; i < width_px * height_px; ++i) {
      const int entry = (i * 5 + i / width_px) % entries;
      indices.push_back(static_cast<std::uint8_t>(entry));
      expected.push_back(static_cast<std::uint8_t>(c.colour_of_entry.at(static_cast<std::size_t>(entry))));
    }
    const std::string path = scratch.file("other-" + std::to_string(entries) + ".png");
    ASSERT_NO_FATAL_FAILURE(write_with_simplified_api(path, width_px, height_px, colours, indices));
    ASSERT_EQ(bit_depth_of(read_whole_file(path)), c.bit_depth);

    std::string error;
    const std::optional<IndexedImage> read = read_indexed_png(path, error);
    ASSERT_TRUE(read.has_value()) << error;
    EXPECT_EQ(read->width_px, width_px);
    EXPECT_EQ(read->height_px, height_px);
    EXPECT_EQ(read->pixels, expected);
  }
}

TEST(PngImage, FailedSaveGivesAReasonAndLeavesNoFile) {
  struct Case {
    std::string name;
    std::string path;         // empty: a file in the scratch folder
    IndexedImage image;
    std::string reason_part;
  };
  IndexedImage short_of_pixels = sample_image(10, 10);
  short_of_pixels.pixels.pop_back();
  IndexedImage colour_16 = sample_image(10, 10);
  colour_16.pixels.at(57) = 16;
  IndexedImage colour_255_last = sample_image(10, 10);
  colour_255_last.pixels.back() = 255;
  const ScratchDir scratch;
  const Case cases[] = {
      {"missing folder", scratch.file("missing/chart.png"), sample_image(4, 4), "/missing does not exist"},
      {"too few pixels", "", short_of_pixels, "99 pixels, not 10x10"},
      {"colour 16", "", colour_16, "has colour 16,"},
      {"colour 255 in the last pixel", "", colour_255_last, "has colour 255,"},
      {"empty picture", "", IndexedImage{}, "empty"},
      // libpng refuses it only after the file is open, so the file must go again.
      {"wider than libpng writes", "", sample_image(1'000'001, 1), "Invalid IHDR data"},
      // A full disk while libpng writes, and one noticed only when the file is closed.
      {"disk full mid-write", "/dev/full", sample_image(640, 480), "No space left on device"},
      {"disk full at close", "/dev/full", sample_image(1, 1), "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.path.empty() ? scratch.file("chart.png") : c.path;
    std::string error;
    EXPECT_FALSE(write_indexed_png(path, c.image, error));
    EXPECT_NE(error.find(c.reason_part), std::string::npos) << error;
    EXPECT_TRUE(list_dir(scratch.path()).empty());
  }
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full")) << "a device is never removed";
}

TEST(PngImage, UnreadablePictureGivesAReason) {
  const ScratchDir scratch;
  std::string error;
  const std::string good_path = scratch.file("good.png");
  ASSERT_TRUE(write_indexed_png(good_path, sample_image(64, 64), error)) << error;
  const std::string good = read_whole_file(good_path);

  write_whole_file(scratch.file("text.png"), "just some text, long enough to look like a header\n");
  write_whole_file(scratch.file("truncated.png"), good.substr(0, good.size() / 2));
  std::string bad_crc = good;
  const std::size_t idat_at = good.find("IDAT");
  const std::size_t crc_at = idat_at + 4 + big_endian_u32(good, idat_at - 4);
  bad_crc.at(crc_at) = static_cast<char>(~bad_crc.at(crc_at));
  write_whole_file(scratch.file("bad-crc.png"), bad_crc);
  const std::size_t eight_entries_bytes = 24;  // of 3 bytes each
  write_whole_file(scratch.file("short-palette.png"),
                   with_chunk_data(good, "PLTE", good.substr(good.find("PLTE") + 4, eight_entries_bytes)));
  // One entry short: the last colour number, 15, is the first index past the end.
  const std::size_t fifteen_entries_bytes = 45;
  write_whole_file(scratch.file("one-entry-short.png"),
                   with_chunk_data(good, "PLTE", good.substr(good.find("PLTE") + 4, fifteen_entries_bytes)));
  const std::vector<std::uint8_t> rgb_pixels(48, 0x80);  // 4x4 pixels of 3 bytes
  png_image rgb{};
  rgb.version = PNG_IMAGE_VERSION;
  rgb.width = 4;
  rgb.height = 4;
  rgb.format = PNG_FORMAT_RGB;
  ASSERT_NE(png_image_write_to_file(&rgb, scratch.file("rgb.png").c_str(), 0, rgb_pixels.data(), 0, nullptr), 0);
  ASSERT_NO_FATAL_FAILURE(write_with_simplified_api(scratch.file("not-vga.png"), 2, 1, {0x00, 0x00, 0x00, 0x12, 0x34, 0x56}, {0, 1}));

  struct Case {
    std::string name;
    std::string reason_part;
  };
  const Case cases[] = {
      {"missing.png", "No such file or directory"},
      {"text.png", "is not a PNG file"},
      {"rgb.png", "is not a palette picture"},
      {"not-vga.png", "#123456, which is none of the 16 VGA colours"},
      {"short-palette.png", "has a pixel of palette entry 14 beyond its 8 entries"},
      {"one-entry-short.png", "has a pixel of palette entry 15 beyond its 15 entries"},
      {"truncated.png", "ends inside the picture"},
      {"bad-crc.png", "CRC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    error.clear();
    EXPECT_FALSE(read_indexed_png(scratch.file(c.name), error).has_value());
    EXPECT_NE(error.find(c.reason_part), std::string::npos) << error;
    EXPECT_NE(error.find(c.name), std::string::npos) << "the reason names the file: " << error;
  }
}

}  // namespace
