// shot-check [--images DIR] FILE...: checks the expectations in each FILE on the
// PNG files in DIR (default: the directory of that FILE). Prints each expectation
// with what was measured, "ok" or "FAIL"; exit status 0 when all hold, 1 when one
// fails, 2 for a bad command line or expectation file.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tests/support/shot_check.h"

int main(int argc, char** argv) {
  std::filesystem::path images;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--images" && i + 1 < argc) images = argv[++i];
    else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "shot-check: unknown option %s (usage: shot-check [--images DIR] FILE...)\n", arg.c_str());
      return 2;
    } else files.emplace_back(arg);
  }
  if (files.empty()) {
    std::fprintf(stderr, "shot-check: no expectation file (usage: shot-check [--images DIR] FILE...)\n");
    return 2;
  }
  int total = 0, failed = 0;
  for (const auto& file : files) {
    std::vector<shotcheck::Expectation> expectations;
    try {
      expectations = shotcheck::readExpectations(file);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "shot-check: %s\n", e.what());
      return 2;
    }
    shotcheck::ImageSet set(images.empty() ? file.parent_path() : images);
    for (const auto& e : expectations) {
      const shotcheck::Outcome outcome = shotcheck::check(e, set);
      ++total;
      if (!outcome.passed) ++failed;
      std::printf("%s %s\n", outcome.passed ? "ok  " : "FAIL", shotcheck::describe(e, outcome).c_str());
    }
  }
  if (failed) std::printf("shot-check: %d of %d expectations failed\n", failed, total);
  else std::printf("shot-check: all %d expectations hold\n", total);
  return failed ? 1 : 0;
}
