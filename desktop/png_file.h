// Screenshots as PNG files, written with libpng.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace desktop {

// Writes `width` × `height` RGBA pixels, rows top down, as an opaque RGB PNG.
// Returns an empty string on success, otherwise what went wrong (naming the file).
std::string writePng(const std::filesystem::path& file, const std::uint8_t* rgba, int width, int height);

}  // namespace desktop
