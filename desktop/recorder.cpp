/*
 * Turns window input, ad events and frame times into lines of a text script. Every command goes
 * through one function that also closes the current run of equal frames, while a frame either
 * opens a run or rewrites the last line with a higher count. The ad tap subscribes to the world's
 * rewarded video and forwards its events to the same recorder, so they fall into order with the
 * input.
 */
#include "desktop/recorder.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/ads/ads.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"

namespace desktop {

// One sixtieth of a second, 0.0166666..., becomes 0.016667. Rounding also makes nearly equal frame
// times identical, which lets them share a step line.
float recordedFrameTime(double seconds) {
  return static_cast<float>(std::round(seconds * 1e6) / 1e6);
}

std::string scriptNumber(float v) {
  // The shortest form of a float fits easily in 32 characters, and to_chars ignores the locale, so
  // the decimal point is the same everywhere.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

std::string scriptWord(std::string_view word) {
  // An empty word is quoted too, or the argument would vanish from the line. A hash also forces
  // quotes, as it starts a comment.
  if (!word.empty() && word.find_first_of(" \t\"\\#") == std::string_view::npos) return std::string(word);
  std::string q = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + '"';
}

ScriptRecorder::ScriptRecorder(std::ostream& out) : out_(out) {}

void ScriptRecorder::line(std::string_view text) {
  out_ << text << '\n';
  runOpen_ = false;  // a command between frames ends the run of equal frames
}

void ScriptRecorder::comment(std::string_view text) { line("# " + std::string(text)); }

void ScriptRecorder::raw(std::string_view text) { line(text); }

void ScriptRecorder::touch(const eng::Touch& t) {
  line("touch " + std::to_string(t.fingerId) + " " + std::string(eng::touchPhaseName(t.phase)) + " " +
       scriptNumber(t.x) + " " + scriptNumber(t.y));
}

void ScriptRecorder::release() { line("release"); }

void ScriptRecorder::stick(float h, float v) { line("stick " + scriptNumber(h) + " " + scriptNumber(v)); }

void ScriptRecorder::key(std::string_view name) { line("key " + scriptWord(name)); }

void ScriptRecorder::pad(std::string_view name) { line("pad " + scriptWord(name)); }

void ScriptRecorder::device(std::string_view name) { line("device " + scriptWord(name)); }

void ScriptRecorder::screen(int width, int height) {
  line("screen " + std::to_string(width) + " " + std::to_string(height));
}

void ScriptRecorder::ad(eng::AdEventKind kind) { line("ad " + std::string(eng::adEventName(kind))); }

void ScriptRecorder::net(std::string_view state) { line("net " + std::string(state)); }

void ScriptRecorder::frame(float dt) {
  ++frames_;
  // The comparison is exact. Three frames of 0.016667 leave one line, rewritten from step 1 to
  // step 2 to step 3; an input in between makes the next frame start a new line at 1.
  if (runOpen_ && dt == runDt_) {
    // The count only grows, so the longer line covers the old one entirely.
    ++runFrames_;
    out_.seekp(runStart_);
  } else {
    // Remembers where the line begins, so that the next equal frame can seek back and overwrite
    // it.
    runStart_ = out_.tellp();
    runFrames_ = 1;
    runDt_ = dt;
  }
  out_ << "step " << runFrames_ << ' ' << scriptNumber(dt) << '\n';
  out_.flush();
  runOpen_ = true;
}

// --- AdEventTap ---

namespace {

// The video's own refusals (a request never built, no unit) come back in a
// replay by themselves; only the network's failures are the network's doing.
bool fromNetwork(const eng::AdFailedToLoadEventArgs& a) { return a.message.starts_with("simulated network"); }

}  // namespace

// The handlers keep a pointer to the recorder and the tap a reference to the world, so both must
// outlive the tap.
AdEventTap::AdEventTap(eng::World& world, ScriptRecorder& recorder) : world_(world) {
  using K = eng::AdEventKind;
  eng::RewardedVideo& v = world.ads().video;
  ScriptRecorder* r = &recorder;
  // The generic last parameter lets one lambda serve events with different argument types.
  auto note = [r](K kind) { return [r, kind](eng::RewardedVideo&, const auto&) { r->ad(kind); }; };
  ids_[0] = v.loaded.subscribe(note(K::Loaded));
  ids_[1] = v.failedToLoad.subscribe([r](eng::RewardedVideo&, const eng::AdFailedToLoadEventArgs& a) {
    if (fromNetwork(a)) r->ad(K::FailedToLoad);
  });
  ids_[2] = v.opened.subscribe(note(K::Opened));
  ids_[3] = v.started.subscribe(note(K::Started));
  ids_[4] = v.rewarded.subscribe(note(K::Rewarded));
  ids_[5] = v.closed.subscribe(note(K::Closed));
  ids_[6] = v.leftApplication.subscribe(note(K::LeftApplication));
}

// Each id belongs to the event at the same position in the constructor, so the two lists must
// change together.
AdEventTap::~AdEventTap() {
  eng::RewardedVideo& v = world_.ads().video;
  v.loaded.unsubscribe(ids_[0]);
  v.failedToLoad.unsubscribe(ids_[1]);
  v.opened.unsubscribe(ids_[2]);
  v.started.unsubscribe(ids_[3]);
  v.rewarded.unsubscribe(ids_[4]);
  v.closed.unsubscribe(ids_[5]);
  v.leftApplication.unsubscribe(ids_[6]);
}

}  // namespace desktop
