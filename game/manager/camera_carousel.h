// The title carousel: the arrows step through the sixteen entries; the shown
// entry dresses its character (or shows its axe), sets the starting figures and
// the price, and writes the start button's label.
#pragma once

namespace game {

class camera;

class Carousel {
 public:
  explicit Carousel(camera& manager) : m_(manager) {}

  // The arrows: the next or the previous entry (wrapping round), then shown.
  void up();
  void down();
  // Shows the manager's selected entry (`male`).
  void showSelected();

 private:
  camera& m_;
};

}  // namespace game
