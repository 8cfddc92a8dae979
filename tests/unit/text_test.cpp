// The game's texts in each language: every key in every table with the same
// placeholders, the language chosen at start-up and kept across a restart, and
// every text fitting its control in every language, from 1280x720 to the
// narrowest portrait phone, measured with the window's own font and text layout.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "desktop/ad_screen.h"
#include "desktop/font.h"
#include "desktop/text_layout.h"
#include "desktop/ui_painter.h"
#include "driver/driver.h"
#include "driver/front_end.h"
#include "driver/session.h"
#include "game/boss/bank.h"
#include "game/boss/result_board.h"
#include "game/feel/cheer.h"
#include "game/feel/guide.h"
#include "game/key_bindings.h"
#include "game/manager/entries.h"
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
  float left, right, needH, boxW, boxH;  // the glyphs' extent across, in pixels from the screen's left
  bool brokenWord;          // the layout broke a line inside a word: it did not fit across
  int pixelSize, ownSize;   // the size drawn at, and the label's own
  std::size_t lines;
  float needW() const { return right - left; }
};

bool wordChar(char32_t c) { return c < 0x80 && (std::isalnum(static_cast<int>(c)) || c == '\'' || c == '-'); }

// How much room `text` takes in `box` at the size the painter draws it: the placed
// glyphs' extent across, the lines' height, and whether a line had to break inside a
// word (a line breaks between Japanese characters and at spaces).
Fit measure(desktop::Font& font, desktop::TextBox box, const std::string& where, const std::string& text) {
  std::vector<desktop::PlacedGlyph> glyphs;
  desktop::LayoutScratch scratch;
  const int own = box.pixelSize;
  box.pixelSize = desktop::fittingPixelSize(text, box, font, glyphs, scratch);
  float left = box.left + box.width, right = box.left;
  for (const desktop::PlacedGlyph& g : glyphs) {
    left = std::min(left, g.x);
    right = std::max(right, g.x + font.advance(g.codepoint, box.pixelSize));
  }
  left = std::min(left, right);
  const float height = static_cast<float>(scratch.lines.size()) * font.lineHeight(box.pixelSize) * box.lineSpacing;
  bool broken = false;
  const auto& cps = scratch.codepoints;
  for (std::size_t i = 0; i + 1 < scratch.lines.size(); ++i) {
    const std::size_t end = scratch.lines[i].end, next = scratch.lines[i + 1].begin;
    if (end == 0 || next >= cps.size() || end > cps.size()) continue;
    if (next > end) continue;  // a "\n" or a space was consumed at the break
    broken = broken || (wordChar(cps[end - 1]) && wordChar(cps[next]));
  }
  return {where, text, left, right, height, box.width, box.height, broken, box.pixelSize, own, scratch.lines.size()};
}

// The label's box as the painter lays it out, at the label's own size.
desktop::TextBox boxOf(eng::GameObject& obj) {
  const eng::Rect r = obj.getComponent<eng::RectTransform>()->screenRect();
  return desktop::textBoxOf(*obj.getComponent<eng::Text>(), r, obj.transform().lossyScale().y);
}

Fit measure(desktop::Font& font, eng::GameObject& obj, const std::string& text) {
  return measure(font, boxOf(obj), obj.name, text);
}

// The label a control's text is written to: its own or its first child's.
eng::GameObject& holderOf(driver::Session& s, const std::string& path) {
  eng::GameObject* obj = s.world().findPath(path);
  if (!obj) throw std::runtime_error("no object " + path);
  if (obj->getComponent<eng::Text>()) return *obj;
  for (eng::Transform* c : obj->transform().children())
    if (c->gameObject().getComponent<eng::Text>()) return c->gameObject();
  throw std::runtime_error(path + " has no label");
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
      {"playbt", {text("title.start"), text("title.interview"), text("title.stocked")}},
      {"Attack", {text("action.call"), text("action.attack"), text("action.throw")}},
      {"HakyoBt", {text("mode.work"), text("mode.berserk")}},
      {"LayUpBt", {text("item.pickup"), text("item.putdown")}},
      {"Canvas/situgi", {text("ads.bonus")}},
      {"ADS/situgi", {text("ads.notLoaded")}},
      {"goldtext", {text("figure.sales") + "99999"}},
      {"sinraitext", {text("figure.trust") + "99999"}},
      {"ninkitext", {text("figure.popularity") + "99999"}},
      {"Canvas/goldtext/plus", {"-99999", "+70"}},
      {"Canvas/Slider/Text", {text("figure.daySales") + "999 -99"}},
      {"Canvas/Slider1/Text", {text("figure.trust") + "100 -99"}},
      {"Canvas/Slider2/Text", {text("figure.stress") + "100 -99"}},
      {"Canvas/hozon", {text("save.waiting"), text("save.off")}},
      {"Canvas/Setting/pauseblur", {text("settings.blurOn"), text("settings.blurOff")}},
      {"Canvas/Kekka/note", {text("result.floored")}},
  };
  // Every question and answer of the bank on the question label and the answer buttons.
  Written question{"Canvas/situgi", {}}, answers{"Canvas/a1", {}};
  for (const game::BankEntry& e : game::questionBank()) {
    question.texts.emplace_back(game::bankText(e.question));
    for (std::string_view a : e.answers) answers.texts.emplace_back(game::bankText(a));
  }
  out.push_back(question);
  out.push_back(answers);
  // Every carousel entry's label on the start button, and its purchase's banner.
  Written entries{"playbt", {}}, banners{"Canvas/Cheer/banner", {}};
  for (int i = 0; i < game::kEntryCount; ++i) {
    const game::CarouselEntry& e = game::carouselEntry(i);
    if (i >= game::kFirstAxeEntry) {
      entries.texts.push_back(text(e.ownedLabel));
      entries.texts.push_back(format("price.axe", {std::to_string(e.gold)}) + text(e.priceLine));
    } else {
      entries.texts.push_back(
          format("price.character", {std::to_string(e.gold), std::to_string(e.sinrai), std::to_string(e.ninki)}));
    }
    banners.texts.push_back(game::purchaseLine(i));
  }
  out.push_back(entries);
  out.push_back(banners);
  // The controls panel: every key and pad button a row can name, and the panel's line in each state.
  Written keys{"Canvas/Keys/walkforward/key", {}}, pads{"Canvas/Keys/answer1/pad", {text("pad.stick")}};
  for (std::string_view k : game::keyNames()) keys.texts.push_back(game::keyLabel(k));
  for (std::string_view b : game::padButtonNames()) pads.texts.push_back(game::padLabel(b));
  out.push_back(keys);
  out.push_back(pads);
  out.push_back({"Canvas/Keys/status", {text("keys.hint"), text("keys.waitKey"), text("keys.waitPad")}});
  // Every hint of the first day's guide, for each input.
  Written hints{"Canvas/Guide/plate/hint", {}};
  for (int step = 0; step < game::Guide::kHints; ++step)
    for (eng::Device d : {eng::Device::KeyboardMouse, eng::Device::Touch, eng::Device::Pad})
      hints.texts.push_back(game::Guide::hintText(step, d));
  out.push_back(hints);
  return out;
}

// Every control placed as it is once shown at the session's screen size: a hidden
// control takes its place at its start.
void placeEveryControl(eng::World& world) {
  for (const auto& obj : world.objects())
    for (const auto& c : obj->components())
      if (auto* p = dynamic_cast<eng::ScreenPlacement*>(c.get())) p->place();
}

// The screen the grid is laid out for (1280x720), the narrowest portrait phones (9:21,
// 9:20, 9:16), where the controls shrink with the grid and glyph sizes round to whole
// pixels, and a few others between and above.
struct ScreenSize {
  int w, h;
  bool design() const { return w == 1280 && h == 720; }
};
constexpr ScreenSize kScreens[] = {{1280, 720}, {1080, 2520}, {1080, 2400}, {720, 1280}, {800, 600},
                                   {1024, 768}, {1366, 768},  {1920, 1080}, {3840, 2160}};

// Each text within its box, unbroken, and at its label's own size where `ownSize` (on the
// screen the grid is laid out for): only smaller screens may take a label a little smaller.
void expectFits(const std::vector<Fit>& fits, const std::string& at, bool ownSize) {
  for (const Fit& f : fits) {
    EXPECT_LE(f.needW(), f.boxW + 0.5f) << at << " " << f.where << ": \"" << f.text << "\" is " << f.needW()
                                         << " px wide in " << f.boxW;
    EXPECT_FALSE(f.brokenWord) << at << " " << f.where << ": \"" << f.text << "\" breaks inside a word in " << f.boxW
                               << " px";
    EXPECT_LE(f.needH, f.boxH + 0.5f) << at << " " << f.where << ": \"" << f.text << "\" is " << f.needH
                                      << " px high in " << f.boxH;
    if (ownSize) {
      EXPECT_EQ(f.pixelSize, f.ownSize) << at << " " << f.where << ": \"" << f.text << "\" does not fit at its size";
    }
  }
}

// Runs `check` on a fresh office in each language on each screen.
template <class Check>
void onEveryScreen(Check check) {
  LanguageGuard guard;
  for (Language l : game::kLanguages)
    for (ScreenSize size : kScreens) {
      TempDir data;
      driver::Options o = office(data, false);
      o.language = l;
      o.screenWidth = size.w;
      o.screenHeight = size.h;
      driver::Session s(o);
      check(s, size, std::string(game::languageCode(l)) + " " + std::to_string(size.w) + "x" + std::to_string(size.h));
    }
}

TEST(Texts, NoTextOverflowsItsControlOnAnySupportedScreen) {
  desktop::Font font(desktop::FontconfigSource(":lang=ja"));
  onEveryScreen([&](driver::Session& s, ScreenSize size, const std::string& at) {
    placeEveryControl(s.world());
    std::vector<Fit> fits;
    int keyed = 0;
    for (const auto& obj : s.world().objects())
      if (const auto* t = obj->getComponent<eng::Text>(); t && obj->getComponent<eng::RectTransform>() && !t->key.empty()) {
        ++keyed;
        fits.push_back(measure(font, *obj, t->text));
      }
    EXPECT_GT(keyed, 25) << "the scene's keyed labels were not found";
    for (const Written& w : writtenTexts()) {
      eng::GameObject& holder = holderOf(s, w.path);
      for (const std::string& text : w.texts) fits.push_back(measure(font, holder, text));
    }
    expectFits(fits, at, size.design());
    // The video's card, drawn by the window over the whole screen at its own sizes.
    expectFits({measure(font, desktop::adTitleBox(size.w, size.h), "ad title", game::text("ad.title")),
                measure(font, desktop::adCountdownBox(size.w, size.h), "ad countdown",
                        game::format("ad.countdown", {"30"}))},
               at, true);
  });
}

// The day's result board as shown: the gains and the totals beside them, with the
// longest figures, fit their columns and leave a gap between them.
TEST(Texts, TheResultBoardsColumnsFitAndNeverTouch) {
  desktop::Font font(desktop::FontconfigSource(":lang=ja"));
  onEveryScreen([&](driver::Session& s, ScreenSize size, const std::string& at) {
    driver::HeadlessFrontEnd headless;
    driver::Driver d(s, headless);
    for (const char* c : {"step 2", "press playbt", "step 5", "press ExitBt", "step 2"})
      ASSERT_TRUE(d.execute(c).value("ok", false)) << at << ": " << c;
    eng::GameObject& gains = holderOf(s, "Canvas/Kekka");
    eng::GameObject& totals = holderOf(s, "Canvas/Kekka/totals");
    ASSERT_TRUE(totals.shown()) << at << ": the board shows no totals";
    const Fit g = measure(font, gains, game::DayResult::boardText({999, -100, -100}));
    const Fit t = measure(font, totals, game::result_board::totalsText({99999, 99999, 99999}));
    expectFits({g, t}, at, size.design());
    // Each gain on one line, beside its total.
    EXPECT_EQ(g.lines, 3u) << at << ": \"" << g.text << "\"";
    EXPECT_EQ(t.lines, 3u) << at << ": \"" << t.text << "\"";
    EXPECT_GE(t.left - g.right, boxOf(gains).pixelSize * 0.5f)
        << at << ": \"" << g.text << "\" ends at " << g.right << ", its totals begin at " << t.left;
  });
}

}  // namespace
