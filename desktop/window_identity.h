// How the desktop knows the game's window: its class, which the desktop entry's
// StartupWMClass names (and which Wayland takes as the app id, the entry's own name),
// and its icon, drawn by dist/linux/make_icon.py and compiled in.
#pragma once

#include <span>

struct SDL_Window;

namespace desktop {

// Before SDL_Init: names the window class, unless the environment already does.
void nameWindowClass();
// Gives the window its icon; a picture that cannot be decoded leaves the window without one.
void setWindowIcon(SDL_Window* window);
// The icon as a PNG file (written at build time).
std::span<const unsigned char> windowIconPng();

}  // namespace desktop
