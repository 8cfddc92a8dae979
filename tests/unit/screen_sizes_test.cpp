// Every screen from a portrait phone to the widest monitor, in every state a player sees:
// each shown control lies on the screen (inside its safe area, for a phone with cut-outs), and two shown controls overlap only where the
// grid rules overlap them at 1280x720 too (docs/manager.md lists those), at every UI size.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver.h"
#include "driver/front_end.h"
#include "driver/session.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui.h"
#include "tests/support/temp_dir.h"

namespace {

// How each state is reached from a fresh start, as driver commands.
struct State {
  const char* name;
  std::vector<const char*> commands;
  // Its panel is anchored, not grid-placed: what it covers beneath differs with the size.
  bool anchoredPanel = false;
};
const State kStates[] = {
    {"title", {"step 2"}},
    {"settings", {"step 2", "press Canvas/senden/sendenexit", "press SettingBt", "step 1"}},
    {"board", {"step 2", "press Canvas/senden/sendenexit", "press InfoBt", "step 1"}},
    {"day", {"step 2", "press playbt", "step 5"}},
    {"question", {"step 2", "press playbt", "step 5", "stick -1 0", "wait 0.8", "stick 0 1", "rand 4 0", "wait 3",
                  "stick 0 0", "step 1"}},
    {"result", {"step 2", "press playbt", "step 5", "press ExitBt", "wait 4"}},
    {"keys", {"step 2", "press Canvas/senden/sendenexit", "press SettingBt", "step 1", "press Canvas/Setting/keys",
              "step 1"},
     true},
};

using Rects = std::map<std::string, eng::Rect>;

std::string pathOf(const eng::GameObject& obj) {
  std::string path = obj.name;
  for (const eng::Transform* t = obj.transform().parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
  return path;
}

// Shown buttons, sliders, the joystick, pictures and non-empty labels.
Rects shownControls(eng::World& world) {
  std::vector<eng::GameObject*> order;
  world.ui().drawOrder(order);
  Rects out;
  for (eng::GameObject* o : order) {
    const auto* s = o->getComponent<eng::Selectable>();
    const auto* img = o->getComponent<eng::Image>();
    const auto* text = o->getComponent<eng::Text>();
    const bool control = (s && s->isActiveAndEnabled()) || (img && img->enabled() && img->color.a > 0.05f) ||
                         (text && text->enabled() && !text->text.empty());
    if (control) out[pathOf(*o)] = o->getComponent<eng::RectTransform>()->screenRect();
  }
  return out;
}

Rects reach(const State& state, int w, int h, eng::Insets insets = {}, int uiPercent = 100) {
  testing_support::TempDir dir("ob-sizes");
  driver::Options o;
  o.scene = OB_SOURCE_DIR "/assets/scenes/office.json";
  o.dataDir = dir.path();
  o.seed = 1;
  o.screenWidth = w;
  o.screenHeight = h;
  o.insets = insets;
  o.uiScale = uiPercent;
  driver::Session session(o);
  driver::HeadlessFrontEnd headless;
  driver::Driver d(session, headless);
  for (const char* c : state.commands) {
    const auto reply = d.execute(c);
    EXPECT_TRUE(reply.value("ok", false)) << state.name << " " << w << "x" << h << ": " << c << " -> " << reply.dump();
  }
  return shownControls(session.world());
}

bool overlap(const eng::Rect& a, const eng::Rect& b) {
  // Touching edges (and rounding at them) is no overlap.
  constexpr float e = 0.5f;
  return a.xMin < b.xMax - e && b.xMin < a.xMax - e && a.yMin < b.yMax - e && b.yMin < a.yMax - e;
}

bool related(const std::string& a, const std::string& b) {
  return a.starts_with(b + "/") || b.starts_with(a + "/");
}

// Both lie under the same control below the canvas ("Canvas/Setting/...").
bool onOneControl(const std::string& a, const std::string& b) {
  const auto top = [](const std::string& path) {
    const auto first = path.find('/');
    const auto second = first == std::string::npos ? first : path.find('/', first + 1);
    return second == std::string::npos ? std::string() : path.substr(0, second);
  };
  return !top(a).empty() && top(a) == top(b);
}

// With `panelsOnly`, only pairs on one control count.
std::set<std::pair<std::string, std::string>> overlaps(const Rects& rects, bool panelsOnly = false) {
  std::set<std::pair<std::string, std::string>> out;
  for (auto i = rects.begin(); i != rects.end(); ++i)
    for (auto j = std::next(i); j != rects.end(); ++j)
      if (!related(i->first, j->first) && (!panelsOnly || onOneControl(i->first, j->first)) &&
          overlap(i->second, j->second))
        out.insert({i->first, j->first});
  return out;
}

class ScreenSizes : public testing::TestWithParam<int> {};

TEST_P(ScreenSizes, EveryControlOnTheScreenAndApart) {
  const int ui = GetParam();
  struct Size {
    int w, h;
    eng::Insets insets;
  };
  // Phones with cut-outs: a landscape notch on the left and the home bar below; an upright
  // phone's notch above; a browser's bars over the top of a window. Their controls must lie
  // inside the safe area.
  const Size sizes[] = {{720, 1280},  {1080, 2400}, {800, 600},   {1280, 720},
                        {1920, 1080}, {2560, 1440}, {3440, 1440}, {3840, 2160},
                        {2400, 1080, {132, 0, 0, 63}}, {1080, 2400, {0, 140, 0, 100}}, {1280, 720, {0, 120, 0, 0}}};
  for (const State& state : kStates) {
    const Rects reference = reach(state, 1280, 720);
    ASSERT_FALSE(reference.empty()) << state.name;
    const auto allowed = overlaps(reference);
    for (auto [w, h, insets] : sizes) {
      SCOPED_TRACE(std::string(state.name) + " at " + std::to_string(ui) + "% " + std::to_string(w) + "x" +
                   std::to_string(h) + " inset " +
                   std::to_string(insets.left) + "," + std::to_string(insets.top) + "," + std::to_string(insets.right) +
                   "," + std::to_string(insets.bottom));
      const Rects rects = reach(state, w, h, insets, ui);
      // The same controls are shown at every size.
      std::set<std::string> names, referenceNames;
      for (const auto& [n, r] : rects) names.insert(n);
      for (const auto& [n, r] : reference) referenceNames.insert(n);
      EXPECT_EQ(names, referenceNames);
      for (const auto& [name, r] : rects) {
        EXPECT_GE(r.xMin, static_cast<float>(insets.left) - 0.5f) << name;
        EXPECT_GE(r.yMin, static_cast<float>(insets.bottom) - 0.5f) << name;
        EXPECT_LE(r.xMax, static_cast<float>(w - insets.right) + 0.5f) << name;
        EXPECT_LE(r.yMax, static_cast<float>(h - insets.top) + 0.5f) << name;
      }
      for (const auto& pair : overlaps(rects, state.anchoredPanel))
        EXPECT_TRUE(allowed.count(pair)) << pair.first << " overlaps " << pair.second;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(UiSizes, ScreenSizes, testing::Values(100, 75, 150, 250),
                         [](const testing::TestParamInfo<int>& p) { return "At" + std::to_string(p.param); });

}  // namespace
