/*
 * Collects displayable strings as pairs of a location and a text, from JSON files, the question
 * bank and C++ sources. Sources go through a one-pass scanner that needs no compiler, while JSON
 * goes through a recursive walk that builds a path as it descends. The gatherers share no state:
 * each fills its own vector, and the last function joins them in a fixed order without removing
 * duplicates. A file that can't be opened or JSON that doesn't parse throws, so a caller never
 * gets a partial list.
 */
#include "tools/shown_texts.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "game/boss/bank.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The cast matters because std::isalnum is undefined for negative values, which bytes of UTF-8
// text can be where char is signed.
bool identifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::vector<std::pair<int, std::string>> stringLiterals(std::string_view src) {
  std::vector<std::pair<int, std::string>> out;
  int line = 1;
  // Stays true across leading spaces and tabs, so an indented #include is still recognised.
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
    // Skipping the line keeps a quoted header path from being reported as a literal. The skip
    // stops just before the newline so that the main loop still counts it.
    if (first && src.compare(i, 8, "#include") == 0) {
      while (i + 1 < src.size() && src[i + 1] != '\n') ++i;
    } else if (src.compare(i, 2, "//") == 0) {
      while (i + 1 < src.size() && src[i + 1] != '\n') ++i;
    } else if (src.compare(i, 2, "/*") == 0) {
      const std::size_t end = src.find("*/", i + 2);
      // An unclosed comment runs to the end of the source.
      const std::size_t stop = end == std::string_view::npos ? src.size() : end + 2;
      line += static_cast<int>(std::count(src.begin() + i, src.begin() + stop, '\n'));
      i = stop - 1;
    } else if (c == '\'') {
      // In 1'000 the quote follows a digit; taken as a character literal, it would swallow code up
      // to the next quote.
      if (i > 0 && std::isxdigit(static_cast<unsigned char>(src[i - 1]))) continue;  // digit separator
      // Stepping over the literal keeps '"' from opening a string.
      for (++i; i < src.size() && src[i] != '\''; ++i)
        if (src[i] == '\\') ++i;
    } else if (c == '"' && i > 0 && src[i - 1] == 'R' && (i < 2 || !identifierChar(src[i - 2]) || src[i - 2] == '8' ||
                                                         src[i - 2] == 'L' || src[i - 2] == 'u' || src[i - 2] == 'U')) {
      // For R"x(a)x" the delimiter is x, so the search is for )x" and a plain quote inside the
      // text doesn't end it.
      const std::size_t open = src.find('(', i);
      const std::string close = ")" + std::string(src.substr(i + 1, open - i - 1)) + "\"";
      const std::size_t end = src.find(close, open);
      const std::string text(src.substr(open + 1, end - open - 1));
      out.emplace_back(line, text);
      // Counted after the literal is stored, so the reported line is the one it starts on.
      line += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
      i = end + close.size() - 1;
    } else if (c == '"') {
      std::string text;
      for (++i; i < src.size() && src[i] != '"'; ++i) {
        if (src[i] != '\\') {
          text += src[i];
          continue;
        }
        // Numeric escapes leave nothing behind: "\033[" yields just "[", because the first octal
        // digit is already in e and the loop consumes the other two.
        const char e = src[++i];
        if (e == 'n') text += '\n';
        else if (e == 't') text += '\t';
        else if (e == '"' || e == '\\' || e == '\'' || e == '?') text += e;
        else if (e == 'x') while (i + 1 < src.size() && std::isxdigit(static_cast<unsigned char>(src[i + 1]))) ++i;
        else if (e == 'u') i += 4;
        else if (e == 'U') i += 8;
        else while (i + 1 < src.size() && src[i + 1] >= '0' && src[i + 1] <= '7') ++i;
      }
      // Adjacent literals are not joined: "a" "b" gives two entries.
      out.emplace_back(line, text);
    }
  }
  return out;
}

namespace {

void sourceTexts(const fs::path& file, const fs::path& sourceDir, std::vector<ShownText>& out) {
  const std::string rel = fs::relative(file, sourceDir).string();
  // The file's contents are a temporary that is gone once the loop starts; this works because
  // stringLiterals returns owned strings, not views.
  for (auto& [line, text] : stringLiterals(readFile(file))) out.push_back({rel + ":" + std::to_string(line), text});
}

}  // namespace

std::vector<ShownText> codeTexts(const fs::path& sourceDir) {
  std::vector<ShownText> out;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(sourceDir / "game"))
    if (entry.path().extension() == ".cpp" || entry.path().extension() == ".h") files.push_back(entry.path());
  // Directory iteration order is unspecified, so sorting keeps the output repeatable.
  std::sort(files.begin(), files.end());
  files.push_back(sourceDir / "desktop" / "ad_screen.cpp");
  for (const auto& f : files) sourceTexts(f, sourceDir, out);
  // Figures are printed with std::to_string and signs around the literals' prefixes.
  out.push_back({"formatted figures", "0123456789+-"});
  return out;
}

namespace {

// Every string in the scene file, located by object names, component types and keys.
void jsonTexts(const nlohmann::json& v, const std::string& where, std::vector<ShownText>& out) {
  // Numbers, booleans and nulls match no branch and add nothing.
  if (v.is_string()) {
    out.push_back({where, v.get<std::string>()});
  } else if (v.is_array()) {
    for (std::size_t i = 0; i < v.size(); ++i) jsonTexts(v[i], where + "[" + std::to_string(i) + "]", out);
  } else if (v.is_object()) {
    std::string here = where;
    // A name wins over a type. Under "office.json", {"name":"desk","items":["a"]} reports "a" at
    // office.json(desk)/items[0]. The name is itself reported as a text, but keys appear only in
    // locations.
    if (v.contains("name") && v["name"].is_string()) here += "(" + v["name"].get<std::string>() + ")";
    else if (v.contains("type") && v["type"].is_string()) here += "(" + v["type"].get<std::string>() + ")";
    for (auto it = v.begin(); it != v.end(); ++it) jsonTexts(it.value(), here + "/" + it.key(), out);
  }
}

}  // namespace

std::vector<ShownText> sceneTexts(const fs::path& sourceDir) {
  std::vector<ShownText> out;
  jsonTexts(nlohmann::json::parse(readFile(sourceDir / "assets" / "scenes" / "office.json")), "office.json", out);
  return out;
}

std::vector<ShownText> tableTexts(const fs::path& sourceDir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(sourceDir / "assets" / "text"))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<ShownText> out;
  for (const fs::path& f : files) jsonTexts(nlohmann::json::parse(readFile(f)), f.filename().string(), out);
  return out;
}

std::vector<ShownText> bankTexts() {
  std::vector<ShownText> out;
  for (const game::BankEntry& e : game::questionBank()) {
    const std::string where = "bank (" + std::to_string(e.category) + ", " + std::to_string(e.entry) + ") ";
    out.push_back({where + "question", std::string(e.question)});
    // Answers are labelled from 1, so index 0 becomes "answer 1".
    for (int a = 0; a < 3; ++a) out.push_back({where + "answer " + std::to_string(a + 1), std::string(e.answers[a])});
  }
  return out;
}

std::vector<ShownText> shownTexts(const fs::path& sourceDir) {
  std::vector<ShownText> all = sceneTexts(sourceDir);
  for (auto part : {tableTexts(sourceDir), bankTexts(), codeTexts(sourceDir)}) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace tools
