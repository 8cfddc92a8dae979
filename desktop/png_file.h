// Screenshots as PNG files, written and read with libpng.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace desktop {

// Writes `width` × `height` RGBA pixels, rows top down, as an opaque RGB PNG.
// Returns an empty string on success, otherwise what went wrong (naming the file).
std::string writePng(const std::filesystem::path& file, const std::uint8_t* rgba, int width, int height);

// An opaque picture: three bytes per pixel, rows top down.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;

  const std::uint8_t* pixel(int x, int y) const { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
};

// Reads any PNG, converted to 8-bit RGB by libpng. Returns an empty string on success, otherwise what went
// wrong (naming the file); `out` is left alone then.
std::string readPng(const std::filesystem::path& file, RgbImage& out);

}  // namespace desktop
