// Canvas controls: rect transforms, labels, buttons, sliders, images, the joystick.
#pragma once

namespace eng {

class World;

class Ui {
 public:
  explicit Ui(World& world);
  ~Ui();
  // Delivers the presses and slider drags queued by the front end (the frame's step 1).
  void deliverQueued();

 private:
  World& world_;
};

}  // namespace eng
