// Every character the game can show has a glyph in the UI's font: the font
// fontconfig picks for ":lang=ja", opened and rendered through FreeType by the
// same desktop::Font the window's painter uses. The texts are gathered where they
// live, not copied here: every string of the office scene (objects and prefabs),
// every language's table of texts, the question bank, and the string literals of
// the game's sources and the ad screen, read at test time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/font.h"
#include "desktop/text_layout.h"
#include "game/boss/bank.h"

namespace {

namespace fs = std::filesystem;

struct ShownText {
  std::string where;
  std::string text;
};

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool identifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The string literals of a C++ source with the lines they start on: comments and
// #include lines skipped, character literals stepped over, simple escapes decoded
// (\n stays a line break; numeric escapes are dropped), raw strings taken as written.
std::vector<std::pair<int, std::string>> stringLiterals(std::string_view src) {
  std::vector<std::pair<int, std::string>> out;
  int line = 1;
  bool lineStart = true;
  for (std::size_t i = 0; i < src.size(); ++i) {
    const char c = src[i];
    if (c == '\n') {
      ++line, lineStart = true;
      continue;
    }
    if (c == ' ' || c == '\t') continue;
    const bool first = lineStart;
    lineStart = false;
    if (first && src.compare(i, 8, "#include") == 0) {
      while (i + 1 < src.size() && src[i + 1] != '\n') ++i;
    } else if (src.compare(i, 2, "//") == 0) {
      while (i + 1 < src.size() && src[i + 1] != '\n') ++i;
    } else if (src.compare(i, 2, "/*") == 0) {
      const std::size_t end = src.find("*/", i + 2);
      const std::size_t stop = end == std::string_view::npos ? src.size() : end + 2;
      line += static_cast<int>(std::count(src.begin() + i, src.begin() + stop, '\n'));
      i = stop - 1;
    } else if (c == '\'') {
      if (i > 0 && std::isxdigit(static_cast<unsigned char>(src[i - 1]))) continue;  // digit separator
      for (++i; i < src.size() && src[i] != '\''; ++i)
        if (src[i] == '\\') ++i;
    } else if (c == '"' && i > 0 && src[i - 1] == 'R' && (i < 2 || !identifierChar(src[i - 2]) || src[i - 2] == '8' ||
                                                         src[i - 2] == 'L' || src[i - 2] == 'u' || src[i - 2] == 'U')) {
      const std::size_t open = src.find('(', i);
      const std::string close = ")" + std::string(src.substr(i + 1, open - i - 1)) + "\"";
      const std::size_t end = src.find(close, open);
      const std::string text(src.substr(open + 1, end - open - 1));
      out.emplace_back(line, text);
      line += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
      i = end + close.size() - 1;
    } else if (c == '"') {
      std::string text;
      for (++i; i < src.size() && src[i] != '"'; ++i) {
        if (src[i] != '\\') {
          text += src[i];
          continue;
        }
        const char e = src[++i];
        if (e == 'n') text += '\n';
        else if (e == 't') text += '\t';
        else if (e == '"' || e == '\\' || e == '\'' || e == '?') text += e;
        else if (e == 'x') while (i + 1 < src.size() && std::isxdigit(static_cast<unsigned char>(src[i + 1]))) ++i;
        else if (e == 'u') i += 4;
        else if (e == 'U') i += 8;
        else while (i + 1 < src.size() && src[i + 1] >= '0' && src[i + 1] <= '7') ++i;
      }
      out.emplace_back(line, text);
    }
  }
  return out;
}

void sourceTexts(const fs::path& file, std::vector<ShownText>& out) {
  const std::string rel = fs::relative(file, OB_SOURCE_DIR).string();
  for (auto& [line, text] : stringLiterals(readFile(file))) out.push_back({rel + ":" + std::to_string(line), text});
}

// What the game's code writes to labels: the literals of game/ and of the front
// end's own screen (the ad video card).
std::vector<ShownText> codeTexts() {
  std::vector<ShownText> out;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(OB_SOURCE_DIR) / "game"))
    if (entry.path().extension() == ".cpp" || entry.path().extension() == ".h") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  files.push_back(fs::path(OB_SOURCE_DIR) / "desktop" / "ad_screen.cpp");
  for (const auto& f : files) sourceTexts(f, out);
  // Figures are printed with std::to_string and signs around the literals' prefixes.
  out.push_back({"formatted figures", "0123456789+-"});
  return out;
}

// Every string in the scene file, located by object names, component types and keys.
void jsonTexts(const nlohmann::json& v, const std::string& where, std::vector<ShownText>& out) {
  if (v.is_string()) {
    out.push_back({where, v.get<std::string>()});
  } else if (v.is_array()) {
    for (std::size_t i = 0; i < v.size(); ++i) jsonTexts(v[i], where + "[" + std::to_string(i) + "]", out);
  } else if (v.is_object()) {
    std::string here = where;
    if (v.contains("name") && v["name"].is_string()) here += "(" + v["name"].get<std::string>() + ")";
    else if (v.contains("type") && v["type"].is_string()) here += "(" + v["type"].get<std::string>() + ")";
    for (auto it = v.begin(); it != v.end(); ++it) jsonTexts(it.value(), here + "/" + it.key(), out);
  }
}

std::vector<ShownText> sceneTexts() {
  std::vector<ShownText> out;
  jsonTexts(nlohmann::json::parse(readFile(fs::path(OB_ASSETS_DIR) / "scenes" / "office.json")), "office.json", out);
  return out;
}

// Every language's table of texts (assets/text/*.json).
std::vector<ShownText> tableTexts() {
  std::vector<ShownText> out;
  for (const auto& entry : fs::directory_iterator(fs::path(OB_ASSETS_DIR) / "text"))
    if (entry.path().extension() == ".json")
      jsonTexts(nlohmann::json::parse(readFile(entry.path())), entry.path().filename().string(), out);
  return out;
}

std::vector<ShownText> bankTexts() {
  std::vector<ShownText> out;
  for (const game::BankEntry& e : game::questionBank()) {
    const std::string where = "bank (" + std::to_string(e.category) + ", " + std::to_string(e.entry) + ") ";
    out.push_back({where + "question", std::string(e.question)});
    for (int a = 0; a < 3; ++a) out.push_back({where + "answer " + std::to_string(a + 1), std::string(e.answers[a])});
  }
  return out;
}

std::string codepointName(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// One message per character without a glyph of its own (looked up, or drawn
// empty although it is not a space), naming where it was first met.
std::vector<std::string> missingGlyphs(desktop::Font& font, const std::vector<ShownText>& texts) {
  struct Use {
    std::string where, text;
    int count = 0;
  };
  std::map<char32_t, Use> uses;
  std::vector<char32_t> codepoints;
  for (const ShownText& t : texts) {
    desktop::decodeUtf8(t.text, codepoints);
    for (char32_t c : codepoints) {
      if (c < 0x20 || c == 0x7F) continue;  // line breaks and tabs are layout, not glyphs
      Use& use = uses[c];
      if (use.count++ == 0) use.where = t.where, use.text = t.text;
    }
  }
  std::vector<std::string> missing;
  for (const auto& [c, use] : uses) {
    std::string why;
    if (!font.covers(c)) {
      why = "has no glyph";
    } else if (c != U' ' && c != U'\u3000') {
      const desktop::Font::Glyph& g = font.glyph(c, 24);
      if (g.width == 0 || g.height == 0) why = "draws nothing";
    }
    if (!why.empty())
      missing.push_back(codepointName(c) + " " + why + " in " + font.file() + ": first in " + use.where + " \"" +
                        use.text + "\"" + (use.count > 1 ? " (" + std::to_string(use.count) + " uses)" : ""));
  }
  return missing;
}

bool hasText(const std::vector<ShownText>& texts, std::string_view text) {
  return std::any_of(texts.begin(), texts.end(), [&](const ShownText& t) { return t.text == text; });
}

TEST(GlyphCoverage, ReadsLiteralsOfSourceCode) {
  const auto found = stringLiterals(
      "#include \"x.h\"\n"
      "// \"commented\"\n"
      "/* \"also\n commented\" */ setLabel(b, \"発狂\\nモード\");\n"
      "char q = '\"'; int n = 1'000; auto s = \"a \\\"b\\\" \\\\\";\n"
      "auto r = R\"x(raw \"q\")x\"; auto u = u8\"ü\";\n");
  const std::vector<std::pair<int, std::string>> expect = {
      {4, "発狂\nモード"}, {5, "a \"b\" \\"}, {6, "raw \"q\""}, {6, "ü"}};
  EXPECT_EQ(found, expect);
}

TEST(GlyphCoverage, EveryTextTheGameShowsHasItsGlyphs) {
  desktop::Font font(desktop::FontconfigSource(":lang=ja"));
  const std::vector<ShownText> scene = sceneTexts(), tables = tableTexts(), bank = bankTexts(), code = codeTexts();
  // The gathering found what it should, so an empty result means covered, not unread.
  EXPECT_TRUE(hasText(scene, "出社する")) << "the scene's texts were not read";
  EXPECT_EQ(bank.size(), 4 * game::questionBank().size());
  EXPECT_TRUE(hasText(tables, "発狂\nモード")) << "the Japanese texts were not read";
  EXPECT_TRUE(hasText(tables, "Berserk\nMode")) << "the English texts were not read";

  std::vector<ShownText> all = scene;
  all.insert(all.end(), tables.begin(), tables.end());
  all.insert(all.end(), bank.begin(), bank.end());
  all.insert(all.end(), code.begin(), code.end());
  for (const std::string& m : missingGlyphs(font, all)) ADD_FAILURE() << m;
}

TEST(GlyphCoverage, ACharacterTheFontLacksIsNamedWithItsPlace) {
  desktop::Font font(desktop::FontconfigSource(":lang=ja"));
  // Private-use code points: no font for Japanese assigns them.
  const std::vector<ShownText> texts = {
      {"probe A", "出社する"}, {"probe B", "発狂\uE000モード"}, {"probe C", "\uE000"}, {"probe D", "\U0010FFFD"}};
  const auto missing = missingGlyphs(font, texts);
  ASSERT_EQ(missing.size(), 2u) << ::testing::PrintToString(missing);
  EXPECT_EQ(missing[0].rfind("U+E000 has no glyph in " + font.file() + ": first in probe B \"発狂", 0), 0u) << missing[0];
  EXPECT_NE(missing[0].find("(2 uses)"), std::string::npos) << missing[0];
  EXPECT_EQ(missing[1].rfind("U+10FFFD has no glyph", 0), 0u) << missing[1];
  EXPECT_NE(missing[1].find("probe D"), std::string::npos) << missing[1];
}

}  // namespace
