// The game's texts in each language: every key in every table with the same
// placeholders, the language chosen at start-up and kept across a restart, and
// every text fitting its control at 1280x720 in every language, measured with
// the window's own font and text layout.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "desktop/font.h"
#include "desktop/text_layout.h"
#include "desktop/ui_painter.h"
#include "driver/session.h"
#include "game/boss/bank.h"
#include "game/text/languages.h"
#include "game/text/texts.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/ui/controls.h"
#include "tests/support/temp_dir.h"

namespace {

using game::Language;
using testing_support::TempDir;

std::set<std::string> placeholders(const std::string& text) {
  std::set<std::string> out;
  const std::regex mark(R"(\{[0-9]+\})");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), mark); it != std::sregex_iterator(); ++it)
    out.insert(it->str());
  return out;
}

// Restores the process's language after a test that changes it.
struct LanguageGuard {
  ~LanguageGuard() { game::setLanguage(Language::Japanese); }
};

TEST(Texts, EveryKeyInEveryLanguageWithTheSamePlaceholders) {
  const game::TextTable& ja = game::texts(Language::Japanese);
  ASSERT_GT(ja.size(), 40u);
  // The bank's Japanese is in the bank; every other language has each of its texts.
  std::set<std::string> bank;
  for (const game::BankEntry& e : game::questionBank()) {
    bank.insert(std::string(game::kBankPrefix) + std::string(e.question));
    for (std::string_view a : e.answers) bank.insert(std::string(game::kBankPrefix) + std::string(a));
  }
  for (const auto& [key, text] : ja) EXPECT_FALSE(key.starts_with(game::kBankPrefix)) << key;
  for (Language l : game::kLanguages) {
    const game::TextTable& t = game::texts(l);
    if (l != Language::Japanese) {
      for (const std::string& key : bank) EXPECT_TRUE(t.count(key)) << game::languageCode(l) << ".json lacks " << key;
    }
    for (const auto& [key, text] : ja) {
      const auto it = t.find(key);
      if (it == t.end()) {
        ADD_FAILURE() << game::languageCode(l) << ".json lacks " << key;
        continue;
      }
      EXPECT_FALSE(it->second.empty()) << game::languageCode(l) << " " << key;
      EXPECT_EQ(placeholders(it->second), placeholders(text)) << game::languageCode(l) << " " << key;
    }
    for (const auto& [key, text] : t)
      EXPECT_TRUE(ja.count(key) || bank.count(key)) << game::languageCode(l) << ".json has extra " << key;
  }
}

TEST(Texts, LookupFormatLocalesAndCodes) {
  LanguageGuard guard;
  EXPECT_EQ(game::format("result.board", {"0", "-12", "-10"}), "今日の売上げ 0 獲得\n今日の信頼度 -12 獲得\n今日の人気度 -10 獲得");
  game::setLanguage(Language::English);
  EXPECT_EQ(game::text("title.start"), "Clock In");
  EXPECT_EQ(game::format("ad.countdown", {"3"}), "3 s left");
  EXPECT_THROW(game::text("no.such.key"), std::out_of_range);

  struct Case {
    const char* locale;
    Language language;
  };
  for (const Case& c : {Case{"ja_JP.UTF-8", Language::Japanese}, Case{"ja", Language::Japanese},
                        Case{"en_US.UTF-8", Language::English}, Case{"C", Language::English},
                        Case{"de_DE", Language::English}})
    EXPECT_EQ(game::languageOfLocale(c.locale), c.language) << c.locale;
  EXPECT_EQ(game::languageFromCode("en"), Language::English);
  EXPECT_EQ(game::languageFromCode("ja"), Language::Japanese);
  EXPECT_FALSE(game::languageFromCode("EN"));
}

// `window`: the language as the window picks it (the stored choice, else the system's).
driver::Options office(const TempDir& data, bool window) {
  driver::Options o;
  o.languageFromSettings = window;
  o.scene = OB_ASSETS_DIR "/scenes/office.json";
  o.dataDir = data.path();
  return o;
}

std::string label(driver::Session& s, const char* path) {
  eng::GameObject* obj = s.world().findPath(path);
  eng::Text* t = obj ? eng::labelOf(*obj) : nullptr;
  return t ? t->text : "(none)";
}

TEST(Texts, TheLanguageFollowsTheSystemAtFirstStartAndTheStoredChoiceAfter) {
  LanguageGuard guard;
  TempDir data;
  const char* lang = std::getenv("LANG");
  const std::string saved = lang ? lang : "";
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  {
    ::setenv("LANG", "en_GB.UTF-8", 1);
    driver::Session first(office(data, true));
    EXPECT_EQ(label(first, "playbt"), "Clock In");
    ::setenv("LANG", "ja_JP.UTF-8", 1);
    driver::Session again(office(data, true));
    EXPECT_EQ(label(again, "playbt"), "出社する");
    // The settings panel's button: English, stored, and the title built again in it.
    again.world().findPath("Languages")->getComponent<game::languages>()->Next();
    again.world().frame(1.0f / 60);
    again.world().frame(1.0f / 60);
    EXPECT_EQ(label(again, "playbt"), "Clock In");
    EXPECT_EQ(again.store().getInt(game::kLanguageKey, -1), 1);
  }
  {
    // Restarted with a Japanese system: the stored choice wins.
    driver::Session restarted(office(data, true));
    EXPECT_EQ(label(restarted, "playbt"), "Clock In");
    EXPECT_EQ(label(restarted, "Canvas/Setting/Language"), "Language: English");
    // Headless runs show Japanese unless told, whatever is stored, and store nothing.
    driver::Session headless(office(data, false));
    EXPECT_EQ(label(headless, "playbt"), "出社する");
    driver::Options en = office(data, false);
    en.language = Language::English;
    driver::Session told(en);
    EXPECT_EQ(label(told, "goldtext"), "Total Sales 0");
  }
  if (lang) ::setenv("LANG", saved.c_str(), 1);
  else ::unsetenv("LANG");
}

// --- no text overflows its control ---

struct Fit {
  std::string where, text;
  float needW, needH, boxW, boxH;
  bool brokenWord;  // the layout broke a line inside a word: it did not fit across
};

bool wordChar(char32_t c) { return c < 0x80 && (std::isalnum(static_cast<int>(c)) || c == '\'' || c == '-'); }

// How much room `text` takes in the label's box: the widest placed glyph's right
// edge past the box's left, the lines' height, and whether a line had to break
// inside a word (a line breaks between Japanese characters and at spaces).
Fit measure(desktop::Font& font, eng::GameObject& obj, const std::string& text) {
  const eng::Text& label = *obj.getComponent<eng::Text>();
  const eng::Rect r = obj.getComponent<eng::RectTransform>()->screenRect();
  const desktop::TextBox box = desktop::textBoxOf(label, r, obj.transform().lossyScale().y);
  std::vector<desktop::PlacedGlyph> glyphs;
  desktop::LayoutScratch scratch;
  desktop::layoutText(text, box, font, glyphs, scratch);
  float right = box.left;
  for (const desktop::PlacedGlyph& g : glyphs) right = std::max(right, g.x + font.advance(g.codepoint, box.pixelSize));
  const float height = static_cast<float>(scratch.lines.size()) * font.lineHeight(box.pixelSize) * box.lineSpacing;
  bool broken = false;
  const auto& cps = scratch.codepoints;
  for (std::size_t i = 0; i + 1 < scratch.lines.size(); ++i) {
    const std::size_t end = scratch.lines[i].end, next = scratch.lines[i + 1].begin;
    if (end == 0 || next >= cps.size() || end > cps.size()) continue;
    if (next > end) continue;  // a "\n" or a space was consumed at the break
    broken = broken || (wordChar(cps[end - 1]) && wordChar(cps[next]));
  }
  return {obj.name, text, right - box.left, height, box.width, box.height, broken};
}

// What the game's code writes into controls, with the longest figures it prints.
struct Written {
  const char* path;
  std::vector<std::string> texts;
};

std::vector<Written> writtenTexts() {
  using game::format;
  using game::text;
  std::vector<Written> out = {
      {"playbt", {text("title.start"), text("title.interview"), text("title.stocked"),
                  format("price.character", {"800", "600", "602"})}},
      {"Attack", {text("action.call"), text("action.attack"), text("action.throw")}},
      {"HakyoBt", {text("mode.work"), text("mode.berserk")}},
      {"LayUpBt", {text("item.pickup"), text("item.putdown")}},
      {"Canvas/Kekka/Text", {format("result.board", {"-100", "-100", "-100"})}},
      {"Canvas/situgi", {text("ads.bonus")}},
      {"ADS/situgi", {text("ads.notLoaded")}},
      {"goldtext", {text("figure.sales") + "99999"}},
      {"sinraitext", {text("figure.trust") + "99999"}},
      {"ninkitext", {text("figure.popularity") + "99999"}},
      {"Canvas/Slider/Text", {text("figure.daySales") + "999 -99"}},
      {"Canvas/Slider1/Text", {text("figure.trust") + "100 -99"}},
      {"Canvas/Slider2/Text", {text("figure.stress") + "100 -99"}},
      {"Canvas/hozon", {text("save.waiting"), text("save.off")}},
  };
  // Every question and answer of the bank on the question label and the answer buttons.
  Written question{"Canvas/situgi", {}}, answers{"Canvas/a1", {}};
  for (const game::BankEntry& e : game::questionBank()) {
    question.texts.emplace_back(game::bankText(e.question));
    for (std::string_view a : e.answers) answers.texts.emplace_back(game::bankText(a));
  }
  out.push_back(question);
  out.push_back(answers);
  std::vector<std::string> axes;
  for (int k = 0; k < 4; ++k) {
    const std::string n = std::to_string(k);
    axes.push_back(text("axe." + n + ".owned"));
    axes.push_back(format("price.axe", {"700"}) + text("axe." + n + ".effect"));
  }
  out.push_back({"playbt", axes});
  return out;
}

TEST(Texts, NoTextOverflowsItsControlAt1280x720) {
  LanguageGuard guard;
  desktop::Font font(desktop::FontconfigSource(":lang=ja"));
  for (Language l : game::kLanguages) {
    TempDir data;
    driver::Options o = office(data, false);
    o.language = l;
    driver::Session s(o);
    std::vector<Fit> fits;
    int keyed = 0;
    for (const auto& obj : s.world().objects())
      if (const auto* t = obj->getComponent<eng::Text>(); t && obj->getComponent<eng::RectTransform>() && !t->key.empty()) {
        ++keyed;
        fits.push_back(measure(font, *obj, t->text));
      }
    EXPECT_GT(keyed, 25) << "the scene's keyed labels were not found";
    for (const Written& w : writtenTexts()) {
      eng::GameObject* obj = s.world().findPath(w.path);
      ASSERT_TRUE(obj) << w.path;
      eng::GameObject* holder = obj->getComponent<eng::Text>() ? obj : nullptr;
      if (!holder)
        for (eng::Transform* c : obj->transform().children())
          if (c->gameObject().getComponent<eng::Text>()) holder = &c->gameObject();
      ASSERT_TRUE(holder) << w.path << " has no label";
      for (const std::string& text : w.texts) fits.push_back(measure(font, *holder, text));
    }
    for (const Fit& f : fits) {
      EXPECT_LE(f.needW, f.boxW + 0.5f) << game::languageCode(l) << " " << f.where << ": \"" << f.text << "\" is "
                                        << f.needW << " px wide in " << f.boxW;
      EXPECT_FALSE(f.brokenWord) << game::languageCode(l) << " " << f.where << ": \"" << f.text
                                 << "\" breaks inside a word in " << f.boxW << " px";
      EXPECT_LE(f.needH, f.boxH + 0.5f) << game::languageCode(l) << " " << f.where << ": \"" << f.text << "\" is "
                                        << f.needH << " px high in " << f.boxH;
    }
  }
}

}  // namespace
