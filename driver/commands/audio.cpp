// Driver commands on sound: sounds, mixer, music, cues.
#include <optional>
#include <string>

#include "driver/commands/command.h"
#include "driver/session.h"
#include "platform/audio/audio.h"
#include "platform/scene/world.h"

namespace driver {

namespace {

// Adds up play counts by object name, so two objects of the same name with 2 and 3 plays report 5.
// An object with an unplayed source is listed with 0, one without a source is left out.
Json sounds(const Args& a) {
  Json counts = Json::object();
  for (const auto& o : a.session.world().objects()) {
    if (o->destroying()) continue;
    for (const auto& c : o->components())
      if (const auto* source = dynamic_cast<const eng::AudioSource*>(c.get()))
        counts[o->name] = counts.value(o->name, 0) + source->playCount();
  }
  Json reply = success();
  reply["sounds"] = std::move(counts);
  return reply;
}

Json mixer(const Args& a) {
  std::optional<float> v = a.session.world().audio().getFloat(a[0]);
  // fail() throws, so the optional holds a value when it is read below.
  if (!v) a.fail("the mixer has no parameter " + inQuotes(a[0]));
  Json reply = success();
  reply["value"] = *v;
  return reply;
}

Json music(const Args& a) {
  const eng::Audio& audio = a.session.world().audio();
  Json reply = success();
  // No current music is reported as null rather than as an empty string.
  reply["music"] = audio.music().empty() ? Json(nullptr) : Json(audio.music());
  reply["muted"] = audio.groupMuted("BGM");
  return reply;
}

Json cues(const Args& a) {
  Json counts = Json::object();
  for (const auto& [name, plays] : a.session.world().audio().cuePlays()) counts[name] = plays;
  Json reply = success();
  reply["cues"] = std::move(counts);
  return reply;
}

}  // namespace

// The handlers index their words without checking the count, so the minimum in the table must
// cover what they read.
void addAudioCommands(std::vector<Command>& table) {
  table.insert(table.end(), {
      {"sounds", "sounds", 0, 0, &sounds},
      {"mixer", "mixer NAME", 1, 1, &mixer},
      {"music", "music", 0, 0, &music},
      {"cues", "cues", 0, 0, &cues},
  });
}

}  // namespace driver
