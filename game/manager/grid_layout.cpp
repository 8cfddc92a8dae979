/*
 * Turns the screen size into a cell size, and that into the positions and scales of the controls.
 * The GridStep from gridStep feeds the other grid functions, and controlScale combines the three
 * scaling rules. fitInside works apart from the grid, on the finished rectangle of a control, and
 * returns a correction without applying it.
 */
#include "game/manager/grid_layout.h"

#include <algorithm>
#include <array>

namespace game {

namespace {

// The count is written out: a row too many does not compile, and a row too few leaves an entry
// with an empty name at (0, 0).
constexpr std::array<GridEntry, 27> kTable = {{
    {"Fixed Joystick", 3.0f, 4.0f},
    {"Attack", 15.3f, 5.0f},
    {"TalkBt", 17.0f, 2.2f},
    {"LayUpBt", 18.7f, 5.0f},
    {"playbt", 10.0f, 4.0f},
    {"playerchange Down", 5.0f, 7.0f},
    {"playerchange Up", 15.0f, 7.0f},
    {"privacy", 16.6f, 14.5f},
    {"othergames", 18.7f, 14.5f},
    {"watchads", 18.0f, 3.0f},
    {"Review", 18.0f, 9.0f},
    {"Setting", 10.0f, 10.0f},
    {"SettingBt", 16.6f, 18.3f},
    {"HakyoBt", 17.0f, 7.8f},
    {"Kekka", 10.0f, 10.0f},
    {"ExitBt", 18.7f, 18.3f},
    {"InfoBt", 18.7f, 18.3f},
    {"situgi", 10.0f, 15.0f},
    {"a1", 10.0f, 12.0f},
    {"a2", 10.0f, 9.0f},
    {"a3", 10.0f, 6.0f},
    {"Slider", 1.5f, 18.5f},
    {"Slider1", 1.5f, 17.0f},
    {"Slider2", 1.5f, 15.5f},
    {"goldtext", 6.0f, 18.5f},
    {"sinraitext", 6.0f, 17.0f},
    {"ninkitext", 6.0f, 15.5f},
}};

// Raised to 1 below 1; above 1.2 it becomes 1.1.
float cellScale(float product) {
  float s = product < 1.0f ? 1.0f : product;
  return s > 1.2f ? 1.1f : s;
}

}  // namespace

GridStep gridStep(int screenWidth, int screenHeight) {
  return {static_cast<float>(screenWidth / 20), static_cast<float>(screenHeight / 20)};
}

std::span<const GridEntry> gridTable() { return kTable; }

std::optional<std::pair<float, float>> gridPoint(std::string_view controlName) {
  for (const GridEntry& e : kTable)
    if (e.name == controlName) return std::pair{e.a, e.b};
  return std::nullopt;
}

eng::Vector3 gridPosition(GridStep step, float a, float b) { return {a * step.sx, b * step.sy, 0.0f}; }

std::optional<eng::Vector3> gridPosition(GridStep step, std::string_view controlName) {
  auto point = gridPoint(controlName);
  if (!point) return std::nullopt;
  return gridPosition(step, point->first, point->second);
}

std::pair<float, float> gridScale(GridStep step) {
  // At 1280x720 the products are 0.832 and 0.828, both raised to 1; at 1920x1080 they are 1.248
  // and 1.242, both dropped to 1.1.
  return {cellScale(step.sx * 0.013f), cellScale(step.sy * 0.023f)};
}

float gridFit(GridStep step) { return std::min({1.0f, step.sx / 64.0f, step.sy / 36.0f}); }

float heldUiSize(GridStep step, float uiSize) {
  if (uiSize <= 1) return uiSize;
  const auto [x, y] = gridScale(step);
  const float share = std::min(step.sx / 64.0f, step.sy / 36.0f);
  // controlScale multiplies by the grid scale and the fit again, so dividing by them here leaves
  // the share as the limit. At 1920x1080 the share is 1.5 and the grid scale 1.1, so a size of 1.5
  // is held to about 1.36; at 1280x720 the limit is 1.
  return std::min(uiSize, std::max(1.0f, kMaxShare * share / (std::max(x, y) * gridFit(step))));
}

std::pair<float, float> controlScale(GridStep step, float uiSize) {
  const auto [x, y] = gridScale(step);
  const float k = gridFit(step) * heldUiSize(step, uiSize);
  return {x * k, y * k};
}

namespace {

// How far [lo, hi] must move to lie inside [areaLo, areaHi]; from the low edge when it cannot.
float inward(float lo, float hi, float areaLo, float areaHi) {
  if (lo < areaLo || hi - lo > areaHi - areaLo) return areaLo - lo;
  return hi > areaHi ? areaHi - hi : 0.0f;
}

}  // namespace

AreaFit fitInside(const eng::Rect& box, float pivotX, float pivotY, const eng::Rect& area, float uiSize) {
  AreaFit fit;
  const float roomX = area.width() - 2 * kAreaMargin, roomY = area.height() - 2 * kAreaMargin;
  if (box.width() > roomX) fit.factor = roomX / box.width();
  if (box.height() > roomY) fit.factor = std::min(fit.factor, roomY / box.height());
  // The floor is the factor that brings the control back to 100 %. With a box 500 wide, room for
  // 400 and a uiSize of 1.1, the wanted 0.8 becomes about 0.91. At a uiSize of 1 or less the
  // factor stays 1 and only the shift acts.
  fit.factor = std::max(fit.factor, std::min(1.0f, 1.0f / uiSize));
  const float k = fit.factor;
  // The edges are scaled about the pivot first, since the shift applies to the shrunken box: with
  // the pivot at 100 and k 0.8, an edge at 200 counts as 180.
  fit.dx = inward(pivotX + k * (box.xMin - pivotX), pivotX + k * (box.xMax - pivotX), area.xMin, area.xMax);
  fit.dy = inward(pivotY + k * (box.yMin - pivotY), pivotY + k * (box.yMax - pivotY), area.yMin, area.yMax);
  return fit;
}

}  // namespace game
