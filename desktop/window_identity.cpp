/*
 * Gives the game's window its identity on Linux desktops: the class goes out through environment
 * variables that SDL reads, the icon through a PNG decoded in memory and handed to SDL.
 */
#include "desktop/window_identity.h"

#include <SDL.h>
#include <png.h>
#include <stdlib.h>

#include <vector>

#include "build_settings.h"

namespace desktop {

void nameWindowClass() {
  ::setenv("SDL_VIDEO_X11_WMCLASS", settings::kAppId, 0);
  ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", settings::kAppId, 0);
}

void setWindowIcon(SDL_Window* window) {
  const std::span<const unsigned char> file = windowIconPng();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Reading the header fills in width and height, which PNG_IMAGE_SIZE needs below together with
  // the chosen format.
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return;
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return;
  // The surface borrows the pixels of `rgba`, so the vector must outlive it.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), static_cast<int>(image.width),
                                                         static_cast<int>(image.height), 32,
                                                         static_cast<int>(image.width) * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace desktop
