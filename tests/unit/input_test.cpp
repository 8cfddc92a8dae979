/*
 * Queued touches and pointer releases reach components in the next frame's update and last for
 * that one frame. A probe component copies the input from inside its update, and each test queues
 * events, steps the world and then checks the copy. Screen size and touch phase names are checked
 * directly on the input.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/input/input.h"
#include "platform/engine/engine_world.h"
#include "platform/scene/world.h"

namespace {

using namespace eng;

// What a component sees of the input during the frame's update.
struct InputProbe : Component {
  std::vector<Touch> seen;
  bool released = false;
  void update() override {
    Input& in = world().input();
    // The vector outlives the frame, so without clearing it old touches would pile up and a frame
    // without input would not look empty.
    seen.clear();
    for (int i = 0; i < in.touchCount(); ++i) seen.push_back(in.touch(i));
    released = in.pointerReleased();
  }
};

class InputTest : public ::testing::Test {
 protected:
  InputTest() : probe(world.createObject("probe").addComponent<InputProbe>()) {}
  Input& input() { return world.input(); }
  void frame() { world.frame(1.0f / 60); }

  // Declared before the probe because members are initialised in this order and the probe's
  // reference comes from an object this world creates.
  EngineWorld world;
  InputProbe& probe;
};

TEST_F(InputTest, TouchesArriveInTheNextFrameOnlyInOrder) {
  input().queueTouch({3, 900, 600, TouchPhase::Began});
  input().queueTouch({1, 10.5f, 20, TouchPhase::Moved});
  EXPECT_EQ(input().touchCount(), 0);  // not before the frame

  frame();
  ASSERT_EQ(probe.seen.size(), 2u);
  EXPECT_EQ(probe.seen[0].fingerId, 3);
  EXPECT_EQ(probe.seen[0].phase, TouchPhase::Began);
  EXPECT_EQ(probe.seen[1].fingerId, 1);
  EXPECT_EQ(probe.seen[1].x, 10.5f);
  EXPECT_EQ(probe.seen[1].phase, TouchPhase::Moved);

  // Queued during a frame: the next one has it, and only it.
  input().queueTouch({3, 905, 600, TouchPhase::Ended});
  frame();
  ASSERT_EQ(probe.seen.size(), 1u);
  EXPECT_EQ(probe.seen[0].phase, TouchPhase::Ended);

  frame();
  EXPECT_TRUE(probe.seen.empty());
  EXPECT_EQ(input().touchCount(), 0);
  EXPECT_THROW(input().touch(0), std::out_of_range);
}

TEST_F(InputTest, PointerReleaseLastsOneFrame) {
  input().queueRelease();
  EXPECT_FALSE(input().pointerReleased());
  frame();
  EXPECT_TRUE(probe.released);
  frame();
  EXPECT_FALSE(probe.released);
}

TEST_F(InputTest, ScreenSizeAndPhaseNames) {
  EXPECT_EQ(input().screenWidth(), 1280);
  EXPECT_EQ(input().screenHeight(), 720);
  input().setScreenSize(1920, 1080);
  EXPECT_EQ(input().screenWidth(), 1920);
  EXPECT_THROW(input().setScreenSize(0, 1080), std::invalid_argument);
  // The width 800 is valid by itself, so the unchanged 1920 below shows that both values are
  // checked before either is stored.
  EXPECT_THROW(input().setScreenSize(800, -1), std::invalid_argument);
  EXPECT_EQ(input().screenWidth(), 1920);  // a bad size changes nothing
  EXPECT_EQ(input().screenHeight(), 1080);

  for (TouchPhase p : {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Stationary, TouchPhase::Ended,
                       TouchPhase::Canceled})
    EXPECT_EQ(touchPhaseFromName(touchPhaseName(p)), p);
  EXPECT_EQ(touchPhaseName(TouchPhase::Canceled), "canceled");
  // Names match by case: the phase names are lower case, as in "canceled".
  EXPECT_FALSE(touchPhaseFromName("Began"));
}

}  // namespace
