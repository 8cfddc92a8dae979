#include "game/manager/grid_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "driver/driver.h"
#include "driver/front_end.h"
#include "driver/session.h"
#include "tests/support/temp_dir.h"

namespace {

using game::gridPosition;
using game::gridScale;
using game::gridStep;

TEST(GridLayout, StepTruncatesBeforeConverting) {
  auto s = gridStep(1919, 1079);
  EXPECT_EQ(s.sx, 95.0f);
  EXPECT_EQ(s.sy, 53.0f);
}

TEST(GridLayout, ScaleAcrossScreens) {
  struct Case {
    int w, h;
    float sx, sy, scaleX, scaleY;
  };
  const Case cases[] = {
      {1920, 1080, 96, 54, 1.1f, 1.1f},    // 1.248 and 1.242 are past the cut-off
      {1280, 720, 64, 36, 1.0f, 1.0f},     // 0.832 and 0.828 are raised to 1
      {1600, 900, 80, 45, 1.04f, 1.035f},
      {1539, 720, 76, 36, 1.0f, 1.0f},
      {1540, 720, 77, 36, 1.001f, 1.0f},
      {1839, 720, 91, 36, 1.183f, 1.0f},
      {1840, 720, 92, 36, 1.196f, 1.0f},
      {1859, 720, 92, 36, 1.196f, 1.0f},
      {1860, 720, 93, 36, 1.1f, 1.0f},     // wider screen, smaller controls
      {1280, 879, 64, 43, 1.0f, 1.0f},
      {1280, 880, 64, 44, 1.0f, 1.012f},
      {1280, 1059, 64, 52, 1.0f, 1.196f},
      {1280, 1060, 64, 53, 1.0f, 1.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    auto step = gridStep(c.w, c.h);
    EXPECT_EQ(step.sx, c.sx);
    EXPECT_EQ(step.sy, c.sy);
    auto [x, y] = gridScale(step);
    EXPECT_FLOAT_EQ(x, c.scaleX);
    EXPECT_FLOAT_EQ(y, c.scaleY);
  }
}

TEST(GridLayout, PositionsOfTableRows) {
  struct Case {
    int w, h;
    const char* name;
    float x, y;
  };
  const Case cases[] = {
      {1920, 1080, "Fixed Joystick", 288, 216},
      {1920, 1080, "Attack", 1468.8f, 270},
      {1920, 1080, "TalkBt", 1632, 118.8f},
      {1920, 1080, "Slider2", 144, 837},
      {1920, 1080, "ExitBt", 1795.2f, 988.2f},
      {1920, 1080, "InfoBt", 1795.2f, 988.2f},
      {1920, 1080, "Kekka", 960, 540},
      {1280, 720, "LayUpBt", 1196.8f, 180},
      {1280, 720, "privacy", 1062.4f, 522},
      {1280, 720, "ninkitext", 384, 558},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = gridPosition(gridStep(c.w, c.h), c.name);
    ASSERT_TRUE(p.has_value());
    EXPECT_FLOAT_EQ(p->x, c.x);
    EXPECT_FLOAT_EQ(p->y, c.y);
    EXPECT_EQ(p->z, 0.0f);
  }
}

TEST(GridLayout, NamesMatchExactlyAndCaseSensitively) {
  for (const char* name : {"attack", "Attack ", " Attack", "Attack1", "fixed joystick", "Fixed  Joystick",
                           "playerchange up", "Slider3", "Slide", "a4", "A1", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(game::gridPoint(name).has_value());
    EXPECT_FALSE(gridPosition(gridStep(1920, 1080), name).has_value());
  }
  // Names that are prefixes of each other still pick their own rows.
  EXPECT_EQ(game::gridPoint("Slider"), std::pair(1.5f, 18.5f));
  EXPECT_EQ(game::gridPoint("Slider1"), std::pair(1.5f, 17.0f));
}

TEST(GridLayout, TableHasTwentySevenDistinctNames) {
  auto table = game::gridTable();
  ASSERT_EQ(table.size(), 27u);
  std::set<std::string_view> names;
  for (const auto& e : table) {
    names.insert(e.name);
    EXPECT_EQ(game::gridPoint(e.name), std::pair(e.a, e.b)) << e.name;
  }
  EXPECT_EQ(names.size(), 27u);
  EXPECT_EQ(table.front().name, "Fixed Joystick");
  EXPECT_EQ(table.back().name, "ninkitext");
}

// The office scene's controls on screens below and around the scale's cut-off, as the
// driver reads them (tests/e2e/layout_1920x1080.txt has every control past it): a control with a grid row takes its point and the screen's scale; the version
// label (no row) keeps the scene's position and is scaled; the promotion panel (no row)
// stands at its anchor; a day control is placed when the day shows it.
TEST(GridLayout, OfficeControlsOnEveryScreen) {
  struct Screen {
    int w, h;
    const char* scale;
    const char *joystick, *privacy, *goldtext, *senden, *attack;
  };
  const Screen screens[] = {
      // columns of 64, rows of 36: 0.832 and 0.828 are raised to 1
      {1280, 720, "[1.0,1.0,1.0]", "[192.0,144.0,0.0]", "[1062.4,522.0,0.0]", "[384.0,666.0,0.0]",
       "[281.6,417.6,0.0]", "[979.2,180.0,0.0]"},
      // 80 x 0.013 = 1.04, 45 x 0.023 = 1.035
      {1600, 900, "[1.04,1.035,1.0]", "[240.0,180.0,0.0]", "[1328.0,652.5,0.0]", "[480.0,832.5,0.0]",
       "[352.0,522.0,0.0]", "[1224.0,225.0,0.0]"},
      // the widest column before the cut-off: 92 x 0.013 = 1.196
      {1840, 1000, "[1.196,1.15,1.0]", "[276.0,200.0,0.0]", "[1527.2,725.0,0.0]", "[552.0,925.0,0.0]",
       "[404.8,580.0,0.0]", "[1407.6,250.0,0.0]"},
      // 93 x 0.013 = 1.209 is past it: the x scale drops to 1.1, smaller than on 1840
      {1860, 1000, "[1.1,1.15,1.0]", "[279.0,200.0,0.0]", "[1543.8,725.0,0.0]", "[558.0,925.0,0.0]",
       "[409.2,580.0,0.0]", "[1422.9,250.0,0.0]"},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    testing_support::TempDir data;
    driver::Options o;
    o.dataDir = data.path();
    o.scene = OB_ASSETS_DIR "/scenes/office.json";
    o.screenWidth = s.w;
    o.screenHeight = s.h;
    driver::Session session(o);
    driver::HeadlessFrontEnd frontEnd;
    driver::Driver driver(session, frontEnd);
    const auto run = [&](const std::string& line) {
      nlohmann::json reply = driver.execute(line);
      EXPECT_EQ(reply.value("ok", false), true) << line << ": " << reply.dump();
      return reply;
    };
    const auto expectAt = [&](const std::string& name, const char* position) {
      const nlohmann::json reply = run("get " + name);
      EXPECT_EQ(reply["position"].dump(), position) << name;
      EXPECT_EQ(reply["scale"].dump(), s.scale) << name;
      EXPECT_EQ(reply["shown"], true) << name;
    };
    expectAt("\"Canvas/Fixed Joystick\"", s.joystick);
    expectAt("Canvas/privacy", s.privacy);
    expectAt("Canvas/goldtext", s.goldtext);
    expectAt("Canvas/version", "[6.0,4.0,0.0]");
    expectAt("Canvas/senden", s.senden);
    run("press playbt");
    run("step");
    expectAt("Canvas/Attack", s.attack);
  }
}

}  // namespace

// Cells smaller than a 1280x720 screen's shrink the controls, the narrower side deciding;
// the player's UI size multiplies whatever the grid gives, up to the share of the screen
// the controls have at 1280x720.
TEST(GridLayout, FitAndUiSize) {
  struct Case {
    int w, h;
    float ui, x, y;
  };
  const Case cases[] = {
      {1280, 720, 1, 1, 1},          {800, 600, 1, 0.625f, 0.625f},   {720, 1280, 1, 0.5625f, 0.61875f},
      {1279, 720, 1, 63 / 64.0f, 63 / 64.0f}, {1920, 1080, 1, 1.1f, 1.1f},  {1920, 1080, 1.2f, 1.32f, 1.32f},
      {1920, 1080, 1.5f, 1.5f, 1.5f}, {2560, 1440, 2.5f, 2, 2},     {1280, 720, 2.5f, 1, 1},
      {720, 1280, 2, 0.5625f, 0.61875f}, {1600, 900, 0.75f, 0.78f, 0.77625f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.ui));
    auto [x, y] = game::controlScale(gridStep(c.w, c.h), c.ui);
    EXPECT_FLOAT_EQ(x, c.x);
    EXPECT_FLOAT_EQ(y, c.y);
  }
}

// Above 100 % a control too big for the safe area shrinks about its pivot to fit with the
// margin, though never below its 100 % size, and one across an edge moves inward.
TEST(GridLayout, FitInsideTheSafeArea) {
  const eng::Rect area{0, 0, 1280, 720};
  struct Case {
    const char* what;
    eng::Rect box;
    float px, py, ui, factor, dx, dy;
  };
  const Case cases[] = {
      {"inside", {100, 100, 400, 300}, 250, 200, 2, 1, 0, 0},
      {"touching the edges", {0, 0, 1280, 720}, 640, 360, 2.5f, 704 / 720.0f, 0, 0},
      {"too wide, centred", {-310, 0, 1590, 720}, 640, 360, 2.5f, 1264 / 1900.0f, 0, 0},
      {"too tall decides", {540, -115, 740, 835}, 640, 360, 2.5f, 704 / 950.0f, 0, 0},
      {"across the right and top edges", {1100, 600, 1310, 780}, 1205, 690, 1.5f, 1, -30, -60},
      {"across the left edge", {-50, 300, 150, 400}, 50, 350, 2, 1, 50, 0},
      {"no smaller than at 100 %", {-312.5f, 200, 1592.5f, 500}, 640, 350, 1.5f, 1 / 1.5f, 0, 0},
      {"shrunk, then moved in", {600, 200, 2200, 400}, 1000, 300, 2.5f, 1264 / 1600.0f, -668, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const game::AreaFit fit = game::fitInside(c.box, c.px, c.py, area, c.ui);
    EXPECT_FLOAT_EQ(fit.factor, c.factor);
    EXPECT_NEAR(fit.dx, c.dx, 1e-3f);
    EXPECT_NEAR(fit.dy, c.dy, 1e-3f);
  }
}
