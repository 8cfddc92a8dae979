#include "platform/input/input.h"

namespace eng {

Input::Input(int w, int h) : width_(w), height_(h) {}
void Input::beginFrame() {}

}  // namespace eng
