#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/audio/audio.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_file.h"
#include "platform/engine/engine_world.h"
#include "platform/scene/world.h"

namespace {

using namespace eng;

struct RecordingOutput : AudioOutput {
  struct Start {
    std::uint64_t voice;
    SoundSpec sound;
    std::string group;
    bool loop;
  };
  std::vector<Start> starts;
  std::vector<std::uint64_t> stops;
  std::vector<std::pair<std::string, float>> gains;
  void start(std::uint64_t voice, const SoundSpec& s, std::string_view group, bool loop) override {
    starts.push_back({voice, s, std::string(group), loop});
  }
  void stop(std::uint64_t voice) override { stops.push_back(voice); }
  void groupGainChanged(std::string_view group, float gain) override { gains.emplace_back(std::string(group), gain); }
};

const char* kScene = R"({"objects": [
  {"name": "mixer", "components": [{"type": "AudioMixer", "parameters": {"BGM": 0, "SE": -10}}]},
  {"name": "click", "components": [{"type": "AudioSource", "waveform": "square", "frequency": 880, "duration": 0.05}]},
  {"name": "music", "components": [{"type": "AudioSource", "group": "BGM", "loop": true, "playOnAwake": true}]}
]})";

class AudioTest : public ::testing::Test {
 protected:
  AudioTest() {
    world.audio().setOutput(out);
    SceneFile::parse(kScene, "audio.json")->build(world);
  }
  Audio& audio() { return world.audio(); }
  AudioSource& source(const char* name) { return *world.find(name)->getComponent<AudioSource>(); }

  EngineWorld world;
  std::shared_ptr<RecordingOutput> out = std::make_shared<RecordingOutput>();
};

TEST_F(AudioTest, MixerParametersSetGetAndUnknownNames) {
  EXPECT_EQ(audio().getFloat("BGM"), 0.0f);
  EXPECT_EQ(audio().getFloat("SE"), -10.0f);

  EXPECT_TRUE(audio().setFloat("BGM", -35.25f));
  EXPECT_EQ(audio().getFloat("BGM"), -35.25f);  // passed through unchanged
  ASSERT_EQ(out->gains.size(), 1u);
  EXPECT_EQ(out->gains[0].first, "BGM");
  EXPECT_NEAR(out->gains[0].second, std::pow(10.0f, -35.25f / 20), 1e-6f);

  EXPECT_FALSE(audio().setFloat("Music", -3));
  EXPECT_FALSE(audio().getFloat("Music"));
  EXPECT_EQ(audio().parameters().size(), 2u);
  EXPECT_EQ(out->gains.size(), 1u);

  // Through the component the game holds, too.
  auto* mixer = world.find("mixer")->getComponent<AudioMixer>();
  EXPECT_TRUE(mixer->setFloat("SE", -80));
  EXPECT_EQ(mixer->getFloat("SE"), -80.0f);

  // The mixer outlives scene loads: a new mixer component keeps the values in force.
  world.destroy(mixer->gameObject());
  world.frame(1.0f / 60);
  world.createObject("mixer2").addComponent<AudioMixer>();  // declares nothing
  EXPECT_EQ(audio().getFloat("SE"), -80.0f);
}

TEST_F(AudioTest, DecibelsToGain) {
  struct Case {
    float db, gain;
  } const cases[] = {{0, 1}, {-20, 0.1f}, {-6, 0.501187f}, {-80, 0}, {-120, 0}, {NAN, 0}};
  for (const Case& c : cases) EXPECT_NEAR(decibelsToGain(c.db), c.gain, 1e-5f) << c.db;
  EXPECT_NEAR(audio().groupGain("SE"), 0.316228f, 1e-5f);
  EXPECT_EQ(audio().groupGain("nothing"), 1.0f);  // a group without a parameter is not attenuated
}

TEST_F(AudioTest, PlaysAreCountedAndReachTheOutput) {
  AudioSource& click = source("click");
  AudioSource& music = source("music");
  EXPECT_EQ(music.playCount(), 0);  // plays on its first shown frame
  world.frame(1.0f / 60);
  EXPECT_EQ(music.playCount(), 1);
  EXPECT_TRUE(music.isPlaying());

  for (int i = 0; i < 3; ++i) click.play();
  EXPECT_EQ(click.playCount(), 3);
  EXPECT_EQ(audio().totalPlays(), 4);
  ASSERT_EQ(out->starts.size(), 4u);
  const auto& s = out->starts.back();
  EXPECT_EQ(s.sound.waveform, Waveform::Square);
  EXPECT_EQ(s.sound.frequency, 880.0f);
  EXPECT_EQ(s.group, "SE");
  EXPECT_FALSE(s.loop);
  EXPECT_TRUE(click.isPlaying());
  world.frame(0.1f);
  EXPECT_FALSE(click.isPlaying());  // 0.05 s one-shot is over

  // A hidden speaker stays silent.
  click.gameObject().setActive(false);
  click.play();
  EXPECT_EQ(click.playCount(), 3);

  // Replaying a loop restarts it; destroying the source stops it.
  std::uint64_t first = out->starts[0].voice;
  music.play();
  ASSERT_EQ(out->stops.size(), 1u);
  EXPECT_EQ(out->stops[0], first);
  std::uint64_t second = out->starts.back().voice;
  world.destroy(music.gameObject());
  world.frame(1.0f / 60);
  ASSERT_EQ(out->stops.size(), 2u);
  EXPECT_EQ(out->stops[1], second);
}

TEST(AudioFields, BadSceneValuesAreNamed) {
  struct Case {
    const char* component;
    const char* field;
    const char* value;
    const char* says;
  } const cases[] = {
      {"AudioSource", "waveform", "\"pulse\"", "sine, square"},
      {"AudioMixer", "parameters", "[\"BGM\", \"BGM\"]", "twice"},
      {"AudioMixer", "parameters", "{\"BGM\": \"loud\"}", "dB"},
      {"AudioMixer", "parameters", "\"BGM\"", "list of names"},
  };
  for (const Case& c : cases) {
    std::string text = std::string(R"({"objects": [{"name": "o", "components": [{"type": ")") + c.component +
                       "\", \"" + c.field + "\": " + c.value + "}]}]}";
    EngineWorld w;
    try {
      SceneFile::parse(text, "bad.json")->build(w);
      ADD_FAILURE() << c.value << " was accepted";
    } catch (const SceneLoadError& e) {
      std::string msg = e.what();
      EXPECT_NE(msg.find(c.field), std::string::npos) << msg;
      EXPECT_NE(msg.find(c.says), std::string::npos) << msg;
    }
  }
}

}  // namespace
