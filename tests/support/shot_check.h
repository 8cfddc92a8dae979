// Expectations about screenshots, read from a small text format and checked on
// PNG files, so that a window test states what a picture must show and says
// which expectation failed with the values it measured.
//
// One expectation per line; blank lines and lines starting with '#' are skipped.
// IMAGE is a file name (relative to the image directory); X Y W H a region in
// pixels from the image's upper left corner, rows going down as in the file.
//
//   IMAGE size W H
//   IMAGE region X Y W H not-blank [contrast C] [fraction F]
//       at least F (default 0.01) of the region's pixels differ in brightness
//       from the region's median by more than C (default 48, of 255): something
//       with real contrast, such as text, is drawn on its background.
//   IMAGE region X Y W H colour R G B [tol T] [fraction F]
//       at least F (default 1) of the pixels are within T (default 8) of R G B
//       in every channel.
//   IMAGE region X Y W H lacks-colour R G B [tol T] [fraction F]
//       at most F (default 0) of the pixels are within T (default 8) of R G B.
//   IMAGE differs-from OTHER [tol T] [fraction F]
//       both have one size and at least F (default 0.25) of the pixels differ
//       by more than T (default 16) in some channel.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/png_file.h"

namespace shotcheck {

enum class Kind { Size, NotBlank, Colour, LacksColour, DiffersFrom };

struct Expectation {
  std::string source;  // file name, for messages
  int line = 0;
  std::string text;  // the line as written, without surrounding blanks
  Kind kind = Kind::Size;
  std::string image, other;
  int x = 0, y = 0, width = 0, height = 0;  // the region, or the size for Kind::Size
  int r = 0, g = 0, b = 0;
  int tol = 0;
  int contrast = 0;
  double fraction = 0;
};

// Parses a whole expectation file's text; throws std::runtime_error naming
// "SOURCE:LINE" and what is wrong for the first bad line.
std::vector<Expectation> parseExpectations(std::string_view text, const std::string& source);
// Reads and parses FILE; a file that cannot be read throws naming it.
std::vector<Expectation> readExpectations(const std::filesystem::path& file);

// The pictures expectations name: read from a directory on first use, or given.
class ImageSet {
 public:
  explicit ImageSet(std::filesystem::path dir = {}) : dir_(std::move(dir)) {}
  void add(const std::string& name, desktop::RgbImage image);
  // The picture, or nullptr with `error` saying why it cannot be had.
  const desktop::RgbImage* find(const std::string& name, std::string& error);

 private:
  std::filesystem::path dir_;
  std::map<std::string, desktop::RgbImage> images_;
  std::map<std::string, std::string> errors_;
};

struct Outcome {
  bool passed = false;
  std::string detail;  // what was measured
};

Outcome check(const Expectation& expectation, ImageSet& images);

// "SOURCE:LINE: TEXT: DETAIL", one line for a report.
std::string describe(const Expectation& expectation, const Outcome& outcome);

}  // namespace shotcheck
