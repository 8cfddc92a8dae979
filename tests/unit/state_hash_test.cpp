#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/engine/engine_world.h"
#include "platform/physics/components.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"
#include "platform/state/state_hash.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"
#include "tests/support/temp_dir.h"

namespace {

// A working day as a player plays it: a desk question, a walker kicked in berserk mode
// (its ragdoll lies), a desk employee kicked, a binder picked up and thrown, the exit
// button and the board, whose press loads the scene afresh; then a second on the title.
const char* kDay = R"(press playbt
step 5
stick -1 0
step 48
stick 0 1
rand 4 2
step 180
stick 0 0
press Canvas/a3
place taichi 1.6 -4.3 3.3 0 270 0
step 262
rand 0 8
step 10
step 42
place taichi 1.04 -4.3 3.3 0 270 0
step 18
press Canvas/HakyoBt
press Canvas/Attack
step 29
place taichi -2 -4.3 -7.8 0 180 0
step 10
press Canvas/Attack
step 60
objects rag_
press Canvas/HakyoBt
place taichi -2.6 -4.3 0.5 0 90 0
step 2
stick 0 0.5
step 15
press Canvas/LayUpBt
stick 0 0
step 60
press Canvas/HakyoBt
press Canvas/Attack
step 48
press Canvas/ExitBt
press Canvas/Kekka
step 3
objects rag_
step 60
)";

// The day with a `hash` after every frame and after every command between frames.
std::string hashedEveryFrame(const std::string& day) {
  std::ostringstream out;
  std::istringstream lines(day);
  for (std::string line; std::getline(lines, line);) {
    int frames = 0;
    if (std::sscanf(line.c_str(), "step %d", &frames) == 1) {
      for (int i = 0; i < frames; ++i) out << "step\nhash\n";
    } else {
      out << line << "\nhash\n";
    }
  }
  return out.str();
}

// One run of the game binary on a fresh store: its replies, one per line.
std::vector<nlohmann::json> runGame(const std::filesystem::path& script, std::uint32_t seed) {
  testing_support::TempDir data;
  const std::string cmd = std::string("'") + OB_GAME_BINARY + "' --headless --seed " + std::to_string(seed) +
                          " --script '" + script.string() + "' --data-dir '" + data.path().string() + "'";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + cmd);
  std::vector<nlohmann::json> replies;
  std::string line;
  for (int ch; (ch = std::fgetc(p)) != EOF;) {
    if (ch != '\n') {
      line += static_cast<char>(ch);
      continue;
    }
    replies.push_back(nlohmann::json::parse(line));
    line.clear();
  }
  EXPECT_EQ(::pclose(p), 0) << cmd;
  return replies;
}

// Two processes, as two plays of the game are: the second allocates and takes handle
// slots its own way, and nothing of the first leaks into it.
TEST(StateHash, TheSameDayAndSeedHashAlikeAfterEveryFrameAcrossTheReload) {
  testing_support::TempDir dir;
  const std::filesystem::path script = dir.path() / "day.txt";
  std::ofstream(script) << hashedEveryFrame(kDay);
  const std::vector<nlohmann::json> first = runGame(script, 1), second = runGame(script, 1);

  std::size_t hashes = 0;
  std::vector<nlohmann::json> ragdolls;
  for (const nlohmann::json& r : first) {
    EXPECT_TRUE(r.value("ok", false)) << r.dump();
    hashes += r.contains("hash");
    if (r.contains("objects")) ragdolls.push_back(r["objects"]);
  }
  // The day did its work: two ragdolls lay, and the reload cleared them.
  EXPECT_EQ(ragdolls, (std::vector<nlohmann::json>{{{"rag_e4", 1}, {"rag_man", 1}}, nlohmann::json::object()}));
  EXPECT_GT(hashes, 850u);
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "reply " << i + 1;
  // Another seed is another state from the start.
  const std::filesystem::path opening = dir.path() / "opening.txt";
  std::ofstream(opening) << hashedEveryFrame("press playbt\n");
  EXPECT_NE(runGame(opening, 2).at(1)["hash"], first.at(1)["hash"]);
}

// Each part of the state moves the hash, and putting it back brings the hash back.
TEST(StateHash, FollowsEveryPartOfTheState) {
  eng::EngineWorld world(
      {}, {std::make_shared<eng::Store>(eng::Store::inMemory()), std::make_shared<eng::RecordingSystem>(), {}});
  eng::openScene(world, eng::SceneFile::parse(R"({"objects": [
    {"name": "crate", "position": [0, 2, 0], "components": [
      {"type": "BoxCollider"}, {"type": "Rigidbody", "mass": 3}]},
    {"name": "floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [10, 1, 10]}],
     "children": [{"name": "speaker", "components": [{"type": "AudioSource"}]}]}]})",
                                                 "hash.json"));
  world.store().setInt("gold", 0);
  world.frame(0.02f);
  eng::GameObject& crate = *world.findPath("crate");
  eng::GameObject& speaker = *world.findPath("floor/speaker");
  auto& body = *crate.getComponent<eng::Rigidbody>();
  auto& source = *speaker.getComponent<eng::AudioSource>();

  struct Case {
    const char* what;
    std::function<void()> change, undo;
  };
  const eng::Vector3 at = crate.transform().position();
  const eng::Vector3 v = body.velocity();
  const Case cases[] = {
      {"position", [&] { crate.transform().setPosition(at + eng::Vector3(0, 0.001f, 0)); },
       [&] { crate.transform().setPosition(at); }},
      {"active flag", [&] { speaker.setActive(false); }, [&] { speaker.setActive(true); }},
      {"enabled flag", [&] { source.setEnabled(false); }, [&] { source.setEnabled(true); }},
      {"registry field", [&] { body.mass = 4; }, [&] { body.mass = 3; }},
      {"body velocity", [&] { body.setVelocity(v + eng::Vector3(1, 0, 0)); }, [&] { body.setVelocity(v); }},
      {"delayed call", [&] { world.invoke(source, "play", 1); }, [&] { world.cancelInvokes(source); }},
      {"parent", [&] { speaker.transform().setParent(nullptr, false); },
       [&] { speaker.transform().setParent(&world.findPath("floor")->transform(), false); }},
      {"layer matrix", [&] { world.layers().setMeet(3, 4, false); }, [&] { world.layers().setMeet(3, 4, true); }},
      {"stored value", [&] { world.store().setInt("gold", 5); }, [&] { world.store().setInt("gold", 0); }},
      {"reachability", [&] { world.system().setReachability(eng::Reachability::NotReachable); },
       [&] { world.system().setReachability(eng::Reachability::ViaLocalArea); }},
      {"screen size", [&] { world.input().setScreenSize(800, 600); }, [&] { world.input().setScreenSize(1280, 720); }},
      {"pause", [&] { world.setPaused(true); }, [&] { world.setPaused(false); }},
      {"UI size", [&] { world.ui().setScale(1.5f); }, [&] { world.ui().setScale(1); }},
  };
  for (const Case& c : cases) {
    const std::uint64_t before = eng::stateHash(world);
    c.change();
    EXPECT_NE(eng::stateHash(world), before) << c.what;
    c.undo();
    EXPECT_EQ(eng::stateHash(world), before) << c.what;
  }
  // What cannot be put back.
  std::uint64_t h = eng::stateHash(world);
  world.random().range(0, 10);
  EXPECT_NE(eng::stateHash(world), h) << "random draw";
  h = eng::stateHash(world);
  world.random().force({3});
  EXPECT_NE(eng::stateHash(world), h) << "forced draw";
  h = eng::stateHash(world);
  world.destroy(crate, 5);
  EXPECT_NE(eng::stateHash(world), h) << "delayed destroy";
  h = eng::stateHash(world);
  source.play();
  EXPECT_NE(eng::stateHash(world), h) << "a sound played";
  h = eng::stateHash(world);
  world.system().openUrl("https://example.invalid/");
  EXPECT_NE(eng::stateHash(world), h) << "opened address";
  h = eng::stateHash(world);
  world.frame(0.02f);
  EXPECT_NE(eng::stateHash(world), h) << "a frame";
}

}  // namespace
