/*
 * Draws the card shown over a playing video and turns a press on its cross into an early end. The
 * free functions derive the layout from the screen size, in pixels counted from the lower left.
 * paint and press both take the button's square from adCloseButton, so the drawn cross and the
 * tested area agree as long as both get the same width and height. AdScreen keeps no state: the
 * times come in with each paint.
 */
#include "desktop/ad_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "desktop/ui_painter.h"
#include "game/text/texts.h"
#include "platform/ads/ad_network.h"

namespace desktop {

namespace {
// The card's measures scale with the screen's shorter side: 1 on a 720-pixel one.
float unitOf(int width, int height) { return static_cast<float>(std::min(width, height)) / 720.0f; }
}  // namespace

eng::Rect adCloseButton(int width, int height) {
  const float side = std::clamp(static_cast<float>(std::min(width, height)) * 0.09f, 36.0f, 96.0f);
  const float margin = side * 0.4f;
  const float right = static_cast<float>(width) - margin, top = static_cast<float>(height) - margin;
  return {right - side, top - side, right, top};
}

TextBox adTitleBox(int width, int height) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  TextBox title;
  title.left = 0, title.bottom = h * 0.45f, title.width = w, title.height = h * 0.2f;
  title.pixelSize = std::max(12, static_cast<int>(96 * unitOf(width, height)));
  title.hAlign = HAlign::Center, title.vAlign = VAlign::Middle;
  return title;
}

TextBox adCountdownBox(int width, int height) {
  const float h = static_cast<float>(height);
  TextBox count = adTitleBox(width, height);
  count.bottom = h * 0.3f, count.height = h * 0.12f;
  count.pixelSize = std::max(10, static_cast<int>(40 * unitOf(width, height)));
  return count;
}

int adCountdownSeconds(float secondsLeft) {
  // Written as a negated comparison so that a NaN also gives 0.
  if (!(secondsLeft > 0)) return 0;
  // The small offset absorbs float error just above a whole second: 5.00005 shows 5, while 5.2
  // shows 6.
  return static_cast<int>(std::ceil(secondsLeft - 1e-4f));
}

void AdScreen::paint(UiPainter& painter, int width, int height, float secondsLeft, float totalSeconds,
                     double time) const {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float unit = unitOf(width, height);
  painter.begin(width, height);
  painter.rect({0, 0, w, h}, {0.05f, 0.06f, 0.09f, 1});
  // The "video": soft discs drifting across the card.
  for (int i = 0; i < 6; ++i) {
    // The speed and phase differ per disc, so they don't move in step. The centres stay between
    // 12% and 88% of the width and 20% and 80% of the height.
    const double t = time * (0.25 + 0.07 * i) + i * 1.7;
    const float x = w * (0.5f + 0.38f * static_cast<float>(std::sin(t))), y = h * (0.5f + 0.3f * static_cast<float>(std::cos(t * 1.3)));
    const eng::Color c{0.25f + 0.12f * static_cast<float>(i % 3), 0.45f, 0.85f - 0.1f * static_cast<float>(i % 4), 0.22f};
    painter.circle(x, y, (90 + 25 * static_cast<float>(i)) * unit, c);
  }
  painter.text(game::text("ad.title"), adTitleBox(width, height), {1, 1, 1, 1});
  const int left = adCountdownSeconds(secondsLeft);
  painter.text(game::format("ad.countdown", {std::to_string(left)}), adCountdownBox(width, height),
               {0.85f, 0.88f, 0.95f, 1});

  // Progress along the bottom.
  const float done = totalSeconds > 0 ? std::clamp(1.0f - secondsLeft / totalSeconds, 0.0f, 1.0f) : 0.0f;
  const float barH = 8 * unit;
  painter.rect({0, 0, w, barH}, {1, 1, 1, 0.15f});
  // With 7.5 of 30 seconds left the fill covers 0.75 of the width. A total of 0 leaves it empty
  // instead of dividing by zero.
  painter.rect({0, 0, w * done, barH}, {0.98f, 0.78f, 0.25f, 1});

  const eng::Rect close = adCloseButton(width, height);
  // The disc is inscribed in the square that press tests, so the corners just outside it count as
  // the button too.
  painter.circle(close.centerX(), close.centerY(), close.width() * 0.5f, {1, 1, 1, 0.9f});
  TextBox cross;
  cross.left = close.xMin, cross.bottom = close.yMin, cross.width = close.width(), cross.height = close.height();
  cross.pixelSize = std::max(10, static_cast<int>(close.height() * 0.7f));
  cross.hAlign = HAlign::Center, cross.vAlign = VAlign::Middle;
  cross.wrap = false;
  painter.text("×", cross, {0.1f, 0.1f, 0.12f, 1});
  painter.end();
}

bool AdScreen::press(eng::AdNetwork& network, float x, float y, int width, int height) const {
  // Outside a running video the press is refused whatever its position, so closeEarly is reached
  // only while the network plays. y must count upward from the bottom edge.
  if (!network.playing() || !adCloseButton(width, height).contains(x, y)) return false;
  network.closeEarly();
  return true;
}

}  // namespace desktop
