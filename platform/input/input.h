// Touches, pointer release and screen size, as the game reads them each frame.
#pragma once

namespace eng {

class Input {
 public:
  Input(int screenWidth, int screenHeight);
  // Makes the input queued by the front end this frame's input (the frame's step 1).
  void beginFrame();
  int screenWidth() const { return width_; }
  int screenHeight() const { return height_; }

 private:
  int width_, height_;
};

}  // namespace eng
