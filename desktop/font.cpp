/*
 * Finds a font file, opens it with FreeType and keeps rendered glyphs in a shared atlas. A glyph
 * not yet cached is rendered, packed onto a shelf and added to the dirty rows for the painter to
 * upload. When the atlas is full, everything is dropped and the generation goes up, so a reference
 * returned by glyph() holds only until a later call clears the atlas. One FreeType face serves all
 * sizes, which is why rendering and measuring go through setSize first.
 */
#include "desktop/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace desktop {

// Owns the FreeType handles, so they are released even when Font's constructor throws halfway;
// hence the null checks. The face must go before the library, which would otherwise already have
// freed it.
struct Font::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

std::string FontconfigSource::file() const {
  const std::string& pattern = pattern_;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) throw std::runtime_error("fontconfig cannot load its configuration");
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (!pat) {
    FcConfigDestroy(config);
    throw std::runtime_error("bad fontconfig pattern \"" + pattern + "\"");
  }
  // Both substitutions must come before FcFontMatch: first the configuration's rules, then
  // defaults for what is still unset.
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pat, &result);
  std::string file;
  if (match) {
    FcChar8* path = nullptr;
    // The path belongs to the match, so it is copied before the match is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) file = reinterpret_cast<char*>(path);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  FcConfigDestroy(config);
  // fontconfig returns the closest font, not necessarily one that meets the whole pattern;
  // covers() tells whether a character is really there.
  if (file.empty()) throw std::runtime_error("no font matches \"" + pattern + "\"");
  return file;
}

Font::Font(const FontSource& source, int atlasSize)
    : face_(std::make_unique<Face>()), atlasSize_(atlasSize), atlas_(static_cast<std::size_t>(atlasSize) * atlasSize, 0) {
  file_ = source.file();
  if (FT_Init_FreeType(&face_->library)) throw std::runtime_error("FreeType does not start");
  if (FT_New_Face(face_->library, file_.c_str(), 0, &face_->face))
    throw std::runtime_error("FreeType cannot open the font " + file_ + " (for the " + source.describe() + ")");
  FT_Select_Charmap(face_->face, FT_ENCODING_UNICODE);
  glyphs_.reserve(1024);
  // Marks the whole atlas dirty so that the first upload covers every row.
  dirtyTop_ = 0, dirtyBottom_ = atlasSize_;
}

// Defined here because destroying face_ needs the complete Face type.
Font::~Font() = default;

bool Font::covers(char32_t codepoint) const { return FT_Get_Char_Index(face_->face, codepoint) != 0; }

void Font::setSize(int pixelSize) {
  if (pixelSize == currentSize_) return;
  FT_Set_Pixel_Sizes(face_->face, 0, static_cast<FT_UInt>(pixelSize));
  currentSize_ = pixelSize;
}

float Font::lineHeight(int pixelSize) {
  pixelSize = std::max(pixelSize, 1);
  auto it = sizes_.find(pixelSize);
  if (it == sizes_.end()) {
    setSize(pixelSize);
    // FreeType gives these metrics in 64ths of a pixel: a height of 1472 is 23 pixels.
    const FT_Size_Metrics& m = face_->face->size->metrics;
    it = sizes_.emplace(pixelSize, SizeMetrics{static_cast<float>(m.height) / 64.0f, static_cast<float>(m.ascender) / 64.0f}).first;
  }
  return it->second.lineHeight;
}

float Font::ascender(int pixelSize) {
  // Called for its side effect: it fills the sizes_ entry read next, under the same lower bound of
  // 1.
  lineHeight(pixelSize);
  return sizes_.at(std::max(pixelSize, 1)).ascender;
}

void Font::clearAtlas() {
  std::fill(atlas_.begin(), atlas_.end(), 0);
  glyphs_.clear();
  shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
  dirtyTop_ = 0, dirtyBottom_ = atlasSize_;
  ++generation_;
}

const Font::Glyph& Font::glyph(char32_t codepoint, int pixelSize) {
  // A quarter of the atlas at most, 512 for 2048, leaves room for a glyph after a clear, which the
  // retry below depends on.
  pixelSize = std::clamp(pixelSize, 1, atlasSize_ / 4);
  // The size fills the upper 32 bits and the character the lower: size 32 and U+0041 give
  // 0x2000000041.
  const std::uint64_t key = (static_cast<std::uint64_t>(pixelSize) << 32) | codepoint;
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;

  setSize(pixelSize);
  Glyph g;
  FT_Face face = face_->face;
  // A failed load leaves g zeroed and is cached too, so it isn't tried again. A blank such as a
  // space keeps its advance but takes no atlas room.
  if (FT_Load_Char(face, codepoint, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
    const FT_Bitmap& bm = face->glyph->bitmap;
    g.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
    g.left = static_cast<float>(face->glyph->bitmap_left);
    g.top = static_cast<float>(face->glyph->bitmap_top);
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    if (w > 0 && h > 0) {
      // Shelf packing with a pixel of clearance so that filtering never bleeds.
      if (shelfX_ + w + 1 > atlasSize_) shelfX_ = 1, shelfY_ += shelfHeight_ + 1, shelfHeight_ = 0;
      // No room below the last shelf: clearing resets the cursor to (1, 1), and the second pass
      // renders the glyph again.
      if (shelfY_ + h + 1 > atlasSize_) {
        clearAtlas();
        return glyph(codepoint, pixelSize);
      }
      g.x = shelfX_, g.y = shelfY_, g.width = w, g.height = h;
      // Copied row by row because the bitmap's pitch and the atlas's row length differ.
      for (int row = 0; row < h; ++row)
        std::memcpy(&atlas_[static_cast<std::size_t>(g.y + row) * atlasSize_ + g.x], bm.buffer + row * bm.pitch,
                    static_cast<std::size_t>(w));
      shelfX_ += w + 1;
      // The tallest glyph sets the shelf's height, so the next shelf starts clear of it.
      shelfHeight_ = std::max(shelfHeight_, h);
      dirtyTop_ = std::min(dirtyTop_, g.y);
      dirtyBottom_ = std::max(dirtyBottom_, g.y + h);
    }
  }
  return glyphs_.emplace(key, g).first->second;
}

}  // namespace desktop
