// UTF-8 decoding and the placement of glyphs in a label's rectangle; pure
// logic, measured through GlyphMetrics so that it runs without a font.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace desktop {

// Decodes UTF-8; each malformed or truncated sequence becomes U+FFFD.
void decodeUtf8(std::string_view text, std::vector<char32_t>& out);

class GlyphMetrics {
 public:
  virtual ~GlyphMetrics() = default;
  // Horizontal advance of the glyph at `pixelSize`, in pixels.
  virtual float advance(char32_t codepoint, int pixelSize) = 0;
  // Baseline to baseline, and baseline to the top of the line, in pixels.
  virtual float lineHeight(int pixelSize) = 0;
  virtual float ascender(int pixelSize) = 0;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Upper, Middle, Lower };

struct TextBox {
  // The rectangle in pixels from the lower left.
  float left = 0, bottom = 0, width = 0, height = 0;
  int pixelSize = 14;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Upper;
  // Lines longer than the box break before the glyph that would cross its right
  // edge (after the last space when the line has one); "\n" always breaks.
  bool wrap = true;
  float lineSpacing = 1;
};

struct PlacedGlyph {
  char32_t codepoint;
  float x, y;  // pen position on the baseline, pixels from the lower left
};

// Storage kept across calls so that steady frames allocate nothing.
struct LayoutScratch {
  struct Line {
    std::size_t begin, end;  // codepoint range
    float width;
  };
  std::vector<char32_t> codepoints;
  std::vector<Line> lines;
  bool brokeWord = false;  // a line had to break where the text has no place to break
};

// Places the glyphs of `text` in `box`, replacing the contents of `out`.
void layoutText(std::string_view text, const TextBox& box, GlyphMetrics& metrics, std::vector<PlacedGlyph>& out,
                LayoutScratch& scratch);

// The smallest a text may shrink to fit its box, as a share of the box's pixel size.
inline constexpr float kSmallestFit = 0.8f;

// The largest pixel size, from the box's own down to kSmallestFit of it, at which `text`
// fits: its lines within the box's height (and across it, where the box does not wrap),
// with no word broken across lines. The smallest of them when none does. `out` holds the
// text laid out at the size returned. Controls shrink
// with small screens and glyph sizes round to whole pixels, so a text that just fits
// one screen may need a pixel less on another.
int fittingPixelSize(std::string_view text, TextBox box, GlyphMetrics& metrics, std::vector<PlacedGlyph>& out,
                     LayoutScratch& scratch);

}  // namespace desktop
