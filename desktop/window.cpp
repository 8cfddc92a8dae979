#include "desktop/window.h"

#include <SDL.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "desktop/ad_screen.h"
#include "desktop/audio_device.h"
#include "desktop/font.h"
#include "desktop/gl_util.h"
#include "desktop/input_map.h"
#include "desktop/png_file.h"
#include "desktop/recorder.h"
#include "desktop/renderer.h"
#include "desktop/ui_painter.h"
#include "desktop/window_identity.h"
#include "game/key_bindings.h"
#include "game/manager/options.h"
#include "game/player_keys.h"
#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"

namespace desktop {

namespace {

constexpr float kMinFrameTime = 1.0f / 1000.0f;
constexpr float kMaxFrameTime = 1.0f / 10.0f;  // after a stall the game slows rather than leaps

// Loops that began before the window had a sound device (sources playing on
// awake when the scene started) are started here, and stopped when their
// source stops or plays anew.
class LateLoops {
 public:
  void start(eng::World& world, AudioDevice& device) {
    for (const auto& obj : world.objects())
      for (const auto& c : obj->components())
        if (auto* src = dynamic_cast<eng::AudioSource*>(c.get()); src && src->loop && src->isPlaying()) {
          const std::uint64_t voice = kFirstVoice + loops_.size();
          device.start(voice, src->spec(), src->group, true);
          loops_.push_back({eng::Ref<eng::AudioSource>(src), src->playCount(), voice});
        }
  }
  void update(AudioDevice& device) {
    std::erase_if(loops_, [&](const Loop& l) {
      const eng::AudioSource* src = l.source.get();
      if (src && src->isPlaying() && src->playCount() == l.plays) return false;
      device.stop(l.voice);
      return true;
    });
  }

 private:
  // Far above the voices the engine numbers from 1.
  static constexpr std::uint64_t kFirstVoice = std::uint64_t{1} << 62;
  struct Loop {
    eng::Ref<eng::AudioSource> source;
    int plays;
    std::uint64_t voice;
  };
  std::vector<Loop> loops_;
};

}  // namespace

class Window::Impl {
 public:
  Impl(eng::World& world, const FontSource& fontSource, const WindowSettings& settings, ScriptRecorder* recorder)
      : world_(world), recorder_(recorder), pauseOnBlur_(settings.pauseOnBlur && !settings.scripted) {
    nameWindowClass();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) throw std::runtime_error(SDL_GetError());
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // everything is drawn offscreen first
    window_ = SDL_CreateWindow("Office Boss", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width,
                               settings.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) throw std::runtime_error(std::string("no window: ") + SDL_GetError());
    setWindowIcon(window_);
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) throw std::runtime_error(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
    if (epoxy_gl_version() < 33) throw std::runtime_error("OpenGL 3.3 is needed, the driver offers " +
                                                          std::to_string(epoxy_gl_version() / 10) + "." +
                                                          std::to_string(epoxy_gl_version() % 10));
    // Adaptive vsync where the driver has it (a late frame tears rather than
    // waits a whole refresh), else plain vsync, else the loop paces itself.
    vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    font_ = std::make_unique<Font>(fontSource);
    renderer_ = std::make_unique<Renderer>();
    painter_ = std::make_unique<UiPainter>(*font_);
    frame_ = std::make_unique<FrameTarget>();
    // A software rasteriser (Mesa's llvmpipe under Xvfb) pays for every sample:
    // real-time play goes without multisampling there, scripted runs (screenshots) keep it.
    const auto* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string rendererName = glRenderer ? glRenderer : "";
    const bool software = rendererName.find("llvmpipe") != std::string::npos ||
                          rendererName.find("softpipe") != std::string::npos ||
                          rendererName.find("Software") != std::string::npos;
    frame_->setSamples(software && !settings.scripted ? 0 : 4);
    input_ = std::make_unique<InputMapper>();
    input_->setRecorder(recorder_);
    audio_ = std::make_shared<AudioDevice>(world.audio());
    world.audio().setOutput(audio_);
    lateLoops_.start(world, *audio_);
    updateSize();
    frame_->begin(width_, height_);  // a size the driver cannot draw at all is refused here, before any frame
  }

  ~Impl() {
    world_.audio().setOutput(nullptr);
    audio_.reset();
    input_.reset();
    painter_.reset();
    renderer_.reset();
    frame_.reset();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // A frame of the game: the player's input, the world's frame, the picture.
  void runFrame(eng::World& world, float dt) {
    pumpEvents(world);
    if (!adPlaying(world) && userInput_) input_->beginFrame(world);
    world.frame(dt);
    updateMute(world);
    lateLoops_.update(*audio_);
    draw(world);
    ++frames_;
  }

  // The picture of the world as it stands, without running a frame.
  void idle(eng::World& world) {
    pumpEvents(world);
    draw(world);
  }

  std::optional<std::string> screenshot(const std::string& file) {
    if (!drawn_) draw(world_);
    std::string pixels;
    int w = 0, h = 0;
    if (!frame_->readPixels(pixels, w, h)) return "screenshot: no frame has been drawn";
    std::string error = writePng(file, reinterpret_cast<const std::uint8_t*>(pixels.data()), w, h);
    if (!error.empty()) return error;
    return std::nullopt;
  }

  // The window's close button, a signal, or the player's 終了 in the settings panel.
  bool closeRequested() const { return close_ || world_.system().quitRequested(); }
  bool vsync() const { return vsync_; }
  // With --pause-on-blur, while the window does not have the focus.
  bool paused() const { return pauseOnBlur_ && !focused_; }
  long frames() const { return frames_; }
  // Off while a script drives the game, so that the player cannot change its course.
  void setUserInput(bool on) { userInput_ = on; }

 private:
  bool adPlaying(eng::World& world) const { return world.ads().network().playing(); }

  void updateSize() {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &width_, &height_);
    width_ = std::max(width_, 1);
    height_ = std::max(height_, 1);
    input_->setViewport(ww, wh, width_, height_);
    eng::Input& in = world_.input();
    if (in.screenWidth() != width_ || in.screenHeight() != height_) {
      if (recorder_) recorder_->screen(width_, height_);
      world_.ui().setScreenSize(width_, height_);
    }
  }

  // Desktop fullscreen and back. The world's screen follows the drawable, now
  // and again when the size-change events arrive.
  void toggleFullscreen() {
    if (!fullscreen_) SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
    if (SDL_SetWindowFullscreen(window_, fullscreen_ ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
      std::cerr << "office-boss: fullscreen: " << SDL_GetError() << "\n";
      return;
    }
    fullscreen_ = !fullscreen_;
    // Back to the size it had: without a window manager to restore it, SDL would keep the display's.
    if (!fullscreen_) SDL_SetWindowSize(window_, windowedW_, windowedH_);
    updateSize();
  }

  void setFocused(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    // A day pauses when the player looks away (a stored setting, on unless turned off).
    if (!focused && userInput_ && world_.store().getInt(game::kPauseOnBlurKey, 1) != 0 && game::pauseDay(world_) && recorder_)
      recorder_->raw("pause on");
    updateMute(world_);
  }

  // Silent while the day is paused or the window away with --pause-on-blur; sounds go on
  // where they were afterwards.
  void updateMute(eng::World& world) {
    const bool mute = world.paused() || paused();
    if (mute == muted_) return;
    muted_ = mute;
    audio_->setMuted(mute);
  }

  void pumpEvents(eng::World& world) {
    const bool ad = adPlaying(world);
    if (ad && !adWasPlaying_) input_->releaseAll(world);
    adWasPlaying_ = ad;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: close_ = true; continue;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) updateSize();
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) setFocused(false);
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) setFocused(true);
          break;
        case SDL_KEYDOWN: {
          if (e.key.repeat) break;
          const SDL_Keycode key = e.key.keysym.sym;
          // The back key shuts an open video; otherwise it goes to the bindings (the settings panel).
          if (ad && keyName(key) == game::bindings().keyOf(game::Action::Back)) {
            game::pressKey(world, keyName(key));
            continue;
          }
          if (userInput_ && (key == SDLK_F11 || ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)))) {
            toggleFullscreen();
            continue;
          }
          break;
        }
        default: break;
      }
      if (ad) {
        // The video takes the whole screen: only its close button answers.
        if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT)
          adScreen_.press(world.ads().network(), input_->toPixelX(static_cast<float>(e.button.x)),
                          input_->toPixelY(static_cast<float>(e.button.y)), width_, height_);
        else if (e.type == SDL_FINGERDOWN)
          adScreen_.press(world.ads().network(), e.tfinger.x * static_cast<float>(width_),
                          (1 - e.tfinger.y) * static_cast<float>(height_), width_, height_);
        continue;
      }
      if (userInput_ || e.type == SDL_CONTROLLERDEVICEADDED || e.type == SDL_CONTROLLERDEVICEREMOVED)
        input_->handle(e, world);
    }
  }

  void draw(eng::World& world) {
    try {
      frame_->begin(width_, height_);
    } catch (const std::runtime_error& e) {
      // Resized past what the driver can draw: the game goes on, the picture waits for a size that fits.
      if (!undrawable_) std::cerr << "office-boss: " << e.what() << "; nothing is drawn at this size\n";
      undrawable_ = true;
      return;
    }
    undrawable_ = false;
    renderer_->draw(world, width_, height_);
    painter_->paintCanvases(world, width_, height_);
    if (adPlaying(world)) {
      // The length of this video is what was left when it was first seen.
      const float left = world.ads().network().playbackSecondsLeft();
      if (!adShown_) adLength_ = left, adShown_ = true;
      adScreen_.paint(*painter_, width_, height_, left, adLength_, world.time().time);
    } else {
      adShown_ = false;
    }
    frame_->present(0);
    SDL_GL_SwapWindow(window_);
    drawn_ = true;
  }

  eng::World& world_;
  ScriptRecorder* recorder_;
  const bool pauseOnBlur_;
  bool focused_ = true;
  bool muted_ = false;
  bool vsync_ = false;
  bool fullscreen_ = false;
  int windowedW_ = 0, windowedH_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::unique_ptr<Font> font_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<UiPainter> painter_;
  std::unique_ptr<FrameTarget> frame_;
  std::unique_ptr<InputMapper> input_;
  std::shared_ptr<AudioDevice> audio_;
  LateLoops lateLoops_;
  AdScreen adScreen_;
  int width_ = 1, height_ = 1;
  long frames_ = 0;
  bool close_ = false;
  bool drawn_ = false;
  bool undrawable_ = false;
  bool userInput_ = true;
  bool adWasPlaying_ = false;
  bool adShown_ = false;
  float adLength_ = 0;
};

Window::Window(eng::World& world, const FontSource& font, const WindowSettings& settings, ScriptRecorder* recorder)
    : world_(world), impl_(std::make_unique<Impl>(world, font, settings, recorder)) {}
Window::~Window() = default;
void Window::runFrame(float dt) { impl_->runFrame(world_, dt); }
void Window::idle() { impl_->idle(world_); }
std::optional<std::string> Window::screenshot(const std::string& file) { return impl_->screenshot(file); }
bool Window::closeRequested() const { return impl_->closeRequested(); }
bool Window::paused() const { return impl_->paused(); }
bool Window::vsync() const { return impl_->vsync(); }
long Window::frames() const { return impl_->frames(); }
void Window::setUserInput(bool on) { impl_->setUserInput(on); }

// Real time: each frame takes as long as the last one did, within limits, in
// whole microseconds (so that a recorded frame time replays as this very
// float). Vsync paces the frames; where it is missing or the display does not
// pace us (Xvfb), the loop sleeps to about 60 frames a second.
int runRealTime(Window& window, ScriptRecorder* recorder) {
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  Uint64 last = SDL_GetPerformanceCounter();
  while (!window.closeRequested()) {
    if (window.paused()) {
      window.idle();
      SDL_Delay(50);
      last = SDL_GetPerformanceCounter();  // the pause is no frame's time
      continue;
    }
    Uint64 now = SDL_GetPerformanceCounter();
    double dt = static_cast<double>(now - last) / freq;
    const double floor = window.vsync() ? 1.0 / 250 : 1.0 / 62;
    if (dt < floor) {
      SDL_Delay(static_cast<Uint32>((1.0 / 60 - dt) * 1000));
      now = SDL_GetPerformanceCounter();
      dt = static_cast<double>(now - last) / freq;
    }
    last = now;
    const float frameTime = recordedFrameTime(std::clamp(dt, double{kMinFrameTime}, double{kMaxFrameTime}));
    window.runFrame(frameTime);
    if (recorder) recorder->frame(frameTime);
  }
  return 0;
}

}  // namespace desktop
