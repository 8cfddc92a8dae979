// The title screen's version label is written by tools/make_office.py from the name and
// version in CMakeLists.txt: a version changed there without the scene written again shows here.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "build_settings.h"

namespace {

const nlohmann::json* child(const nlohmann::json& list, const std::string& name) {
  for (const auto& o : list)
    if (o.value("name", "") == name) return &o;
  return nullptr;
}

TEST(VersionLabel, ShowsTheBuildsNameAndVersion) {
  std::ifstream in(OB_ASSETS_DIR "/scenes/office.json");
  const nlohmann::json scene = nlohmann::json::parse(in);
  const nlohmann::json* canvas = child(scene["objects"], "Canvas");
  ASSERT_NE(canvas, nullptr);
  const nlohmann::json* label = child((*canvas)["children"], "version");
  ASSERT_NE(label, nullptr);
  std::string text;
  for (const auto& c : (*label)["components"])
    if (c["type"] == "Text") text = c["text"];
  EXPECT_EQ(text, std::string(settings::kGameName) + " " + settings::kVersion);
}

}  // namespace
