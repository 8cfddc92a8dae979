// Inputs with which the fuzz targets found faults, replayed through the targets' own code in
// every build: each must now give its clear outcome (the harness aborts where the fault was).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_inputs.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

const fs::path kFixtures = fs::path(OB_FIXTURES_DIR) / "fuzz";

std::vector<std::uint8_t> bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Case {
  const char* file;     // under tests/fixtures/fuzz: the target's directory, then the input
  const char* outcome;  // a part of what the input must come to; empty: accepted with no error
};

// One line per fixture, with what the fault was.
const Case kCases[] = {
    // A number beyond a double's range was not a syntax error and escaped the loader's report.
    {"scene/number_overflow.json", "fuzz.json: not valid JSON: [json.exception.out_of_range.406] number overflow"},
    // A header naming a newer write format (66, and 10 with rows changed too): SQLite took the file
    // read-only, so it read as a good store while every write went to memory and was lost.
    {"store/newer_write_format.db", "is not a usable settings store (the file's header asks for write format 66"},
    {"store/newer_write_format_changed_rows.db",
     "is not a usable settings store (the file's header asks for write format 10"},
};

std::string replay(const fs::path& relative, const TempDir& dir) {
  const std::vector<std::uint8_t> bytes = bytesOf(kFixtures / relative);
  const std::string target = relative.begin()->string();
  if (target == "scene") return fuzz::sceneInput(bytes);
  if (target == "driver")
    return fuzz::driverInput(bytes, fs::path(OB_FIXTURES_DIR) / "game/manager/title.json", dir.path() / "data");
  if (target == "store") return fuzz::storeInput(bytes, dir.path() / "data");
  ADD_FAILURE() << "no fuzz target named " << target;
  return {};
}

TEST(FuzzFixtures, EachCrashInputNowGivesItsClearOutcome) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    TempDir dir("ob-fuzz-fixture");
    const std::string outcome = replay(c.file, dir);
    if (*c.outcome == '\0')
      EXPECT_EQ(outcome, "");
    else
      EXPECT_NE(outcome.find(c.outcome), std::string::npos) << outcome;
  }
}

TEST(FuzzFixtures, EveryFixtureFileIsReplayed) {
  std::set<std::string> listed;
  for (const Case& c : kCases) listed.insert(c.file);
  for (const auto& e : fs::recursive_directory_iterator(kFixtures)) {
    if (!e.is_regular_file()) continue;
    EXPECT_TRUE(listed.count(fs::relative(e.path(), kFixtures).generic_string())) << e.path() << " is not in the table";
  }
}

}  // namespace
