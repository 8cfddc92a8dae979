// The UI's font: a face from a font source (on the desktop, the one fontconfig
// matches for Japanese), rendered by FreeType into one grey-scale glyph atlas
// that the painter uploads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

#include "desktop/text_layout.h"

namespace desktop {

// Where the font file comes from; the front end picks the source.
class FontSource {
 public:
  virtual ~FontSource() = default;
  // The file to open; throws std::runtime_error naming what was asked when there is none.
  virtual std::string file() const = 0;
  // What was asked, for error messages.
  virtual std::string describe() const = 0;
};

// The face fontconfig matches for a pattern (":lang=ja": one covering Japanese).
class FontconfigSource final : public FontSource {
 public:
  explicit FontconfigSource(std::string pattern) : pattern_(std::move(pattern)) {}
  std::string file() const override;
  std::string describe() const override { return "fontconfig pattern \"" + pattern_ + "\""; }

 private:
  std::string pattern_;
};

// A face at a known path, such as one shipped with the game.
class FontFile final : public FontSource {
 public:
  explicit FontFile(std::string path) : path_(std::move(path)) {}
  std::string file() const override { return path_; }
  std::string describe() const override { return "font file " + path_; }

 private:
  std::string path_;
};

class Font final : public GlyphMetrics {
 public:
  struct Glyph {
    int x = 0, y = 0, width = 0, height = 0;  // in the atlas, rows top down
    float left = 0, top = 0;                  // bitmap offset from the pen: right, and up from the baseline
    float advance = 0;
  };

  // Opens the source's face; throws std::runtime_error naming the source when
  // there is none or FreeType cannot open it.
  explicit Font(const FontSource& source, int atlasSize = 2048);
  ~Font() override;
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& file() const { return file_; }
  // Whether the face has its own glyph for the character (no substitute box).
  bool covers(char32_t codepoint) const;

  // The glyph at `pixelSize`, rendered into the atlas on first use.
  const Glyph& glyph(char32_t codepoint, int pixelSize);

  float advance(char32_t codepoint, int pixelSize) override { return glyph(codepoint, pixelSize).advance; }
  float lineHeight(int pixelSize) override;
  float ascender(int pixelSize) override;

  // The atlas: one byte of coverage per pixel, rows top down.
  int atlasSize() const { return atlasSize_; }
  const std::uint8_t* atlasPixels() const { return atlas_.data(); }
  // Rows [dirtyTop, dirtyBottom) changed since the last markUploaded().
  bool dirty() const { return dirtyBottom_ > dirtyTop_; }
  int dirtyTop() const { return dirtyTop_; }
  int dirtyBottom() const { return dirtyBottom_; }
  void markUploaded() { dirtyTop_ = atlasSize_, dirtyBottom_ = 0; }
  // Bumped when a full atlas is cleared; glyphs taken earlier are then stale.
  int generation() const { return generation_; }

 private:
  struct Face;
  struct SizeMetrics {
    float lineHeight, ascender;
  };
  void setSize(int pixelSize);
  void clearAtlas();

  std::unique_ptr<Face> face_;
  std::string file_;
  int atlasSize_;
  std::vector<std::uint8_t> atlas_;
  int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
  int dirtyTop_ = 0, dirtyBottom_ = 0;
  int generation_ = 0;
  int currentSize_ = 0;
  std::unordered_map<std::uint64_t, Glyph> glyphs_;
  std::unordered_map<int, SizeMetrics> sizes_;
};

}  // namespace desktop
