/*
 * Looks up named sounds in a fixed catalogue and plays them on the SE group. cue, impact and
 * staffHit all end in play, which places the listener, scales a copy of the entry's volume and
 * passes on the world time and a minimum interval. impact turns a speed into a loudness, and
 * staffHit picks the cue from what did the striking.
 */
#include "game/feel/cues.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "game/boss/player.h"
#include "platform/audio/audio.h"
#include "platform/scene/visuals.h"
#include "platform/scene/world.h"

namespace game::feel {

namespace {

using eng::Waveform;

struct Entry {
  std::string_view name;
  eng::SoundSpec sound;
};

eng::SoundSpec tone(Waveform w, float from, float to, float seconds, float volume) {
  eng::SoundSpec s;
  s.waveform = w;
  s.frequency = from;
  s.endFrequency = to;
  s.duration = seconds;
  s.volume = volume;
  return s;
}

eng::SoundSpec clip(std::string_view name, float seconds, float volume) {
  eng::SoundSpec s;
  s.clip = std::string(name);
  s.duration = seconds;
  s.volume = volume;
  return s;
}

// Built on the first call and kept for the run. The array size must follow the rows: with too few
// rows the remaining entries would have empty names, and too many would not compile.
const std::array<Entry, 14>& catalogue() {
  static const std::array<Entry, 14> entries = {{
      {"kick.staff", tone(Waveform::Sine, 150, 45, 0.18f, 0.9f)},        // a thud
      {"axe.staff", tone(Waveform::Saw, 420, 120, 0.14f, 0.6f)},         // a chop
      {"thrown.staff", tone(Waveform::Triangle, 260, 80, 0.16f, 0.8f)},  // a bonk
      {"chair.knock", tone(Waveform::Square, 320, 180, 0.09f, 0.35f)},   // wood knocked loose
      {"chair.sit", tone(Waveform::Triangle, 200, 150, 0.22f, 0.4f)},    // a creak
      {"throw", tone(Waveform::Noise, 1, 1, 0.25f, 0.3f)},               // a whoosh
      {"pickup", tone(Waveform::Sine, 500, 800, 0.08f, 0.4f)},
      {"putdown", tone(Waveform::Sine, 400, 250, 0.1f, 0.4f)},
      {"ragdoll.impact", tone(Waveform::Sine, 110, 50, 0.12f, 0.8f)},
      {"answer.good", tone(Waveform::Triangle, 660, 990, 0.18f, 0.45f)},  // rising
      {"answer.bad", tone(Waveform::Square, 300, 180, 0.3f, 0.3f)},       // a falling buzz
      {"purchase", clip("chime", 1.4f, 0.6f)},
      {"bonus", tone(Waveform::Triangle, 784, 1568, 0.4f, 0.5f)},  // a rising sparkle
      {"door", tone(Waveform::Triangle, 140, 95, 0.35f, 0.5f)},    // the swing
  }};
  return entries;
}

bool play(eng::World& world, std::string_view name, std::optional<eng::Vector3> at, float loudness, float interval) {
  const auto& all = catalogue();
  const auto e = std::find_if(all.begin(), all.end(), [&](const Entry& x) { return x.name == name; });
  // With assertions on, an unknown name stops here; with NDEBUG the next line drops the cue
  // instead.
  assert(e != all.end() && "a cue the catalogue lacks");
  if (e == all.end()) return false;
  eng::Audio& audio = world.audio();
  // Only a placed sound moves the listener; with no main camera it stays where it was last set.
  if (at)
    if (const eng::Camera* ears = eng::mainCamera(world))
      audio.setListener(ears->transform().position(), ears->transform().right());
  // A copy, because the catalogue entry is shared by later plays and must keep its own volume.
  eng::SoundSpec sound = e->sound;
  sound.volume *= std::clamp(loudness, 0.0f, 1.0f);
  return audio.playCue(name, sound, "SE", at, world.time().time, interval);
}

}  // namespace

void cue(eng::World& world, std::string_view name, std::optional<eng::Vector3> at, float loudness) {
  play(world, name, at, loudness, 0);
}

void impact(eng::World& world, eng::Vector3 at, float speed) {
  if (speed < kQuietImpact) return;
  // Runs from 0.15 at the quiet limit to 1 at the loud one: 4.25 m/s is halfway, giving 0.15 +
  // 0.85 * 0.5 = 0.575.
  const float loudness = 0.15f + 0.85f * std::min(1.0f, (speed - kQuietImpact) / (kLoudImpact - kQuietImpact));
  play(world, "ragdoll.impact", at, loudness, kImpactInterval);
}

void staffHit(eng::World& world, const eng::GameObject& volume, eng::Vector3 at) {
  // A volume with no player above it in the hierarchy does not belong to the boss, so it counts as
  // a thrown item.
  const player* boss = volume.getComponentInParent<player>();
  const std::string_view name = !boss ? "thrown.staff" : boss->swingsAxe() ? "axe.staff" : "kick.staff";
  cue(world, name, at);
}

}  // namespace game::feel
