/*
 * Breaks UTF-8 text into lines inside a box and gives each glyph a position on its baseline, with
 * y growing upwards. layoutText() works in two passes, because alignment needs the line widths and
 * count: the first records ranges of code points, the second places them. The scratch object
 * carries the code points, the lines and a flag for words split by force. fittingPixelSize() reads
 * the last two after each layout to decide whether to try a smaller size.
 */
#include "desktop/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace desktop {

// Malformed input never fails: each bad stretch becomes one U+FFFD and decoding goes on. The bytes
// E2 82 AC give 0x2, then 0x82, then 0x20AC.
void decodeUtf8(std::string_view text, std::vector<char32_t>& out) {
  out.clear();
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char c = s[i];
    int extra;
    // `min` is the smallest code point that needs this many bytes. It rejects overlong forms such
    // as C0 80, which would otherwise decode to zero.
    char32_t cp, min;
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
      // A continuation byte with no lead byte before it, or a byte of F8 and above, which starts
      // no valid sequence.
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    for (; j < n && j <= i + static_cast<std::size_t>(extra) && (s[j] & 0xC0) == 0x80; ++j) cp = (cp << 6) | (s[j] & 0x3F);
    if (j != i + 1 + static_cast<std::size_t>(extra) || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      i = j;  // resume at the first byte that did not continue the sequence
      continue;
    }
    out.push_back(cp);
    i = j;
  }
}

namespace {

// Japanese and Chinese text breaks between any two characters.
bool breaksAround(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Marks that must not begin a line (the simple core of Japanese line-breaking rules).
bool noBreakBefore(char32_t c) {
  constexpr std::u32string_view marks = U"、。，．・：；？！ー）」』】〉》ぁぃぅぇぉっゃゅょァィゥェォッャュョ,.!?:;)]}";
  return marks.find(c) != std::u32string_view::npos;
}

}  // namespace

void layoutText(std::string_view text, const TextBox& box, GlyphMetrics& metrics, std::vector<PlacedGlyph>& out,
                LayoutScratch& scratch) {
  out.clear();
  auto& cps = scratch.codepoints;
  auto& lines = scratch.lines;
  decodeUtf8(text, cps);
  lines.clear();
  scratch.brokeWord = false;

  const int px = box.pixelSize;
  std::size_t begin = 0;
  float width = 0;  // of [begin, i)
  // The last place the line may break: it would end at `breakEnd` and the
  // next line start at `breakNext`.
  std::size_t breakEnd = 0, breakNext = 0;
  float widthAtBreak = 0;
  bool haveBreak = false;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    char32_t c = cps[i];
    // Forgetting the break matters: one left from the finished line would lie before the new
    // `begin`.
    if (c == U'\n') {
      lines.push_back({begin, i, width});
      begin = i + 1, width = 0, haveBreak = false;
      continue;
    }
    if (c == U'\r') continue;
    if (i > begin) {
      const char32_t before = cps[i - 1];
      // The space at the break belongs to neither line, so its advance is taken off. With advances
      // of 10, "ab cd" records at 'c' a line ending at 2 with width 20 and the next starting at 3.
      if (before == U' ' && c != U' ') {
        breakEnd = i - 1, breakNext = i, widthAtBreak = width - metrics.advance(U' ', px), haveBreak = true;
      } else if ((breaksAround(before) || breaksAround(c)) && !noBreakBefore(c) && before != U' ') {
        breakEnd = breakNext = i, widthAtBreak = width, haveBreak = true;
      }
    }
    const float adv = metrics.advance(c, px);
    // Requiring i > begin leaves at least one character on each wrapped line, even in a box
    // narrower than a glyph. Spaces never trigger a wrap; they may hang past the edge.
    if (box.wrap && box.width > 0 && i > begin && width + adv > box.width && c != U' ') {
      // With nowhere to break, the word is split right here, and the flag tells fittingPixelSize()
      // that this size is too large.
      if (!haveBreak) breakEnd = breakNext = i, widthAtBreak = width, scratch.brokeWord = true;
      lines.push_back({begin, breakEnd, widthAtBreak});
      begin = breakNext;
      width = 0;
      // Characters after the break have already been passed, so they move to the new line and are
      // measured again.
      for (std::size_t k = begin; k < i; ++k) width += metrics.advance(cps[k], px);
      haveBreak = false;
    }
    width += adv;
  }
  // Runs even for empty text, so there is always at least one line. A final newline adds an empty
  // one.
  lines.push_back({begin, cps.size(), width});

  const float lineH = metrics.lineHeight(px) * box.lineSpacing;
  const float total = lineH * static_cast<float>(lines.size());
  const float top = box.bottom + box.height;
  float blockTop = top;
  // In a box 100 high from bottom 0, a block of 40 starts at 70 when centred and at 40 when set
  // low. A block too tall spills equally at both ends when centred, and over the top when low.
  if (box.vAlign == VAlign::Middle) blockTop = top - (box.height - total) * 0.5f;
  if (box.vAlign == VAlign::Lower) blockTop = box.bottom + total;
  // Extra line spacing is shared above and below the glyphs' natural height.
  const float natural = metrics.lineHeight(px);
  // With a natural height of 20 and spacing 1.5, lines are 30 apart and the first glyphs sit 5
  // lower. An ascender of 15 then puts the baseline 20 below the block's top.
  const float firstBaseline = blockTop - (lineH - natural) * 0.5f - metrics.ascender(px);

  for (std::size_t l = 0; l < lines.size(); ++l) {
    const auto& line = lines[l];
    float x = box.left;
    if (box.hAlign == HAlign::Center) x = box.left + (box.width - line.width) * 0.5f;
    if (box.hAlign == HAlign::Right) x = box.left + box.width - line.width;
    const float y = firstBaseline - lineH * static_cast<float>(l);
    for (std::size_t i = line.begin; i < line.end; ++i) {
      char32_t c = cps[i];
      if (c == U'\r') continue;
      out.push_back({c, x, y});
      x += metrics.advance(c, px);
    }
  }
}

// Tries each size downwards with a full layout, so on return `out` and `scratch` match the
// returned size. `box` is a copy, which lets its pixelSize serve as the counter.
int fittingPixelSize(std::string_view text, TextBox box, GlyphMetrics& metrics, std::vector<PlacedGlyph>& out,
                     LayoutScratch& scratch) {
  const int smallest = std::max(1, static_cast<int>(std::ceil(static_cast<float>(box.pixelSize) * kSmallestFit)));
  for (;; --box.pixelSize) {
    layoutText(text, box, metrics, out, scratch);
    // The smallest size is accepted even if the text still does not fit, which also ends the loop.
    if (box.pixelSize <= smallest) return box.pixelSize;
    const float height = metrics.lineHeight(box.pixelSize) * box.lineSpacing * static_cast<float>(scratch.lines.size());
    bool across = true;
    for (const LayoutScratch::Line& line : scratch.lines) across = across && line.width <= box.width;
    // Line widths are compared only without wrapping; with it, a forced split is the sign that the
    // box is too narrow.
    if (height <= box.height && !scratch.brokeWord && (box.wrap || across)) return box.pixelSize;
  }
}

}  // namespace desktop
