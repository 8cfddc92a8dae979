// Every text the game can show, gathered where it lives: every string of the office scene (objects and
// prefabs), every language's table of texts, the question bank, and the string literals of the game's sources and the ad screen. The glyph
// coverage test checks them against the fonts; shown-texts writes their characters for the font subset.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools {

struct ShownText {
  std::string where;  // file and line, or the place in the scene or the bank
  std::string text;
};

// The string literals of a C++ source with the lines they start on: comments and
// #include lines skipped, character literals stepped over, simple escapes decoded
// (\n stays a line break; numeric escapes are dropped), raw strings taken as written.
std::vector<std::pair<int, std::string>> stringLiterals(std::string_view src);

// Each part, read from the source tree at `sourceDir`; reading a file that is not there throws.
std::vector<ShownText> sceneTexts(const std::filesystem::path& sourceDir);
std::vector<ShownText> bankTexts();
// Every language's table of texts (assets/text/*.json): the labels, the code's texts and the bank in each.
std::vector<ShownText> tableTexts(const std::filesystem::path& sourceDir);
// What the game's code writes to labels: the literals of game/ and of the front end's own screen (the ad
// video card), and the figures printed with std::to_string.
std::vector<ShownText> codeTexts(const std::filesystem::path& sourceDir);
// All four.
std::vector<ShownText> shownTexts(const std::filesystem::path& sourceDir);

}  // namespace tools
