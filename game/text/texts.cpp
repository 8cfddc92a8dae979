/*
 * Keeps one process-wide language and a key-to-text table for each language, parsed from embedded
 * JSON on first use. Keyed labels reach the table through lookUp, which reports a lacking key as
 * empty, while game code goes through text, which throws. format and bankText build on text.
 */
#include "game/text/texts.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "game/text/text_data.h"
#include "platform/ui/controls.h"

namespace game {

namespace {

Language shown = Language::Japanese;

TextTable parse(std::string_view json) {
  TextTable table;
  const nlohmann::json all = nlohmann::json::parse(json);
  // The JSON must be one flat object of strings; a value of another type throws here.
  for (auto it = all.begin(); it != all.end(); ++it) table.emplace(it.key(), it.value().get<std::string>());
  return table;
}

std::optional<std::string> lookUp(std::string_view key) {
  const TextTable& t = texts(shown);
  const auto it = t.find(key);
  if (it == t.end()) return std::nullopt;
  return it->second;
}

}  // namespace

std::string_view languageCode(Language language) { return language == Language::English ? "en" : "ja"; }

std::optional<Language> languageFromCode(std::string_view code) {
  for (Language l : kLanguages)
    if (languageCode(l) == code) return l;
  return std::nullopt;
}

Language languageOfLocale(std::string_view locale) {
  // A locale such as ja_JP.UTF-8 gives Japanese, and C gives English.
  return locale.starts_with("ja") ? Language::Japanese : Language::English;
}

Language systemLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(name); v && *v) return languageOfLocale(v);
  return Language::English;
}

Language language() { return shown; }

void setLanguage(Language language) {
  shown = language;
  // lookUp reads the shown language at each call, so the same function serves both tables.
  eng::Text::setLookup(&lookUp);
}

// Each table is read when its language is first asked for: a run in one language never
// reads the other.
const TextTable& texts(Language language) {
  if (language == Language::English) {
    static const TextTable en = parse(text_data::kEnglish);
    return en;
  }
  static const TextTable ja = parse(text_data::kJapanese);
  return ja;
}

const std::string& text(std::string_view key) {
  const TextTable& t = texts(shown);
  const auto it = t.find(key);
  if (it == t.end()) throw std::out_of_range("no text under the key \"" + std::string(key) + "\"");
  return it->second;
}

std::string format(std::string_view key, std::initializer_list<std::string> values) {
  std::string out = text(key);
  int i = 0;
  for (const std::string& v : values) {
    const std::string mark = "{" + std::to_string(i++) + "}";
    // With values 3 and 5, "{0} of {1}" becomes "3 of 5". Just the first occurrence of a mark is
    // replaced, and a value whose mark is absent is ignored.
    if (const std::size_t at = out.find(mark); at != std::string::npos) out.replace(at, mark.size(), v);
  }
  return out;
}

std::string_view bankText(std::string_view japanese) {
  if (shown == Language::Japanese) return japanese;
  // The view points into the static table, not at the temporary key, so it stays valid after the
  // return.
  return text(std::string(kBankPrefix) + std::string(japanese));
}

}  // namespace game
