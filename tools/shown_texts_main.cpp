// shown-texts SOURCE_DIR OUT: writes every text the game can show, one after another, for the font
// subset to keep their characters.
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tools/shown_texts.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: shown-texts SOURCE_DIR OUT\n");
    return 2;
  }
  try {
    std::ofstream out(argv[2], std::ios::binary);
    for (const tools::ShownText& t : tools::shownTexts(argv[1])) out << t.text << '\n';
    if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "shown-texts: %s\n", e.what());
    return 1;
  }
  return 0;
}
