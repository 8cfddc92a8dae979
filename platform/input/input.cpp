/*
 * Touches and releases queued between frames wait until beginFrame makes them current, while size
 * and inset changes apply at once. Setters check their values before storing them, so safeArea can
 * rely on positive sizes and non-negative insets.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace eng {

namespace {
// Indexed by the enum's value, so the order must match TouchPhase.
constexpr std::string_view kPhaseNames[] = {"began", "moved", "stationary", "ended", "canceled"};

void checkSize(int w, int h) {
  if (w <= 0 || h <= 0)
    throw std::invalid_argument("screen size must be positive, got " + std::to_string(w) + "x" + std::to_string(h));
}
}  // namespace

std::string_view touchPhaseName(TouchPhase phase) { return kPhaseNames[static_cast<int>(phase)]; }

std::optional<TouchPhase> touchPhaseFromName(std::string_view name) {
  for (int i = 0; i < static_cast<int>(std::size(kPhaseNames)); ++i)
    if (kPhaseNames[i] == name) return static_cast<TouchPhase>(i);
  return std::nullopt;
}

void Input::setInsets(const Insets& i) {
  if (i.left < 0 || i.top < 0 || i.right < 0 || i.bottom < 0)
    throw std::invalid_argument("safe-area insets must not be negative");
  insets_ = i;
}

SafeArea Input::safeArea() const {
  // Insets wider than the screen leave its middle pixel.
  const auto span = [](int side, int low, int high, int& at, int& length) {
    length = side - low - high;
    at = low;
    // Side 100 with insets 70 and 60 gives -30, so one pixel at 70 remains; a low inset of 150 is
    // clamped to 99.
    if (length < 1) length = 1, at = std::clamp(low, 0, side - 1);
  };
  SafeArea a;
  span(width_, insets_.left, insets_.right, a.x, a.width);
  // Y counts upward, so bottom is the low inset.
  span(height_, insets_.bottom, insets_.top, a.y, a.height);
  return a;
}

Input::Input(int w, int h) : width_(w), height_(h) {
  checkSize(w, h);
  current_.reserve(16);
  queued_.reserve(16);
}

void Input::beginFrame() {
  current_.swap(queued_);
  // Must follow the swap: it now drops last frame's touches but keeps their capacity.
  queued_.clear();
  released_ = releaseQueued_;
  // Several releases queued between frames count as one, seen for one frame.
  releaseQueued_ = false;
}

const Touch& Input::touch(int index) const {
  if (index < 0 || index >= touchCount())
    throw std::out_of_range("touch " + std::to_string(index) + " does not exist; this frame has " +
                            std::to_string(touchCount()) + " touch(es)");
  return current_[static_cast<std::size_t>(index)];
}

void Input::setScreenSize(int w, int h) {
  checkSize(w, h);
  width_ = w;
  height_ = h;
}

void Input::queueTouch(const Touch& t) { queued_.push_back(t); }

}  // namespace eng
