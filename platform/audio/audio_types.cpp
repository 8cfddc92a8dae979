/*
 * Connects the audio components to the registry, so that their fields can be set from JSON and
 * written back. Two FieldTraits specialisations handle the types that need their own text form: a
 * waveform is one name, and mixer parameters are a table of levels. registerAudioTypes then lists
 * the fields of AudioMixer and AudioSource, and the source's callable methods.
 */
#include "platform/audio/audio.h"
#include "platform/scene/engine_types.h"
#include "platform/scene/registry.h"

namespace eng {

template <>
struct FieldTraits<Waveform> {
  static constexpr FieldKind kind = FieldKind::String;
  static Json get(const Waveform& w) { return std::string(waveformName(w)); }
  static void set(Waveform& w, const Json& j, const Resolver&) {
    // The type is tested before the text is taken, so a number or null ends in the same FieldError
    // as an unknown name. The old waveform stays in that case.
    std::optional<Waveform> v = j.is_string() ? waveformFromName(j.get<std::string>()) : std::nullopt;
    if (!v) throw FieldError("expected one of sine, square, triangle, saw, noise, got " + j.dump());
    w = *v;
  }
};

// Read as a whole: a bad entry leaves the previous list in place.
template <>
struct FieldTraits<MixerParameters> {
  static constexpr FieldKind kind = FieldKind::String;
  // Writes the object form even when a list was read: ["BGM"] comes back as {"BGM": 0}.
  static Json get(const MixerParameters& m) {
    Json out = Json::object();
    for (const MixerParameter& p : m.list) out[p.name] = p.value;
    return out;
  }
  static void set(MixerParameters& m, const Json& j, const Resolver&) {
    std::vector<MixerParameter> list;
    // Shared by both forms. Names must be unique because Audio finds a parameter by name and keeps
    // the first one declared.
    auto add = [&](const std::string& name, float db) {
      if (name.empty()) throw FieldError("a mixer parameter needs a name");
      for (const MixerParameter& p : list)
        if (p.name == name) throw FieldError("mixer parameter \"" + name + "\" is declared twice");
      list.push_back({name, db});
    };
    if (j.is_array()) {
      for (const Json& e : j) {
        if (!e.is_string()) throw FieldError("expected parameter names, got " + e.dump());
        // 0 dB is a gain of 1, so a name without a level starts unattenuated.
        add(e.get<std::string>(), 0);
      }
    } else if (j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it->is_number())
          throw FieldError("mixer parameter \"" + it.key() + "\" needs a number of dB, got " + it->dump());
        add(it.key(), floatOf(*it));
      }
    } else {
      throw FieldError("expected {\"name\": dB, ...} or a list of names, got " + j.dump());
    }
    // Replaces the old list only after the last entry has passed.
    m.list = std::move(list);
  }
};

void registerAudioTypes(Registry& reg) {
  reg.define<AudioMixer>("AudioMixer").field("parameters", &AudioMixer::parameters);
  // play and stop are registered beside the fields, so they can be looked up by name as well.
  reg.define<AudioSource>("AudioSource")
      .field("clip", &AudioSource::clip)
      .field("waveform", &AudioSource::waveform)
      .field("frequency", &AudioSource::frequency)
      .field("endFrequency", &AudioSource::endFrequency)
      .field("duration", &AudioSource::duration)
      .field("volume", &AudioSource::volume)
      .field("group", &AudioSource::group)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .method("play", &AudioSource::play)
      .method("stop", &AudioSource::stop);
}

}  // namespace eng
