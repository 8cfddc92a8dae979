/*
 * Parses a line-based language of screenshot expectations and measures them on decoded PNG pixels.
 * Text goes through parseExpectations to parseLine, which fills an Expectation by pulling words
 * from a LineReader; a bad line ends the whole parse with an exception. check then looks the
 * pictures up in an ImageSet, which remembers both images and read errors, and turns the pixels
 * into an Outcome. A picture that cannot be had or does not fit gives a failed Outcome, not an
 * exception, so later expectations can still be checked.
 */
#include "tests/support/shot_check.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace shotcheck {

namespace {

std::vector<std::string> splitWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    // After trailing blanks i and j both stand at the end, and this test keeps an empty word from
    // being added.
    if (j > i) words.emplace_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

// Also strips '\r', because the files are read in binary and a CRLF line still carries it after
// the split at '\n'; splitWords would otherwise keep it as part of the last word.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Reads the words of one line in order, throwing "SOURCE:LINE: ..." on anything wrong.
class LineReader {
 public:
  LineReader(std::vector<std::string> words, std::string where) : words_(std::move(words)), where_(std::move(where)) {}

  [[noreturn]] void fail(const std::string& what) const { throw std::runtime_error(where_ + ": " + what); }
  bool done() const { return next_ >= words_.size(); }
  std::string word(const char* what) {
    if (done()) fail("missing " + std::string(what));
    return words_[next_++];
  }
  int integer(const char* what, int lo, int hi) {
    const std::string w = word(what);
    int v = 0;
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    // from_chars skips no blanks, takes no leading '+' and stops at the first character it cannot
    // use, so the end test is what rejects "12px" or "3.5". A value too large for int comes back
    // as an error in ec.
    if (ec != std::errc() || end != w.data() + w.size() || v < lo || v > hi)
      fail(std::string(what) + ": expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
           ", got \"" + w + "\"");
    return v;
  }
  double fraction(const char* what) {
    const std::string w = word(what);
    double v = 0;
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    // Written as a negated range test so that "nan", which from_chars accepts, is rejected too:
    // comparisons with NaN are false.
    if (ec != std::errc() || end != w.data() + w.size() || !(v >= 0 && v <= 1))
      fail(std::string(what) + ": expected a number from 0 to 1, got \"" + w + "\"");
    return v;
  }

 private:
  std::vector<std::string> words_;
  std::string where_;
  std::size_t next_ = 0;
};

// The options after a check's fixed words: each known one at most once.
void readOptions(LineReader& in, Expectation& e, std::initializer_list<std::string_view> allowed) {
  std::vector<std::string> seen;
  while (!in.done()) {
    const std::string name = in.word("option");
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
      std::string list;
      for (auto a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
      in.fail("unknown option \"" + name + "\" (expected " + list + ")");
    }
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) in.fail("option \"" + name + "\" given twice");
    seen.push_back(name);
    // The last branch takes whatever name is not tol or contrast, so it relies on the allowed
    // lists holding no fourth option. A new option needs its own branch here.
    if (name == "tol") e.tol = in.integer("tol", 0, 255);
    else if (name == "contrast") e.contrast = in.integer("contrast", 1, 255);
    else e.fraction = in.fraction("fraction");
  }
}

Expectation parseLine(std::string_view text, const std::string& source, int line) {
  Expectation e;
  e.source = source;
  e.line = line;
  e.text = std::string(text);
  LineReader in(splitWords(text), source + ":" + std::to_string(line));
  e.image = in.word("image name");
  const std::string verb = in.word("check");
  // x and width are each capped at 65536, so checkRegion's sums reach at most 131072 and cannot
  // overflow an int.
  constexpr int kMaxSide = 1 << 16;
  if (verb == "size") {
    e.kind = Kind::Size;
    e.width = in.integer("width", 1, kMaxSide);
    e.height = in.integer("height", 1, kMaxSide);
    if (!in.done()) in.fail("unexpected \"" + in.word("") + "\" after the size");
  } else if (verb == "differs-from") {
    e.kind = Kind::DiffersFrom;
    e.other = in.word("the other image's name");
    // Defaults go in before readOptions, which overwrites only the options the line gives.
    e.tol = 16, e.fraction = 0.25;
    readOptions(in, e, {"tol", "fraction"});
  } else if (verb == "region") {
    e.x = in.integer("region x", 0, kMaxSide);
    e.y = in.integer("region y", 0, kMaxSide);
    e.width = in.integer("region width", 1, kMaxSide);
    e.height = in.integer("region height", 1, kMaxSide);
    const std::string what = in.word("region check (not-blank, colour or lacks-colour)");
    if (what == "not-blank") {
      e.kind = Kind::NotBlank;
      e.contrast = 48, e.fraction = 0.01;
      readOptions(in, e, {"contrast", "fraction"});
    } else if (what == "colour" || what == "lacks-colour") {
      e.kind = what == "colour" ? Kind::Colour : Kind::LacksColour;
      e.r = in.integer("red", 0, 255);
      e.g = in.integer("green", 0, 255);
      e.b = in.integer("blue", 0, 255);
      // A colour must by default fill the whole region (1.0), while lacks-colour tolerates no
      // matching pixel (0.0): the same field is a lower bound for one and an upper bound for the
      // other.
      e.tol = 8, e.fraction = e.kind == Kind::Colour ? 1.0 : 0.0;
      readOptions(in, e, {"tol", "fraction"});
    } else {
      in.fail("unknown region check \"" + what + "\" (expected not-blank, colour or lacks-colour)");
    }
  } else {
    in.fail("unknown check \"" + verb + "\" (expected size, region or differs-from)");
  }
  return e;
}

// Integer luma with weights that sum to 1000; the 500 rounds to nearest. The result stays in
// 0..255, so it can index the 256-entry histogram: white gives (255000 + 500) / 1000 = 255, pure
// red (76245 + 500) / 1000 = 76.
int brightness(const std::uint8_t* p) { return (299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000; }

// For messages only: the pass test compares the unrounded fraction, so 0.00996 prints as 1.00% and
// still misses a limit of 0.01.
std::string percent(double f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f%%", f * 100);
  return buf;
}

std::string triple(double r, double g, double b) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.0f, %.0f, %.0f)", r, g, b);
  return buf;
}

std::string sizeText(const desktop::RgbImage& im) { return std::to_string(im.width) + "x" + std::to_string(im.height); }

Outcome checkRegion(const Expectation& e, const desktop::RgbImage& im) {
  // Must come before any pixel is read, as the loops below do no bounds tests of their own. A
  // region may end exactly at the image's edge.
  if (e.x + e.width > im.width || e.y + e.height > im.height)
    return {false, "the region reaches past the image's " + sizeText(im)};
  const double count = static_cast<double>(e.width) * e.height;
  if (e.kind == Kind::NotBlank) {
    std::array<int, 256> histogram{};
    for (int y = e.y; y < e.y + e.height; ++y)
      for (int x = e.x; x < e.x + e.width; ++x) ++histogram[brightness(im.pixel(x, y))];
    int median = 0, lo = -1, hi = 0;
    for (int v = 0, seen = 0; v < 256; ++v) {
      if (histogram[v] == 0) continue;
      if (lo < 0) lo = v;
      hi = v;
      // Picks the brightness at which the running count first reaches half. With an even count the
      // upper middle pixel wins: for 10, 10, 200, 200 the mark is 2.5, bin 10 brings the count to
      // 2 and bin 200 to 4, so the median is 200.
      if (seen < (count + 1) / 2 && seen + histogram[v] >= (count + 1) / 2) median = v;
      seen += histogram[v];
    }
    int off = 0;
    for (int v = 0; v < 256; ++v)
      if (std::abs(v - median) > e.contrast) off += histogram[v];
    const double f = off / count;
    return {f >= e.fraction, percent(f) + " of the pixels differ in brightness from the median " +
                                 std::to_string(median) + " by more than " + std::to_string(e.contrast) + " (needs " +
                                 percent(e.fraction) + "); brightness spans " + std::to_string(lo) + ".." +
                                 std::to_string(hi)};
  }
  int matching = 0, firstX = -1, firstY = -1;
  double sum[3] = {0, 0, 0};
  for (int y = e.y; y < e.y + e.height; ++y)
    for (int x = e.x; x < e.x + e.width; ++x) {
      const std::uint8_t* p = im.pixel(x, y);
      for (int c = 0; c < 3; ++c) sum[c] += p[c];
      if (std::abs(p[0] - e.r) <= e.tol && std::abs(p[1] - e.g) <= e.tol && std::abs(p[2] - e.b) <= e.tol) {
        // Rows are scanned top down and left to right, so this keeps the topmost match, in image
        // rather than region coordinates.
        if (matching++ == 0) firstX = x, firstY = y;
      }
    }
  const double f = matching / count;
  std::string detail = percent(f) + " of the pixels are within " + std::to_string(e.tol) + " of " +
                       triple(e.r, e.g, e.b);
  if (e.kind == Kind::Colour)
    return {f >= e.fraction,
            detail + " (needs " + percent(e.fraction) + "); mean colour " + triple(sum[0] / count, sum[1] / count, sum[2] / count)};
  if (matching > 0) detail += ", the first at (" + std::to_string(firstX) + ", " + std::to_string(firstY) + ")";
  return {f <= e.fraction, detail + " (allows " + percent(e.fraction) + ")"};
}

}  // namespace

std::vector<Expectation> parseExpectations(std::string_view text, const std::string& source) {
  std::vector<Expectation> out;
  int line = 0;
  while (!text.empty()) {
    ++line;
    const std::size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    // Without a final '\n' find gives npos, the line is the whole rest, and the text is emptied
    // here to end the loop; npos + 1 would wrap to 0 and repeat the same line for ever.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const std::string_view content = trim(raw);
    if (content.empty() || content.front() == '#') continue;
    out.push_back(parseLine(content, source, line));
  }
  return out;
}

std::vector<Expectation> readExpectations(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the expectations " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return parseExpectations(text.str(), file.filename().string());
}

void ImageSet::add(const std::string& name, desktop::RgbImage image) {
  errors_.erase(name);
  images_[name] = std::move(image);
}

// A failed read is remembered too, so a missing file named by many lines is tried once and reports
// the same error for them. The pointer stays valid while other pictures are added, because
// std::map does not move its elements; check relies on this when it holds two.
const desktop::RgbImage* ImageSet::find(const std::string& name, std::string& error) {
  if (auto it = images_.find(name); it != images_.end()) return &it->second;
  if (auto it = errors_.find(name); it != errors_.end()) {
    error = it->second;
    return nullptr;
  }
  desktop::RgbImage image;
  error = desktop::readPng(dir_ / name, image);
  if (!error.empty()) {
    errors_[name] = error;
    return nullptr;
  }
  return &(images_[name] = std::move(image));
}

Outcome check(const Expectation& e, ImageSet& images) {
  std::string error;
  const desktop::RgbImage* im = images.find(e.image, error);
  if (!im) return {false, error};
  switch (e.kind) {
    case Kind::Size:
      return {im->width == e.width && im->height == e.height, "the image is " + sizeText(*im)};
    case Kind::DiffersFrom: {
      const desktop::RgbImage* other = images.find(e.other, error);
      if (!other) return {false, error};
      if (other->width != im->width || other->height != im->height)
        return {false, "the sizes differ: " + sizeText(*im) + " and " + sizeText(*other)};
      std::size_t differing = 0;
      for (std::size_t i = 0; i < im->rgb.size(); i += 3) {
        const std::uint8_t *p = &im->rgb[i], *q = &other->rgb[i];
        if (std::abs(p[0] - q[0]) > e.tol || std::abs(p[1] - q[1]) > e.tol || std::abs(p[2] - q[2]) > e.tol) ++differing;
      }
      const double f = static_cast<double>(differing) / (static_cast<double>(im->width) * im->height);
      return {f >= e.fraction, percent(f) + " of the pixels differ by more than " + std::to_string(e.tol) +
                                   " (needs " + percent(e.fraction) + ")"};
    }
    default:
      return checkRegion(e, *im);
  }
}

std::string describe(const Expectation& e, const Outcome& outcome) {
  return e.source + ":" + std::to_string(e.line) + ": " + e.text + ": " + outcome.detail;
}

}  // namespace shotcheck
