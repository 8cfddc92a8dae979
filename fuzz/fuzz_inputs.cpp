/*
 * Runs one input through the scene reader, the driver or the settings store, and aborts through
 * broken() when the outcome is not one the checks accept. A refusal with a proper report is a
 * normal result and comes back as text. The driver and store paths empty their data directory
 * before anything opens it, so an earlier input's files do not shape the next run. All three hold
 * a CaptureStderr while the game's code runs, and storeInput also reads that buffer as evidence of
 * what the store reported.
 */
#include "fuzz/fuzz_inputs.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "driver/driver.h"
#include "driver/front_end.h"
#include "driver/parse_number.h"
#include "driver/session.h"
#include "game/scenario.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"

namespace fuzz {

namespace fs = std::filesystem;

namespace {

// A promise the code under test broke: the fuzzer counts the abort as a crash.
[[noreturn]] void broken(const std::string& what) {
  // Written through C stdio, not std::cerr, so the message still gets out while a CaptureStderr is
  // in place. The abort runs no destructors, so the scratch directory stays behind after a crash.
  std::fprintf(stderr, "fuzz: %s\n", what.c_str());
  std::abort();
}

// Reports meant for a player go to a buffer, so that millions of runs do not flood
// the fuzzer's output and the outcome can name them.
class CaptureStderr {
 public:
  CaptureStderr() : old_(std::cerr.rdbuf(buffer_.rdbuf())) {}
  // Must put the old buffer back before buffer_ is destroyed, or std::cerr would write into a dead
  // stream.
  ~CaptureStderr() { std::cerr.rdbuf(old_); }
  CaptureStderr(const CaptureStderr&) = delete;
  CaptureStderr& operator=(const CaptureStderr&) = delete;
  std::string text() const { return buffer_.str(); }

 private:
  // Declared before old_ because members are built in this order, and the initializer of old_
  // already uses this buffer.
  std::ostringstream buffer_;
  std::streambuf* old_;
};

// A missing directory is no error for remove_all, and create_directories makes the parents too.
// The first run needs that, since scratchDir() only names its directory.
void emptyDir(const fs::path& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  if (ec) broken("cannot create " + dir.string() + ": " + ec.message());
}

// The line with its frame count lowered to what the limits allow (read as the driver reads it).
std::string capFrames(std::string_view line, const DriverLimits& limits) {
  std::vector<std::string> words;
  try {
    words = driver::tokenize(line);
  } catch (const driver::TokenizeError&) {
    // A line that does not tokenize goes on unchanged, so that the driver's own handling of it is
    // tested.
    return std::string(line);
  }
  if (words.size() != 2) return std::string(line);
  if (words[0] == "step") {
    int n = 0;
    // With the default limits "step 500" becomes "step 20", while "step 7", a negative count or an
    // unreadable number passes through as written.
    if (driver::parseWhole(words[1], n) && n > limits.maxStep) return "step " + std::to_string(limits.maxStep);
  } else if (words[0] == "wait") {
    double s = 0;
    // Written as a negated <= so that a NaN, which fails every comparison, is capped as well.
    if (driver::parseWhole(words[1], s) && !(s <= limits.maxWait)) return "wait " + std::to_string(limits.maxWait);
  }
  return std::string(line);
}

// Counts frames over the whole script, whichever command runs them, so driverInput can stop
// between lines.
class CountingFrontEnd final : public driver::FrontEnd {
 public:
  void runFrame(eng::World& world, float dt) override {
    ++frames;
    inner_.runFrame(world, dt);
  }
  std::optional<std::string> screenshot(const std::string& file) override { return inner_.screenshot(file); }
  int frames = 0;

 private:
  driver::HeadlessFrontEnd inner_;
};

// Leaves out the SQLite side files, so that one store moved aside counts once even if its -wal or
// -shm went with it. A directory that cannot be opened gives an empty list.
std::vector<fs::path> brokenCopies(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("settings.db.broken-") && name.find("-wal") == std::string::npos &&
        name.find("-shm") == std::string::npos && name.find("-journal") == std::string::npos)
      found.push_back(e.path());
  }
  return found;
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

const fs::path& scratchDir() {
  struct Scratch {
    fs::path dir;
    Scratch() {
      std::error_code ec;
      // Memory is used only when it is writable, else the system's temporary directory. The
      // process id keeps fuzzers running side by side out of each other's files.
      fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                           : fs::temp_directory_path();
      dir = base / ("ob-fuzz-" + std::to_string(::getpid()));
    }
    ~Scratch() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  };
  static const Scratch scratch;
  return scratch.dir;
}

std::string sceneInput(std::span<const std::uint8_t> bytes) {
  CaptureStderr quiet;
  std::string text(bytes.begin(), bytes.end());
  std::shared_ptr<const eng::SceneFile> file;
  try {
    // Only a SceneLoadError is an accepted refusal, here and when the scenario is built; another
    // standard exception is a broken promise.
    file = eng::SceneFile::parse(text, "fuzz.json");
  } catch (const eng::SceneLoadError& e) {
    return e.what();
  } catch (const std::exception& e) {
    broken(std::string("reading the scene threw something other than a scene error: ") + e.what());
  }
  try {
    game::Scenario scenario(file);
  } catch (const eng::SceneLoadError& e) {
    return e.what();
  } catch (const std::exception& e) {
    broken(std::string("building the scene threw something other than a scene error: ") + e.what());
  }
  return {};
}

std::string driverInput(std::span<const std::uint8_t> bytes, const fs::path& scene, const fs::path& dataDir,
                        std::string* replies, const DriverLimits& limits) {
  emptyDir(dataDir);
  CaptureStderr quiet;
  driver::Options options;
  options.scene = scene;
  options.dataDir = dataDir;
  driver::Session session(options);
  CountingFrontEnd frontEnd;
  driver::Driver d(session, frontEnd);

  std::string_view script(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string errors;
  std::size_t lines = 0;
  // The limits are checked between lines, so a line begun at frame 119 can still carry the count
  // past 120.
  while (!script.empty() && lines < limits.maxLines && frontEnd.frames < limits.maxFrames && !d.quitRequested()) {
    std::size_t end = script.find('\n');
    std::string line = capFrames(script.substr(0, end), limits);
    // For "step 3\nquit" the newline is at 6 and 7 characters go. Without a newline the rest is
    // the last line, and clearing it ends the loop.
    script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
    ++lines;
    nlohmann::json reply = d.execute(line);
    if (reply.is_null()) continue;
    // The order matters: the type is checked before the key is looked up, so a malformed reply
    // reaches broken() and not a JSON exception.
    const bool ok = reply.is_object() && reply.contains("ok") && reply["ok"].is_boolean();
    if (!ok) broken("a reply without \"ok\": " + driver::formatReply(reply));
    if (!reply["ok"].get<bool>()) {
      if (!reply.contains("error") || !reply["error"].is_string() || reply["error"].get<std::string>().empty())
        broken("a failure without an error text: " + driver::formatReply(reply));
      errors += reply["error"].get<std::string>() + "\n";
    }
    std::string formatted = driver::formatReply(reply);
    if (formatted.find('\n') != std::string::npos) broken("a reply of more than one line: " + formatted);
    if (replies) *replies += formatted + "\n";
  }
  return errors;
}

std::string storeInput(std::span<const std::uint8_t> bytes, const fs::path& dataDir) {
  emptyDir(dataDir);
  const fs::path path = dataDir / "settings.db";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) broken("cannot write " + path.string());
  }
  const std::string original(bytes.begin(), bytes.end());
  CaptureStderr reports;
  {
    eng::Store store(dataDir);
    // A store working from memory would pass the later reads without touching the file under test.
    if (store.file() != path) broken("the store fell back to memory: " + reports.text());
    std::vector<fs::path> aside = brokenCopies(dataDir);
    if (aside.size() > 1) broken("more than one copy moved aside");
    if (aside.size() == 1) {
      // The user's data must survive byte for byte, hence the comparison with the input and not
      // just a check that a copy exists.
      if (readAll(aside[0]) != original) broken("the copy moved aside is not the file as it was");
      if (reports.text().find("is not a usable settings store") == std::string::npos)
        broken("a file was moved aside without a report: " + reports.text());
      if (!store.all().empty()) broken("a fresh store replacing a broken file is not empty");
    } else if (!reports.text().empty()) {
      broken("the file was kept, yet something was reported: " + reports.text());
    }

    // Whatever the file held, every listed entry reads as listed and new values are taken.
    for (const eng::Store::Entry& e : store.all()) {
      if (std::holds_alternative<int>(e.value)) {
        const int v = std::get<int>(e.value);
        // The fallback is chosen to differ from the listed value (2 for 1, else 1), so a key that
        // is not found cannot pass as a match.
        if (store.getInt(e.key, v == 1 ? 2 : 1) != v) broken("\"" + e.key + "\" reads other than all() lists it");
      } else {
        const float v = std::get<float>(e.value);
        // A NaN never equals itself, so v == v exempts a stored NaN from the comparison.
        if (store.getFloat(e.key, 0.5f) != v && v == v) broken("\"" + e.key + "\" reads other than all() lists it");
      }
    }
    store.setInt("fuzz.int", 7);
    {
      // The inner block ends the transaction before the values are read back. 0.25 is exact in a
      // float, so plain inequality is a fair test.
      eng::Store::Transaction group(store);
      store.setFloat("fuzz.float", 0.25f);
      store.setInt("fuzz.int", 7);
    }
    if (store.getInt("fuzz.int", 0) != 7 || store.getFloat("fuzz.float", 0) != 0.25f)
      broken("a value written does not read back: " + reports.text());
  }
  // A store we just wrote opens again as it is, with the values in it.
  const std::size_t reportedBefore = reports.text().size();
  {
    eng::Store again(dataDir);
    // The buffer only grows, so a longer text means a new report; one from the first opening is
    // allowed to remain.
    if (reports.text().size() != reportedBefore)
      broken("reopening a store we wrote reported: " + reports.text().substr(reportedBefore));
    if (again.getInt("fuzz.int", 0) != 7 || again.getFloat("fuzz.float", 0) != 0.25f)
      broken("values written were lost on reopening");
  }
  return reports.text();
}

}  // namespace fuzz
