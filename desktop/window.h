// The desktop front end: an SDL2 window with an OpenGL 3.3 core renderer, the
// UI painter, input mapping, sound and the ad video screen. It runs the frames
// of the world it is given and draws them; who decides when a frame runs (the
// real-time loop below, or a script's commands) is up to the program's composer.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace eng {
class World;
}

namespace desktop {

class FontSource;
class ScriptRecorder;

struct WindowSettings {
  int width = 1280;
  int height = 720;
  // Commands drive the game: the composer turns the player's input off, the
  // picture keeps its multisampling and a lost focus pauses nothing.
  bool scripted = false;
  // No frames and no sound while the window does not have the focus.
  bool pauseOnBlur = false;
};

class Window {
 public:
  // Opens the window and its sound device over `world`; the recorder, when
  // given, hears what the player does. Throws std::runtime_error saying what
  // is missing.
  Window(eng::World& world, const FontSource& font, const WindowSettings& settings, ScriptRecorder* recorder);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // A frame of the game: the player's input, the world's frame, the picture.
  void runFrame(float dt);
  // The picture of the world as it stands, without running a frame.
  void idle();
  // Saves the last picture as PNG: nullopt on success, else what went wrong.
  std::optional<std::string> screenshot(const std::string& file);

  bool closeRequested() const;
  bool vsync() const;
  // While the window does not have the focus, with pauseOnBlur.
  bool paused() const;
  long frames() const;
  // Off while a script drives the game, so that the player cannot change its course.
  void setUserInput(bool on);

 private:
  class Impl;
  eng::World& world_;
  std::unique_ptr<Impl> impl_;
};

// Runs frames in real time until the window closes, each as long as the last one
// took; each frame time goes to the recorder when there is one. Returns 0.
int runRealTime(Window& window, ScriptRecorder* recorder);

}  // namespace desktop
