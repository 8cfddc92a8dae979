// The screenshot checker: each kind of expectation on small synthetic pictures,
// holding where it should and failing with its measured values where it should
// not; bad expectation files and missing pictures; the shot-check tool's report
// and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/png_file.h"
#include "tests/support/shot_check.h"
#include "tests/support/temp_dir.h"

namespace {

using desktop::RgbImage;

// Builds a single-colour picture: rows packed without padding, three bytes per pixel in the order
// red, green, blue. Channel values are expected in 0 to 255, since the casts keep only the low
// eight bits.
RgbImage filled(int w, int h, int r, int g, int b) {
  RgbImage im;
  im.width = w, im.height = h;
  // Widening the width first makes the whole product std::size_t arithmetic instead of int.
  im.rgb.resize(static_cast<std::size_t>(w) * h * 3);
  for (std::size_t i = 0; i < im.rgb.size(); i += 3)
    im.rgb[i] = static_cast<std::uint8_t>(r), im.rgb[i + 1] = static_cast<std::uint8_t>(g),
    im.rgb[i + 2] = static_cast<std::uint8_t>(b);
  return im;
}

// Fills the w by h rectangle whose top left corner is (x0, y0); the end column and row are
// excluded. Nothing is clipped, so the rectangle must lie inside the picture.
void paint(RgbImage& im, int x0, int y0, int w, int h, int r, int g, int b) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      // pixel() gives a read-only pointer; casting that away is allowed because the picture itself
      // is passed by non-const reference.
      auto* p = const_cast<std::uint8_t*>(im.pixel(x, y));
      p[0] = static_cast<std::uint8_t>(r), p[1] = static_cast<std::uint8_t>(g), p[2] = static_cast<std::uint8_t>(b);
    }
}

// "a.png": a 40×30 panel of (100, 120, 140) with a white 10×4 bar of "text" at
// (5, 5) and one stray white pixel at (30, 25). "b.png": the same with its left
// half (20 columns) black. "small.png": 20×30.
shotcheck::ImageSet pictures() {
  shotcheck::ImageSet set;
  RgbImage a = filled(40, 30, 100, 120, 140);
  paint(a, 5, 5, 10, 4, 255, 255, 255);
  paint(a, 30, 25, 1, 1, 255, 255, 255);
  // The copy is taken after the bar and the stray pixel are painted. The bar sits in columns 5 to
  // 14 and is blacked out below, while the stray pixel at column 30 stays, so a and b differ in
  // exactly the left 600 of 1200 pixels.
  RgbImage b = a;
  paint(b, 0, 0, 20, 30, 0, 0, 0);
  set.add("a.png", a);
  set.add("b.png", b);
  set.add("small.png", filled(20, 30, 0, 0, 0));
  return set;
}

TEST(ShotCheck, EachExpectationHoldsWhereItShouldAndFailsWithWhatItMeasured) {
  struct Case {
    const char* line;
    bool passes;
    const char* detail;  // part of the outcome's detail
  };
  // More of the numbers: 0.50% is 1 pixel of 200, and 83.33% is the 200 panel pixels of 240 left
  // beside the bar, whose mean red is (200*100 + 40*255) / 240, about 126. The whole picture has
  // 40 + 1 white pixels, so 41 of 1200 gives 3.42%. Tolerances are inclusive: blue 140 against 150
  // passes with tol 10. Columns 10 to 29 of b are half black, hence 50.00%. A region from x 30
  // with width 11 would need column 40, one past the last.
  const Case cases[] = {
      {"a.png size 40 30", true, "the image is 40x30"},
      {"a.png size 41 30", false, "the image is 40x30"},
      // The bar covers 40 of the region's 240 pixels.
      {"a.png region 0 0 20 12 not-blank", true, "16.67% of the pixels differ in brightness from the median 116"},
      {"a.png region 0 0 20 12 not-blank fraction 0.2", false, "16.67% of the pixels"},
      // White on this panel differs by 139 in brightness.
      {"a.png region 0 0 20 12 not-blank contrast 140", false, "0.00% of the pixels"},
      {"a.png region 20 0 20 20 not-blank", false, "0.00% of the pixels differ in brightness from the median 116"},
      // One stray pixel in 200 is not text.
      {"a.png region 20 20 20 10 not-blank", false, "0.50% of the pixels"},
      {"a.png region 20 0 20 20 colour 100 120 140", true, "100.00% of the pixels are within 8 of (100, 120, 140)"},
      {"a.png region 20 0 20 20 colour 100 120 150", false, "0.00% of the pixels are within 8 of (100, 120, 150)"},
      {"a.png region 20 0 20 20 colour 100 120 150 tol 10", true, "within 10"},
      {"a.png region 0 0 20 12 colour 100 120 140", false, "83.33% of the pixels are within 8 of (100, 120, 140) "
                                                         "(needs 100.00%); mean colour (126, 142, 159)"},
      {"a.png region 0 0 20 12 colour 100 120 140 fraction 0.8", true, "83.33%"},
      {"b.png region 10 0 20 10 colour 0 0 0 fraction 0.5", true, "50.00%"},
      {"b.png region 10 0 20 10 colour 0 0 0 fraction 0.6", false, "50.00%"},
      {"a.png region 20 0 20 20 lacks-colour 255 0 255 tol 60", true, "0.00% of the pixels"},
      {"a.png region 0 0 40 30 lacks-colour 255 255 255", false, "the first at (5, 5) (allows 0.00%)"},
      {"a.png region 0 0 40 30 lacks-colour 255 255 255 fraction 0.05", true, "3.42%"},
      {"b.png differs-from a.png", true, "50.00% of the pixels differ by more than 16 (needs 25.00%)"},
      {"b.png differs-from a.png fraction 0.6", false, "50.00%"},
      {"a.png differs-from a.png", false, "0.00% of the pixels differ"},
      // Black differs from the panel by 140 at most: only the bar's 40 pixels count.
      {"b.png differs-from a.png tol 140", false, "3.33%"},
      {"a.png differs-from small.png", false, "the sizes differ: 40x30 and 20x30"},
      {"a.png region 30 20 11 5 colour 0 0 0", false, "the region reaches past the image's 40x30"},
      {"gone.png size 1 1", false, "cannot read gone.png"},
      {"a.png differs-from gone.png", false, "cannot read gone.png"},
  };
  // One set serves all the cases. It is filled in memory only, so gone.png stands for a picture
  // that cannot be had.
  shotcheck::ImageSet set = pictures();
  for (const Case& c : cases) {
    const auto parsed = shotcheck::parseExpectations(c.line, "t.expect");
    // Fatal, because parsed[0] below needs an element to exist.
    ASSERT_EQ(parsed.size(), 1u) << c.line;
    const shotcheck::Outcome outcome = shotcheck::check(parsed[0], set);
    EXPECT_EQ(outcome.passed, c.passes) << c.line << ": " << outcome.detail;
    // Only a fragment is looked for, so a case can pin the measured value without spelling out the
    // full message.
    EXPECT_NE(outcome.detail.find(c.detail), std::string::npos) << c.line << ": " << outcome.detail;
  }
}

TEST(ShotCheck, ReportNamesTheFileLineAndExpectation) {
  const auto parsed = shotcheck::parseExpectations("# title\n\n  a.png size 41 30  \r\n", "title.expect");
  ASSERT_EQ(parsed.size(), 1u);
  shotcheck::ImageSet set = pictures();
  EXPECT_EQ(shotcheck::describe(parsed[0], shotcheck::check(parsed[0], set)),
            "title.expect:3: a.png size 41 30: the image is 40x30");
}

TEST(ShotCheck, BadLinesAreNamedWithTheirPlace) {
  struct Case {
    const char* line;
    const char* error;
  };
  // Each line breaks one rule of the syntax, and the fragment shows that the message names the
  // offending field or word and, for several, the accepted range or choices.
  const Case cases[] = {
      {"a.png", "missing check"},
      {"a.png blank", "unknown check \"blank\" (expected size, region or differs-from)"},
      {"a.png size 10", "missing height"},
      {"a.png size 10 10 10", "unexpected \"10\" after the size"},
      {"a.png region 0 0 10", "missing region height"},
      {"a.png region 0 0 0 5 not-blank", "region width: expected a whole number from 1 to 65536, got \"0\""},
      {"a.png region -1 0 5 5 not-blank", "region x: expected a whole number from 0"},
      {"a.png region 0 0 5 5", "missing region check (not-blank, colour or lacks-colour)"},
      {"a.png region 0 0 5 5 shiny", "unknown region check \"shiny\""},
      {"a.png region 0 0 5 5 colour 300 0 0", "red: expected a whole number from 0 to 255, got \"300\""},
      {"a.png region 0 0 5 5 colour 1 2", "missing blue"},
      {"a.png region 0 0 5 5 colour 1 2 3 tol", "missing tol"},
      {"a.png region 0 0 5 5 colour 1 2 3 tol 1.5", "tol: expected a whole number"},
      {"a.png region 0 0 5 5 colour 1 2 3 frac 0.5", "unknown option \"frac\" (expected tol, fraction)"},
      {"a.png region 0 0 5 5 colour 1 2 3 fraction 1.5", "fraction: expected a number from 0 to 1, got \"1.5\""},
      {"a.png region 0 0 5 5 colour 1 2 3 tol 1 tol 2", "option \"tol\" given twice"},
      {"a.png region 0 0 5 5 not-blank tol 3", "unknown option \"tol\" (expected contrast, fraction)"},
      {"a.png differs-from", "missing the other image's name"},
  };
  for (const Case& c : cases) {
    // A comment and a valid line come first, so the bad line is always the third and the parser
    // must reject the text even though an earlier line was good.
    const std::string text = std::string("# a comment\na.png size 40 30\n") + c.line + "\n";
    try {
      shotcheck::parseExpectations(text, "bad.expect");
      // Reached only when nothing was thrown. The failure is not fatal, so the remaining lines are
      // still tried.
      ADD_FAILURE() << c.line << " was accepted";
    } catch (const std::runtime_error& e) {
      // rfind with start position 0 can match only at the beginning, which makes this a test for
      // the prefix.
      EXPECT_EQ(std::string(e.what()).rfind("bad.expect:3: ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.line << ": " << e.what();
    }
  }
}

TEST(ShotCheck, ReadsPicturesAndExpectationsFromFiles) {
  testing_support::TempDir dir;
  RgbImage a = filled(4, 3, 10, 20, 30);
  // The odd pixel is the last one of a picture that is not square, so swapped sides or a wrong row
  // order would show in the comparisons below.
  paint(a, 3, 2, 1, 1, 200, 0, 0);
  std::vector<std::uint8_t> rgba;
  // writePng is given four bytes per pixel while RgbImage holds three, so an opaque alpha is
  // added: 36 bytes become 48.
  for (std::size_t i = 0; i < a.rgb.size(); i += 3) rgba.insert(rgba.end(), {a.rgb[i], a.rgb[i + 1], a.rgb[i + 2], 255});
  // Both PNG functions return an empty string on success and the error message otherwise.
  ASSERT_EQ(desktop::writePng(dir.path() / "a.png", rgba.data(), 4, 3), "");
  // The temporary stream is destroyed at the end of the statement, so the file is flushed and
  // closed before it is read. The other files written this way rely on the same thing.
  std::ofstream(dir.path() / "junk.png") << "not a picture";

  RgbImage back;
  ASSERT_EQ(desktop::readPng(dir.path() / "a.png", back), "");
  EXPECT_EQ(back.width, 4);
  EXPECT_EQ(back.height, 3);
  EXPECT_EQ(back.rgb, a.rgb);

  // A failed read must leave its output picture alone. Distinct starting values make a change
  // visible, and both failing reads share this one picture.
  RgbImage untouched = filled(1, 1, 1, 2, 3);
  const std::string junk = desktop::readPng(dir.path() / "junk.png", untouched);
  EXPECT_NE(junk.find("junk.png"), std::string::npos) << junk;
  const std::string missing = desktop::readPng(dir.path() / "missing.png", untouched);
  EXPECT_NE(missing.find("missing.png: No such file"), std::string::npos) << missing;
  EXPECT_EQ(untouched.width, 1);
  EXPECT_EQ(untouched.rgb, filled(1, 1, 1, 2, 3).rgb);

  // The first region is just the red pixel at (3, 2); the second covers columns 0 to 2 of rows 0
  // and 1 and so misses it. The third names a file that exists but is no picture.
  std::ofstream(dir.path() / "shots.expect") << "a.png region 3 2 1 1 colour 200 0 0\n"
                                                "a.png region 0 0 3 2 colour 10 20 30\n"
                                                "junk.png size 4 3\n";
  const auto expectations = shotcheck::readExpectations(dir.path() / "shots.expect");
  ASSERT_EQ(expectations.size(), 3u);
  // The source is the bare file name, without the directory.
  EXPECT_EQ(expectations[0].source, "shots.expect");
  // Built on a directory, the set finds pictures there by name, with no add() beforehand.
  shotcheck::ImageSet set(dir.path());
  EXPECT_TRUE(shotcheck::check(expectations[0], set).passed);
  EXPECT_TRUE(shotcheck::check(expectations[1], set).passed);
  // An unreadable picture is a failed outcome, not an exception, whereas the unreadable
  // expectation file further down throws.
  const auto outcome = shotcheck::check(expectations[2], set);
  EXPECT_FALSE(outcome.passed);
  EXPECT_NE(outcome.detail.find("cannot read " + (dir.path() / "junk.png").string()), std::string::npos)
      << outcome.detail;

  try {
    shotcheck::readExpectations(dir.path() / "none.expect");
    ADD_FAILURE() << "a missing expectation file was read";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("none.expect"), std::string::npos) << e.what();
  }
}

// The tool as the window tests run it: every expectation reported, the exit status.
TEST(ShotCheck, ToolReportsEachExpectationAndExitsByTheWorst) {
  testing_support::TempDir dir;
  // All four channels are 128, alpha included. The reports below still give the colour as 128, so
  // the translucency must not alter what is measured.
  const std::vector<std::uint8_t> grey(8 * 8 * 4, 128);
  ASSERT_EQ(desktop::writePng(dir.path() / "grey.png", grey.data(), 8, 8), "");
  std::ofstream(dir.path() / "good.expect") << "grey.png size 8 8\ngrey.png region 0 0 8 8 colour 128 128 128\n";
  std::ofstream(dir.path() / "wrong.expect") << "grey.png size 8 8\n# the floor is not grey\n"
                                                "grey.png region 0 0 8 8 colour 157 151 140 tol 12\n";
  std::ofstream(dir.path() / "bad.expect") << "grey.png region 0 0 8 8 colour grey\n";

  struct Case {
    const char* args;
    // 0 when all expectations hold, 1 when one fails, 2 when the check cannot be carried out: a
    // bad line, a missing expectation file or an unknown option.
    int status;
    std::vector<std::string> output;
  };
  const Case cases[] = {
      {"good.expect", 0, {"ok   good.expect:1: grey.png size 8 8: the image is 8x8", "all 2 expectations hold"}},
      {"wrong.expect", 1,
       {"FAIL wrong.expect:3: grey.png region 0 0 8 8 colour 157 151 140 tol 12: 0.00% of the pixels are within 12 of "
        "(157, 151, 140) (needs 100.00%); mean colour (128, 128, 128)",
        "shot-check: 1 of 2 expectations failed"}},
      {"bad.expect", 2, {"bad.expect:1: red: expected a whole number from 0 to 255, got \"grey\""}},
      {"missing.expect", 2, {"cannot read the expectations"}},
      {"--frames x good.expect", 2, {"unknown option --frames"}},
  };
  for (const Case& c : cases) {
    // Running inside the directory lets the arguments and the picture names stay relative.
    // Standard error is merged in because popen captures only standard output.
    const std::string command = "cd " + dir.path().string() + " && " OB_SHOTCHECK_BINARY " " + c.args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    // A line longer than the buffer arrives in pieces, which the appending joins again.
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) output += buf;
    // pclose waits for the shell and returns a wait status, from which WEXITSTATUS takes the exit
    // code. The output has been read to its end by then, so the tool cannot be stuck on a full
    // pipe.
    const int status = ::pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.args << ":\n" << output;
    for (const auto& piece : c.output) EXPECT_NE(output.find(piece), std::string::npos) << c.args << ":\n" << output;
  }
}

}  // namespace
