// The window front end's pure parts: projection and winding, meshes, what the
// renderer gathers from a scene, text layout and the font, input tables and
// the pointer tracker, the synthesiser, the ad screen's geometry, PNG files.
#include <gtest/gtest.h>
#include <png.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/ad_screen.h"
#include "desktop/font.h"
#include "desktop/gl_math.h"
#include "desktop/input_map.h"
#include "game/key_bindings.h"
#include "desktop/meshes.h"
#include "desktop/png_file.h"
#include "desktop/scene_view.h"
#include "desktop/synth.h"
#include "desktop/text_layout.h"
#include "platform/input/input.h"
#include "platform/scene/scene_file.h"
#include "platform/engine/engine_world.h"
#include "platform/scene/world.h"

namespace {

using desktop::Mat4;
using eng::Quaternion;
using eng::Vector3;

constexpr int kW = 800, kH = 600;

Mat4 cameraMatrix(Vector3 pos, Quaternion rot, float fov = 60) {
  return desktop::perspective(fov, static_cast<float>(kW) / kH, 0.1f, 100) * desktop::viewMatrix(pos, rot);
}

// --- projection ---

TEST(DesktopProjection, CameraAxesLandWhereTheEngineSays) {
  // The camera's forward is the screen centre, its right is to the right and
  // its up is above, whatever the pose; behind it is not drawn.
  struct Case {
    Vector3 pos;
    Quaternion rot;
  };
  const Case cases[] = {
      {{0, 0, 0}, Quaternion::identity()},
      {{3, 1, -2}, Quaternion::euler(0, 90, 0)},
      {{0, 5, -5}, Quaternion::euler(30, 0, 0)},
      {{-4, 2, 7}, Quaternion::euler(20, 225, 10)},
  };
  for (const Case& c : cases) {
    const Mat4 vp = cameraMatrix(c.pos, c.rot);
    const Vector3 fwd = c.rot * Vector3::forward(), right = c.rot * Vector3::right(), up = c.rot * Vector3::up();
    auto centre = desktop::project(vp, c.pos + fwd * 10, kW, kH);
    ASSERT_TRUE(centre.visible);
    EXPECT_NEAR(centre.x, kW / 2.0f, 0.01f);
    EXPECT_NEAR(centre.y, kH / 2.0f, 0.01f);
    EXPECT_GT(centre.z, 0);
    EXPECT_LT(centre.z, 1);
    auto r = desktop::project(vp, c.pos + fwd * 10 + right, kW, kH);
    EXPECT_GT(r.x, kW / 2.0f + 10);
    EXPECT_NEAR(r.y, kH / 2.0f, 0.01f);
    auto u = desktop::project(vp, c.pos + fwd * 10 + up, kW, kH);
    EXPECT_GT(u.y, kH / 2.0f + 10);
    EXPECT_NEAR(u.x, kW / 2.0f, 0.01f);
    EXPECT_FALSE(desktop::project(vp, c.pos - fwd * 10, kW, kH).visible);
    // Nearer is smaller depth.
    EXPECT_LT(desktop::project(vp, c.pos + fwd * 5, kW, kH).z, centre.z);
  }
}

TEST(DesktopProjection, FieldOfViewIsVertical) {
  // A point at half the vertical field of view above the axis sits on the top edge.
  const Mat4 vp = cameraMatrix({0, 0, 0}, Quaternion::identity(), 50);
  const float t = std::tan(25 * eng::kDeg2Rad);
  auto p = desktop::project(vp, {0, t * 10, 10}, kW, kH);
  EXPECT_NEAR(p.y, kH, 0.1f);
  EXPECT_NEAR(p.x, kW / 2.0f, 0.1f);
}

TEST(DesktopProjection, PoseMatrixMatchesTheEngineRotation) {
  const Quaternion q = Quaternion::euler(35, 120, -15);
  const Vector3 pos{1, 2, 3}, local{0.3f, -1.2f, 2.5f};
  const Mat4 m = desktop::poseMatrix(pos, q);
  auto w = m.apply(local);
  const Vector3 expect = pos + q * local;
  EXPECT_NEAR(w[0], expect.x, 1e-5f);
  EXPECT_NEAR(w[1], expect.y, 1e-5f);
  EXPECT_NEAR(w[2], expect.z, 1e-5f);
}

// --- meshes ---

TEST(DesktopMeshes, OutwardFacesAreFrontFacesOnScreen) {
  // Seen from outside through the real view, every face turned to the camera
  // winds the way the renderer declares as front; one turned away, the other way.
  const Vector3 eye{1.3f, 2.1f, -3.4f};
  const Quaternion look = Quaternion::lookRotation(Vector3{0, 0, 0} - eye);
  const Mat4 vp = cameraMatrix(eye, look);
  const desktop::Mesh meshes[] = {desktop::makeBox(), desktop::makeSphere(), desktop::makeCapsule(),
                                  desktop::makeCylinder()};
  for (const desktop::Mesh& m : meshes) {
    int front = 0, back = 0;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
      const desktop::MeshVertex* v[3] = {&m.vertices[m.indices[i]], &m.vertices[m.indices[i + 1]],
                                         &m.vertices[m.indices[i + 2]]};
      Vector3 centre = (v[0]->position + v[1]->position + v[2]->position) / 3;
      Vector3 normal = eng::cross(v[1]->position - v[0]->position, v[2]->position - v[0]->position);
      float facing = eng::dot(normal, eye - centre);
      if (std::abs(facing) < 1e-5f) continue;
      desktop::ScreenPoint s[3];
      for (int k = 0; k < 3; ++k) s[k] = desktop::project(vp, v[k]->position, kW, kH);
      float area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
      bool clockwise = area < 0;
      bool frontOnScreen = clockwise == desktop::kFrontFaceClockwise;
      EXPECT_EQ(frontOnScreen, facing > 0) << "triangle " << i / 3;
      (facing > 0 ? front : back)++;
    }
    EXPECT_GT(front, 0);
    EXPECT_GT(back, 0);
  }
}

TEST(DesktopMeshes, FitTheUnitBoxWithUnitNormals) {
  const desktop::Mesh meshes[] = {desktop::makeBox(), desktop::makeSphere(), desktop::makeCapsule(),
                                  desktop::makeCylinder()};
  for (const desktop::Mesh& m : meshes) {
    ASSERT_EQ(m.indices.size() % 3, 0u);
    float maxY = 0;
    for (const auto& v : m.vertices) {
      for (float c : {v.position.x, v.position.y, v.position.z}) EXPECT_LE(std::abs(c), 0.5f + 1e-5f);
      EXPECT_NEAR(v.normal.length(), 1, 1e-4f);
      maxY = std::max(maxY, v.position.y);
    }
    EXPECT_NEAR(maxY, 0.5f, 1e-5f);
    for (auto i : m.indices) EXPECT_LT(i, m.vertices.size());
  }
  // The capsule's halves part at the equator: upper vertices belong to the upper cap.
  for (const auto& v : desktop::makeCapsule().vertices) {
    EXPECT_NE(v.cap, 0);
    if (v.position.y > 1e-4f) {
      EXPECT_EQ(v.cap, 1);
    } else if (v.position.y < -1e-4f) {
      EXPECT_EQ(v.cap, -1);
    }
  }
}

// --- the scene as the renderer sees it ---

TEST(DesktopSceneView, GathersShownShapesWithWorldPoseAndScale) {
  auto scene = eng::SceneFile::parse(R"({"objects": [
    {"name": "cam", "tag": "MainCamera", "position": [0, 2, -10], "rotation": [10, 0, 0],
     "components": [{"type": "Camera", "fieldOfView": 45, "background": [0.1, 0.2, 0.3]}]},
    {"name": "sun", "rotation": [90, 0, 0], "components": [{"type": "Light", "intensity": 0.5}]},
    {"name": "parent", "position": [1, 0, 0], "rotation": [0, 90, 0], "scale": [2, 2, 2], "children": [
      {"name": "box", "position": [0, 0, 1], "components": [
        {"type": "Shape", "size": [1, 2, 3], "center": [0, 0.5, 0], "color": [1, 0, 0]}]}]},
    {"name": "pill", "position": [0, 1, 0], "scale": [1, 2, 1], "components": [
      {"type": "Shape", "shape": "capsule", "size": [0.5, 2, 0.5]}]},
    {"name": "off", "active": false, "components": [{"type": "Shape", "shape": "sphere"}]},
    {"name": "offParent", "active": false, "children": [{"name": "child", "components": [{"type": "Shape"}]}]},
    {"name": "nearGlass", "position": [0, 0, -5], "components": [{"type": "Shape", "alpha": 0.5}]},
    {"name": "farGlass", "position": [0, 0, 5], "components": [{"type": "Shape", "shape": "sphere", "alpha": 0.5}]},
    {"name": "invisible", "components": [{"type": "Shape", "alpha": 0}]},
    {"name": "ceiling", "position": [0, 50, 0], "components": [{"type": "Shape", "size": [40, 0.2, 40], "castShadows": false}]}
  ]})",
                                     "view.json");
  eng::EngineWorld world;
  scene->build(world);
  desktop::SceneView view;
  desktop::gatherScene(world, view);

  EXPECT_FLOAT_EQ(view.camera.fieldOfView, 45);
  EXPECT_FLOAT_EQ(view.camera.position.y, 2);
  EXPECT_FLOAT_EQ(view.camera.background.z, 0.3f);
  EXPECT_NEAR(view.light.direction.y, -1, 1e-5f);
  EXPECT_FLOAT_EQ(view.light.intensity, 0.5f);

  ASSERT_EQ(view.opaque[0].size(), 1u);  // the box only: hidden ones and the glass panes are not opaque
  ASSERT_EQ(view.shadowless[0].size(), 1u);  // the ceiling, drawn but casting no shadow
  EXPECT_FLOAT_EQ(view.shadowless[0][0].position[1], 50);
  const desktop::ShapeInstance& box = view.opaque[0][0];
  // Child at local (0, 0, 1) under a parent turned 90° and scaled 2: the centre
  // offset (0, 0.5, 0) is in the child's space, scaled too.
  EXPECT_NEAR(box.position[0], 3, 1e-4f);
  EXPECT_NEAR(box.position[1], 1, 1e-4f);
  EXPECT_NEAR(box.position[2], 0, 1e-4f);
  EXPECT_NEAR(box.size[0], 2, 1e-4f);
  EXPECT_NEAR(box.size[1], 4, 1e-4f);
  EXPECT_NEAR(box.size[2], 6, 1e-4f);
  EXPECT_EQ(box.stretch, 0);
  EXPECT_EQ(box.color[0], 1);

  ASSERT_EQ(view.opaque[2].size(), 1u);
  const desktop::ShapeInstance& pill = view.opaque[2][0];
  // 4 tall and 0.5 wide: round caps of radius 0.25, each moved 1.75 from the centre.
  EXPECT_NEAR(pill.size[0], 0.5f, 1e-5f);
  EXPECT_NEAR(pill.size[1], 0.5f, 1e-5f);
  EXPECT_NEAR(pill.stretch, 1.75f, 1e-5f);
  EXPECT_TRUE(view.opaque[1].empty());
  EXPECT_TRUE(view.opaque[3].empty());

  ASSERT_EQ(view.blended.size(), 2u);
  EXPECT_EQ(view.blended[0].kind, 1);  // the far pane first
  EXPECT_EQ(view.blended[1].kind, 0);
  EXPECT_GT(view.blended[0].depth, view.blended[1].depth);

  EXPECT_FALSE(view.empty);
  // Shadow bounds cover the casters only.
  EXPECT_LE(view.boundsMin.x, 3 - 3);
  EXPECT_GE(view.boundsMax.y, 1 + 2);
  EXPECT_LT(view.boundsMax.y, 10);
}

TEST(DesktopSceneView, WithoutCameraOrLightFallsBack) {
  eng::EngineWorld world;
  desktop::SceneView view;
  desktop::gatherScene(world, view);
  EXPECT_TRUE(view.empty);
  EXPECT_FLOAT_EQ(view.camera.fieldOfView, desktop::CameraView{}.fieldOfView);
  EXPECT_NEAR(view.light.direction.length(), 1, 1e-5f);
  EXPECT_LT(view.light.direction.y, -0.5f);  // from above
}

// --- text ---

TEST(DesktopText, DecodesUtf8AndReplacesMalformedBytes) {
  struct Case {
    std::string in;
    std::u32string out;
  };
  const Case cases[] = {
      {"abc", U"abc"},
      {"広告 ×", U"広告 ×"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"a\xFFz", U"a\uFFFDz"},
      {"\xE5\xBA", U"\uFFFD"},            // cut short
      {"\xE5\x41", U"\uFFFDA"},           // a lead byte without its continuation
      {"\xC0\xAF", U"\uFFFD"},            // overlong
      {"\xED\xA0\x80", U"\uFFFD"},        // a surrogate
      {"\x80x", U"\uFFFDx"},
  };
  std::vector<char32_t> got;
  for (const Case& c : cases) {
    desktop::decodeUtf8(c.in, got);
    EXPECT_EQ(std::u32string(got.begin(), got.end()), c.out) << c.in;
  }
}

// Every glyph 10 wide, lines 20 apart, ascender 15.
struct FixedMetrics : desktop::GlyphMetrics {
  float advance(char32_t, int) override { return 10; }
  float lineHeight(int) override { return 20; }
  float ascender(int) override { return 15; }
};

TEST(DesktopText, AlignsLinesInTheBox) {
  struct Case {
    desktop::HAlign h;
    desktop::VAlign v;
    float firstX, firstBaseline;
  };
  // Box 100 × 80 at (10, 20); "ab\nc" is two lines (20 and 10 wide), 40 tall.
  const Case cases[] = {
      {desktop::HAlign::Left, desktop::VAlign::Upper, 10, 100 - 15},
      {desktop::HAlign::Center, desktop::VAlign::Middle, 10 + 40, 100 - 20 - 15},
      {desktop::HAlign::Right, desktop::VAlign::Lower, 10 + 80, 20 + 40 - 15},
  };
  FixedMetrics metrics;
  desktop::LayoutScratch scratch;
  std::vector<desktop::PlacedGlyph> out;
  for (const Case& c : cases) {
    desktop::TextBox box;
    box.left = 10, box.bottom = 20, box.width = 100, box.height = 80;
    box.hAlign = c.h, box.vAlign = c.v;
    desktop::layoutText("ab\nc", box, metrics, out, scratch);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_FLOAT_EQ(out[0].x, c.firstX);
    EXPECT_FLOAT_EQ(out[0].y, c.firstBaseline);
    EXPECT_FLOAT_EQ(out[1].x, c.firstX + 10);
    EXPECT_FLOAT_EQ(out[2].y, c.firstBaseline - 20);
    // The shorter second line is aligned on its own.
    const float secondX = c.h == desktop::HAlign::Left ? 10 : c.h == desktop::HAlign::Center ? 10 + 45 : 10 + 90;
    EXPECT_FLOAT_EQ(out[2].x, secondX);
  }
}

TEST(DesktopText, WrapsLongLines) {
  FixedMetrics metrics;
  desktop::LayoutScratch scratch;
  std::vector<desktop::PlacedGlyph> out;
  desktop::TextBox box;
  box.width = 55, box.height = 200;
  auto lines = [&](std::string_view text) {
    desktop::layoutText(text, box, metrics, out, scratch);
    std::vector<std::u32string> result;
    float y = 1e9f;
    for (const auto& g : out) {
      if (g.y != y) result.emplace_back(), y = g.y;
      result.back() += g.codepoint;
    }
    return result;
  };
  // Words move whole to the next line; the breaking space is dropped.
  EXPECT_EQ(lines("ab cd efgh"), (std::vector<std::u32string>{U"ab cd", U"efgh"}));
  // Text without spaces (Japanese) breaks between characters.
  EXPECT_EQ(lines("新作ゲーム配信中です"), (std::vector<std::u32string>{U"新作ゲーム", U"配信中です"}));
  // Latin after Japanese may go to the next line whole, and a full stop never starts a line.
  EXPECT_EQ(lines("ここは中央。Long"), (std::vector<std::u32string>{U"ここは中", U"央。", U"Long"}));
  EXPECT_EQ(lines("abc\n\ndef"), (std::vector<std::u32string>{U"abc", U"def"}));  // the empty line takes its place
  desktop::layoutText("abc\n\ndef", box, metrics, out, scratch);
  EXPECT_FLOAT_EQ(out[3].y, out[0].y - 40);
  box.wrap = false;
  EXPECT_EQ(lines("ab cd efgh").size(), 1u);
}

// Glyphs half as wide as the pixel size, lines as tall.
struct ScalingMetrics : desktop::GlyphMetrics {
  float advance(char32_t, int px) override { return static_cast<float>(px) / 2; }
  float lineHeight(int px) override { return static_cast<float>(px); }
  float ascender(int px) override { return static_cast<float>(px) * 0.75f; }
};

TEST(DesktopText, ATextShrinksAPixelAtATimeUntilItFitsButNoFurtherThanItsShare) {
  struct Case {
    const char* text;
    float width, height;
    bool wrap;
    int size;  // from 20
  };
  const Case cases[] = {
      {"abcd", 40, 20, true, 20},              // fits as it is
      {"abcdef", 50, 40, true, 16},             // else a word would break across lines
      {"ab cd", 30, 36, true, 18},              // two lines, too tall until 18
      {"新作ゲーム配信中", 40, 100, true, 20},  // Japanese breaks between characters
      {"abcdef", 50, 20, false, 16},            // a line that may not wrap fits across
      {"abcdefghijkl", 20, 20, true, 16},       // never fits: 80 % of its size
  };
  ScalingMetrics metrics;
  desktop::LayoutScratch scratch;
  std::vector<desktop::PlacedGlyph> out;
  for (const Case& c : cases) {
    desktop::TextBox box;
    box.width = c.width, box.height = c.height, box.wrap = c.wrap, box.pixelSize = 20;
    EXPECT_EQ(desktop::fittingPixelSize(c.text, box, metrics, out, scratch), c.size) << c.text;
    // What is left laid out is the text at that size.
    ASSERT_FALSE(out.empty());
    EXPECT_FLOAT_EQ(out.back().y, box.height - static_cast<float>(c.size) * 0.75f -
                                      static_cast<float>(c.size) * static_cast<float>(scratch.lines.size() - 1))
        << c.text;
  }
}

TEST(DesktopFont, FindsAJapaneseFaceAndRendersItsGlyphs) {
  desktop::Font font(desktop::FontconfigSource(":lang=ja"), 256);
  for (char32_t c : std::u32string(U"広告総売上信頼度×発狂モード"))
    EXPECT_TRUE(font.covers(c)) << "U+" << std::hex << static_cast<unsigned>(c) << " in " << font.file();
  const auto& g = font.glyph(U'広', 32);
  EXPECT_GT(g.width, 16);
  EXPECT_GT(g.height, 16);
  EXPECT_GT(g.advance, 24);
  int ink = 0;
  for (int y = g.y; y < g.y + g.height; ++y)
    for (int x = g.x; x < g.x + g.width; ++x) ink += font.atlasPixels()[y * font.atlasSize() + x] > 128;
  EXPECT_GT(ink, 50);
  EXPECT_TRUE(font.dirty());
  EXPECT_GT(font.lineHeight(32), 30);
  EXPECT_LT(font.ascender(32), font.lineHeight(32));

  // A full atlas starts over rather than overwriting glyphs in use.
  const int before = font.generation();
  for (char32_t c = 0x4E00; c < 0x4E00 + 200; ++c) font.glyph(c, 40);
  EXPECT_GT(font.generation(), before);
  const auto& again = font.glyph(U'広', 32);
  EXPECT_LE(again.y + again.height, font.atlasSize());
}

TEST(DesktopFont, NamesAPatternWithoutMatch) {
  try {
    desktop::Font font(desktop::FontconfigSource("::::bad=pattern=:"), 64);
    // fontconfig may still match some face; then it must be usable.
    EXPECT_FALSE(font.file().empty());
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("::::bad=pattern=:"), std::string::npos);
  }
}

TEST(DesktopFont, AFileSourceOpensTheFaceItNamesOrSaysWhichItCannot) {
  const std::string matched = desktop::FontconfigSource(":lang=ja").file();
  desktop::Font font(desktop::FontFile(matched), 64);
  EXPECT_EQ(font.file(), matched);
  EXPECT_TRUE(font.covers(U'広'));
  try {
    desktop::Font missing(desktop::FontFile("/nonexistent/face.ttf"), 64);
    FAIL() << "a missing font file opened";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/face.ttf"), std::string::npos) << e.what();
  }
}

// --- input ---

// The window hands keys and pad buttons to the shared mapping by these names.
TEST(DesktopInput, KeysAndPadButtonsHaveTheMappingsNames) {
  struct Case {
    SDL_Keycode key;
    std::string_view name;
  };
  const Case keys[] = {{SDLK_SPACE, "space"}, {SDLK_e, "e"},         {SDLK_1, "1"},      {SDLK_KP_2, "2"},
                       {SDLK_RETURN, "return"}, {SDLK_KP_ENTER, "return"}, {SDLK_LEFT, "left"}, {SDLK_ESCAPE, "escape"},
                       {SDLK_p, "p"},         {SDLK_w, "w"},         {SDLK_F1, "f1"},
                       {SDLK_z, "z"},         {SDLK_KP_9, "9"},      {SDLK_LSHIFT, "lshift"}, {SDLK_F11, ""}, {SDLK_CAPSLOCK, ""}};
  for (const Case& c : keys) {
    EXPECT_EQ(desktop::keyName(c.key), c.name) << c.name;
    if (!c.name.empty()) {
      EXPECT_TRUE(game::isKeyName(c.name)) << c.name;
    }
  }
  EXPECT_EQ(desktop::padButtonName(SDL_CONTROLLER_BUTTON_A), "a");
  EXPECT_EQ(desktop::padButtonName(SDL_CONTROLLER_BUTTON_START), "start");
  EXPECT_EQ(desktop::padButtonName(SDL_CONTROLLER_BUTTON_DPAD_UP), "up");
  EXPECT_EQ(desktop::padButtonName(SDL_CONTROLLER_BUTTON_GUIDE), "");
  // Every name the game knows is a key the window can report.
  for (std::string_view n : game::keyNames()) {
    bool found = false;
    for (SDL_Keycode k : std::initializer_list<SDL_Keycode>{static_cast<SDL_Keycode>(n[0]), SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_RETURN, SDLK_SPACE,
                          SDLK_ESCAPE, SDLK_TAB, SDLK_BACKSPACE, SDLK_F1, SDLK_F2, SDLK_F3, SDLK_F4, SDLK_F5, SDLK_F6, SDLK_F7,
                          SDLK_F8, SDLK_F9, SDLK_F10, SDLK_F12, SDLK_LSHIFT, SDLK_RSHIFT, SDLK_LCTRL, SDLK_RCTRL, SDLK_LALT,
                          SDLK_RALT, SDLK_MINUS, SDLK_EQUALS, SDLK_COMMA, SDLK_PERIOD, SDLK_SLASH, SDLK_SEMICOLON})
      found = found || desktop::keyName(k) == n;
    EXPECT_TRUE(found) << n;
  }
  for (auto b : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_DPAD_RIGHT})
    EXPECT_TRUE(game::isPadButtonName(desktop::padButtonName(b)));
}

TEST(DesktopInput, SticksFromKeysAndPad) {
  auto k = desktop::keyStick(true, false, false, true);
  EXPECT_NEAR(std::hypot(k.h, k.v), 1, 1e-5f);
  EXPECT_GT(k.h, 0);
  EXPECT_GT(k.v, 0);
  k = desktop::keyStick(true, true, true, false);  // opposite keys cancel
  EXPECT_EQ(k.h, -1);
  EXPECT_EQ(k.v, 0);

  auto p = desktop::padStick(3000, -3000);  // inside the dead zone
  EXPECT_EQ(p.h, 0);
  EXPECT_EQ(p.v, 0);
  p = desktop::padStick(32767, 0);
  EXPECT_NEAR(p.h, 1, 1e-4f);
  p = desktop::padStick(0, -32768);  // pushed up reads positive
  EXPECT_NEAR(p.v, 1, 1e-4f);
  p = desktop::padStick(0, 16384);
  EXPECT_LT(p.v, 0);
  EXPECT_GT(p.v, -0.5f);  // rescaled past the dead zone
}

std::vector<eng::Touch> frameTouches(desktop::PointerTracker& t, eng::Input&) {
  std::vector<eng::Touch> out;
  t.emit(out);
  return out;
}

TEST(DesktopInput, PointersBecomeTouchesOfWholeFrames) {
  using P = eng::TouchPhase;
  desktop::PointerTracker t;
  eng::Input in(kW, kH);

  t.down(0, 10, 20);
  t.move(0, 12, 20);  // folded into the began touch
  auto f = frameTouches(t, in);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].phase, P::Began);
  EXPECT_EQ(f[0].x, 12);

  f = frameTouches(t, in);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].phase, P::Stationary);

  t.down(3, 500, 400);  // a second finger goes down after the first
  t.move(0, 30, 25);
  f = frameTouches(t, in);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].fingerId, 0);
  EXPECT_EQ(f[0].phase, P::Moved);
  EXPECT_EQ(f[1].fingerId, 3);
  EXPECT_EQ(f[1].phase, P::Began);

  t.up(0, 31, 26);
  t.cancel(3);
  f = frameTouches(t, in);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].phase, P::Ended);
  EXPECT_EQ(f[0].x, 31);
  EXPECT_EQ(f[1].phase, P::Canceled);
  EXPECT_TRUE(frameTouches(t, in).empty());

  // A click inside one frame still shows both ends, one frame apart.
  t.down(0, 5, 5);
  t.up(0, 5, 5);
  f = frameTouches(t, in);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].phase, P::Began);
  f = frameTouches(t, in);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].phase, P::Ended);
  EXPECT_EQ(t.freeId(), 0);

  // Canceled before any touch reported it (focus lost in the frame it went down): no trace.
  t.down(0, 7, 7);
  t.cancelAll();
  EXPECT_TRUE(frameTouches(t, in).empty());
  EXPECT_FALSE(t.isDown(0));
}

// --- sound ---

// The loudest sample of either side over the next `frames` frames.
float peak(desktop::Synth& s, int frames, int side = -1) {
  std::vector<float> buf(2 * static_cast<std::size_t>(frames), 0.0f);
  s.render(buf.data(), frames);
  float p = 0;
  for (std::size_t i = 0; i < buf.size(); ++i)
    if (side < 0 || static_cast<int>(i % 2) == side) p = std::max(p, std::abs(buf[i]));
  return p;
}

TEST(DesktopSynth, OneShotsSoundForTheirLengthThenEnd) {
  const eng::Waveform waves[] = {eng::Waveform::Sine, eng::Waveform::Square, eng::Waveform::Triangle,
                                 eng::Waveform::Saw, eng::Waveform::Noise};
  for (eng::Waveform w : waves) {
    desktop::Synth s(8000);
    eng::SoundSpec spec;
    spec.waveform = w;
    spec.frequency = 440;
    spec.endFrequency = 220;
    spec.duration = 0.1f;
    s.start(1, spec, "SE", false, 1);
    EXPECT_GT(peak(s, 400), 0.2f) << eng::waveformName(w);  // the first 50 ms
    peak(s, 410);
    EXPECT_EQ(s.activeVoices(), 0) << eng::waveformName(w);
    EXPECT_EQ(peak(s, 100), 0);
  }
}

TEST(DesktopSynth, GroupGainAttenuatesAndStopFades) {
  desktop::Synth s(8000);
  eng::SoundSpec spec;
  spec.duration = 1;
  s.start(1, spec, "BGM", true, eng::decibelsToGain(-80));
  EXPECT_EQ(peak(s, 800), 0);
  s.setGroupGain("BGM", eng::decibelsToGain(-20));
  const float quiet = peak(s, 800);
  s.setGroupGain("BGM", 1);
  const float full = peak(s, 800);
  EXPECT_NEAR(quiet / full, 0.1f, 0.03f);
  // A loop goes on past its period...
  peak(s, 8000);
  EXPECT_EQ(s.activeVoices(), 1);
  // ...until stopped, and then fades out within a few milliseconds.
  s.stop(1);
  peak(s, 200);
  EXPECT_EQ(s.activeVoices(), 0);
  // Another group is unaffected by BGM's gain.
  s.setGroupGain("BGM", 0);
  s.start(2, spec, "SE", false, 1);
  EXPECT_GT(peak(s, 800), 0.2f);
}

TEST(DesktopSynth, ThemesPansAndVoiceStealing) {
  desktop::Synth s(8000);
  s.setScore(eng::parseScore(nlohmann::json::parse(R"({"themes": {"t": {"tempo": 120, "beatsPerBar": 2, "bars": 1,
      "parts": [{"instrument": "lead", "volume": 0.5, "notes": "A4:1 r:1"}]}}})"), "test"));
  eng::SoundSpec music;
  music.clip = "t";
  music.duration = 0.05f;  // a theme keeps its own length
  s.start(1, music, "BGM", false, 1);
  EXPECT_GT(peak(s, 4000), 0.05f);
  EXPECT_EQ(s.activeVoices(), 1);
  peak(s, 8000);  // one play of the one-second theme, then it ends
  EXPECT_EQ(s.activeVoices(), 0);
  // Far right is silent on the left; the middle is at full gain on both sides.
  eng::SoundSpec tone;
  tone.duration = 0.5f;
  tone.pan = 1;
  s.start(2, tone, "SE", false, 1);
  EXPECT_LT(peak(s, 400, 0), 1e-3f);
  tone.pan = 0;
  s.start(3, tone, "SE", false, 1);
  EXPECT_GT(peak(s, 400, 0), 0.5f);
  s.stopAll();
  peak(s, 400);
  tone.pan = 0;
  tone.duration = 5;
  for (int i = 0; i < desktop::Synth::kMaxVoices + 5; ++i) s.start(100 + i, tone, "SE", false, 1);
  EXPECT_EQ(s.activeVoices(), desktop::Synth::kMaxVoices);
}

// --- the ad screen ---

TEST(DesktopAdScreen, CloseButtonAndCountdown) {
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{640, 1136}, std::pair{320, 240}}) {
    eng::Rect r = desktop::adCloseButton(w, h);
    EXPECT_GT(r.xMin, w / 2.0f);
    EXPECT_GT(r.yMin, h / 2.0f);
    EXPECT_LE(r.xMax, static_cast<float>(w));
    EXPECT_LE(r.yMax, static_cast<float>(h));
    EXPECT_GE(r.width(), 36);
    EXPECT_NEAR(r.width(), r.height(), 1e-3f);
  }
  struct Case {
    float left;
    int shown;
  };
  const Case cases[] = {{5, 5}, {4.2f, 5}, {4.0f, 4}, {0.01f, 1}, {0, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(desktop::adCountdownSeconds(c.left), c.shown) << c.left;
}

// --- screenshots ---

TEST(DesktopPng, WritesWhatWasGivenTopRowFirst) {
  const auto file = std::filesystem::temp_directory_path() / "desktop_test_shot.png";
  const int w = 3, h = 2;
  std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                    10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255};
  ASSERT_EQ(desktop::writePng(file, rgba.data(), w, h), "");

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str()));
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
  // Alpha is dropped: a screenshot is opaque.
  const std::vector<std::uint8_t> expect = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
  EXPECT_EQ(back, expect);
  std::filesystem::remove(file);

  const std::string error = desktop::writePng("/nonexistent-dir/x.png", rgba.data(), w, h);
  EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);
}

}  // namespace
