// Small OpenGL helpers shared by the renderer, the UI painter and the frame target.
#pragma once


#include <string>

#include "desktop/gl_dialect.h"

namespace desktop {

// Compiles shader bodies in the current context's language (gl_dialect.h) and links them; throws
// std::runtime_error with the driver's log.
GLuint linkProgram(const char* vertexSource, const char* fragmentSource, const std::string& what);

// The offscreen frame everything is drawn into: multisampled colour and depth,
// resolved into a plain colour buffer that is shown and read for screenshots.
// Without multisampling the drawing buffer itself is shown and read.
class FrameTarget {
 public:
  FrameTarget() = default;
  ~FrameTarget();
  FrameTarget(const FrameTarget&) = delete;
  FrameTarget& operator=(const FrameTarget&) = delete;

  // Samples per pixel, at most 4 and as many as the driver offers; 0 draws without
  // multisampling. Takes effect at the next begin().
  void setSamples(int samples);
  // (Re)creates the buffers when the size changes (with fewer samples when the driver
  // cannot hold the asked ones), then binds the drawing buffer. Throws std::runtime_error
  // when the driver has no buffer of that size even without multisampling.
  void begin(int width, int height);
  // Resolves the samples (if any) and copies the frame into the window's framebuffer.
  void present(GLuint windowFramebuffer = 0);
  // Rows of RGBA bytes of the last resolved frame, top row first.
  bool readPixels(std::string& rgbaTopDown, int& width, int& height);

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void release();
  // Makes the buffers with that many samples; false when the driver cannot complete them.
  bool allocate(int width, int height, int samples);
  GLuint shownFbo() const { return resolveFbo_ ? resolveFbo_ : msFbo_; }
  int width_ = 0, height_ = 0, samples_ = 0, wantedSamples_ = 4;
  GLuint msFbo_ = 0, msColor_ = 0, msDepth_ = 0;
  GLuint resolveFbo_ = 0, resolveColor_ = 0;
};

}  // namespace desktop
