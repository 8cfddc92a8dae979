// Touches, pointer release and screen size, as the game reads them each frame.
// The front end (window or driver) queues input between frames; the next frame
// takes it as its input before any component runs, so every component of a frame
// sees the same touches.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace eng {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// "began", "moved", "stationary", "ended", "canceled" (the driver's and the log's words).
std::string_view touchPhaseName(TouchPhase phase);
std::optional<TouchPhase> touchPhaseFromName(std::string_view name);

// Pixels from the lower-left corner of the screen.
struct Touch {
  int fingerId = 0;
  float x = 0, y = 0;
  TouchPhase phase = TouchPhase::Began;
};

// Pixels at each edge of the screen that cut-outs and system bars cover (a phone's
// notch, a browser's bars); the UI keeps its controls inside the rest.
struct Insets {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Insets&) const = default;
};

// The area inside the insets, from the lower left: origin, width and height in pixels,
// at least one pixel each way however large the insets are for the screen.
struct SafeArea {
  int x = 0, y = 0, width = 1, height = 1;
};

// The kind of input the player used last, for help that names its controls.
enum class Device { KeyboardMouse, Touch, Pad };

class Input {
 public:
  // Throws std::invalid_argument unless both are positive.
  Input(int screenWidth, int screenHeight);

  // Makes the input queued by the front end this frame's input; run first in every
  // frame. Last frame's touches and release are gone.
  void beginFrame();

  // --- what the game reads during a frame ---
  int touchCount() const { return static_cast<int>(current_.size()); }
  // Throws std::out_of_range for an index outside 0..touchCount()-1.
  const Touch& touch(int index) const;
  // The primary pointer button was released this frame.
  bool pointerReleased() const { return released_; }
  int screenWidth() const { return width_; }
  int screenHeight() const { return height_; }
  const Insets& insets() const { return insets_; }
  SafeArea safeArea() const;

  // --- front end ---
  // Takes effect at once (a window resize); throws std::invalid_argument unless both are positive.
  void setScreenSize(int width, int height);
  // Throws std::invalid_argument for a negative inset.
  void setInsets(const Insets& insets);
  // Touches appear in the next frame, in the order queued.
  void queueTouch(const Touch& touch);
  void queueRelease() { releaseQueued_ = true; }
  // What the player used last; keyboard and mouse until told otherwise.
  void noteDevice(Device d) { device_ = d; }
  Device device() const { return device_; }

 private:
  int width_, height_;
  Insets insets_;
  // Two buffers swapped each frame, so steady input allocates nothing.
  std::vector<Touch> current_, queued_;
  bool released_ = false;
  bool releaseQueued_ = false;
  Device device_ = Device::KeyboardMouse;
};

}  // namespace eng
