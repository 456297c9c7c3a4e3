// The authoring tool.
//
//   rollsmash_author --check [--content DIR]
//   rollsmash_author --generate RECIPE --out FILE [--seed N]
//   rollsmash_author --generate-schemes RECIPE --out FILE
//   rollsmash_author --render-sounds RECIPE --out DIR
//
// --check loads the content folder (default: content/ of the sources) with
// the game's own loaders, going on past each problem, then validates every
// scene and template against what the game relies on (see
// game/authoring/content_check.h); it prints one line per problem (file,
// line where known, object path, field) and exits 1 when there is any, 0
// when there is none.
//
// --generate writes the level content of a recipe (see
// game/authoring/level_recipe.h) as a template file; the same recipe and
// seed give the same file, byte for byte. A bad recipe writes nothing; what
// a good one asked for and did not get (a hazard in a shooter's lane) is a
// warning on standard error.
// --generate-schemes does the same for a colour-scheme asset file (see
// game/authoring/scheme_recipe.h).
// --render-sounds renders every sound recipe of a file (see
// game/authoring/sound_recipe.h) into DIR as <name>.ogg or <name>.wav, the
// same bytes on every run; a recipe file with any error writes nothing.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "game/authoring/content_check.h"
#include "game/authoring/level_recipe.h"
#include "game/authoring/scheme_recipe.h"
#include "tools/sound_files.h"

namespace {

int Usage(const char* self) {
  std::fprintf(stderr, "usage: %s --check [--content DIR]\n       %s --generate RECIPE --out FILE [--seed N]\n       %s --generate-schemes RECIPE --out FILE\n       %s --render-sounds RECIPE --out DIR\n", self, self, self, self);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string content = std::string(RS_SOURCE_DIR) + "/content";
  bool check = false;
  std::string recipe, schemes, sounds, out;
  std::optional<uint32_t> seed;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--check") {
      check = true;
    } else if (args[i] == "--content" && i + 1 < args.size()) {
      content = args[++i];
    } else if (args[i] == "--generate" && i + 1 < args.size()) {
      recipe = args[++i];
    } else if (args[i] == "--generate-schemes" && i + 1 < args.size()) {
      schemes = args[++i];
    } else if (args[i] == "--render-sounds" && i + 1 < args.size()) {
      sounds = args[++i];
    } else if (args[i] == "--out" && i + 1 < args.size()) {
      out = args[++i];
    } else if (args[i] == "--seed" && i + 1 < args.size()) {
      char* end = nullptr;
      const std::string& v = args[++i];
      unsigned long long s = std::strtoull(v.c_str(), &end, 10);
      if (v.empty() || *end || v[0] == '-' || s > 0xffffffffull) {
        std::fprintf(stderr, "--seed needs a number from 0 to 4294967295\n");
        return 2;
      }
      seed = static_cast<uint32_t>(s);
    } else if (args[i] == "--help" || args[i] == "-h") {
      Usage(argv[0]);
      return 0;
    } else {
      std::fprintf(stderr, "unknown option %s\n", args[i].c_str());
      return Usage(argv[0]);
    }
  }
  if (!sounds.empty()) {
    if (out.empty() || !recipe.empty() || !schemes.empty()) return Usage(argv[0]);
    std::vector<std::string> written, errors;
    const bool ok = tools::RenderSoundRecipes(sounds, out, written, errors);
    for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    for (const std::string& w : written) std::printf("wrote %s/%s\n", out.c_str(), w.c_str());
    return ok ? 0 : 1;
  }
  if (!recipe.empty() || !schemes.empty()) {
    if (out.empty() || (!recipe.empty() && !schemes.empty())) return Usage(argv[0]);
    std::string error;
    std::vector<std::string> warnings;
    const bool ok = recipe.empty() ? game::SchemeRecipe::GenerateFile(schemes, out, error)
                                   : game::LevelRecipe::GenerateFile(recipe, out, seed, error, &warnings);
    for (const std::string& w : warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());
    if (!ok) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    std::printf("wrote %s\n", out.c_str());
    return 0;
  }
  if (!check) return Usage(argv[0]);
  const auto problems = game::ContentCheck(content).Run();
  for (const auto& p : problems) std::printf("%s\n", p.Text().c_str());
  std::printf("%zu problem%s in %s\n", problems.size(), problems.size() == 1 ? "" : "s", content.c_str());
  return problems.empty() ? 0 : 1;
}
