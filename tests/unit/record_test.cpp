// The window's recording and the bindings it writes through: Escape and the
// settings button, frame times that read back exactly, the script's merged
// frames, and a session fed through the input mapper that the driver replays
// to the same state.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/input_map.h"
#include "desktop/recorder.h"
#include "driver/driver.h"
#include "driver/front_end.h"
#include "driver/session.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"

namespace {

namespace fs = std::filesystem;
constexpr int kW = 1280, kH = 720;

fs::path freshDir(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("ob_record_" + name + "_" + std::to_string(std::random_device{}()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// The office, headless, on a fresh store: what both a live run and its replay start from.
std::unique_ptr<driver::Session> office(const fs::path& dataDir, std::uint32_t seed) {
  driver::Options o;
  o.scene = OB_SOURCE_DIR "/assets/scenes/office.json";
  o.dataDir = dataDir;
  o.seed = seed;
  return std::make_unique<driver::Session>(o);
}

SDL_Event key(SDL_Keycode k, bool down = true) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = k;
  return e;
}

// Mouse events in window coordinates (y from the top), as SDL delivers them.
SDL_Event mouse(Uint32 type, float pixelX, float pixelY) {
  SDL_Event e{};
  e.type = type;
  const int x = static_cast<int>(pixelX), y = kH - static_cast<int>(pixelY);
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x, e.motion.y = y;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x, e.button.y = y;
  }
  return e;
}

eng::Rect rectOf(eng::World& world, std::string_view name) {
  eng::GameObject* obj = world.findPath(name);
  EXPECT_NE(obj, nullptr) << name;
  return obj ? obj->getComponent<eng::RectTransform>()->screenRect() : eng::Rect{};
}

bool shown(eng::World& world, std::string_view name) {
  eng::GameObject* obj = world.findPath(name);
  return obj && obj->shown();
}

TEST(DesktopInput, EscapeWorksTheSettingsButton) {
  const fs::path dir = freshDir("escape");
  auto session = office(dir, 1);
  eng::World& world = session->world();
  desktop::InputMapper input;
  input.setViewport(kW, kH, kW, kH);

  // Title: the promotion panel is topmost at first, and Escape closes it alone.
  ASSERT_TRUE(shown(world, "Canvas/senden"));
  input.handle(key(SDLK_ESCAPE), world);
  world.frame(1.0f / 60);
  EXPECT_FALSE(shown(world, "Canvas/senden"));
  // Then Escape opens the settings panel, Escape again closes it, as the settings button does.
  ASSERT_FALSE(shown(world, "Canvas/Setting"));
  input.handle(key(SDLK_ESCAPE), world);
  world.frame(1.0f / 60);
  EXPECT_TRUE(shown(world, "Canvas/Setting"));
  input.handle(key(SDLK_ESCAPE), world);
  world.frame(1.0f / 60);
  EXPECT_FALSE(shown(world, "Canvas/Setting"));

  // A held key repeating is no new press.
  SDL_Event repeat = key(SDLK_ESCAPE);
  repeat.key.repeat = 1;
  input.handle(repeat, world);
  world.frame(1.0f / 60);
  EXPECT_FALSE(shown(world, "Canvas/Setting"));

  // A hidden or locked settings button takes no Escape.
  eng::GameObject* bt = world.findPath("SettingBt");
  ASSERT_NE(bt, nullptr);
  bt->getComponent<eng::Button>()->interactable = false;
  input.handle(key(SDLK_ESCAPE), world);
  world.frame(1.0f / 60);
  EXPECT_FALSE(shown(world, "Canvas/Setting"));
  bt->getComponent<eng::Button>()->interactable = true;
  bt->setActive(false);
  input.handle(key(SDLK_ESCAPE), world);
  world.frame(1.0f / 60);
  EXPECT_FALSE(shown(world, "Canvas/Setting"));
  session.reset();
  fs::remove_all(dir);
}

TEST(DesktopRecord, FrameTimesAndNumbersReadBackAsTheSameFloat) {
  // The driver reads a number as a double and narrows it to float.
  auto readBack = [](const std::string& text) { return static_cast<float>(std::strtod(text.c_str(), nullptr)); };
  const double measured[] = {1.0 / 60, 0.0166671234, 0.001, 0.1, 0.0333335, 0.0070004999, 0.0123455, 0.05 + 1e-9};
  for (double m : measured) {
    const float dt = desktop::recordedFrameTime(m);
    EXPECT_NEAR(dt, m, 0.51e-6) << m;
    EXPECT_EQ(readBack(desktop::scriptNumber(dt)), dt) << m << " -> " << desktop::scriptNumber(dt);
    EXPECT_LE(desktop::scriptNumber(dt).size(), 8u) << "whole microseconds print short: " << desktop::scriptNumber(dt);
  }
  // Pointer pixels, stick values and odd floats alike.
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> pixels(0, 16384), unit(-1, 1);
  std::vector<float> values = {0.70710678f, -0.70710678f, 1e-30f, 3.4e38f, 0.1f, 426.5f, -0.0f};
  for (int i = 0; i < 20000; ++i) values.push_back(i % 2 ? pixels(gen) : unit(gen));
  for (float v : values) ASSERT_EQ(readBack(desktop::scriptNumber(v)), v) << desktop::scriptNumber(v);
  // The driver's own step runs that very frame time.
  const fs::path dir = freshDir("dt");
  auto session = office(dir, 1);
  driver::HeadlessFrontEnd headless;
  driver::Driver d(*session, headless);
  const float dt = desktop::recordedFrameTime(0.0213337777);
  EXPECT_EQ(d.execute("step 3 " + desktop::scriptNumber(dt))["ok"], true);
  EXPECT_EQ(session->world().time().deltaTime, dt);
  EXPECT_EQ(session->world().time().frameCount, 3);
  session.reset();
  fs::remove_all(dir);
}

TEST(DesktopRecord, MergesEqualFramesAndIsAScriptAfterEveryFrame) {
  std::stringstream out;
  desktop::ScriptRecorder rec(out);
  rec.comment("header");
  const float a = desktop::recordedFrameTime(1.0 / 60), b = desktop::recordedFrameTime(0.02);
  const std::string sa = desktop::scriptNumber(a), sb = desktop::scriptNumber(b);
  for (int i = 1; i <= 12; ++i) {
    rec.frame(a);
    // After every frame the text is whole: the last line counts every frame so far.
    EXPECT_EQ(out.str(), "# header\nstep " + std::to_string(i) + " " + sa + "\n");
  }
  rec.frame(b);
  rec.key("right");
  rec.pad("a");
  rec.frame(b);  // a command between frames starts a new run
  rec.frame(b);
  rec.touch({0, 426.5f, 100, eng::TouchPhase::Began});
  rec.release();
  rec.stick(0.70710678f, -1);
  rec.screen(1920, 1080);
  rec.frame(a);
  EXPECT_EQ(out.str(), "# header\nstep 12 " + sa + "\nstep 1 " + sb + "\nkey right\npad a\nstep 2 " + sb +
                           "\ntouch 0 began 426.5 100\nrelease\nstick 0.70710677 -1\nscreen 1920 1080\nstep 1 " + sa +
                           "\n");
  EXPECT_EQ(rec.frames(), 16);
}

// A session fed the way the window feeds it (mouse events through the input
// mapper, frames of varying length), recorded, then replayed by the driver on
// a fresh store: the joystick drag, the camera drag and the clicked buttons
// must leave the same world behind.
TEST(DesktopRecord, ReplayFeedsWhatTheWindowFed) {
  const fs::path liveDir = freshDir("live"), replayDir = freshDir("replay");
  std::stringstream script;
  eng::Vector3 bossLive, cameraLive;
  eng::Quaternion cameraTurnLive;
  int frames = 0;
  {
    auto live = office(liveDir, 77);
    eng::World& world = live->world();
    desktop::ScriptRecorder rec(script);
    desktop::InputMapper input;
    input.setViewport(kW, kH, kW, kH);
    input.setRecorder(&rec);
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> jitter(0.012, 0.03);
    auto frame = [&](std::vector<SDL_Event> events = {}) {
      for (const SDL_Event& e : events) input.handle(e, world);
      input.beginFrame(world);
      const float dt = desktop::recordedFrameTime(jitter(gen));
      world.frame(dt);
      rec.frame(dt);
      ++frames;
    };
    for (int i = 0; i < 10; ++i) frame();
    // The promotion panel owns the title until it is closed.
    const eng::Rect promo = rectOf(world, "Canvas/senden/sendenexit");
    frame({mouse(SDL_MOUSEBUTTONDOWN, promo.centerX(), promo.centerY()),
           mouse(SDL_MOUSEBUTTONUP, promo.centerX(), promo.centerY())});
    for (int i = 0; i < 2; ++i) frame();
    // Click the start button: down and up in one frame.
    const eng::Rect play = rectOf(world, "playbt");
    frame({mouse(SDL_MOUSEBUTTONDOWN, play.centerX(), play.centerY()),
           mouse(SDL_MOUSEBUTTONUP, play.centerX(), play.centerY())});
    for (int i = 0; i < 30; ++i) frame();
    ASSERT_TRUE(shown(world, "Canvas/Fixed Joystick")) << "the click on the start button began a day\n" << script.str();
    // Drag the on-screen joystick up and to the right, hold it, let go.
    const eng::Rect stick = rectOf(world, "Canvas/Fixed Joystick");
    ASSERT_GT(stick.width(), 0);
    float x = stick.centerX(), y = stick.centerY();
    frame({mouse(SDL_MOUSEBUTTONDOWN, x, y)});
    for (int i = 0; i < 40; ++i) {
      x += i < 10 ? 4 : 0, y += i < 10 ? 6 : 0;
      frame({mouse(SDL_MOUSEMOTION, x, y), mouse(SDL_MOUSEMOTION, x + 1, y)});
    }
    frame({mouse(SDL_MOUSEBUTTONUP, x, y)});
    for (int i = 0; i < 20; ++i) frame();
    // Drag the camera on the upper right.
    float cx = kW * 0.8f, cy = kH * 0.7f;
    frame({mouse(SDL_MOUSEBUTTONDOWN, cx, cy)});
    for (int i = 0; i < 20; ++i) frame({mouse(SDL_MOUSEMOTION, cx -= 7, cy += 2)});
    frame({mouse(SDL_MOUSEBUTTONUP, cx, cy)});
    for (int i = 0; i < 20; ++i) frame();
    // The panel through its button, by a click that ends over it.
    const eng::Rect set = rectOf(world, "SettingBt");
    frame({mouse(SDL_MOUSEBUTTONDOWN, set.centerX(), set.centerY())});
    frame({mouse(SDL_MOUSEBUTTONUP, set.centerX() + 1, set.centerY())});
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(shown(world, "Canvas/Setting"));

    bossLive = world.findPath("taichi")->transform().position();
    cameraLive = world.findPath("Main Camera")->transform().position();
    cameraTurnLive = world.findPath("Main Camera")->transform().rotation();
    EXPECT_GT(eng::distance(bossLive, eng::Vector3{-1.0f, -4.27f, 4.0f}), 0.5f) << "the drag moved the boss";
  }
  const std::string text = script.str();
  EXPECT_NE(text.find("touch 0 moved"), std::string::npos);
  EXPECT_EQ(text.find("press "), std::string::npos) << "clicks go through touches, not presses";

  auto replay = office(replayDir, 77);
  driver::HeadlessFrontEnd headless;
  driver::Driver d(*replay, headless);
  std::istringstream in(text);
  std::ostringstream replies;
  EXPECT_EQ(driver::runScript(d, in, replies), 0) << replies.str();
  eng::World& world = replay->world();
  EXPECT_EQ(world.time().frameCount, frames);
  const eng::Vector3 boss = world.findPath("taichi")->transform().position();
  const eng::Vector3 camera = world.findPath("Main Camera")->transform().position();
  const eng::Quaternion turn = world.findPath("Main Camera")->transform().rotation();
  EXPECT_EQ(boss.x, bossLive.x);
  EXPECT_EQ(boss.y, bossLive.y);
  EXPECT_EQ(boss.z, bossLive.z);
  EXPECT_EQ(camera.x, cameraLive.x);
  EXPECT_EQ(camera.z, cameraLive.z);
  EXPECT_EQ(turn.x, cameraTurnLive.x);
  EXPECT_EQ(turn.y, cameraTurnLive.y);
  EXPECT_TRUE(shown(world, "Canvas/Setting"));
  replay.reset();
  fs::remove_all(liveDir);
  fs::remove_all(replayDir);
}

// A finger on an upright screen makes touch the input in use, which brings the prompt to
// turn the phone: the recording says so, and the replay shows the prompt too.
TEST(DesktopRecord, TheInputInUseIsRecorded) {
  const fs::path liveDir = freshDir("touchlive"), replayDir = freshDir("touchreplay");
  std::stringstream script;
  const auto upright = [](const fs::path& dir) {
    driver::Options o;
    o.scene = OB_SOURCE_DIR "/assets/scenes/office.json";
    o.dataDir = dir;
    o.seed = 3;
    o.screenWidth = 720;
    o.screenHeight = 1280;
    return std::make_unique<driver::Session>(o);
  };
  {
    auto live = upright(liveDir);
    eng::World& world = live->world();
    desktop::ScriptRecorder rec(script);
    desktop::InputMapper input;
    input.setViewport(720, 1280, 720, 1280);
    input.setRecorder(&rec);
    const auto frame = [&](std::vector<SDL_Event> events = {}) {
      for (const SDL_Event& e : events) input.handle(e, world);
      input.beginFrame(world);
      world.frame(1.0f / 60);
      rec.frame(1.0f / 60);
    };
    frame();
    EXPECT_FALSE(shown(world, "Canvas/Turn/prompt"));
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 4;
    finger.tfinger.x = 0.5f, finger.tfinger.y = 0.2f;
    SDL_Event lift = finger;
    lift.type = SDL_FINGERUP;
    frame({finger});
    frame({lift});
    EXPECT_TRUE(shown(world, "Canvas/Turn/prompt"));
  }
  EXPECT_NE(script.str().find("device touch"), std::string::npos) << script.str();

  auto replay = upright(replayDir);
  driver::HeadlessFrontEnd headless;
  driver::Driver d(*replay, headless);
  std::istringstream in(script.str());
  std::ostringstream replies;
  EXPECT_EQ(driver::runScript(d, in, replies), 0) << replies.str();
  EXPECT_TRUE(shown(replay->world(), "Canvas/Turn/prompt"));
  replay.reset();
  fs::remove_all(liveDir);
  fs::remove_all(replayDir);
}

}  // namespace
