/*
 * Reads a score from JSON and synthesises its themes as samples. loadScore parses the file and
 * hands it to parseScore, which checks each theme and lets parsePart turn the note text into
 * ScoreNotes, with beats already converted to seconds and pitches to hertz. renderTheme later
 * needs only those notes: it adds up the output of voice() sample by sample into one loop. Bad
 * input ends in a ScoreError that says where it lies, so no partly read score is returned.
 */
#include "platform/audio/score.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace eng {

namespace {

constexpr double kTau = 6.283185307179586;

struct Voicing {
  std::string_view name;
  double attack, decay, release;  // seconds, per second, seconds
};

// Index by Instrument.
constexpr Voicing kVoicings[] = {
    {"lead", 0.006, 2.2, 0.08},
    {"bass", 0.010, 1.2, 0.06},
    {"pad", 0.150, 0.15, 0.30},
    {"bell", 0.003, 3.5, 0.40},
    {"tick", 0.001, 45.0, 0.02},
};

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Returns 0 for text that is not a pitch, a value no real pitch can give.
double pitchHz(std::string_view p) {
  static constexpr int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  if (p.size() < 2 || p[0] < 'A' || p[0] > 'G') return 0;
  int semis = kSteps[p[0] - 'A'];
  std::size_t i = 1;
  if (p[i] == '#') ++semis, ++i;
  else if (p[i] == 'b') --semis, ++i;
  // The length is tested first, so "C#" without an octave is refused before p[i] is looked at. It
  // also refuses anything after the octave digit.
  if (i + 1 != p.size() || p[i] < '0' || p[i] > '8') return 0;
  const int octave = p[i] - '0';
  // Counts semitones from A4. A4 is 9 + 0 - 9 = 0, hence 440 Hz; C4 is -9, about 261.6 Hz. The
  // octave goes with the letter, so Cb4 is -10, the same as B3.
  return 440.0 * std::pow(2.0, (semis + 12 * (octave - 4) - 9) / 12.0);
}

void parsePart(const nlohmann::json& part, double beatSeconds, double beats, const std::string& where, Theme& theme) {
  if (!part.is_object()) throw ScoreError(where + ": expected an object");
  const std::string name = part.value("instrument", std::string());
  Instrument instrument{};
  bool known = false;
  for (int k = 0; k < static_cast<int>(std::size(kVoicings)); ++k)
    if (kVoicings[k].name == name) instrument = static_cast<Instrument>(k), known = true;
  if (!known) throw ScoreError(where + ": instrument " + inQuotes(name) + " is not lead, bass, pad, bell or tick");
  const auto volume = part.find("volume");
  if (volume == part.end() || !volume->is_number() || *volume < 0 || *volume > 1)
    throw ScoreError(where + ": volume must be a number from 0 to 1");
  const auto notes = part.find("notes");
  if (notes == part.end() || !notes->is_string()) throw ScoreError(where + ": notes must be a text");
  std::istringstream in(notes->get<std::string>());
  std::string token;
  double at = 0;
  for (int n = 1; in >> token; ++n) {
    if (token == "|") {
      // Bar lines are not notes; this undoes the loop's ++n so that error messages count notes
      // only.
      --n;
      continue;
    }
    const std::string here = where + ", note " + std::to_string(n) + " " + inQuotes(token);
    const std::size_t colon = token.find(':');
    if (colon == std::string::npos) throw ScoreError(here + ": expected pitch:beats");
    double length = 0;
    try {
      std::size_t used = 0;
      length = std::stod(token.substr(colon + 1), &used);
      // stod stops at the first character it can't use, so "1x" would read as 1. Unless the whole
      // text was used, the length goes back to 0 and is refused below, as it is when stod throws.
      if (used != token.size() - colon - 1) length = 0;
    } catch (const std::exception&) {
    }
    // Written as a negation so that NaN is refused as well.
    if (!(length > 0)) throw ScoreError(here + ": the beats must be a positive number");
    const std::string pitches = token.substr(0, colon);
    if (pitches != "r") {
      std::size_t from = 0;
      // One turn for each pitch of a chord: C4+E4+G4 adds three notes with the same start and
      // length. A stray plus leaves an empty pitch, which is refused.
      for (;;) {
        const std::size_t plus = pitches.find('+', from);
        const std::string p = pitches.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
        const double hz = pitchHz(p);
        if (hz == 0) throw ScoreError(here + ": " + inQuotes(p) + " is not a pitch (C4, F#3, Bb5)");
        // At 120 beats a minute a beat is 0.5 s, so a two-beat note at beat 3 starts at 1.5 s and
        // lasts 1 s.
        theme.notes.push_back({instrument, at * beatSeconds, length * beatSeconds, hz, volume->get<float>()});
        if (plus == std::string::npos) break;
        from = plus + 1;
      }
    }
    // Rests move the time on too; a chord moves it once.
    at += length;
  }
  // The small tolerance absorbs rounding from adding lengths such as 0.1.
  if (std::abs(at - beats) > 1e-6) {
    std::ostringstream msg;
    msg << where << ": the notes last " << at << " beats, the theme " << beats;
    throw ScoreError(msg.str());
  }
}

// One sample of a note, t seconds after its start. noise is the caller's generator state, advanced
// only by Tick.
float voice(const ScoreNote& n, double t, std::uint32_t& noise) {
  const Voicing& v = kVoicings[static_cast<int>(n.instrument)];
  double env = std::min(1.0, t / v.attack) * std::exp(-v.decay * t);
  // A lead note held 0.5 s is at half its envelope at 0.54 s, since 0.04 of its 0.08 s release has
  // passed. The max keeps the factor from going negative.
  if (t > n.length) env *= std::max(0.0, 1 - (t - n.length) / v.release);
  const double p = kTau * n.frequency * t;
  double s = 0;
  switch (n.instrument) {
    case Instrument::Lead: s = std::sin(p) + 0.25 * std::sin(2 * p); break;
    case Instrument::Bass: s = std::sin(p) + 0.3 * std::sin(3 * p) / 3; break;
    // The second sine is slightly sharp, so the two drift in and out of phase: at 440 Hz they beat
    // about 1.8 times a second.
    case Instrument::Pad: s = 0.5 * std::sin(p) + 0.5 * std::sin(p * 1.004) + 0.2 * std::sin(2 * p); break;
    case Instrument::Bell: s = std::sin(p) + 0.35 * std::sin(2.76 * p); break;
    case Instrument::Tick:
      // A xorshift step. Zero would stay zero for good, so the state must start at another value.
      noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
      s = static_cast<double>(noise) / 4294967295.0 * 2 - 1;
      break;
  }
  return static_cast<float>(s * env * n.volume);
}

}  // namespace

// The pointer leads into themes, so it is good only while that vector is neither changed nor
// destroyed.
const Theme* Score::find(std::string_view name) const {
  for (const Theme& t : themes)
    if (t.name == name) return &t;
  return nullptr;
}

Score parseScore(const nlohmann::json& file, const std::string& where) {
  const auto themes = file.is_object() ? file.find("themes") : file.end();
  if (!file.is_object() || themes == file.end() || !themes->is_object() || themes->empty())
    throw ScoreError(where + ": expected {\"themes\": {name: theme, ...}}");
  Score score;
  for (const auto& [name, t] : themes->items()) {
    const std::string at = where + ": theme " + inQuotes(name);
    if (!t.is_object()) throw ScoreError(at + ": expected an object");
    auto number = [&](const char* key, double lo, double hi) {
      const auto v = t.find(key);
      if (v == t.end() || !v->is_number() || *v < lo || *v > hi) {
        std::ostringstream msg;
        msg << at << ": " << key << " must be a number from " << lo << " to " << hi;
        throw ScoreError(msg.str());
      }
      return v->get<double>();
    };
    const double tempo = number("tempo", 30, 300), perBar = number("beatsPerBar", 1, 16), bars = number("bars", 1, 64);
    const auto parts = t.find("parts");
    if (parts == t.end() || !parts->is_array() || parts->empty()) throw ScoreError(at + ": parts must be a list of parts");
    Theme theme;
    theme.name = name;
    const double beatSeconds = 60 / tempo;
    // Tempo 120 with 4 beats a bar and 8 bars gives 32 beats of 0.5 s, a loop of 16 s.
    theme.seconds = bars * perBar * beatSeconds;
    for (std::size_t i = 0; i < parts->size(); ++i)
      parsePart((*parts)[i], beatSeconds, bars * perBar, at + ", part " + std::to_string(i + 1), theme);
    score.themes.push_back(std::move(theme));
  }
  return score;
}

Score loadScore(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw ScoreError(file.string() + ": cannot open");
  // The false turns parse exceptions off; broken text comes back as a discarded value, tested
  // next.
  nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded()) throw ScoreError(file.string() + ": not JSON");
  return parseScore(json, file.string());
}

std::vector<float> renderTheme(const Theme& theme, float rate) {
  const std::size_t frames = static_cast<std::size_t>(std::llround(theme.seconds * rate));
  std::vector<float> out(frames, 0.0f);
  // Also keeps the modulo below from dividing by zero.
  if (frames == 0) return out;
  // A fixed seed makes each render of a theme identical, while successive ticks within it still
  // differ.
  std::uint32_t noise = 0x2545F491u;
  for (const ScoreNote& n : theme.notes) {
    const Voicing& v = kVoicings[static_cast<int>(n.instrument)];
    const auto first = static_cast<std::size_t>(std::llround(n.start * rate));
    // Covers the release as well, so a note's tail is not cut at its held length.
    const auto count = static_cast<std::size_t>((n.length + v.release) * rate);
    // What rings past the end goes on from the loop's start.
    for (std::size_t i = 0; i < count; ++i) out[(first + i) % frames] += voice(n, i / static_cast<double>(rate), noise);
  }
  return out;
}

}  // namespace eng
