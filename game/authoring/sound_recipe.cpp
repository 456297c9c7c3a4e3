/*
 * Turns JSON sound recipes into samples and WAV bytes. Parse checks the document and fills one
 * SoundRecipe per usable sound, gathering all the faults it meets instead of stopping at the
 * first. Render takes one such recipe, adds its layers into a single mono buffer, then filters,
 * centres and scales the result and fades its ends. WavBytes packs the samples as 16-bit PCM.
 * Random numbers come from a generator seeded by the recipe, so rendering does not depend on
 * earlier calls.
 */
#include "game/authoring/sound_recipe.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace game {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEdgeIn = 0.001;   // seconds of fade at a one-shot's start
constexpr double kEdgeOut = 0.006;  // and at its end: no sound starts or stops with a step

// xorshift32: the same numbers everywhere for the same seed.
struct Noise {
  uint32_t state;
  // xorshift never leaves state 0, so a zero seed is swapped for a fixed non-zero one.
  explicit Noise(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
  double Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The state runs from 1 to 4294967295, so the result lies strictly between -1 and 1; a state
    // of 2147483648 gives 0.
    return static_cast<double>(state) / 2147483648.0 - 1.0;
  }
};

// Collects messages that name the file, the place and the field. It holds references, so the file
// name and the error list must outlive it.
class Reader {
 public:
  Reader(const std::string& file, std::vector<std::string>& errors) : file_(file), errors_(errors) {}
  void Error(const std::string& where, const std::string& field, const std::string& what) {
    errors_.push_back(file_ + ": " + where + ": field \"" + field + "\": " + what);
  }
  // A missing field leaves `out` at the default it came in with. So does a bad one, after an error
  // is added, which lets the caller carry on and check the remaining fields.
  void Number(const nlohmann::json& o, const std::string& where, const char* field, double& out, double lo,
              double hi) {
    if (!o.contains(field)) return;
    const nlohmann::json& v = o[field];
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo || v.get<double>() > hi) {
      Error(where, field, "must be a number from " + Num(lo) + " to " + Num(hi));
      return;
    }
    out = v.get<double>();
  }
  void Known(const nlohmann::json& o, const std::string& where, const std::set<std::string>& fields) {
    for (auto it = o.begin(); it != o.end(); ++it)
      if (!fields.count(it.key())) Error(where, it.key(), "is not a field of a sound recipe");
  }
  // std::to_string gives six decimals, so the zeros at the end are cut and then a bare point:
  // "0.010000" becomes "0.01" and "30.000000" becomes "30".
  static std::string Num(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }

 private:
  const std::string& file_;
  std::vector<std::string>& errors_;
};

// `phase` counts whole cycles and only its fraction matters. The triangle rises from -1 at 0 to 1
// at 0.5 and falls back. Any name not matched here gives noise, and only then is a random number
// drawn.
double Wave(const std::string& wave, double phase, Noise& noise) {
  const double p = phase - std::floor(phase);
  if (wave == "sine") return std::sin(2 * kPi * p);
  if (wave == "triangle") return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
  if (wave == "square") return p < 0.5 ? 1 : -1;
  if (wave == "saw") return 2 * p - 1;
  return noise.Next();
}

}  // namespace

// Accepts a capital letter, an optional # or b and one octave digit from 0 to 8. For "C#5" the
// semitone is 0 + 1, so it lies 12 + 1 - 9 = 4 above A4, and 440 * 2^(4/12) is about 554.37 Hz. A
// flat may cross the octave: "Cb4" comes out as B3. On failure hz is 0.
bool SoundRecipes::NoteHz(const std::string& name, double& hz) {
  hz = 0;
  if (name.size() < 2) return false;
  static const int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  const char letter = name[0];
  if (letter < 'A' || letter > 'G') return false;
  int semis = kSemis[letter - 'A'];
  size_t i = 1;
  if (name[i] == '#') ++semis, ++i;
  else if (name[i] == 'b') --semis, ++i;
  // The length is tested first, so a name that ends after its sharp or flat, such as "A#", is
  // refused before the missing digit is read.
  if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') return false;
  const int octave = name[i] - '0';
  const int fromA4 = (octave - 4) * 12 + semis - 9;
  hz = 440.0 * std::pow(2.0, fromA4 / 12.0);
  return true;
}

// Success means that this call added no errors; `errors` may already hold some from before. After
// a failure `out` can still contain recipes with faulty fields left at their defaults, so the
// return value has to be checked before using them.
bool SoundRecipes::Parse(const nlohmann::json& doc, const std::string& file, std::vector<SoundRecipe>& out,
                         std::vector<std::string>& errors) {
  const size_t before = errors.size();
  Reader r(file, errors);
  out.clear();
  if (!doc.is_object() || !doc.contains("sounds") || !doc["sounds"].is_array()) {
    r.Error("(top)", "sounds", "must be a list of sound recipes");
    return false;
  }
  if (doc.value("version", 0) != 1) r.Error("(top)", "version", "must be 1");
  std::set<std::string> names;
  for (size_t i = 0; i < doc["sounds"].size(); ++i) {
    const nlohmann::json& s = doc["sounds"][i];
    std::string where = "sounds[" + std::to_string(i) + "]";
    if (!s.is_object()) {
      r.Error(where, "(sound)", "must be an object");
      continue;
    }
    SoundRecipe recipe;
    if (!s.contains("name") || !s["name"].is_string() || s["name"].get<std::string>().empty() ||
        s["name"].get<std::string>().find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") !=
            std::string::npos) {
      r.Error(where, "name", "must be a name of letters, digits and _ (it names the file)");
      // Without a usable name the later messages could not say which sound they mean, so the rest
      // of this one is skipped.
      continue;
    }
    recipe.name = s["name"].get<std::string>();
    where = "sound \"" + recipe.name + "\"";
    if (!names.insert(recipe.name).second) r.Error(where, "name", "is used by another sound");
    r.Known(s, where, {"name", "seconds", "peak", "seed", "format", "rate", "loop", "lowpass", "highpass", "quality",
                       "layers"});
    // Must be read before the layers, because it is the upper limit for each layer's start.
    r.Number(s, where, "seconds", recipe.seconds, 0.01, 30);
    r.Number(s, where, "peak", recipe.peak, 0.01, 1);
    // Number works in doubles, so seed and rate pass through temporaries. The ranges make the
    // casts back fit, and a fraction is cut off: a rate of 44100.7 becomes 44100.
    double seed = recipe.seed, rate = recipe.rate;
    r.Number(s, where, "seed", seed, 0, 4294967295.0);
    recipe.seed = static_cast<uint32_t>(seed);
    r.Number(s, where, "rate", rate, 8000, 48000);
    recipe.rate = static_cast<int>(rate);
    r.Number(s, where, "lowpass", recipe.lowpass, 0, 24000);
    r.Number(s, where, "highpass", recipe.highpass, 0, 2000);
    r.Number(s, where, "quality", recipe.quality, -0.1, 1);
    if (s.contains("format")) {
      if (s["format"] == "ogg" || s["format"] == "wav") recipe.format = s["format"].get<std::string>();
      else r.Error(where, "format", "must be \"ogg\" or \"wav\"");
    }
    if (s.contains("loop")) {
      if (s["loop"].is_boolean()) recipe.loop = s["loop"].get<bool>();
      else r.Error(where, "loop", "must be true or false");
    }
    if (!s.contains("layers") || !s["layers"].is_array() || s["layers"].empty()) {
      r.Error(where, "layers", "must be a list of at least one layer");
      continue;
    }
    for (size_t j = 0; j < s["layers"].size(); ++j) {
      const nlohmann::json& l = s["layers"][j];
      const std::string lw = where + " layers[" + std::to_string(j) + "]";
      if (!l.is_object()) {
        r.Error(lw, "(layer)", "must be an object");
        continue;
      }
      SoundLayer layer;
      r.Known(l, lw, {"wave", "pitch", "note", "pitchEnd", "start", "length", "attack", "decay", "volume", "noise",
                      "notes", "step"});
      if (l.contains("wave")) {
        static const std::set<std::string> kWaves = {"sine", "triangle", "square", "saw", "noise"};
        if (l["wave"].is_string() && kWaves.count(l["wave"].get<std::string>())) layer.wave = l["wave"];
        else r.Error(lw, "wave", "must be sine, triangle, square, saw or noise");
      }
      r.Number(l, lw, "pitch", layer.pitch, 1, 20000);
      // Comes after "pitch" and writes to the same value, so a note wins when a layer gives both.
      if (l.contains("note") && !(l["note"].is_string() && NoteHz(l["note"].get<std::string>(), layer.pitch)))
        r.Error(lw, "note", "must be a note name such as \"A4\", \"C#5\" or \"Bb3\"");
      r.Number(l, lw, "pitchEnd", layer.pitchEnd, 1, 20000);
      r.Number(l, lw, "start", layer.start, 0, recipe.seconds);
      r.Number(l, lw, "length", layer.length, 0.001, 30);
      r.Number(l, lw, "attack", layer.attack, 0, 30);
      r.Number(l, lw, "decay", layer.decay, 0, 30);
      r.Number(l, lw, "volume", layer.volume, 0, 1);
      r.Number(l, lw, "noise", layer.noise, 0, 1);
      r.Number(l, lw, "step", layer.step, 0.001, 30);
      if (l.contains("notes")) {
        if (!l["notes"].is_array() || l["notes"].empty()) {
          r.Error(lw, "notes", "must be a list of note names (\"-\" for a rest)");
        } else {
          for (const nlohmann::json& n : l["notes"]) {
            double hz = 0;
            // A rest is stored as 0 Hz to keep its place in the list, since a note's index decides
            // when it starts. Render skips it.
            if (n == "-") layer.notes.push_back(0);
            else if (n.is_string() && NoteHz(n.get<std::string>(), hz)) layer.notes.push_back(hz);
            else r.Error(lw, "notes", "holds " + n.dump() + ", not a note name or \"-\"");
          }
          if (!l.contains("step")) r.Error(lw, "step", "is needed with notes");
        }
      }
      recipe.layers.push_back(layer);
    }
    out.push_back(std::move(recipe));
  }
  return errors.size() == before;
}

std::vector<float> SoundRecipes::Render(const SoundRecipe& recipe) {
  const int rate = recipe.rate;
  const size_t total = static_cast<size_t>(std::llround(recipe.seconds * rate));
  std::vector<double> mix(total, 0.0);
  if (total == 0) return {};
  // One generator serves all the layers in order, so adding or lengthening a layer that uses noise
  // changes the noise of the layers after it.
  Noise noise(recipe.seed);
  for (const SoundLayer& layer : recipe.layers) {
    // Each note is the layer again, `step` later; a layer without notes is one.
    std::vector<std::pair<double, double>> plays;  // start, Hz
    if (layer.notes.empty()) plays.emplace_back(layer.start, layer.pitch);
    for (size_t n = 0; n < layer.notes.size(); ++n)
      if (layer.notes[n] > 0) plays.emplace_back(layer.start + static_cast<double>(n) * layer.step, layer.notes[n]);
    for (const auto& [start, hz] : plays) {
      // A layer's own length comes first, then the step when it has notes, and otherwise it lasts
      // to the end of the sound: starting at 0.25 in a 1 second sound gives 0.75.
      const double length = layer.length > 0 ? layer.length
                            : !layer.notes.empty() ? layer.step
                                                   : recipe.seconds - start;
      const size_t n = static_cast<size_t>(std::llround(length * rate));
      const size_t first = static_cast<size_t>(std::llround(start * rate));
      // The glide keeps its ratio for each note: with pitch 440 and pitchEnd 220, a note at 880 Hz
      // ends at 440.
      const double endHz = layer.pitchEnd > 0 ? layer.pitchEnd * hz / layer.pitch : hz;
      double phase = 0;
      // The closing fade, cut down to the whole note if that is shorter; at 44100 Hz it is 264
      // samples.
      const size_t tail = std::min<size_t>(n, static_cast<size_t>(kEdgeOut * rate));
      for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // Moves by equal ratios in equal times, so a glide from 440 to 220 Hz passes about 311 Hz
        // halfway.
        const double f = hz * std::pow(endHz / hz, static_cast<double>(i) / static_cast<double>(n));
        // A straight rise over `attack` seconds, then an exponential fall that reaches about 37%
        // after `decay` seconds. With a decay of 0 the level holds.
        double env = layer.attack > 0 && t < layer.attack ? t / layer.attack : 1.0;
        if (layer.decay > 0 && t >= layer.attack) env *= std::exp(-(t - layer.attack) / layer.decay);
        if (i + tail >= n) env *= static_cast<double>(n - i) / static_cast<double>(tail + 1);  // each note ends softly
        double v = Wave(layer.wave, phase, noise);
        if (layer.noise > 0 && layer.wave != "noise") v = v * (1 - layer.noise) + noise.Next() * layer.noise;
        const size_t at = first + i;
        // What runs past the end is dropped in a one-shot. In a loop it wraps to the start, so
        // with 44100 samples, sample 44110 is added to sample 10.
        if (at < total) mix[at] += v * env * layer.volume;
        else if (recipe.loop) mix[at % total] += v * env * layer.volume;
        // Phase is summed step by step, not computed as f * t, so a changing pitch causes no jumps
        // in the wave.
        phase += f / rate;
      }
    }
  }
  // One-pole filters; a loop runs them over itself once first, so its start
  // continues from its own end and the seam does not show.
  const double lpA = recipe.lowpass > 0 ? 1 - std::exp(-2 * kPi * recipe.lowpass / rate) : 1;
  // With a filter off, its value lets the signal through: lpA = 1 makes lp follow the mix exactly,
  // and hp is then simply lp. A lowpass of 1000 Hz at 44100 gives lpA of about 0.133, the share of
  // the gap closed by each sample.
  const double hpA = recipe.highpass > 0 ? std::exp(-2 * kPi * recipe.highpass / rate) : 0;
  // Declared outside the pass loop so that a loop's second pass starts from the state its first
  // pass ended with. The second pass then overwrites what the first stored in `filtered`.
  double lp = 0, hpIn = 0, hpOut = 0;
  std::vector<double> filtered(total);
  for (int pass = recipe.loop ? 0 : 1; pass < 2; ++pass) {
    for (size_t i = 0; i < total; ++i) {
      lp += (mix[i] - lp) * lpA;
      const double hp = recipe.highpass > 0 ? hpA * (hpOut + lp - hpIn) : lp;
      hpIn = lp;
      hpOut = hp;
      filtered[i] = hp;
    }
  }
  // Any offset the filters left, then the peak.
  double mean = 0;
  // The offset must go before the peak is measured, or the louder side alone would decide the
  // gain.
  for (double v : filtered) mean += v;
  mean /= static_cast<double>(total);
  double peak = 0;
  for (double& v : filtered) {
    v -= mean;
    peak = std::max(peak, std::fabs(v));
  }
  // A silent sound gets gain 0 and stays silent instead of dividing by zero.
  const double gain = peak > 0 ? recipe.peak / peak : 0;
  std::vector<float> out(total);
  const size_t in = static_cast<size_t>(kEdgeIn * rate), fade = static_cast<size_t>(kEdgeOut * rate);
  for (size_t i = 0; i < total; ++i) {
    double v = filtered[i] * gain;
    // A one-shot's first and last samples come out as exactly 0. These fades follow the gain, so a
    // peak that lies inside one ends up below recipe.peak. A loop has no fades, as they would be
    // heard as a dip at its seam.
    if (!recipe.loop) {
      if (i < in) v *= static_cast<double>(i) / static_cast<double>(in);
      if (i + fade >= total) v *= static_cast<double>(total - 1 - i) / static_cast<double>(fade);
    }
    out[i] = static_cast<float>(v);
  }
  return out;
}

std::vector<uint8_t> SoundRecipes::WavBytes(const std::vector<float>& samples, int rate) {
  std::vector<uint8_t> b;
  // Writes the low byte first by shifting, as WAV requires, whatever the byte order of the
  // machine.
  auto put16 = [&](uint32_t v) { b.push_back(v & 0xff), b.push_back((v >> 8) & 0xff); };
  auto put32 = [&](uint32_t v) { put16(v & 0xffff), put16(v >> 16); };
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
  tag("RIFF");
  // The size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk and 8 for
  // the data header, then the samples. Three samples give 36 + 6 = 42, in a file of 50 bytes.
  put32(36 + data);
  tag("WAVE");
  tag("fmt ");
  // The length of the format chunk's body, meaning the fields from here to the "data" tag.
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(static_cast<uint32_t>(rate));
  // Bytes per second, then bytes per sample frame and bits per sample. All three, and the 2 in
  // `data`, follow from 16-bit mono and have to change together.
  put32(static_cast<uint32_t>(rate) * 2);
  put16(2);
  put16(16);
  tag("data");
  put32(data);
  for (float s : samples) {
    // Scaling by 32767 keeps both sides equal, so -1 becomes -32767. Samples beyond ±1 are clipped
    // and do not wrap.
    const long v = std::lround(std::clamp(static_cast<double>(s), -1.0, 1.0) * 32767.0);
    // Going through int16_t and uint16_t keeps a negative value's two's complement bits: -1
    // becomes 0xFFFF.
    put16(static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(v))));
  }
  return b;
}

}  // namespace game
