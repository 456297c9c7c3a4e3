// Sound recipes: bad recipes are refused naming the file, sound and field;
// the shipped sounds are rendered again to the same bytes, decode to their
// rendered length, and measure as soft, short, centred sounds that start
// and end at silence (loops: without a seam).
#include "game/authoring/sound_recipe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "tools/sound_files.h"

namespace fs = std::filesystem;
using game::SoundRecipe;
using game::SoundRecipes;
using nlohmann::json;

namespace {

const std::string kContent = std::string(RS_SOURCE_DIR) + "/content";
const std::string kRecipes = kContent + "/recipes/sounds.json";

std::vector<SoundRecipe> Shipped() {
  std::ifstream in(kRecipes);
  std::vector<SoundRecipe> recipes;
  std::vector<std::string> errors;
  EXPECT_TRUE(SoundRecipes::Parse(json::parse(in), "sounds.json", recipes, errors));
  for (const auto& e : errors) ADD_FAILURE() << e;
  return recipes;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(SoundRecipe, BadRecipesNameTheFileTheSoundAndTheField) {
  const json good = json::parse(R"({"version": 1, "sounds": [{"name": "blip", "layers": [{"wave": "sine"}]}]})");
  struct Case {
    const char* what;
    const char* path;  // JSON pointer into the good recipe
    json value;
    std::string expected;
  };
  const Case cases[] = {
      {"a wave of no kind", "/sounds/0/layers/0/wave", "buzz",
       "f.json: sound \"blip\" layers[0]: field \"wave\": must be sine, triangle, square, saw or noise"},
      {"a peak past full scale", "/sounds/0/peak", 1.5, "f.json: sound \"blip\": field \"peak\": must be a number from 0.01 to 1"},
      {"a misspelt field", "/sounds/0/seconsd", 1, "f.json: sound \"blip\": field \"seconsd\": is not a field of a sound recipe"},
      {"a note of no name", "/sounds/0/layers/0/note", "H2",
       "f.json: sound \"blip\" layers[0]: field \"note\": must be a note name such as \"A4\", \"C#5\" or \"Bb3\""},
      {"notes without a step", "/sounds/0/layers/0/notes", json::array({"C4"}),
       "f.json: sound \"blip\" layers[0]: field \"step\": is needed with notes"},
      {"a format of no kind", "/sounds/0/format", "mp3", "f.json: sound \"blip\": field \"format\": must be \"ogg\" or \"wav\""},
      {"a name that is no file name", "/sounds/0/name", "../x",
       "f.json: sounds[0]: field \"name\": must be a name of letters, digits and _ (it names the file)"},
      {"no layers", "/sounds/0/layers", json::array(), "f.json: sound \"blip\": field \"layers\": must be a list of at least one layer"},
      {"a rate out of range", "/sounds/0/rate", 96000, "f.json: sound \"blip\": field \"rate\": must be a number from 8000 to 48000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json doc = good;
    doc[json::json_pointer(c.path)] = c.value;
    std::vector<SoundRecipe> out;
    std::vector<std::string> errors;
    EXPECT_FALSE(SoundRecipes::Parse(doc, "f.json", out, errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], c.expected);
  }
  // Two sounds of one name would write one file twice.
  json twice = good;
  twice["sounds"].push_back(good["sounds"][0]);
  std::vector<SoundRecipe> out;
  std::vector<std::string> errors;
  EXPECT_FALSE(SoundRecipes::Parse(twice, "f.json", out, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "f.json: sound \"blip\": field \"name\": is used by another sound");
}

TEST(SoundRecipe, NotesAndWavFiles) {
  double hz = 0;
  EXPECT_TRUE(SoundRecipes::NoteHz("A4", hz));
  EXPECT_DOUBLE_EQ(hz, 440.0);
  EXPECT_TRUE(SoundRecipes::NoteHz("C#5", hz));
  EXPECT_NEAR(hz, 554.365, 0.001);
  EXPECT_TRUE(SoundRecipes::NoteHz("Bb3", hz));
  EXPECT_NEAR(hz, 233.082, 0.001);
  EXPECT_FALSE(SoundRecipes::NoteHz("A", hz));
  EXPECT_FALSE(SoundRecipes::NoteHz("A44", hz));
  // A WAV file of the samples reads back as them.
  const std::vector<float> samples = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f};
  const std::vector<uint8_t> wav = SoundRecipes::WavBytes(samples, 24000);
  ASSERT_EQ(wav.size(), 44u + 10u);
  auto sample = [&](size_t i) { return static_cast<int16_t>(wav[44 + 2 * i] | wav[45 + 2 * i] << 8); };
  EXPECT_EQ(sample(1), 16384);
  EXPECT_EQ(sample(2), -16384);
  EXPECT_EQ(sample(3), 32767);
  EXPECT_EQ(sample(4), -32767);
}

// What the game ships is what the recipes make: each file again, byte for
// byte, from its recipe.
TEST(SoundRecipe, TheShippedSoundsAreTheirRecipesRenderedAgain) {
  for (const SoundRecipe& r : Shipped()) {
    SCOPED_TRACE(r.name);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(tools::RenderSoundFile(r, bytes, error)) << error;
    EXPECT_EQ(bytes, FileBytes(kContent + "/sounds/" + r.FileName())) << "render the recipes again (README)";
  }
}

// Pleasant by measure: peaks at the recipe's level and no higher, no offset,
// audible, short, silent at both ends with no click into or out of it; a
// loop's end leads into its start as smoothly as any two samples within it.
// The decoded file has the rendered length, so the game's loop points hold.
TEST(SoundRecipe, TheShippedSoundsMeasureWell) {
  for (const SoundRecipe& r : Shipped()) {
    SCOPED_TRACE(r.name);
    const std::vector<float> s = SoundRecipes::Render(r);
    ASSERT_FALSE(s.empty());
    double peak = 0, sum = 0, squares = 0, step = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      peak = std::max(peak, std::fabs(static_cast<double>(s[i])));
      sum += s[i];
      squares += static_cast<double>(s[i]) * s[i];
      if (i > 0) step = std::max(step, std::fabs(static_cast<double>(s[i] - s[i - 1])));
    }
    const double n = static_cast<double>(s.size());
    EXPECT_LE(peak, r.peak + 1e-6);
    EXPECT_GE(peak, 0.9 * r.peak);
    EXPECT_LE(peak, 0.7) << "soft: room for a few at once under the limiter";
    EXPECT_LT(std::fabs(sum / n), 1e-3) << "no offset from zero";
    EXPECT_GT(std::sqrt(squares / n), 0.01) << "audible";
    if (r.loop) {
      EXPECT_LE(std::fabs(static_cast<double>(s.front() - s.back())), step) << "the seam is no larger a step than any inside";
    } else {
      EXPECT_LE(r.seconds, 1.5) << "effects are short";
      EXPECT_EQ(s.front(), 0.0f);
      EXPECT_EQ(s.back(), 0.0f);
      // Into it from silence over a millisecond and out over 6 ms at most
      // as steeply as a straight fade: no sudden start or stop.
      const size_t in = static_cast<size_t>(0.001 * r.rate), out = static_cast<size_t>(0.006 * r.rate);
      for (size_t i = 0; i < out; ++i) {
        if (i < in) {
          ASSERT_LE(std::fabs(s[i]), r.peak * static_cast<double>(i) / in + 1e-6) << "start, sample " << i;
        }
        ASSERT_LE(std::fabs(s[s.size() - 1 - i]), r.peak * static_cast<double>(i) / out + 1e-6) << "end, sample " << i;
      }
    }
    const platform::AudioClip clip = platform::AudioClip::Load(kContent + "/sounds/" + r.FileName());
    ASSERT_FALSE(clip.Empty());
    EXPECT_EQ(clip.Frames(), static_cast<int>(std::llround(n * platform::AudioClip::kSampleRate / r.rate)));
    if (r.loop) {
      // After the lossy round trip, the seam is still no step above the loop's own.
      const auto& d = *clip.Samples();
      const size_t c = static_cast<size_t>(clip.Channels());
      double inside = 0;
      for (size_t i = c; i < d.size(); i += c) inside = std::max(inside, std::fabs(static_cast<double>(d[i] - d[i - c])));
      EXPECT_LE(std::fabs(static_cast<double>(d[0] - d[d.size() - c])), inside);
    }
  }
}

TEST(SoundRecipe, ASecondRenderIsTheSameBytesAndABadFileWritesNothing) {
  const fs::path dir = fs::temp_directory_path() / ("rs_sounds_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  std::vector<std::string> written, errors;
  ASSERT_TRUE(tools::RenderSoundRecipes(kRecipes, (dir / "a").string(), written, errors));
  ASSERT_TRUE(tools::RenderSoundRecipes(kRecipes, (dir / "b").string(), written, errors));
  size_t files = 0;
  for (const auto& f : fs::directory_iterator(dir / "a")) {
    ++files;
    EXPECT_EQ(FileBytes(f.path().string()), FileBytes((dir / "b" / f.path().filename()).string())) << f.path();
  }
  EXPECT_EQ(files, Shipped().size());
  // One bad sound among good ones: no file at all.
  std::ifstream in(kRecipes);
  json doc = json::parse(in);
  doc["sounds"][1]["layers"][0]["wave"] = "buzz";
  std::ofstream(dir / "bad.json") << doc.dump();
  errors.clear();
  EXPECT_FALSE(tools::RenderSoundRecipes((dir / "bad.json").string(), (dir / "c").string(), written, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("field \"wave\""), std::string::npos) << errors[0];
  EXPECT_FALSE(fs::exists(dir / "c"));
  fs::remove_all(dir);
}
