/*
 * Writes RGBA pixels to a PNG without their alpha and reads PNGs back as RGB, reporting failure as
 * text rather than by exception. Writing uses libpng's row interface, whose errors jump back to a
 * setjmp point; reading uses its simplified interface, which returns a status and a message.
 */
#include "desktop/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace desktop {

std::string writePng(const std::filesystem::path& file, const std::uint8_t* rgba, int width, int height) {
  if (width <= 0 || height <= 0) return "cannot write " + file.string() + ": the frame is empty";
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return "cannot write " + file.string() + ": " + std::strerror(errno);

  // Without handlers of its own, the writer gets libpng's default error handling, which ends in a
  // longjmp to the buffer set below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(out);
    return "cannot write " + file.string() + ": libpng does not start";
  }
  // Built before setjmp so that the vector is still alive after a jump and is freed by the normal
  // return.
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return "cannot write " + file.string() + ": libpng failed";
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // The cast comes first so that the offset is computed in size_t and cannot overflow an int on
    // a large frame.
    const std::uint8_t* src = rgba + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      row[x * 3 + 0] = src[x * 4 + 0];
      row[x * 3 + 1] = src[x * 4 + 1];
      row[x * 3 + 2] = src[x * 4 + 2];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only here, so a full disk can first show up as a failed
  // close.
  if (std::fclose(out) != 0) return "cannot write " + file.string() + ": " + std::strerror(errno);
  return {};
}

std::string readPng(const std::filesystem::path& file, RgbImage& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) {
    // libpng's message for a file it cannot open is a bare "fopen failed"; errno says why.
    const int err = errno;
    std::string why = image.message;
    png_image_free(&image);
    if (!std::filesystem::exists(file)) return "cannot read " + file.string() + ": " + std::strerror(err ? err : ENOENT);
    return "cannot read " + file.string() + ": " + why;
  }
  // The format must be set before PNG_IMAGE_SIZE, which works out the buffer size from it.
  image.format = PNG_FORMAT_RGB;
  RgbImage read;
  read.width = static_cast<int>(image.width);
  read.height = static_cast<int>(image.height);
  read.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, read.rgb.data(), 0, nullptr)) {
    std::string why = image.message;
    png_image_free(&image);
    return "cannot read " + file.string() + ": " + why;
  }
  // Filled in a local first, so a failed read leaves the caller's picture untouched.
  out = std::move(read);
  return {};
}

}  // namespace desktop
