// Every character the game can show has a glyph in the UI's fonts: the font
// fontconfig picks for ":lang=ja" (the window's) and the subset the browser build
// ships, each opened and rendered through FreeType by the same desktop::Font the
// painter uses. The texts are gathered where they live (tools/shown_texts.h),
// read at test time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "desktop/font.h"
#include "desktop/text_layout.h"
#include "game/boss/bank.h"
#include "tools/shown_texts.h"

namespace {

using tools::ShownText;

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
  const auto found = tools::stringLiterals(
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
  const std::vector<ShownText> scene = tools::sceneTexts(OB_SOURCE_DIR), tables = tools::tableTexts(OB_SOURCE_DIR),
                               bank = tools::bankTexts(), code = tools::codeTexts(OB_SOURCE_DIR);
  // The gathering found what it should, so an empty result means covered, not unread.
  EXPECT_TRUE(hasText(scene, "出社する")) << "the scene's texts were not read";
  EXPECT_EQ(bank.size(), 4 * game::questionBank().size());
  EXPECT_TRUE(hasText(tables, "発狂\nモード")) << "the Japanese texts were not read";
  EXPECT_TRUE(hasText(tables, "Berserk\nMode")) << "the English texts were not read";
  EXPECT_TRUE(hasText(tables, "What's on the agenda?")) << "the bank's English was not read";

  std::vector<ShownText> all = scene;
  all.insert(all.end(), tables.begin(), tables.end());
  all.insert(all.end(), bank.begin(), bank.end());
  all.insert(all.end(), code.begin(), code.end());
  for (const std::string& m : missingGlyphs(font, all)) ADD_FAILURE() << m;
}

TEST(GlyphCoverage, TheBundledSubsetHasEveryGlyphOfEveryText) {
  desktop::Font font(desktop::FontFile(OB_FONT_SUBSET));
  for (const std::string& m : missingGlyphs(font, tools::shownTexts(OB_SOURCE_DIR))) ADD_FAILURE() << m;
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
