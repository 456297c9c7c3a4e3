// Colour scheme recipes: what the generator accepts is an asset file whose
// ids are all different and whose colours are all "#RRGGBB".
#include <set>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "game/authoring/scheme_recipe.h"

namespace {

// Parses the fuzz bytes as JSON, gives the result to the recipe generator and aborts the run when
// the outcome breaks its rules. A refusal must carry a reason; an accepted recipe must have unique
// asset ids and well-formed scheme colours. Here "#12aB9f" passes, while "#12aB9" fails because it
// has six characters and not seven.
bool IsColour(const nlohmann::json& c) {
  if (!c.is_string()) return false;
  const std::string s = c.get<std::string>();
  if (s.size() != 7 || s[0] != '#') return false;
  for (size_t i = 1; i < s.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  // With exceptions turned off, malformed JSON comes back as a discarded value, which ends this
  // input quietly.
  nlohmann::json recipe = nlohmann::json::parse(data, data + size, nullptr, false);
  if (recipe.is_discarded()) return 0;
  std::string error;
  auto out = game::SchemeRecipe::Generate(recipe, error);
  if (!out) {
    if (error.empty()) fuzz::Fail("a refused recipe gave no reason");
    return 0;
  }
  std::set<std::string> ids;
  for (const nlohmann::json& a : (*out)["assets"]) {
    // The insert reports false for an id already in the set.
    if (!ids.insert(a["id"].get<std::string>()).second) fuzz::Fail("two assets have the id " + a["id"].dump());
    if (a["class"] != "ColorSchemeSO") continue;
    for (const nlohmann::json& e : a["fields"]["elements"])
      for (const nlohmann::json& el : e["elements"])
        for (const nlohmann::json& c : el["colorData"])
          if (!IsColour(c)) fuzz::Fail("a scheme colour is " + c.dump());
  }
  return 0;
}
