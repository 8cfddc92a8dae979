/*
 * Tests the text-command driver from the bottom up: splitting a line into words, parsing the
 * program's options, opening a session on a scene file, and running commands against that session.
 * In the DriverTest cases a line goes into Driver::execute and a JSON reply comes back, and the
 * tests check the reply against the live world, store and system behind the session. DriverProbe
 * is the component that many of the commands read, set and call, so it has to be registered before
 * a session loads probe.json. Frame and update counts are checked because step and wait run
 * frames, while commands such as press and call act between them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "app/options.h"
#include "driver/driver.h"
#include "driver/front_end.h"
#include "driver/session.h"
#include "game/boss/bank.h"
#include "platform/ads/ads.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/controls.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

using testing_support::TempDir;

// A component with one field of each common kind and methods of several arities.
class DriverProbe : public eng::Component {
 public:
  // The defaults differ from what probe.json gives: a freshly loaded probe reads count 3, speed
  // 1.5, note "hi" and target box. A zero or an empty note right after loading therefore means
  // that the scene's value was not applied.
  int count = 0;
  float speed = 0;
  bool on = false;
  std::string note;
  eng::Vector3 offset;
  eng::Quaternion turn;
  eng::Ref<eng::GameObject> target;
  eng::Prefab spare;
  std::vector<eng::Ref<eng::GameObject>> group;
  // level, starts and updates are registered with state() and not with field(). The field command
  // reads them all the same, and set can write them, as the row with updates 9 shows.
  float level = 0;
  int starts = 0;
  int updates = 0;

  // Counting starts apart from updates lets a test tell a started scene from one that has run a
  // frame: right after set-up the counts are 1 and 0.
  void start() override { ++starts; }
  void update() override { ++updates; }
  void bump() { ++count; }
  void add(int n) { count += n; }
  void mix(float a, float b) { speed = a * b; }
  void setLevel(float v) { level = v; }
  // Asks for scene 0 from inside a method of an object that belongs to the scene being replaced.
  // The test that calls it steps a frame before it looks at the new probe.
  void reload() { world().loadScene(0); }
  // Throws so that a test can see what becomes of an exception from a called method: execute must
  // turn it into the error reply "call: probe refused" and not let it escape.
  void refuse() { throw std::runtime_error("probe refused"); }
};

// The registry is one shared instance, so the definition sits in the initialiser of a
// function-local static: the first call registers the probe and later calls do nothing. The
// strings are the names by which the commands in these tests reach the members, so renaming one
// here means changing those commands too.
void registerProbe() {
  static bool done = [] {
    eng::Registry::instance()
        .define<DriverProbe>("DriverProbe")
        .field("count", &DriverProbe::count)
        .field("speed", &DriverProbe::speed)
        .field("on", &DriverProbe::on)
        .field("note", &DriverProbe::note)
        .field("offset", &DriverProbe::offset)
        .field("turn", &DriverProbe::turn)
        .field("target", &DriverProbe::target)
        .field("spare", &DriverProbe::spare)
        .field("group", &DriverProbe::group)
        .state("level", &DriverProbe::level)
        .state("starts", &DriverProbe::starts)
        .state("updates", &DriverProbe::updates)
        .method("bump", &DriverProbe::bump)
        .method("add", &DriverProbe::add)
        .method("mix", &DriverProbe::mix)
        .method("setLevel", &DriverProbe::setLevel)
        .method("reload", &DriverProbe::reload)
        .method("refuse", &DriverProbe::refuse);
    return true;
  }();
  (void)done;
}

// OB_FIXTURES_DIR has to be defined as a path when this file is compiled. The scene files are read
// from its driver subdirectory.
fs::path fixture(const char* name) { return fs::path(OB_FIXTURES_DIR) / "driver" / name; }

// The arguments start at the first option, with no program name in front.
app::Options parse(std::vector<std::string_view> args) {
  return app::parseOptions(args, "default-scene.json");
}

// ---------------------------------------------------------------- tokenizer

TEST(DriverTokenize, SplitsOnBlanksAndGroupsQuotes) {
  // Tabs and a trailing carriage return separate words just as spaces do, so a line with a Windows
  // ending works. Quotes may open inside a word and join on to it: a"b c"d is the single word "ab
  // cd". An empty pair of quotes still counts as a word, which is how a command passes an empty
  // value. A backslash escapes inside quotes, where a doubled one becomes one, but is an ordinary
  // character outside them, so a\b stays as it is.
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"step", {"step"}},
      {"  step   3  ", {"step", "3"}},
      {"press \"playerchange Up\"", {"press", "playerchange Up"}},
      {"set a b c \"\"", {"set", "a", "b", "c", ""}},
      {"get a\"b c\"d", {"get", "ab cd"}},
      {"field \"ADS/situgi\" Text text", {"field", "ADS/situgi", "Text", "text"}},
      {"step 2\r", {"step", "2"}},
      {R"(set a b c "{\"x\": [\"y\"]}")", {"set", "a", "b", "c", R"({"x": ["y"]})"}},
      {R"(get "back\\slash" a\b)", {"get", "back\\slash", "a\\b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(driver::tokenize(c.line), c.words) << "line: " << c.line;
  // A quote still open at the end of the line is an error and does not quietly end with the line.
  // Through execute it becomes the reply "unterminated quote".
  EXPECT_THROW(driver::tokenize("press \"open"), driver::TokenizeError);
}

// A line is a command unless it is blank or its first character after the blanks is #. A # further
// along belongs to its word, so "get a#b" is still a command.
TEST(DriverTokenize, CommandLines) {
  EXPECT_FALSE(driver::isCommandLine(""));
  EXPECT_FALSE(driver::isCommandLine("  \t"));
  EXPECT_FALSE(driver::isCommandLine("# a comment"));
  EXPECT_FALSE(driver::isCommandLine("   #> \"ok\":true"));
  EXPECT_TRUE(driver::isCommandLine("step"));
  EXPECT_TRUE(driver::isCommandLine("  get a#b"));
}

// ---------------------------------------------------------------- options

TEST(DriverOptions, EveryOption) {
  app::Options o = parse({"--headless", "--script", "s.txt", "--data-dir", "/tmp/d", "--screen", "800x600", "--seed",
                             "42", "--frame-time", "0.05", "--scene", "x.json", "--help"});
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.script, fs::path("s.txt"));
  EXPECT_EQ(o.session.dataDir, fs::path("/tmp/d"));
  EXPECT_EQ(o.session.screenWidth, 800);
  EXPECT_EQ(o.session.screenHeight, 600);
  EXPECT_EQ(o.session.seed, 42u);
  EXPECT_FLOAT_EQ(o.session.frameTime, 0.05f);
  EXPECT_EQ(o.session.scene, "x.json");
  EXPECT_TRUE(o.sceneGiven);
  EXPECT_TRUE(o.help);
  EXPECT_FALSE(o.record);
  EXPECT_FALSE(o.pauseOnBlur);

  EXPECT_FALSE(o.session.uiScale);
  EXPECT_FALSE(o.version);

  EXPECT_TRUE(o.session.insets == eng::Insets{});

  // A second line is needed because --record is refused together with --headless or --script, and
  // the first line has both. 250 is the largest interface scale accepted, since 251 is among the
  // errors below. The four insets are stored in the order in which they are written.
  o = parse({"--record", "day.txt", "--pause-on-blur", "--ui-scale", "250", "--version", "--safe-area", "132,0,8,63"});
  EXPECT_TRUE((o.session.insets == eng::Insets{132, 0, 8, 63}));
  EXPECT_EQ(o.record, fs::path("day.txt"));
  EXPECT_TRUE(o.pauseOnBlur);
  EXPECT_EQ(o.session.uiScale, 250);
  EXPECT_FALSE(o.sceneGiven);
  EXPECT_TRUE(o.version);
}

// The first day's guide shows in a window played by hand, or when asked for; a replay
// must see what its recording saw.
TEST(DriverOptions, GuideOnlyForAWindowPlayedByHand) {
  struct Case {
    std::vector<std::string_view> args;
    bool guide;
  };
  const std::vector<Case> cases = {
      {{}, true},
      {{"--headless"}, false},
      {{"--script", "s.txt"}, false},
      {{"--record", "r.txt"}, false},
      {{"--headless", "--guide"}, true},
      {{"--script", "s.txt", "--guide"}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.args).session.guide, c.guide) << c.args.size();
}

TEST(DriverOptions, ErrorsNameTheOption) {
  // Several values lie just past a limit or are only partly well formed: 4294967296 is one more
  // than 32 bits can hold, 74 and 251 are refused as interface scales, and 7a and 1280x720x3 begin
  // like good values, so a parser that stops at the first odd character would take them. nan needs
  // care of its own, because a comparison such as value <= 0 is false for it.
  struct Case {
    std::vector<std::string_view> args;
    const char* mentions;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"stray"}, "stray"},
      {{"--script"}, "--script: missing value"},
      {{"--scene", ""}, "--scene"},
      {{"--screen", "1280"}, "--screen"},
      {{"--screen", "0x720"}, "--screen"},
      {{"--screen", "12x-5"}, "--screen"},
      {{"--screen", "1280x720x3"}, "--screen"},
      {{"--screen", "99999x10"}, "--screen"},
      {{"--seed", "-1"}, "--seed"},
      {{"--seed", "4294967296"}, "--seed"},
      {{"--seed", "7a"}, "--seed"},
      {{"--frame-time", "0"}, "--frame-time"},
      {{"--ui-scale", "74"}, "--ui-scale"},
      {{"--ui-scale", "251"}, "--ui-scale"},
      {{"--ui-scale", "1.5"}, "--ui-scale"},
      {{"--safe-area", "0,40,0"}, "--safe-area"},
      {{"--safe-area", "0,40,0,0,0"}, "--safe-area"},
      {{"--safe-area", "0,-1,0,0"}, "--safe-area"},
      {{"--safe-area", "0,40,,0"}, "--safe-area"},
      {{"--frame-time", "-0.1"}, "--frame-time"},
      {{"--frame-time", "nan"}, "--frame-time"},
      {{"--frame-time", "fast"}, "--frame-time"},
      {{"--headless", "--data-dir"}, "--data-dir: missing value"},
      {{"--record", ""}, "--record: empty file name"},
      {{"--record", "r.txt", "--headless"}, "--record: records a window session, not with --headless"},
      {{"--script", "s.txt", "--record", "r.txt"}, "--record: records what a player does, not with --script"},
      {{"--headless", "--lang", "fr"}, "--lang: expected ja or en, got \"fr\""},
      {{"--audio-out", "a.wav"}, "--audio-out: writes a headless run's sound, only with --headless"},
      {{"--headless", "--audio-out", ""}, "--audio-out: empty file name"},
  };
  for (const Case& c : cases) {
    try {
      parse(c.args);
      // ADD_FAILURE lets the loop go on where FAIL would return, so one wrongly accepted row does
      // not hide the rows after it.
      ADD_FAILURE() << "accepted: " << c.mentions;
    } catch (const app::OptionError& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
}

// ---------------------------------------------------------------- session

driver::Options sessionOptions(const char* scene, const TempDir& data) {
  // The options receive the directory's path and not the TempDir itself, so the caller has to keep
  // its TempDir in scope for as long as a session uses it.
  driver::Options o;
  o.scene = fixture(scene);
  o.dataDir = data.path();
  return o;
}

// A bad scene fails in the Session constructor and not at the first command. The message has to
// lead to the spot: the file, the object's path from its parent down (box/lid) and the field. A
// file that does not exist raises the same exception type, so a caller needs one handler for both.
TEST(DriverSession, SceneLoadErrorNamesFileObjectAndField) {
  TempDir data;
  try {
    driver::Session s(sessionOptions("bad_field.json", data));
    FAIL() << "the scene loaded";
  } catch (const eng::SceneLoadError& e) {
    std::string m = e.what();
    EXPECT_NE(m.find("bad_field.json"), std::string::npos) << m;
    EXPECT_NE(m.find("box/lid"), std::string::npos) << m;
    EXPECT_NE(m.find("colour"), std::string::npos) << m;
  }
  EXPECT_THROW(driver::Session(sessionOptions("no_such_scene.json", data)), eng::SceneLoadError);
}

TEST(DriverSession, AppliesTheOptions) {
  registerProbe();
  TempDir data;
  driver::Options o = sessionOptions("probe.json", data);
  o.screenWidth = 800;
  o.screenHeight = 600;
  o.seed = 42;
  o.frameTime = 0.05f;
  driver::Session s(o);
  EXPECT_EQ(s.world().input().screenWidth(), 800);
  EXPECT_EQ(s.world().input().screenHeight(), 600);
  EXPECT_EQ(s.world().options().seed, 42u);
  EXPECT_EQ(s.store().file().parent_path(), data.path());
  EXPECT_NE(dynamic_cast<eng::RecordingSystem*>(&s.system()), nullptr) << "a session without backends runs as headless";
  driver::HeadlessFrontEnd fe;
  driver::Driver d(s, fe);
  // Two frames of 0.05 s make 0.1 s, not the 2/60 s of the default, which shows that the frame
  // time given in the options reaches the clock.
  EXPECT_NEAR(d.execute("step 2")["time"].get<double>(), 0.1, 1e-6);
}

// Gives each test its own data directory, session and driver, so changes to the store or the scene
// do not carry over. The order of the members matters: they are destroyed in reverse, so the
// driver goes before the session and front end it works on, and the session goes before its data
// directory.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration has to come first, because the Session constructor loads probe.json and that
    // scene uses DriverProbe.
    registerProbe();
    session_ = std::make_unique<driver::Session>(sessionOptions("probe.json", data_));
    driver_ = std::make_unique<driver::Driver>(*session_, frontEnd_);
  }

  Json run(std::string_view line) { return driver_->execute(line); }
  // Runs a command that must succeed.
  Json ok(std::string_view line) {
    Json r = run(line);
    // A failure is recorded but the test goes on with the reply it got. The line must hold a
    // command: a blank or comment line is answered with null, and value() throws on anything but
    // an object.
    EXPECT_EQ(r.value("ok", false), true) << line << " -> " << r.dump();
    return r;
  }
  // Looks the probe up afresh on each call, because a reload replaces the object and a kept
  // reference would dangle. The pointers are not checked, so it must not be called once a test has
  // destroyed the probe.
  DriverProbe& probe() { return *session_->world().findPath("probe")->getComponent<DriverProbe>(); }

  TempDir data_;
  driver::HeadlessFrontEnd frontEnd_;
  std::unique_ptr<driver::Session> session_;
  std::unique_ptr<driver::Driver> driver_;
};

TEST_F(DriverTest, StartsBeforeTheFirstCommandWithoutRunningAFrame) {
  EXPECT_EQ(probe().starts, 1);
  EXPECT_EQ(probe().updates, 0);
  EXPECT_EQ(session_->world().time().frameCount, 0);
  // sessionOptions sets no seed, so this is the default one.
  EXPECT_EQ(session_->world().options().seed, 1u);
}

TEST_F(DriverTest, StepAndWait) {
  Json r = ok("step");
  EXPECT_EQ(r.size(), 3u);
  EXPECT_EQ(r["frame"], 1);
  EXPECT_NEAR(r["time"].get<double>(), 1.0 / 60.0, 1e-7);
  r = ok("step 4");
  EXPECT_EQ(r["frame"], 5);
  EXPECT_EQ(probe().updates, 5);
  EXPECT_EQ(ok("step 0")["frame"], 5);
  // One second at 1/60 s a frame is 60 frames, float rounding notwithstanding.
  r = ok("wait 1");
  EXPECT_EQ(r["frame"], 65);
  EXPECT_NEAR(r["time"].get<double>(), 65.0 / 60.0, 1e-5);
  // A part of a frame costs a whole one: 0.001 s is far less than 1/60 s, yet the count goes from
  // 65 to 66. A wait of 0 runs nothing.
  EXPECT_EQ(ok("wait 0.001")["frame"], 66);
  EXPECT_EQ(ok("wait 0")["frame"], 66);
}

TEST_F(DriverTest, GetReportsTheObject) {
  Json r = ok("get probe/eye");
  // The parentheses around the Json value are needed, since the macro would otherwise take the
  // commas between the braces as separators of its own arguments. Comparing the whole object also
  // catches a key that was added or dropped.
  EXPECT_EQ(r, (Json{{"ok", true},
                     {"name", "eye"},
                     {"active", true},
                     {"shown", true},
                     {"layer", 0},
                     {"tag", "Untagged"},
                     {"position", {0, 0, 0}},
                     {"rotation", {0, 0, 0}},
                     {"scale", {1, 1, 1}},
                     {"parent", "probe"},
                     {"components", Json::array()}}));
  r = ok("get hidden/eye");
  // active is the object's own switch, while shown takes its parents into account. This eye is
  // switched on itself but sits under a parent that is not shown, so the two differ.
  EXPECT_EQ(r["active"], true);
  EXPECT_EQ(r["shown"], false);
  EXPECT_EQ(r["parent"], "hidden");
  r = ok("get probe");
  EXPECT_EQ(r["parent"], nullptr);
  EXPECT_EQ(r["components"], Json::array({"DriverProbe"}));
  // A bare name is the first match in scene order.
  EXPECT_EQ(ok("get eye")["parent"], "probe");
}

TEST_F(DriverTest, FieldReadsEveryKind) {
  // An object reference reads as the object's name, an unset prefab as null and an empty list as
  // an empty array. These are the values straight after loading, with no frame run.
  struct Case {
    const char* field;
    Json value;
  } cases[] = {
      {"count", 3},          {"speed", 1.5},          {"on", false},   {"note", "hi"},
      {"offset", {0, 0, 0}}, {"target", "box"},       {"spare", nullptr}, {"group", Json::array()},
      {"starts", 1},         {"updates", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ok(std::string("field probe DriverProbe ") + c.field), (Json{{"ok", true}, {"value", c.value}}))
        << c.field;
}

TEST_F(DriverTest, SetParsesByFieldKind) {
  // Each value is set as text and read back through field. speed is a float, yet 0.1 must come
  // back equal to 0.1: plain widening to double would give about 0.10000000149 and fail the exact
  // comparison. A reference is set by path but reads back as the bare name, so hidden/eye becomes
  // "eye". A list may be written with commas or as a JSON array, and the array form is the one
  // used here for a null entry.
  struct Case {
    const char* command;
    const char* field;
    Json value;
  } cases[] = {
      {"set probe DriverProbe count -7", "count", -7},
      {"set probe DriverProbe speed 0.1", "speed", 0.1},
      {"set probe DriverProbe on true", "on", true},
      {"set probe DriverProbe note \"two words\"", "note", "two words"},
      {"set probe DriverProbe note \"\"", "note", ""},
      {"set probe DriverProbe offset 1,-2.5,3", "offset", {1, -2.5, 3}},
      {"set probe DriverProbe offset \"4, 5, 6\"", "offset", {4, 5, 6}},
      {"set probe DriverProbe turn 0,90,0", "turn", {0, 90, 0}},
      {"set probe DriverProbe target hidden/eye", "target", "eye"},
      {"set probe DriverProbe target null", "target", nullptr},
      {"set probe DriverProbe spare spare", "spare", "spare"},
      {"set probe DriverProbe group box,probe/eye", "group", {"box", "eye"}},
      {"set probe DriverProbe group \"\"", "group", Json::array()},
      {R"(set probe DriverProbe group "[\"probe\", null]")", "group", {"probe", nullptr}},
      {"set probe DriverProbe updates 9", "updates", 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ok(c.command), (Json{{"ok", true}})) << c.command;
    EXPECT_EQ(ok(std::string("field probe DriverProbe ") + c.field)["value"], c.value) << c.command;
  }
}

TEST_F(DriverTest, CallRunsRegisteredMethodsWithArguments) {
  ok("call probe DriverProbe bump");
  EXPECT_EQ(probe().count, 4);
  ok("call probe DriverProbe add 10");
  EXPECT_EQ(probe().count, 14);
  ok("call probe DriverProbe mix 0.5 3");
  EXPECT_FLOAT_EQ(probe().speed, 1.5f);
  EXPECT_EQ(probe().updates, 0) << "call runs between frames";
}

TEST_F(DriverTest, ReloadBuildsTheSameFileAgain) {
  ok("set probe DriverProbe count 99");
  ok("call probe DriverProbe reload");
  ok("step");
  EXPECT_EQ(probe().count, 3);
  // One probe and one panel show that the reload replaced the old objects and did not put a second
  // set beside them.
  EXPECT_EQ(ok("objects p")["objects"], (Json{{"probe", 1}, {"panel", 1}}));
}

TEST_F(DriverTest, PlaceMovesAndTurns) {
  // Three numbers give the position, and six add the rotation as angles in degrees. Anything
  // between is refused, as the row "place box 1 2 3 4" among the errors shows.
  ok("place box 4 5 6");
  Json r = ok("get box");
  EXPECT_EQ(r["position"], Json::array({4, 5, 6}));
  EXPECT_EQ(r["rotation"], Json::array({0, 0, 0}));
  ok("place probe/eye 1 1 1 0 90 0");
  r = ok("get probe/eye");
  EXPECT_EQ(r["position"], Json::array({1, 1, 1}));
  EXPECT_EQ(r["rotation"], Json::array({0, 90, 0}));
}

TEST_F(DriverTest, ObjectsCountsLiveObjectsByPrefix) {
  eng::World& w = session_->world();
  // The two copies made here are the whole count of 2 below, so the prefab they are made from is
  // not itself counted as a live object.
  w.instantiate(session_->scene().prefab("spare"), {}, {});
  w.instantiate(session_->scene().prefab("spare"), {}, {});
  EXPECT_EQ(ok("objects spa")["objects"], (Json{{"spare", 2}}));
  // The two are probe/eye and hidden/eye: an object under a hidden parent still counts.
  EXPECT_EQ(ok("objects e")["objects"], (Json{{"eye", 2}}));
  EXPECT_EQ(ok("objects zzz")["objects"], Json::object());
  // A destroyed object is gone from the count at once, before the frame ends.
  w.destroy(*w.findPath("box"));
  EXPECT_EQ(ok("objects b")["objects"], Json::object());
  EXPECT_EQ(ok("objects spa")["objects"], (Json{{"spare", 2}}));
}

TEST_F(DriverTest, PressClicksTheButtonBetweenFrames) {
  EXPECT_EQ(ok("press go"), (Json{{"ok", true}}));
  EXPECT_EQ(probe().count, 14) << "both bound calls ran, the second with its fixed argument";
  EXPECT_EQ(probe().updates, 0);
  // A refused press fires no handler, which the unchanged count after the loop confirms. The
  // message gives a found object by its bare name, so panel/inner is reported as "inner".
  struct Case {
    const char* line;
    const char* error;
  } refused[] = {
      {"press box", "press: object \"box\" has no Button"},
      {"press locked", "press: button \"locked\" is not interactable"},
      {"press panel/inner", "press: button \"inner\" is hidden"},
      {"press nobody", "press: unknown object \"nobody\""},
  };
  for (const Case& c : refused) EXPECT_EQ(run(c.line), (Json{{"ok", false}, {"error", c.error}})) << c.line;
  EXPECT_EQ(probe().count, 14);
  // A destroyed handler's calls are skipped, the press itself still succeeds.
  session_->world().destroy(*session_->world().findPath("probe"));
  ok("step");
  ok("press go");
}

TEST_F(DriverTest, SlideDragsClampedAndFiresHandlers) {
  // The slider runs from -80 to 0, so 5 becomes 0 and -100.5 becomes -80, and the reply carries
  // the clamped value. Each row's result differs from the one before it, and the first differs
  // from level's initial 0, so level can match only if the handler ran for that very row.
  struct Case {
    const char* line;
    double value;
  } cases[] = {{"slide volume -20", -20}, {"slide volume 5", 0}, {"slide volume -100.5", -80}, {"slide volume -0.25", -0.25}};
  for (const Case& c : cases) {
    EXPECT_EQ(ok(c.line), (Json{{"ok", true}, {"value", c.value}})) << c.line;
    EXPECT_FLOAT_EQ(probe().level, static_cast<float>(c.value)) << c.line;
  }
  EXPECT_EQ(run("slide go 1")["error"], "slide: object \"go\" has no Slider");
  EXPECT_EQ(run("slide volume loud")["error"], "slide: V: expected a number, got \"loud\"");
}

TEST_F(DriverTest, StickHoldsTheFirstJoystick) {
  // One command holds the stick over all three frames that follow, without being sent again. Each
  // axis is clamped to the range from -1 to 1, so -2 reads as -1, and the second joystick stays at
  // rest.
  ok("stick 0.5 -2");
  auto* first = session_->world().findPath("Fixed Joystick")->getComponent<eng::Joystick>();
  auto* second = session_->world().findPath("Second Joystick")->getComponent<eng::Joystick>();
  ok("step 3");
  EXPECT_FLOAT_EQ(first->Horizontal(), 0.5f);
  EXPECT_FLOAT_EQ(first->Vertical(), -1.0f);
  EXPECT_FLOAT_EQ(second->Horizontal(), 0.0f);
}

TEST_F(DriverTest, TouchAndReleaseArriveInTheNextFrame) {
  eng::Input& input = session_->world().input();
  // Touches and the release are queued, so the input still shows nothing after these three
  // commands. The next frame then sees all of them together, in the order they were given. A touch
  // may arrive as moved without having begun.
  ok("touch 3 moved 10.5 20");
  ok("touch 4 began 1 2");
  ok("release");
  EXPECT_EQ(input.touchCount(), 0);
  EXPECT_FALSE(input.pointerReleased());
  ok("step");
  ASSERT_EQ(input.touchCount(), 2);
  EXPECT_EQ(input.touch(0).fingerId, 3);
  EXPECT_EQ(input.touch(0).phase, eng::TouchPhase::Moved);
  EXPECT_FLOAT_EQ(input.touch(0).x, 10.5f);
  EXPECT_FLOAT_EQ(input.touch(0).y, 20.0f);
  EXPECT_EQ(input.touch(1).phase, eng::TouchPhase::Began);
  EXPECT_TRUE(input.pointerReleased());
  ok("step");
  // Queued input lasts for a single frame. A script that wants to hold a finger down has to send
  // the touch again before each step.
  EXPECT_EQ(input.touchCount(), 0);
  EXPECT_FALSE(input.pointerReleased());
  EXPECT_NE(run("touch 1 sideways 0 0")["error"].get<std::string>().find("PHASE: expected began"), std::string::npos);
  EXPECT_NE(run("touch one began 0 0")["error"].get<std::string>().find("ID: expected a whole number"), std::string::npos);
}

TEST_F(DriverTest, LabelFlagsSoundsMixer) {
  // The button's own label is on a hidden child.
  EXPECT_EQ(ok("label go"), (Json{{"ok", true}, {"text", "Go!"}, {"color", {1, 0.5, 0, 1}}}));
  EXPECT_EQ(ok("label title"), (Json{{"ok", true}, {"text", "オフィス"}, {"color", {0, 0, 1, 1}}}));
  EXPECT_EQ(run("label box")["ok"], false);

  // The hidden coat's controller is not current; a flag is up when any current controller raises it.
  EXPECT_EQ(ok("flags walker")["flags"], (Json{{"walk", false}, {"sit", true}, {"run", false}}));
  session_->world().findPath("walker/suit")->getComponent<eng::Animator>()->setBool("walk", true);
  EXPECT_EQ(ok("flags walker")["flags"], (Json{{"walk", true}, {"sit", true}, {"run", false}}));
  // The suit has no sit flag, so the sit seen on the walker comes from another of its current
  // controllers. Asking for a child narrows the answer to that child, and the coat, which has no
  // current controller, is refused and not answered with an empty set.
  EXPECT_EQ(ok("flags walker/suit")["flags"], (Json{{"walk", true}, {"run", false}}));
  EXPECT_EQ(run("flags walker/coat")["ok"], false);
  EXPECT_EQ(run("flags box")["error"], "flags: object \"box\" has no current animation controller");

  EXPECT_EQ(ok("sounds")["sounds"], (Json{{"speaker", 0}, {"quiet", 0}}));
  ok("call speaker AudioSource play");
  std::vector<eng::AudioSource*> sources;
  session_->world().findPath("speaker")->getComponentsInChildren(sources);
  ASSERT_EQ(sources.size(), 2u);
  sources[1]->play();
  sources[1]->play();
  // Both sources are counted under the one name: a play by command and two on the second source
  // make 3. An object that has played nothing is still listed, with 0.
  EXPECT_EQ(ok("sounds")["sounds"], (Json{{"speaker", 3}, {"quiet", 0}}));

  EXPECT_EQ(ok("mixer SE"), (Json{{"ok", true}, {"value", -12.5}}));
  EXPECT_EQ(ok("mixer BGM")["value"], 0);
  EXPECT_EQ(run("mixer Master")["error"], "mixer: the mixer has no parameter \"Master\"");
}

TEST_F(DriverTest, StructuredFieldsTakeJson) {
  ok(R"(set mixer AudioMixer parameters "{\"BGM\": -3, \"SE\": -6}")");
  EXPECT_EQ(ok("field mixer AudioMixer parameters")["value"], (Json{{"BGM", -3}, {"SE", -6}}));
  ok(R"(set locked Button onClick "[{\"target\": \"probe\", \"component\": \"DriverProbe\", \"method\": \"add\", \"args\": [5]}]")");
  // Bindings are set as JSON objects but read back in a short form, target/component.method, which
  // leaves out the fixed arguments.
  EXPECT_EQ(ok("field locked Button onClick")["value"], Json::array({"probe/DriverProbe.add"}));
  // The button starts out not interactable and would refuse the press. Once it is switched on, the
  // bound add with its argument 5 takes count from 3 to 8.
  ok("set locked Button interactable true");
  ok("press locked");
  EXPECT_EQ(probe().count, 8);
  Json r = run(R"(set locked Button onClick "[{\"target\": \"nobody\"}]")");
  EXPECT_NE(r["error"].get<std::string>().find("field \"onClick\" of Button"), std::string::npos) << r.dump();
  // The refused value has left the earlier binding in place, so a failed set does not clear the
  // field.
  EXPECT_EQ(ok("field locked Button onClick")["value"], Json::array({"probe/DriverProbe.add"}));
}

TEST_F(DriverTest, PrefsRandNetUrlsAdBank) {
  session_->store().setInt("highscore", 12);
  session_->store().setFloat("BGM", -20.5f);
  EXPECT_EQ(ok("prefs")["prefs"], (Json{{"BGM", -20.5}, {"highscore", 12}}));

  // Fixes the results of the coming draws, in order. The upper end of range(0, 10) is exclusive,
  // so 3 is used as it is, -4 is raised to 0 and 100 is lowered to 9.
  ok("rand 3 -4 100");
  eng::Random& r = session_->world().random();
  EXPECT_EQ(r.range(0, 10), 3);
  EXPECT_EQ(r.range(0, 10), 0) << "clamped into the range";
  EXPECT_EQ(r.range(0, 10), 9);

  EXPECT_EQ(session_->system().reachability(), eng::Reachability::ViaLocalArea);
  ok("net none");
  EXPECT_EQ(session_->system().reachability(), eng::Reachability::NotReachable);
  ok("net carrier");
  EXPECT_EQ(session_->system().reachability(), eng::Reachability::ViaCarrier);

  EXPECT_EQ(ok("urls")["urls"], Json::array());
  // A session without backends has the recording system, so an address opened by the game can be
  // read back with urls.
  session_->system().openUrl("https://example.invalid/a");
  EXPECT_EQ(ok("urls")["urls"], Json::array({"https://example.invalid/a"}));

  int rewards = 0;
  session_->world().ads().video.rewarded.subscribe([&](eng::RewardedVideo&, const eng::Reward&) { ++rewards; });
  // The event fires while the command runs, so the count is right without a step in between.
  ok("ad rewarded");
  EXPECT_EQ(rewards, 1);

  Json bank = ok("bank")["bank"];
  EXPECT_EQ(bank.size(), game::questionBank().size());
  EXPECT_EQ(bank, game::bankToJson());
}

TEST_F(DriverTest, ScreenshotNeedsTheWindow) {
  EXPECT_EQ(run("screenshot shot.png"), (Json{{"ok", false}, {"error", "screenshot needs the window"}}));
}

TEST_F(DriverTest, ErrorsSayWhatIsWrong) {
  using namespace std::string_view_literals;
  // The JSON library prints and copies values recursively: this one would overflow the stack.
  const std::string deepJson = "set probe DriverProbe offset \"" + std::string(400000, '[') + std::string(400000, ']') + "\"";
  // The rows hold string_views, which copy nothing, so deepJson has to be a named string that
  // lives as long as the table. The sv suffix keeps the length of a literal with a NUL in it;
  // without the suffix the view would end at the NUL.
  struct Case {
    std::string_view line;
    std::string_view error;
  } cases[] = {
      {"jump", "unknown command: jump"},
      {"\"\"", "unknown command: "},
      {"press \"open", "unterminated quote"},
      {"get nobody", "get: unknown object \"nobody\""},
      {"get probe/nobody", "unknown object \"probe/nobody\""},
      {"get", "get: wrong argument count 0 (usage: get NAME)"},
      {"bank all", "bank: wrong argument count 1 (usage: bank)"},  // a read-out the game registered
      {"step 1 2 3", "usage: step [N [DT]]"},
      {"step 1 2", "step: DT: expected seconds above 0 and at most 1, got 2"},
      {"step 1 0", "step: DT: expected seconds above 0"},
      {"screen 0 720", "screen: expected sides from 1 to 16384, got 0 720"},
      {"screen 1280 wide", "screen: H: expected a whole number"},
      {"step x", "step: N: expected a whole number, got \"x\""},
      {"step -1", "must not be negative"},
      {"wait soon", "wait: S: expected a number"},
      {"step 2147483647", "step: N: at most 1000000 frames, got 2147483647"},
      {"step 1000001", "step: N: at most 1000000 frames"},
      {"wait 1e300", "wait: S: 1e300 seconds take more than 1000000 frames"},
      {"wait 16667", "wait: S: 16667 seconds take more than 1000000 frames"},
      // A NUL byte is part of the message like any other.
      {"get no\0body"sv, "get: unknown object \"no\0body\""sv},
      {"jump\0 high"sv, "unknown command: jump\0"sv},
      {"field probe Nothing count", "unknown component type \"Nothing\""},
      {"field probe Shape size", "object \"probe\" has no Shape"},
      {"field probe DriverProbe nope", "unknown field \"nope\" of DriverProbe"},
      {"call probe DriverProbe nope", "unknown method \"nope\" of DriverProbe"},
      {"call probe DriverProbe add", "DriverProbe.add takes 1 argument(s), got 0"},
      {"call probe DriverProbe bump 1", "DriverProbe.bump takes 0 argument(s), got 1"},
      {"call probe DriverProbe add many", "argument 1: expected a number, got \"many\""},
      {"call probe DriverProbe refuse", "call: probe refused"},
      {"set probe DriverProbe count 1.5", "field \"count\" of DriverProbe: expected a whole number"},
      {"set probe DriverProbe speed fast", "expected a number"},
      {"set probe DriverProbe on yes", "expected true or false"},
      {"set probe DriverProbe offset 1,2", "expected [x, y, z]"},
      {"set probe DriverProbe offset 1,2,z", "expected x,y,z"},
      {"set probe DriverProbe target nobody", "no object named \"nobody\""},
      {deepJson, "field \"offset\" of DriverProbe: values nest deeper than 32 levels"},
      {"set probe DriverProbe spare nothing", "no prefab named \"nothing\""},
      {"place box 1 2", "wrong argument count"},
      {"place box 1 2 3 4", "expected X Y Z or X Y Z RX RY RZ"},
      {"place box 1 2 up", "position: expected a number"},
      {"rand", "wrong argument count"},
      {"rand 1 two", "V: expected a whole number"},
      {"net wifi", "net: expected none, carrier or local, got \"wifi\""},
      {"ad maybe", "ad: expected one of loaded, failed"},
      {"prefs all", "wrong argument count"},
  };
  for (const Case& c : cases) {
    Json r = run(c.line);
    EXPECT_EQ(r["ok"], false) << c.line;
    ASSERT_TRUE(r["error"].is_string()) << c.line << " -> " << r.dump();
    // The expected text may be just a part of the message, so a row can quote the piece that
    // matters. The size check after it makes sure that a failed reply carries nothing besides ok
    // and error.
    EXPECT_NE(r["error"].get<std::string>().find(c.error), std::string::npos) << c.line << " -> " << r.dump();
    EXPECT_EQ(r.size(), 2u) << r.dump();
  }
  // The limits are checked before the first frame and not on the way: 16667 s at 60 frames a
  // second would be 1000020 frames, just over the limit of 1000000.
  EXPECT_EQ(session_->world().time().frameCount, 0) << "a refused step or wait runs no frame";
  // Refused values leave the field as it was.
  EXPECT_EQ(probe().count, 3);
  EXPECT_EQ(probe().target.get(), session_->world().findPath("box"));
}

TEST_F(DriverTest, ExitStatusRule) {
  // A null reply means that there is nothing to answer. Such lines count neither as a success nor
  // as a failure.
  EXPECT_TRUE(run("# just a comment").is_null());
  EXPECT_TRUE(run("   ").is_null());
  ok("step");
  EXPECT_FALSE(driver_->anyFailed());
  EXPECT_EQ(driver_->exitStatus(), 0);
  run("jump");
  ok("step");
  EXPECT_TRUE(driver_->anyFailed()) << "a later success does not clear a failure";
  EXPECT_EQ(driver_->exitStatus(), 1);
  EXPECT_FALSE(driver_->quitRequested());
  // quit just raises a flag for whoever feeds the driver; runScript is the one that stops reading
  // when it sees it.
  ok("quit");
  EXPECT_TRUE(driver_->quitRequested());
}

TEST_F(DriverTest, RunScriptAnswersEachCommandOnOneLineAndStopsAtQuit) {
  // Seven lines give four replies: the comment and the blank line are passed over without an
  // answer, and the step after quit is not read as a command. jump fails but does not stop the
  // script; it does make the returned status 1.
  std::istringstream in("# set-up\n\nstep 2\r\nget \"probe/eye\"\njump\nquit\nstep\n");
  std::ostringstream out;
  EXPECT_EQ(driver::runScript(*driver_, in, out), 1);
  std::vector<Json> replies;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) replies.push_back(Json::parse(line));
  ASSERT_EQ(replies.size(), 4u) << out.str();
  EXPECT_EQ(replies[0]["frame"], 2);
  EXPECT_EQ(replies[1]["name"], "eye");
  EXPECT_EQ(replies[2]["ok"], false);
  EXPECT_EQ(replies[3], (Json{{"ok", true}}));
  EXPECT_EQ(session_->world().time().frameCount, 2) << "nothing runs after quit";
}

TEST_F(DriverTest, RunScriptRefusesALineOverTheLimitAndReadsTheNext) {
  // A line of exactly the limit is a command like any other (trailing blanks do not count).
  const std::string longest = "step" + std::string(driver::kMaxLineBytes - 4, ' ');
  const std::string tooLong(driver::kMaxLineBytes + 1, 'x');
  // The second line is more than four times the limit, so its tail has to be read and thrown away
  // up to the newline. Otherwise the rest would be taken for further commands and there would be
  // more than four replies. The step 2 after it then moves the count from 1 to 3.
  std::istringstream in(longest + "\n" + tooLong + std::string(3 * driver::kMaxLineBytes, 'y') + "\nstep 2\n" + tooLong);
  std::ostringstream out;
  EXPECT_EQ(driver::runScript(*driver_, in, out), 1);
  std::vector<Json> replies;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) replies.push_back(Json::parse(line));
  ASSERT_EQ(replies.size(), 4u) << out.str().substr(0, 1000);
  EXPECT_EQ(replies[0]["frame"], 1);
  // The number is written out in the expected message, so a change to kMaxLineBytes has to be made
  // here as well.
  EXPECT_EQ(replies[1], (Json{{"ok", false}, {"error", "line longer than 1048576 bytes"}}));
  EXPECT_EQ(replies[2]["frame"], 3);
  EXPECT_EQ(replies[3], replies[1]) << "a last line without its newline is refused too";
}

TEST_F(DriverTest, WaitIsBoundedByItsFramesAtTheFrameTime) {
  driver::Options options = sessionOptions("probe.json", data_);
  // With frames of a millionth of a second, 0.01 s already takes about 10000 of them, give or take
  // one for float rounding. A wait of 2 s, which is 120 frames at the default rate, would take
  // 2000000 here and is refused, so the limit is on frames and not on seconds.
  options.frameTime = 1e-6f;
  driver::Session s(options);
  driver::HeadlessFrontEnd fe;
  driver::Driver d(s, fe);
  EXPECT_NEAR(d.execute("wait 0.01")["frame"].get<double>(), 10000, 1);
  const std::int64_t frames = s.world().time().frameCount;
  EXPECT_NE(d.execute("wait 2")["error"].get<std::string>().find("more than 1000000 frames"), std::string::npos);
  EXPECT_EQ(s.world().time().frameCount, frames);
}

}  // namespace
