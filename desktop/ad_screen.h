// The rewarded video as the window shows it: while the ad network plays, a
// full-screen "広告" card with a countdown and a close button (×) at the upper
// right, which ends the video early. Everything else the player does meanwhile
// is swallowed by the window.
#pragma once

#include "desktop/text_layout.h"
#include "platform/ui/controls.h"

namespace eng {
class AdNetwork;
}

namespace desktop {

class UiPainter;

// The close button's square, in pixels from the lower left, for a screen of that size.
eng::Rect adCloseButton(int width, int height);
// Where the card's title and its countdown are written, for a screen of that size.
TextBox adTitleBox(int width, int height);
TextBox adCountdownBox(int width, int height);
// The whole seconds the countdown shows: rounded up, never below 0.
int adCountdownSeconds(float secondsLeft);

class AdScreen {
 public:
  // Paints the overlay; `totalSeconds` is the video's length for the progress
  // bar, `time` (seconds) animates the "video".
  void paint(UiPainter& painter, int width, int height, float secondsLeft, float totalSeconds, double time) const;
  // A press at the pixel (x, y): on the close button it closes the video early.
  // True when the press closed it.
  bool press(eng::AdNetwork& network, float x, float y, int width, int height) const;
};

}  // namespace desktop
