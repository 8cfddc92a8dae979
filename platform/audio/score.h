// The game's music as data: a score file of looping themes, each a few parts of
// notes for the synthesiser's instruments, and the renderer that turns a theme
// into one loop of samples. A note that rings past the loop's end wraps into
// its start, so the loop repeats without a gap or a click.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace eng {

enum class Instrument { Lead, Bass, Pad, Bell, Tick };

struct ScoreNote {
  Instrument instrument = Instrument::Lead;
  double start = 0;     // seconds into the loop
  double length = 0;    // seconds held
  double frequency = 0; // Hz
  float volume = 1;
};

struct Theme {
  std::string name;
  double seconds = 0;  // one loop
  std::vector<ScoreNote> notes;
};

struct Score {
  std::vector<Theme> themes;
  const Theme* find(std::string_view name) const;
};

// Names the file, the theme, the part and the note at fault.
struct ScoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A theme: {"tempo": beats a minute, "beatsPerBar": 4, "bars": 8, "parts": [
//   {"instrument": "lead", "volume": 0.2, "notes": "E5:1 G5:0.5 r:0.5 C4+E4+G4:2 | ..."}]}
// A note is pitch[+pitch...]:beats, "r" a rest, "|" separates bars for the eye.
// Each part fills the theme exactly: bars × beatsPerBar beats.
Score parseScore(const nlohmann::json& file, const std::string& where);
Score loadScore(const std::filesystem::path& file);

// One loop of `theme` at `rate` samples a second, mono.
std::vector<float> renderTheme(const Theme& theme, float rate);

}  // namespace eng
