// Sounds made from short recipes: a few layers of tone or noise, each with
// an envelope and a pitch sweep, filtered, normalised to a peak and faded
// at the ends. The authoring tool renders them into the audio files the
// game plays (content/recipes/sounds.json into content/sounds/).
//
//   {"version": 1,
//    "sounds": [
//      {"name": "coin", "seconds": 0.2, "peak": 0.45, "seed": 3,
//       "format": "ogg",               // or "wav" (16-bit PCM)
//       "rate": 48000,                 // samples per second, 8000..48000
//       "loop": false,                 // a loop wraps its tails round to its start
//       "lowpass": 9000, "highpass": 60,   // Hz, one-pole filters; 0 is off
//       "layers": [
//         {"wave": "sine",             // sine, triangle, square, saw, noise
//          "pitch": 1320, "pitchEnd": 1760,   // Hz (or "note": "E6"), swept exponentially
//          "start": 0, "length": 0.2,  // seconds within the sound
//          "attack": 0.003, "decay": 0.08,    // linear rise; then e-fold time of the fall (0: none)
//          "volume": 1, "noise": 0.1,  // noise mixed into a tone, 0..1
//          "notes": ["E6", "B6"], "step": 0.07}]}]}   // the layer again for each note, `step` apart ("-" rests)
//
// The result depends on the recipe alone: the noise comes from the seed,
// the arithmetic is plain doubles, and a second render is the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace game {

struct SoundLayer {
  std::string wave = "sine";
  double pitch = 440, pitchEnd = 0;  // 0: no sweep
  double start = 0, length = 0;      // 0: to the sound's end
  double attack = 0.002, decay = 0;
  double volume = 1, noise = 0;
  std::vector<double> notes;  // Hz of each repeat; 0 is a rest
  double step = 0;
};

struct SoundRecipe {
  std::string name;
  double seconds = 0.2;
  double peak = 0.5;
  uint32_t seed = 1;
  std::string format = "ogg";
  int rate = 48000;
  bool loop = false;
  double lowpass = 0, highpass = 30;
  double quality = 0.1;  // Ogg Vorbis quality, -0.1..1
  std::vector<SoundLayer> layers;

  std::string FileName() const { return name + "." + format; }
};

class SoundRecipes {
 public:
  // Every problem is one line naming the file, the sound and the field.
  static bool Parse(const nlohmann::json& doc, const std::string& file, std::vector<SoundRecipe>& out,
                    std::vector<std::string>& errors);
  // Mono samples at recipe.rate in [-peak, peak].
  static std::vector<float> Render(const SoundRecipe& recipe);
  // 16-bit PCM mono WAV bytes.
  static std::vector<uint8_t> WavBytes(const std::vector<float>& samples, int rate);
  // Hz of a note name ("A4" is 440, "C#5", "Bb3"); 0 and false when it is none.
  static bool NoteHz(const std::string& name, double& hz);
};

}  // namespace game
