/*
 * Links shader programs and manages the offscreen frame. A frame runs begin(), the drawing, then
 * present(), with readPixels() afterwards if the image is wanted, because present() is what fills
 * the resolve buffer. The stored size doubles as the sign that buffers exist: release() zeroes it,
 * so the next begin() allocates again. All of this, the destructor included, calls OpenGL and
 * needs the owning context to be current.
 */
#include "desktop/gl_util.h"

#include <algorithm>
#include <stdexcept>

namespace desktop {

namespace {

GLuint compile(GLenum type, const char* body, const std::string& what) {
  const std::string text = shaderSource(currentDialect(), body);
  // Points into `text`, which has to stay alive until glShaderSource has copied it.
  const char* source = text.c_str();
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    glDeleteShader(s);
    throw std::runtime_error(what + (type == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                             " shader does not compile: " + log);
  }
  return s;
}

}  // namespace

GLuint linkProgram(const char* vertexSource, const char* fragmentSource, const std::string& what) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, what);
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, what);
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Attached shaders are only marked here; OpenGL frees them once the program that holds them is
  // deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    glDeleteProgram(p);
    throw std::runtime_error(what + " program does not link: " + log);
  }
  return p;
}

FrameTarget::~FrameTarget() { release(); }

void FrameTarget::release() {
  if (msFbo_) glDeleteFramebuffers(1, &msFbo_);
  if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
  GLuint rbs[] = {msColor_, msDepth_, resolveColor_};
  for (GLuint rb : rbs)
    if (rb) glDeleteRenderbuffers(1, &rb);
  // Zeroed names make a second release() harmless, and shownFbo() falls back from a deleted
  // resolve buffer.
  msFbo_ = msColor_ = msDepth_ = resolveFbo_ = resolveColor_ = 0;
  width_ = height_ = 0;
}

void FrameTarget::setSamples(int samples) {
  samples = std::clamp(samples, 0, 4);
  if (samples == wantedSamples_) return;
  wantedSamples_ = samples;
  // The sample count is fixed when storage is made, so dropping the buffers is what lets a new
  // count take effect even at an unchanged size.
  release();
}

void FrameTarget::begin(int width, int height) {
  // A window reduced to zero size still gets a 1x1 buffer.
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width != width_ || height != height_) {
    release();
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // A large frame may be more than the driver can hold with every sample (a software
    // rasteriser caps each buffer's bytes): fewer samples, down to none, before giving up.
    for (int samples = std::min(wantedSamples_, static_cast<int>(maxSamples));; samples /= 2) {
      if (allocate(width, height, samples)) break;
      release();
      if (samples == 0)
        throw std::runtime_error("the driver has no frame buffer of " + std::to_string(width) + "x" +
                                 std::to_string(height) + " pixels");
    }
    // Stored only after success: if the loop throws, the size stays 0 and the next begin() tries
    // again.
    width_ = width;
    height_ = height;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
  glViewport(0, 0, width_, height_);
}

bool FrameTarget::allocate(int width, int height, int samples) {
  samples_ = samples;
  glGenFramebuffers(1, &msFbo_);
  glGenRenderbuffers(1, &msColor_);
  glGenRenderbuffers(1, &msDepth_);
  glBindRenderbuffer(GL_RENDERBUFFER, msColor_);
  // Colour and depth must have the same sample count or the framebuffer is incomplete. A count of
  // 0 gives ordinary single-sample storage.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, msDepth_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msDepth_);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

  // Without samples the drawing buffer is plain already: it is shown and read as it is.
  if (complete && samples_ > 0) {
    glGenFramebuffers(1, &resolveFbo_);
    glGenRenderbuffers(1, &resolveColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  // A storage the driver could not give leaves an error behind (out of memory, too large).
  while (glGetError() != GL_NO_ERROR) {
  }
  return complete;
}

void FrameTarget::present(GLuint windowFramebuffer) {
  // Resolving into a buffer of our own, not straight into the window, leaves a single-sample copy
  // that readPixels() can read; glReadPixels refuses a multisampled framebuffer. An enabled
  // scissor test would clip both blits.
  if (resolveFbo_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, shownFbo());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, windowFramebuffer);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, windowFramebuffer);
}

bool FrameTarget::readPixels(std::string& rgbaTopDown, int& width, int& height) {
  // No buffers exist before the first begin() or after setSamples() changed the count; the outputs
  // are then left untouched.
  if (!msFbo_) return false;
  width = width_;
  height = height_;
  const std::size_t row = static_cast<std::size_t>(width_) * 4;
  std::string bottomUp(row * static_cast<std::size_t>(height_), '\0');
  glBindFramebuffer(GL_READ_FRAMEBUFFER, shownFbo());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // OpenGL's rows start at the bottom; images start at the top.
  rgbaTopDown.resize(bottomUp.size());
  // With a height of 3, output row 0 comes from row 2 and row 2 from row 0.
  for (int y = 0; y < height_; ++y)
    std::copy_n(bottomUp.data() + static_cast<std::size_t>(height_ - 1 - y) * row, row,
                rgbaTopDown.data() + static_cast<std::size_t>(y) * row);
  return true;
}

}  // namespace desktop
