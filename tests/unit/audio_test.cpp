/*
 * Drives the audio layer through a world whose output only records what it is told, then compares
 * the recorded starts, stops and gains with what was asked for. The fixture's scene supplies a
 * mixer with two group parameters, a one-shot source and a looping one; the tests add music themes
 * and placed cues on top. The Score tests need no world: they parse small scores from JSON, render
 * one to samples and check the error texts. The last test does the same for bad audio fields in a
 * scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/audio/audio.h"
#include "platform/audio/score.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_file.h"
#include "platform/engine/engine_world.h"
#include "platform/scene/world.h"

namespace {

using namespace eng;

// Takes the place of a sound device and keeps the calls in the order they came. The caller chooses
// the voice ids, so a stop is matched to its start by comparing ids.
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
  // The group arrives as a view, so it is copied into a string that can outlive the call.
  void start(std::uint64_t voice, const SoundSpec& s, std::string_view group, bool loop) override {
    starts.push_back({voice, s, std::string(group), loop});
  }
  void stop(std::uint64_t voice) override { stops.push_back(voice); }
  void groupGainChanged(std::string_view group, float gain) override { gains.emplace_back(std::string(group), gain); }
};

// The click names no group, and the tests below expect it to play in "SE". The music waits for its
// first frame, so a test that steps no frame never hears it.
const char* kScene = R"({"objects": [
  {"name": "mixer", "components": [{"type": "AudioMixer", "parameters": {"BGM": 0, "SE": -10}}]},
  {"name": "click", "components": [{"type": "AudioSource", "waveform": "square", "frequency": 880, "duration": 0.05}]},
  {"name": "music", "components": [{"type": "AudioSource", "group": "BGM", "loop": true, "playOnAwake": true}]}
]})";

class AudioTest : public ::testing::Test {
 protected:
  // The output goes in before the scene is built, so that nothing the scene starts can be missed.
  AudioTest() {
    world.audio().setOutput(out);
    SceneFile::parse(kScene, "audio.json")->build(world);
  }
  Audio& audio() { return world.audio(); }
  // Neither lookup is checked, so `name` has to be an object of kScene that carries an
  // AudioSource.
  AudioSource& source(const char* name) { return *world.find(name)->getComponent<AudioSource>(); }

  EngineWorld world;
  std::shared_ptr<RecordingOutput> out = std::make_shared<RecordingOutput>();
};

TEST_F(AudioTest, MixerParametersSetGetAndUnknownNames) {
  EXPECT_EQ(audio().getFloat("BGM"), 0.0f);
  EXPECT_EQ(audio().getFloat("SE"), -10.0f);

  EXPECT_TRUE(audio().setFloat("BGM", -35.25f));
  EXPECT_EQ(audio().getFloat("BGM"), -35.25f);  // passed through unchanged
  // Exactly one gain is recorded, which means that building the scene with its two declared
  // parameters reported none.
  ASSERT_EQ(out->gains.size(), 1u);
  EXPECT_EQ(out->gains[0].first, "BGM");
  // Gain is 10^(dB/20), so -35.25 dB comes out as about 0.0173.
  EXPECT_NEAR(out->gains[0].second, std::pow(10.0f, -35.25f / 20), 1e-6f);

  // An undeclared name is refused instead of created: the parameter count stays at two and the
  // output hears nothing.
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
  // The -80 was set at run time. A return to the scene's -10 would mean the values had been reset
  // along with the component.
  EXPECT_EQ(audio().getFloat("SE"), -80.0f);
}

TEST_F(AudioTest, DecibelsToGain) {
  // By the formula -80 dB would be 0.0001, which is more than the tolerance of 1e-5, so that row
  // proves a cut to true silence. NaN must also end as 0 and not spread into the gain.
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
  // One start of the music plus three clicks.
  EXPECT_EQ(audio().totalPlays(), 4);
  ASSERT_EQ(out->starts.size(), 4u);
  // This refers into the vector, so it must not be used once another sound has started and the
  // vector may have moved.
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
  // The frame ran before the first click, so starts[0] is the music. Its id was copied out
  // beforehand because this call appends to the vector.
  music.play();
  ASSERT_EQ(out->stops.size(), 1u);
  EXPECT_EQ(out->stops[0], first);
  std::uint64_t second = out->starts.back().voice;
  world.destroy(music.gameObject());
  world.frame(1.0f / 60);
  ASSERT_EQ(out->stops.size(), 2u);
  EXPECT_EQ(out->stops[1], second);
}

Score tinyScore() {
  // Theme a is 2 beats at 120 a minute, thus 1 s; theme b is 4 * 2 = 8 beats at 60, thus 8 s. A
  // note is written as pitch:beats, and a plus sign joins the pitches of a chord.
  return parseScore(nlohmann::json::parse(R"({"themes": {
      "a": {"tempo": 120, "beatsPerBar": 2, "bars": 1, "parts": [{"instrument": "bass", "volume": 0.5, "notes": "C3:2"}]},
      "b": {"tempo": 60, "beatsPerBar": 4, "bars": 2, "parts": [{"instrument": "pad", "volume": 0.2, "notes": "C4+E4:8"}]}}})"),
                    "tiny.json");
}

TEST_F(AudioTest, MusicPlaysOneThemeAndAMutedGroupKeepsItsParameter) {
  EXPECT_FALSE(audio().playMusic("a"));  // no score yet
  audio().setScore(std::make_shared<Score>(tinyScore()));
  // Cleared so that the indices below count from the first theme.
  out->starts.clear();
  EXPECT_TRUE(audio().playMusic("a"));
  EXPECT_TRUE(audio().playMusic("a"));  // goes on: no second start
  ASSERT_EQ(out->starts.size(), 1u);
  EXPECT_EQ(out->starts[0].sound.clip, "a");
  EXPECT_EQ(out->starts[0].group, "BGM");
  EXPECT_TRUE(out->starts[0].loop);
  EXPECT_FALSE(audio().playMusic("nope"));
  // The refused request left the current theme playing.
  EXPECT_EQ(audio().music(), "a");
  EXPECT_TRUE(audio().playMusic("b"));  // the other theme replaces it
  ASSERT_EQ(out->starts.size(), 2u);
  EXPECT_EQ(out->stops, std::vector<std::uint64_t>{out->starts[0].voice});

  // Muting silences the group without touching the slider's parameter; a
  // parameter set meanwhile is in force once unmuted.
  audio().setFloat("BGM", -6);
  // Dropping the gain reported for -6 leaves three to come: 0 for the mute, 0 again for -12 set
  // while muted, and about 0.251 for -12 once unmuted.
  out->gains.clear();
  audio().setGroupMuted("BGM", true);
  audio().setFloat("BGM", -12);
  EXPECT_EQ(audio().groupGain("BGM"), 0.0f);
  EXPECT_EQ(audio().getFloat("BGM"), -12.0f);
  audio().setGroupMuted("BGM", false);
  ASSERT_EQ(out->gains.size(), 3u);
  EXPECT_EQ(out->gains[0].second, 0.0f);
  EXPECT_EQ(out->gains[1].second, 0.0f);
  EXPECT_NEAR(out->gains[2].second, decibelsToGain(-12), 1e-6f);

  // A later output takes the music up; an empty name stops it.
  auto late = std::make_shared<RecordingOutput>();
  audio().setOutput(late);
  // The theme is started afresh on the new output without another playMusic, and the later stop
  // must carry the id given in this start.
  ASSERT_EQ(late->starts.size(), 1u);
  EXPECT_EQ(late->starts[0].sound.clip, "b");
  EXPECT_TRUE(audio().playMusic(""));
  EXPECT_EQ(late->stops, std::vector<std::uint64_t>{late->starts[0].voice});
  EXPECT_EQ(audio().music(), "");
}

TEST_F(AudioTest, CuesAreCountedByNamePlacedFromTheListenerAndHeldToTheirInterval) {
  out->starts.clear();
  // The listener at the origin facing +Z: its right is +X.
  audio().setListener({0, 0, 0}, {1, 0, 0});
  SoundSpec thud;
  thud.volume = 0.8f;
  struct Case {
    Vector3 at;
    float volume, pan;
  };
  // Volume is full up to a distance of 4 and then falls as 4 / distance; pan is kMaxPan times the
  // share of the direction that points right. For (-4, 0, 4) the distance is sqrt(32), about 5.66,
  // so the volume is 0.8 * 4 / 5.66, about 0.566, and the pan is -0.707 of the maximum.
  const Case cases[] = {
      {{0, 0, 2}, 0.8f, 0},                          // ahead, near: full volume, centred
      {{8, 0, 0}, 0.4f, Audio::kMaxPan},            // right, twice the near distance: half volume
      {{-3, 0, 0}, 0.8f, -Audio::kMaxPan},          // left, near
      {{-4, 0, 4}, 0.8f * 4 / std::sqrt(32.0f), -Audio::kMaxPan * std::sqrt(0.5f)},
  };
  for (const Case& c : cases) {
    // All four calls share the same name and time 0, so without an interval argument a repeated
    // cue is not held back.
    EXPECT_TRUE(audio().playCue("thud", thud, "SE", c.at, 0));
    const SoundSpec& played = out->starts.back().sound;
    EXPECT_NEAR(played.volume, c.volume, 1e-5f) << c.at.x << "," << c.at.z;
    EXPECT_NEAR(played.pan, c.pan, 1e-5f) << c.at.x << "," << c.at.z;
    EXPECT_EQ(out->starts.back().group, "SE");
    EXPECT_FALSE(out->starts.back().loop);
  }
  // Unplaced (a purchase): as described.
  EXPECT_TRUE(audio().playCue("ding", thud, "SE", std::nullopt, 0));
  EXPECT_EQ(out->starts.back().sound.volume, 0.8f);
  EXPECT_EQ(out->starts.back().sound.pan, 0.0f);

  // Within its interval a cue neither plays nor counts; another cue is not held back.
  EXPECT_TRUE(audio().playCue("impact", thud, "SE", std::nullopt, 1.0, 0.08f));
  // At 1.05 only 0.05 s have passed since the cue last played, less than 0.08. The refusal does
  // not restart the interval: 1.09 is 0.09 s after the play at 1.0 and passes, although it is only
  // 0.04 s after the refused call.
  EXPECT_FALSE(audio().playCue("impact", thud, "SE", std::nullopt, 1.05, 0.08f));
  EXPECT_TRUE(audio().playCue("ding", thud, "SE", std::nullopt, 1.05, 0.08f));
  EXPECT_TRUE(audio().playCue("impact", thud, "SE", std::nullopt, 1.09, 0.08f));
  // Four placed thuds, two dings and two impacts that got through make up the eight starts checked
  // below; the refused impact is in neither count.
  const std::map<std::string, int, std::less<>> expected = {{"ding", 2}, {"impact", 2}, {"thud", 4}};
  EXPECT_EQ(audio().cuePlays(), expected);
  EXPECT_EQ(out->starts.size(), 8u);
  // Cues are not sources' plays.
  EXPECT_EQ(audio().totalPlays(), 0);
}

TEST(Score, ThemesLastTheirBarsAndLoopSeamlessly) {
  const Score score = tinyScore();
  ASSERT_EQ(score.themes.size(), 2u);
  const Theme& b = *score.find("b");
  EXPECT_DOUBLE_EQ(b.seconds, 8.0);
  ASSERT_EQ(b.notes.size(), 2u);  // a chord is a note per pitch
  // The notes of a chord keep the order of the text, so index 1 is E4.
  EXPECT_NEAR(b.notes[1].frequency, 329.63, 0.01);
  // The pad sounds for the whole loop and its release rings into the start: the
  // first sample goes on from the last as the samples around it do.
  const std::vector<float> loop = renderTheme(b, 8000);
  // 8 seconds at 8000 samples a second.
  ASSERT_EQ(loop.size(), 64000u);
  // A clearly nonzero first sample shows that the tail was carried round to the start; otherwise
  // the seam check could pass on silence.
  EXPECT_GT(std::abs(loop[0]), 1e-4f);
  const float seam = std::abs(loop[0] - loop.back());
  float around = 0;
  // The yardstick is the largest step between neighbours in the first 80 samples, 10 ms at this
  // rate. The seam may be at most half as large again.
  for (std::size_t i = 1; i < 80; ++i) around = std::max(around, std::abs(loop[i] - loop[i - 1]));
  EXPECT_LE(seam, 1.5f * around);
}

TEST(Score, FaultsAreNamed) {
  struct Case {
    const char* file;
    const char* message;
  };
  // Parts and notes are numbered from 1 in the messages. The bar sign in "C4:2 | H4:2" does not
  // count as a note, so H4 is note 2. In the last row 1 + 2 beats fall short of the 4 that one bar
  // needs.
  const Case cases[] = {
      {R"([])", "t.json: expected {\"themes\""},
      {R"({"themes": {"x": {"tempo": 0, "beatsPerBar": 4, "bars": 1, "parts": []}}})", "theme \"x\": tempo must be"},
      {R"({"themes": {"x": {"tempo": 90, "beatsPerBar": 4, "bars": 1, "parts": []}}})", "parts must be a list"},
      {R"({"themes": {"x": {"tempo": 90, "beatsPerBar": 4, "bars": 1,
          "parts": [{"instrument": "kazoo", "volume": 1, "notes": "C4:4"}]}}})", "part 1: instrument \"kazoo\""},
      {R"({"themes": {"x": {"tempo": 90, "beatsPerBar": 4, "bars": 1,
          "parts": [{"instrument": "lead", "volume": 2, "notes": "C4:4"}]}}})", "part 1: volume must be"},
      {R"({"themes": {"x": {"tempo": 90, "beatsPerBar": 4, "bars": 1,
          "parts": [{"instrument": "lead", "volume": 1, "notes": "C4:2 | H4:2"}]}}})", "note 2 \"H4:2\": \"H4\" is not a pitch"},
      {R"({"themes": {"x": {"tempo": 90, "beatsPerBar": 4, "bars": 1,
          "parts": [{"instrument": "lead", "volume": 1, "notes": "C4:x"}]}}})", "note 1 \"C4:x\": the beats"},
      {R"({"themes": {"x": {"tempo": 90, "beatsPerBar": 4, "bars": 1,
          "parts": [{"instrument": "lead", "volume": 1, "notes": "C4:1 r:2"}]}}})", "the notes last 3 beats, the theme 4"},
  };
  for (const Case& c : cases) {
    try {
      parseScore(nlohmann::json::parse(c.file), "t.json");
      // Reached only when the faulty score was accepted. Without this line such a case would pass
      // unnoticed.
      ADD_FAILURE() << c.file;
    } catch (const ScoreError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // The game's own score parses.
  EXPECT_NO_THROW(loadScore(OB_ASSETS_DIR "/music/score.json"));
  // A file that cannot be read gives the same exception type as a faulty one, so a caller has one
  // type to catch.
  EXPECT_THROW(loadScore("/nonexistent/score.json"), ScoreError);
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
    // The value is pasted in as raw JSON, which is why string values in the table carry their own
    // escaped quotes.
    std::string text = std::string(R"({"objects": [{"name": "o", "components": [{"type": ")") + c.component +
                       "\", \"" + c.field + "\": " + c.value + "}]}]}";
    EngineWorld w;
    try {
      SceneFile::parse(text, "bad.json")->build(w);
      ADD_FAILURE() << c.value << " was accepted";
    } catch (const SceneLoadError& e) {
      std::string msg = e.what();
      // The message has to name the field at fault as well as say what was expected of it.
      EXPECT_NE(msg.find(c.field), std::string::npos) << msg;
      EXPECT_NE(msg.find(c.says), std::string::npos) << msg;
    }
  }
}

}  // namespace
