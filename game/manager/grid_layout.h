// The screen grid that places and scales the user-interface controls: the
// screen is 20 columns by 20 rows, and a fixed table gives each named control
// its grid point, so one layout fits every phone screen.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "platform/math/math.h"
#include "platform/ui/controls.h"

namespace game {

// One grid column and one grid row in pixels.
struct GridStep {
  float sx, sy;
};

// The screen divided by 20 in integer arithmetic: a width of 1919 gives 95.
GridStep gridStep(int screenWidth, int screenHeight);

struct GridEntry {
  std::string_view name;
  float a, b;  // columns from the left edge, rows from the bottom edge
};

// The layout table, in the order in which names are compared.
std::span<const GridEntry> gridTable();

// The grid point of a control, by exact, case-sensitive name.
std::optional<std::pair<float, float>> gridPoint(std::string_view controlName);

// The screen point of grid point (a, b), on the canvas plane.
eng::Vector3 gridPosition(GridStep step, float a, float b);
// Where the named control goes; none for a name outside the table.
std::optional<eng::Vector3> gridPosition(GridStep step, std::string_view controlName);

// The control's x and y scale (z stays 1) from the cell size. Controls never
// shrink below 1, and a product above 1.2 drops to 1.1, so the widest screens
// get slightly smaller controls than those just below the cut-off.
std::pair<float, float> gridScale(GridStep step);

// Below the cells of a 1280x720 screen (64 x 36 pixels) controls shrink with the
// cell, the narrower side deciding, so that a small or portrait screen keeps every
// control on it and apart; from those cells up it is 1.
float gridFit(GridStep step);

// The player's UI size as the screen can hold it: above 100 % a control grows to at most
// kMaxShare times the share of the screen it has at 1280x720, so that a large screen can
// give the controls that share and a small one is not buried under them.
constexpr float kMaxShare = 1.0f;
float heldUiSize(GridStep step, float uiSize);

// What a control's scale comes to: the grid scale, the fit and the player's UI size.
std::pair<float, float> controlScale(GridStep step, float uiSize);

// Above 100 % the UI size never carries a control off the safe area: `box` is the
// control's rectangle with everything on it, at the player's size `uiSize`, scaled about
// (pivotX, pivotY). The factor (at most 1) shrinks it about the pivot until it fits the
// area less kAreaMargin on each side, but never below its 100 % size; the shift then
// moves it inward just enough to lie inside the area.
constexpr float kAreaMargin = 8;  // pixels
struct AreaFit {
  float factor = 1;
  float dx = 0, dy = 0;
};
AreaFit fitInside(const eng::Rect& box, float pivotX, float pivotY, const eng::Rect& area, float uiSize);

}  // namespace game
