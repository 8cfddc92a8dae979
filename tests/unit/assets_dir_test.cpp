/*
 * Checks the search for the game's data directory, which works from an override value and the path
 * of the binary. Each test lays out a small install tree in a temporary directory, calls
 * findAssets and looks at the directory found, or at the places searched and the message built
 * from them. The override is passed as an argument, so the tests do not depend on the environment
 * they run in.
 */
#include "driver/assets_dir.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// A prefix as installed: bin/office-boss and, when `withData`, share/office-boss/scenes/office.json.
fs::path makePrefix(const fs::path& prefix, bool withData) {
  // Only the bin directory is made, not the binary, so the search has to work from the path alone.
  fs::create_directories(prefix / "bin");
  if (withData) {
    fs::create_directories(prefix / "share" / "office-boss" / "scenes");
    std::ofstream(prefix / "share" / "office-boss" / "scenes" / "office.json") << "{}";
  }
  return prefix / "bin" / "office-boss";
}

TEST(AssetsDir, FoundBesideTheBinaryWhereverThePrefixIs) {
  TempDir tmp;
  for (const char* prefix : {"usr", "moved/elsewhere"}) {
    const fs::path exe = makePrefix(tmp.path() / prefix, true);
    const driver::AssetsSearch s = driver::findAssets(nullptr, exe);
    ASSERT_TRUE(s.dir) << prefix;
    EXPECT_EQ(*s.dir, tmp.path() / prefix / "share" / "office-boss");
    EXPECT_EQ(s.officeScene(), *s.dir / "scenes" / "office.json");
    EXPECT_TRUE(s.searched.empty());
  }
  // An empty variable is not set.
  EXPECT_TRUE(driver::findAssets("", makePrefix(tmp.path() / "usr", true)).dir);
}

TEST(AssetsDir, TheVariableIsTheOnlyPlaceLookedAtWhenSet) {
  TempDir tmp;
  const fs::path exe = makePrefix(tmp.path() / "usr", true);
  const fs::path other = tmp.path() / "other";
  makePrefix(other, true);
  const fs::path data = other / "share" / "office-boss";

  driver::AssetsSearch s = driver::findAssets(data.c_str(), exe);
  ASSERT_TRUE(s.dir);
  EXPECT_EQ(*s.dir, data);

  // Wrong, though the prefix has data: the override does not fall back.
  s = driver::findAssets(other.c_str(), exe);
  // The override must name the directory that holds scenes/ itself; `other` has it two levels
  // further down, under share/office-boss.
  EXPECT_FALSE(s.dir);
  EXPECT_TRUE(s.officeScene().empty());
  // A single entry proves that the place beside the binary was not even tried.
  ASSERT_EQ(s.searched.size(), 1u);
  const std::string why = s.missing();
  EXPECT_NE(why.find(other.string() + " (from OFFICE_BOSS_ASSETS)"), std::string::npos) << why;
  EXPECT_NE(why.find("scenes/office.json"), std::string::npos) << why;
}

TEST(AssetsDir, MissingDataNamesThePlaceAndTheBinary) {
  TempDir tmp;
  const fs::path exe = makePrefix(tmp.path() / "usr", false);
  // A directory where the scene file should be is no scene.
  fs::create_directories(tmp.path() / "usr" / "share" / "office-boss" / "scenes" / "office.json");
  const driver::AssetsSearch s = driver::findAssets(nullptr, exe);
  // The path scenes/office.json does exist here, so a bare existence test would wrongly accept it.
  EXPECT_FALSE(s.dir);
  const std::string why = s.missing();
  EXPECT_NE(why.find((tmp.path() / "usr" / "share" / "office-boss").string()), std::string::npos) << why;
  EXPECT_NE(why.find("beside the binary " + exe.string()), std::string::npos) << why;
  EXPECT_NE(why.find("OFFICE_BOSS_ASSETS"), std::string::npos) << why;
}

}  // namespace
