/*
 * Builds small scenes of canvases and controls in a world, then presses, drags, hit-tests and
 * moves the focus. The fixture supplies a world with one canvas; tests hang controls under it and
 * bind their events to probe components, whose calls land in counters and a list that outlive the
 * probes. A queued press or slide, and a click by pointer, reach the bindings when world.frame()
 * runs, while press(), drag() and setValue() act at once, so the order of frames and checks
 * matters. The last test checks, in worlds of its own, how anchoring follows the screen size.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/audio.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_file.h"
#include "platform/engine/engine_world.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui.h"

namespace {

using namespace eng;

// Counts calls into a shared tally, so a destroyed probe can still be checked.
struct UiProbe : Component {
  int* tally = nullptr;
  std::vector<double>* taken = nullptr;
  // Stays -1 until the first update, then holds the tally as the latest update found it. That
  // tells a press delivered before the frame's updates (1) from one delivered after them (0).
  int hitsSeenInUpdate = -1;
  void hit() { ++*tally; }
  void take(float v) { taken->push_back(v); }
  void update() override { hitsSeenInUpdate = *tally; }
};

// Defines the probe in the shared registry on the first call and returns the same entry
// afterwards. The static keeps this to once per process, although every fixture constructor calls
// it.
const TypeInfo& probeType() {
  static const TypeInfo* t = [] {
    Registry::instance().define<UiProbe>("UiTestProbe").method("hit", &UiProbe::hit).method("take", &UiProbe::take);
    return Registry::instance().find("UiTestProbe");
  }();
  return *t;
}

Binding bind(UiProbe& p, const char* method, std::vector<double> args = {}) {
  return {Ref<Component>(&p), probeType().method(method), std::move(args), method};
}

class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    probeType();
    canvas = &world.createObject("Canvas");
    canvas->addComponent<Canvas>();
  }

  // The tally belongs to the calling test, so its count outlives the probe, while values passed to
  // take() by any of the fixture's probes go into one shared list.
  UiProbe& probe(const char* name, int& tally) {
    auto& p = world.createObject(name).addComponent<UiProbe>();
    p.tally = &tally;
    p.taken = &taken;
    return p;
  }

  // A control with its pivot at (x, y), centred pivot.
  template <class T>
  T& control(const char* name, float x, float y, float w, float h, GameObject* parent = nullptr) {
    // Without a parent the control goes straight under the fixture's canvas. Later siblings lie on
    // top of earlier ones, so the order of calls decides which of two overlapping controls is hit.
    GameObject& o = world.createObject(name, parent ? &parent->transform() : &canvas->transform());
    o.transform().setPosition({x, y, 0});
    auto& rt = o.addComponent<RectTransform>();
    rt.size = {w, h};
    return o.addComponent<T>();
  }

  Ui& ui() { return world.ui(); }

  EngineWorld world;
  GameObject* canvas;
  std::vector<double> taken;
};

// The topmost shown panel owns the pointer and the focus; its close button outside it stays
// usable; a hidden panel owns nothing; the focus goes to the nearest control that way.
TEST_F(UiTest, PanelsOwnTheInputAndTheFocusMovesByPlace) {
  auto& below = control<Button>("below", 100, 100, 80, 40);
  auto& opener = control<Button>("opener", 400, 300, 80, 40);
  auto& panelImage = control<Image>("panel", 200, 150, 300, 200);
  GameObject& panel = panelImage.gameObject();
  auto& left = control<Button>("left", -60, 0, 80, 40, &panel);
  auto& right = control<Button>("right", 60, 0, 80, 40, &panel);
  auto& lower = control<Button>("lower", 50, -70, 80, 40, &panel);
  // setPosition() takes world coordinates even under a parent, so the places given above, such as
  // (-60, 0), would be off the panel. The left button now spans x 100 to 180, inside the panel's
  // 50 to 350.
  left.transform().setPosition({140, 150, 0});
  right.transform().setPosition({260, 150, 0});
  lower.transform().setPosition({250, 80, 0});
  ui().addPanel(&panel, &opener);

  EXPECT_EQ(ui().topPanel(), &panel);
  // The point lies inside both `below` (x 60 to 140, y 80 to 120) and the panel (x 50 to 350, y 50
  // to 250).
  EXPECT_EQ(ui().hitTest(100, 100), nullptr) << "beneath the panel: outside it, under it or not";
  EXPECT_EQ(ui().hitTest(140, 150), &left);
  EXPECT_EQ(ui().hitTest(400, 300), &opener) << "the close button stays usable";
  EXPECT_TRUE(ui().pointerDown(140, 150, 3));
  EXPECT_TRUE(ui().pointerHeldByPanel(3));
  ui().pointerUp(140, 150, 3);
  EXPECT_FALSE(ui().pointerHeldByPanel(3));

  std::vector<Selectable*> shown;
  ui().focusables(shown);
  // `below` is left out because the panel owns the focus; the others come in the order they were
  // made, the close button outside the panel among them.
  EXPECT_EQ(shown, (std::vector<Selectable*>{&opener, &left, &right, &lower}));
  ui().moveFocus(1, 0, &right.gameObject());
  EXPECT_EQ(ui().focused(), &right) << "nothing focused: the fallback";
  // `lower` is also slightly to the left, 10 across and 70 down, and nearer in a straight line
  // than `left` at 120 across. `left` still wins, so the choice weighs direction and not distance
  // alone.
  ui().moveFocus(-1, 0);
  EXPECT_EQ(ui().focused(), &left);
  ui().moveFocus(-1, 0);
  EXPECT_EQ(ui().focused(), &left) << "nothing further that way";
  // y grows upwards, so -1 means down. `lower` is 110 across and only 70 down, yet as the one
  // control below it is taken.
  ui().moveFocus(0, -1);
  EXPECT_EQ(ui().focused(), &lower);
  ui().moveFocus(0, 1);
  EXPECT_EQ(ui().focused(), &right) << "the nearest above, not the one further to the side";
  ui().moveFocus(0, 1);
  EXPECT_EQ(ui().focused(), &opener) << "the panel's close button outside it";

  panel.setActive(false);
  EXPECT_EQ(ui().topPanel(), nullptr);
  EXPECT_EQ(ui().hitTest(100, 100), &below);
  EXPECT_TRUE(ui().takesInput(below.gameObject()));
  EXPECT_FALSE(ui().pointerDown(140, 150, 3) && ui().pointerHeldByPanel(3));
}

// press() runs the bindings at once, with no frame needed before the check. Each binding looks at
// its own target, so those for `a` go on working after the one for `b` falls silent.
TEST_F(UiTest, ButtonPressRunsBindingsInOrderAndSkipsDestroyedTargets) {
  int kept = 0, doomed = 0;
  UiProbe& a = probe("a", kept);
  UiProbe& b = probe("b", doomed);
  auto& button = control<Button>("btn", 100, 100, 50, 20);
  button.onClick = {bind(a, "hit"), bind(b, "hit"), bind(a, "take", {7})};

  button.press();
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(doomed, 1);
  EXPECT_EQ(taken, std::vector<double>{7});

  // Marked for destruction: already skipped before the end of the frame.
  world.destroy(b.gameObject());
  button.press();
  EXPECT_EQ(kept, 2);
  EXPECT_EQ(doomed, 1);

  world.frame(1.0f / 60);  // b is gone now
  button.press();
  EXPECT_EQ(kept, 3);
  EXPECT_EQ(doomed, 1);
}

TEST_F(UiTest, SliderSetFromCodeIsSilentAndDragClampsAndNotifies) {
  int tally = 0;
  UiProbe& p = probe("p", tally);
  auto& slider = control<Slider>("bgms", 300, 300, 200, 20);
  slider.minValue = -80;
  slider.maxValue = 0;
  slider.onValueChanged = {bind(p, "take")};

  struct Case {
    float in, out;
  } const cases[] = {{-12.5f, -12.5f}, {5, 0}, {-100, -80}, {0, 0}, {-80, -80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    taken.clear();
    slider.setValue(c.in);
    EXPECT_EQ(slider.value, c.out);
    EXPECT_TRUE(taken.empty());
    // setValue() has already put the slider at this value, so the drag changes nothing and still
    // has to notify: for 5 the value is 0 before and after, and the list receives one 0.
    slider.drag(c.in);
    EXPECT_EQ(slider.value, c.out);
    EXPECT_EQ(taken, std::vector<double>{c.out});
  }
}

TEST_F(UiTest, ScreenRectFollowsPivotAndWorldScale) {
  struct Case {
    Vector3 position, scale;
    Float2 size, pivot;
    Rect expected;
  } const cases[] = {
      {{100, 50, 0}, {1, 1, 1}, {40, 20}, {0.5f, 0.5f}, {80, 40, 120, 60}},
      {{100, 50, 0}, {1, 1, 1}, {40, 20}, {0, 0}, {100, 50, 140, 70}},
      {{100, 50, 0}, {1, 1, 1}, {40, 20}, {1, 1}, {60, 30, 100, 50}},
      {{100, 50, 0}, {1.1f, 2, 1}, {40, 20}, {0.5f, 0.5f}, {78, 30, 122, 70}},
  };
  for (const Case& c : cases) {
    GameObject& o = world.createObject("r", &canvas->transform());
    o.transform().setPosition(c.position);
    o.transform().setLocalScale(c.scale);
    auto& rt = o.addComponent<RectTransform>();
    rt.size = c.size;
    rt.pivot = c.pivot;
    Rect r = rt.screenRect();
    EXPECT_NEAR(r.xMin, c.expected.xMin, 1e-3f);
    EXPECT_NEAR(r.yMin, c.expected.yMin, 1e-3f);
    EXPECT_NEAR(r.xMax, c.expected.xMax, 1e-3f);
    EXPECT_NEAR(r.yMax, c.expected.yMax, 1e-3f);
  }
}

// `under` spans x 50 to 150 and `over` 90 to 190, so x 150 lies in both, on the very edge of
// `under`, and x 80 in `under` alone. The topmost thing that takes the pointer decides the answer,
// even when that answer is null.
TEST_F(UiTest, HitTestPicksTopmostShownInteractiveControl) {
  auto& under = control<Button>("under", 100, 100, 100, 50);
  auto& over = control<Button>("over", 140, 100, 100, 50);  // later sibling: on top
  // A picture inside a control counts as the control.
  auto& icon = control<Image>("icon", 60, 100, 10, 10, &under.gameObject());

  EXPECT_EQ(ui().hitTest(150, 100), &over);
  EXPECT_EQ(ui().hitTest(80, 100), &under);  // only `under` there
  EXPECT_EQ(ui().hitTest(icon.transform().position().x, 100), &under);
  EXPECT_EQ(ui().hitTest(500, 500), nullptr);

  over.gameObject().setActive(false);
  EXPECT_EQ(ui().hitTest(150, 100), &under);
  over.gameObject().setActive(true);

  over.interactable = false;  // still on top, so nothing beneath gets the click
  EXPECT_EQ(ui().hitTest(150, 100), nullptr);
  over.interactable = true;

  // A bare image panel on top blocks, unless it lets the pointer through.
  auto& panel = control<Image>("panel", 120, 100, 300, 300);
  EXPECT_EQ(ui().hitTest(150, 100), nullptr);
  panel.raycastTarget = false;
  EXPECT_EQ(ui().hitTest(150, 100), &over);

  // Canvases draw by sortOrder, whatever the order they were made in.
  GameObject& below = world.createObject("Below");
  // Only sortOrder changes between the two checks below. At -1 the new canvas lies beneath
  // although it was made later, and at 1 on top, so the order is read at the hit test and not
  // fixed at creation.
  below.addComponent<Canvas>().sortOrder = -1;
  auto& topCanvas = control<Button>("onTopCanvas", 150, 100, 20, 20, &below);
  EXPECT_EQ(ui().hitTest(150, 100), &over);
  below.getComponent<Canvas>()->sortOrder = 1;
  EXPECT_EQ(ui().hitTest(150, 100), &topCanvas);

  // Controls outside every canvas are not on the screen.
  GameObject& loose = world.createObject("loose");
  loose.transform().setPosition({900, 600, 0});
  loose.addComponent<RectTransform>();
  loose.addComponent<Button>();
  EXPECT_EQ(ui().hitTest(900, 600), nullptr);
}

// labelOf() looks at the object itself, then through each child's whole branch before the next
// child. It returns null when there is no Text at all, so a caller has to be ready for that.
TEST_F(UiTest, LabelIsOwnTextElseFirstBelowDepthFirstHiddenIncluded) {
  GameObject& own = world.createObject("own");
  own.addComponent<Text>().text = "own";
  world.createObject("child", &own.transform()).addComponent<Text>().text = "child";
  EXPECT_EQ(labelOf(own)->text, "own");

  GameObject& bt = world.createObject("bt");
  GameObject& first = world.createObject("first", &bt.transform());
  GameObject& deep = world.createObject("deep", &first.transform());
  deep.addComponent<Text>().text = "deep";
  deep.setActive(false);
  world.createObject("second", &bt.transform()).addComponent<Text>().text = "second";
  EXPECT_EQ(labelOf(bt)->text, "deep");

  // Depth-first means a child's own text before its children's.
  GameObject& slider = world.createObject("slider");
  GameObject& mid = world.createObject("mid", &slider.transform());
  mid.addComponent<Text>().text = "mid";
  world.createObject("low", &mid.transform()).addComponent<Text>().text = "low";
  EXPECT_EQ(labelOf(slider)->text, "mid");

  EXPECT_EQ(labelOf(world.createObject("bare")), nullptr);
}

// Queued input waits for the next frame and is delivered once: the handler gets 0.75 a single time
// and 0.25 not at all, and the second frame adds no press.
TEST_F(UiTest, QueuedPressesAndSlidesArriveAtTheFramesFirstStep) {
  int tally = 0;
  UiProbe& p = probe("p", tally);
  auto& button = control<Button>("btn", 100, 100, 50, 20);
  button.onClick = {bind(p, "hit")};
  auto& slider = control<Slider>("sli", 300, 100, 100, 20);
  slider.onValueChanged = {bind(p, "take")};

  ui().queuePress(Ref<Button>(button));
  ui().queueSlide(Ref<Slider>(slider), 0.25f);
  ui().queueSlide(Ref<Slider>(slider), 0.75f);  // replaces the earlier drag
  EXPECT_EQ(tally, 0);
  EXPECT_TRUE(taken.empty());

  world.frame(1.0f / 60);
  EXPECT_EQ(tally, 1);
  EXPECT_EQ(p.hitsSeenInUpdate, 1);  // delivered before the frame's updates
  EXPECT_EQ(taken, std::vector<double>{0.75});
  world.frame(1.0f / 60);
  EXPECT_EQ(tally, 1);

  // A control hidden or destroyed before delivery gets nothing.
  ui().queuePress(Ref<Button>(button));
  button.gameObject().setActive(false);
  world.frame(1.0f / 60);
  EXPECT_EQ(tally, 1);
  button.gameObject().setActive(true);
  ui().queuePress(Ref<Button>(button));
  // This only marks the button, which lasts until the end of the frame, so the waiting press is
  // dropped for an object that still exists.
  world.destroy(button.gameObject());
  world.frame(1.0f / 60);
  EXPECT_EQ(tally, 1);
}

// A click needs press and release on the same button, here x 75 to 125 and y 90 to 110: a release
// at (110, 105) counts, one at (300, 300) does not. Either way pressed() ends with the release.
TEST_F(UiTest, PointerFiresButtonOnReleaseOverItAndDragsSliders) {
  int tally = 0;
  UiProbe& p = probe("p", tally);
  auto& button = control<Button>("btn", 100, 100, 50, 20);
  button.onClick = {bind(p, "hit")};

  EXPECT_TRUE(ui().pointerDown(100, 100));
  EXPECT_TRUE(button.pressed());
  ui().pointerUp(300, 300);  // slid off before letting go
  EXPECT_FALSE(button.pressed());
  world.frame(1.0f / 60);
  EXPECT_EQ(tally, 0);

  ui().pointerDown(100, 100);
  ui().pointerUp(110, 105);
  EXPECT_EQ(tally, 0);  // queued, not yet delivered
  world.frame(1.0f / 60);
  EXPECT_EQ(tally, 1);

  auto& slider = control<Slider>("sli", 300, 100, 200, 20);  // x from 200 to 400
  slider.minValue = -80;
  slider.maxValue = 0;
  slider.onValueChanged = {bind(p, "take")};
  // x 250 is a quarter of the way along, which would give -60 on a scale from -80 to 0. The move
  // replaces that before a frame delivers it, so the handler sees only the clamped right end.
  ui().pointerDown(250, 100, 3);
  ui().pointerMove(900, 100, 3);  // past the right end
  ui().pointerUp(900, 100, 3);
  world.frame(1.0f / 60);
  // The step, then the release, which hands the final value on once more.
  EXPECT_EQ(taken, (std::vector<double>{0, 0}));
  EXPECT_EQ(slider.value, 0);
  EXPECT_FALSE(slider.dragging());
  EXPECT_FALSE(ui().pointerDown(700, 500));  // nothing there
}

// The stick reads the offset from its centre divided by the radius: x 225 gives 25 / 50 = 0.5.
// Dragging limits the length of the vector, while setHeld() limits each axis by itself, so (2, -5)
// gives (1, -1), and NAN counts as 0.
TEST_F(UiTest, JoystickFollowsDragsThatBeginInsideAndTheHeldOverride) {
  auto& stick = control<Joystick>("Fixed Joystick", 200, 200, 100, 100);  // radius 50
  struct Expect {
    float h, v;
  };
  auto check = [&](Expect e) {
    EXPECT_NEAR(stick.Horizontal(), e.h, 1e-4f);
    EXPECT_NEAR(stick.Vertical(), e.v, 1e-4f);
  };

  EXPECT_FALSE(ui().pointerDown(400, 400));  // begins outside
  ui().pointerMove(200, 250);
  check({0, 0});
  ui().pointerUp(200, 250);

  EXPECT_TRUE(ui().pointerDown(225, 200));
  check({0.5f, 0});
  ui().pointerMove(200, 175);
  check({0, -0.5f});
  ui().pointerMove(500, 500);  // far outside: held on the unit circle
  check({0.70710678f, 0.70710678f});
  world.frame(1.0f / 60);
  check({0.70710678f, 0.70710678f});
  ui().pointerUp(500, 500);
  check({0, 0});

  struct Case {
    float h, v;
    Expect out;
  } const held[] = {{0.3f, -0.6f, {0.3f, -0.6f}}, {2, -5, {1, -1}}, {-1.5f, 1, {-1, 1}}, {NAN, 0.5f, {0, 0.5f}}};
  for (const Case& c : held) {
    SCOPED_TRACE(testing::Message() << c.h << ", " << c.v);
    stick.setHeld(c.h, c.v);
    for (int i = 0; i < 3; ++i) world.frame(1.0f / 60);  // holds across frames
    check(c.out);
  }
}

TEST_F(UiTest, SceneFileSetsControlFields) {
  const char* scene = R"({"objects": [
    {"name": "Main Camera", "components": [{"type": "AudioSource", "group": "SE"}]},
    {"name": "Canvas", "components": [{"type": "Canvas", "sortOrder": 2}], "children": [
      {"name": "playbt", "position": [640, 144, 0],
       "components": [{"type": "RectTransform", "size": [200, 60], "pivot": [0.5, 0]},
                      {"type": "Image", "color": [0.1, 0.2, 0.3]},
                      {"type": "Button", "onClick": [{"target": "Main Camera", "component": "AudioSource", "method": "play"}]}],
       "children": [{"name": "label", "components": [
          {"type": "Text", "text": "出社する", "color": [1, 0, 0, 0.5], "fontSize": 30, "alignment": "center"}]}]},
      {"name": "bgms", "components": [{"type": "Slider", "minValue": -80, "maxValue": 0, "value": 12}]}
    ]}]})";
  EngineWorld w;
  SceneFile::parse(scene, "ui.json")->build(w);
  GameObject* bt = w.findPath("Canvas/playbt");
  ASSERT_TRUE(bt);
  Text* label = labelOf(*bt);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text, "出社する");
  EXPECT_EQ(label->color.a, 0.5f);
  EXPECT_EQ(label->alignment, TextAlign::MiddleCenter);
  // The file gives this colour three numbers, so alpha becomes 1; the label's colour has a fourth,
  // which gives its 0.5.
  EXPECT_EQ(bt->getComponent<Image>()->color.a, 1.0f);
  EXPECT_EQ(w.find("bgms")->getComponent<Slider>()->value, 0);  // clamped into its range at awake

  // The bound call reaches the source; the pivot sits at the object's position.
  EXPECT_EQ(w.ui().hitTest(640, 150), bt->getComponent<Button>());
  // Pivot (0.5, 0) and height 60 put the button at y 144 to 204, so 140 falls just below it.
  EXPECT_EQ(w.ui().hitTest(640, 140), nullptr);
  bt->getComponent<Button>()->press();
  EXPECT_EQ(w.find("Main Camera")->getComponent<AudioSource>()->playCount(), 1);

  struct Bad {
    const char* field;
    const char* value;
    const char* says;
  } const bad[] = {
      {"color", "[1, 0]", "[r, g, b]"},
      {"color", "[1, 2, 0]", "0..1"},
      {"alignment", "\"middle\"", "upperLeft"},
  };
  for (const Bad& b : bad) {
    std::string text = std::string(R"({"objects": [{"name": "t", "components": [{"type": "Text", ")") + b.field +
                       "\": " + b.value + "}]}]}";
    EngineWorld bw;
    try {
      SceneFile::parse(text, "bad.json")->build(bw);
      // Reached only if nothing was thrown. It records the failure and lets the loop go on to the
      // remaining cases.
      ADD_FAILURE() << b.value << " was accepted";
    } catch (const SceneLoadError& e) {
      EXPECT_NE(std::string(e.what()).find(b.field), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
    }
  }
}

}  // namespace

namespace {

// An anchored control ends up at the centre of the screen plus its own position: at 1280 by 720
// that is 640 - 20 = 620 and 360 + 30 = 390. Without anchoring the position stays (-20, 30)
// whatever the screen size.
TEST(UiAnchor, AnchoredControlsTakeTheirScreenPointPlusTheirOffset) {
  struct Case {
    int w, h;
    bool anchored;
    eng::Vector3 expect;
  } cases[] = {
      {1280, 720, true, {640 - 20, 360 + 30, 0}},
      {1920, 1080, true, {960 - 20, 540 + 30, 0}},
      {1920, 1080, false, {-20, 30, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << (c.anchored ? " anchored" : ""));
    eng::WorldOptions opt;
    opt.screenWidth = c.w;
    opt.screenHeight = c.h;
    eng::EngineWorld w(opt);
    eng::GameObject& panel = w.createObject("panel");
    panel.transform().setPosition({-20, 30, 0});
    auto& rt = panel.addComponent<eng::RectTransform>();
    rt.anchored = c.anchored;
    w.runStarts();
    w.frame(1 / 60.f);
    eng::Vector3 p = panel.transform().position();
    EXPECT_FLOAT_EQ(p.x, c.expect.x);
    EXPECT_FLOAT_EQ(p.y, c.expect.y);
  }
}

}  // namespace
