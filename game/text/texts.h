// The game's texts in Japanese (the reference) and English, one data file per
// language (assets/text/ja.json, en.json), compiled into the game so that a text
// is never missing at run time. Labels of the scene name their text by key (the
// Text component's `key`); the game's code looks keys up here.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace game {

enum class Language { Japanese, English };
inline constexpr Language kLanguages[] = {Language::Japanese, Language::English};

// "ja" and "en": the driver's --lang values and the data files' names.
std::string_view languageCode(Language language);
std::optional<Language> languageFromCode(std::string_view code);
// The language for a POSIX locale name: Japanese for "ja..." , English otherwise.
Language languageOfLocale(std::string_view locale);
// The system's: LC_ALL, else LC_MESSAGES, else LANG; English when none is set.
Language systemLanguage();

// The language shown, for the whole process; Japanese until set. Setting it also
// points the scene's keyed labels at its table (read when a label awakes).
Language language();
void setLanguage(Language language);

// The settings key of a chosen language (0 Japanese, 1 English); absent until the
// player chooses, and then the system's language is used.
inline constexpr const char* kLanguageKey = "lang";

using TextTable = std::map<std::string, std::string, std::less<>>;
const TextTable& texts(Language language);

// The text under `key` in the language shown; a key the tables lack throws
// std::out_of_range naming it (the key check keeps every key in every table).
const std::string& text(std::string_view key);
// The text with {0}, {1}, ... replaced by `values` in order.
std::string format(std::string_view key, std::initializer_list<std::string> values);

// A question or an answer of the question bank in the language shown. The bank
// (game/boss/bank_data.cpp) holds the Japanese, the reference; the other tables
// hold each of its texts under "bank:" and the Japanese.
inline constexpr std::string_view kBankPrefix = "bank:";
std::string_view bankText(std::string_view japanese);

}  // namespace game
