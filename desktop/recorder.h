// `--record FILE`: the live window session as a driver script. Every input the
// window feeds the world is written as the driver command that feeds it the
// same way, in the order the world saw it, and each frame as `step N DT` with
// the frame time the world ran (runs of equal frames merged into one line).
// The file is flushed at every frame, so a killed game leaves a script that
// replays up to its last frame.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace eng {
struct Touch;
enum class AdEventKind;
class World;
}  // namespace eng

namespace desktop {

// A measured frame time as the window runs it when recording: rounded to whole
// microseconds, so that the script's decimal reads back as this very float.
float recordedFrameTime(double seconds);

// A float as the script writes it: the shortest decimal that reads back as the same float.
std::string scriptNumber(float v);
// A driver argument, quoted when it holds a blank, a quote or a backslash.
std::string scriptWord(std::string_view word);

class ScriptRecorder {
 public:
  // `out` must allow seeking back (a file or a string stream): the last
  // `step` line grows in place while equal frames follow one another.
  explicit ScriptRecorder(std::ostream& out);

  // A comment line, for the header: "# text".
  void comment(std::string_view text);
  // A line as it stands (a "#args:" header).
  void raw(std::string_view text);

  void touch(const eng::Touch& t);
  void release();
  void stick(float h, float v);
  // A key or pad button by its name (game::pressKey, pressPadButton).
  void key(std::string_view name);
  void pad(std::string_view name);
  void screen(int width, int height);
  // The input in use changed to a finger, the mouse or the pad's sticks: "touch", "keys", "pad".
  void device(std::string_view name);
  void ad(eng::AdEventKind kind);
  void net(std::string_view state);

  // A frame ran with `dt`: writes it and flushes.
  void frame(float dt);

  long frames() const { return frames_; }

 private:
  void line(std::string_view text);

  std::ostream& out_;
  std::streampos runStart_{};
  bool runOpen_ = false;
  long runFrames_ = 0;
  float runDt_ = 0;
  long frames_ = 0;
};

// While it lives, the ad events that the simulated network delivers to the
// game (not those the game's own calls raise, which a replay raises again)
// are written as `ad EVENT`.
class AdEventTap {
 public:
  AdEventTap(eng::World& world, ScriptRecorder& recorder);
  ~AdEventTap();
  AdEventTap(const AdEventTap&) = delete;
  AdEventTap& operator=(const AdEventTap&) = delete;

 private:
  eng::World& world_;
  std::uint64_t ids_[7] = {};
};

}  // namespace desktop
