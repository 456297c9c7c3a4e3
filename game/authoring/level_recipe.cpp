#include "game/authoring/level_recipe.h"

#include <cmath>
#include <fstream>

#include "platform/file_replace.h"

namespace game {
namespace {

using nlohmann::json;

constexpr int kMaxCount = 50;
constexpr float kHazardY = 0.6f, kPickupY = 0.6f;
constexpr float kLaneHalf = 3.5f;  // hazards and pickups stay within ±this on a wide road

// A small seeded generator of our own, so the output never depends on the
// standard library's distributions.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t Next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  float Range(float a, float b) { return a + (b - a) * static_cast<float>((Next() >> 40) / double(1ull << 24)); }
  int Int(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }

 private:
  uint64_t s_;
};

double R2(float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; }
json Vec(float x, float y, float z) { return json::array({R2(x), R2(y), R2(z)}); }

json Box(const std::string& name, float x, float y, float z, float sx, float sy, float sz, const std::string& material) {
  return {{"name", name},
          {"position", Vec(x, y, z)},
          {"scale", Vec(sx, sy, sz)},
          {"components",
           json::array({{{"class", "MeshRenderer"}, {"fields", {{"primitive", "Cube"}, {"material", {{"asset", material}}}}}},
                        {{"class", "BoxCollider"}}})}};
}

json Hazard(const std::string& name, float x, float z) {
  json body = Box("Body", 0, 0, 0, 1.2f, 1.2f, 1.2f, "game.hazard");
  body.erase("position");
  return {{"name", name},
          {"position", Vec(x, kHazardY, z)},
          {"layer", "Hazard"},
          {"components", json::array({{{"class", "DeadlyTrap"}}})},
          {"children", json::array({body})}};
}

json Pickup(const std::string& name, float x, float z) {
  return {{"name", name},
          {"position", Vec(x, kPickupY, z)},
          {"components", json::array({{{"class", "SizeIncrease"}},
                                      {{"class", "SphereCollider"}, {"fields", {{"isTrigger", true}, {"radius", 0.5}}}}})}};
}

// Reads recipe numbers with the field's name in every error.
struct Reader {
  std::string& error;
  bool Number(const json& o, const std::string& where, const char* key, float& out, float lo, float hi, bool required) {
    auto it = o.find(key);
    if (it == o.end()) {
      if (required) error = where + ": '" + key + "' is missing";
      return !required;
    }
    if (!it->is_number()) return error = where + ": '" + key + "' must be a number", false;
    float v = it->get<float>();
    if (!(v >= lo && v <= hi)) {
      error = where + ": '" + key + "' must be from " + std::to_string(static_cast<int>(lo)) + " to " +
              std::to_string(static_cast<int>(hi));
      return false;
    }
    out = v;
    return true;
  }
  bool Count(const json& o, const std::string& where, const char* key, int& out, int lo, bool required) {
    float v = static_cast<float>(out);
    if (!Number(o, where, key, v, static_cast<float>(lo), kMaxCount, required)) return false;
    if (v != std::floor(v)) return error = where + ": '" + key + "' must be a whole number", false;
    out = static_cast<int>(v);
    return true;
  }
  // A text field; "" when missing.
  bool Text(const json& o, const std::string& where, const char* key, std::string& out) {
    auto it = o.find(key);
    if (it == o.end()) return out.clear(), true;
    if (!it->is_string()) return error = where + ": '" + key + "' must be a string", false;
    out = it->get<std::string>();
    return true;
  }
  bool Known(const json& o, const std::string& where, std::initializer_list<const char*> keys) {
    for (auto& [k, v] : o.items()) {
      bool ok = false;
      for (const char* key : keys) ok |= k == key;
      if (!ok) return error = where + ": unknown key '" + k + "'", false;
    }
    return true;
  }
};

}  // namespace

std::optional<json> LevelRecipe::Generate(const json& recipe, std::optional<uint32_t> seedOverride, std::string& error) {
  Reader rd{error};
  if (!recipe.is_object()) return error = "a recipe is a JSON object", std::nullopt;
  if (!rd.Known(recipe, "recipe", {"name", "seed", "road", "hazards", "pickups", "variants"})) return std::nullopt;
  if (!recipe.contains("name") || !recipe["name"].is_string() || recipe["name"].get<std::string>().empty())
    return error = "recipe: 'name' must be a non-empty string", std::nullopt;
  // Read as a double: a float holds whole numbers exactly only up to 2^24.
  uint32_t recipeSeed = 0;
  if (recipe.contains("seed")) {
    const json& s = recipe["seed"];
    const double d = s.is_number() ? s.get<double>() : -1;
    if (!(d >= 0 && d <= 4294967295.0) || d != std::floor(d))
      return error = "recipe: 'seed' must be a whole number from 0 to 4294967295", std::nullopt;
    recipeSeed = static_cast<uint32_t>(d);
  }
  Rng rng(seedOverride ? *seedOverride : recipeSeed);

  json children = json::array();
  children.push_back({{"name", "StartPos"}, {"position", Vec(0, 0.5f, 2)}});

  // Road.
  if (!recipe.contains("road") || !recipe["road"].is_array() || recipe["road"].empty())
    return error = "recipe: 'road' must list at least one piece", std::nullopt;
  json road = json::array();
  float z = 0;
  for (size_t i = 0; i < recipe["road"].size(); ++i) {
    const json& p = recipe["road"][i];
    const std::string where = "road[" + std::to_string(i) + "]";
    if (!p.is_object()) return error = where + ": a piece is an object", std::nullopt;
    if (!rd.Known(p, where, {"piece", "length"})) return std::nullopt;
    std::string kind;
    if (!rd.Text(p, where, "piece", kind)) return std::nullopt;
    float width = kind == "straight" ? 10.f : kind == "narrow" ? 6.f : 0.f;
    if (width == 0) return error = where + ": unknown piece '" + kind + "' (straight, narrow)", std::nullopt;
    float length = 0;
    if (!rd.Number(p, where, "length", length, 2, 500, true)) return std::nullopt;
    char name[32];
    std::snprintf(name, sizeof name, "Road%02zu", i);
    json piece = Box(name, 0, -0.25f, z + length / 2, width, 0.5f, length, "game.road");
    piece["layer"] = "Ground";
    road.push_back(piece);
    z += length;
  }
  const float roadEnd = z;
  children.push_back({{"name", "Road"}, {"children", road}});

  // Hazards of the content.
  int hazardIndex = 0;
  auto addHazard = [&](json& into, float x, float hz) {
    into.push_back(Hazard("Trap" + std::to_string(++hazardIndex), x, hz));
  };
  if (recipe.contains("hazards")) {
    if (!recipe["hazards"].is_array()) return error = "recipe: 'hazards' must be a list", std::nullopt;
    for (size_t i = 0; i < recipe["hazards"].size(); ++i) {
      const json& h = recipe["hazards"][i];
      const std::string where = "hazards[" + std::to_string(i) + "]";
      if (!h.is_object()) return error = where + ": a pattern is an object", std::nullopt;
      if (!rd.Known(h, where, {"pattern", "count", "at", "every", "from", "to"})) return std::nullopt;
      std::string pattern;
      if (!rd.Text(h, where, "pattern", pattern)) return std::nullopt;
      int count = 1;
      float at = 0, every = 6, from = 0, to = roadEnd;
      if (pattern == "line" || pattern == "zigzag" || pattern == "gate") {
        if (!rd.Number(h, where, "at", at, 0, roadEnd, true)) return std::nullopt;
      }
      if (pattern == "line") {
        count = 3;
        if (!rd.Count(h, where, "count", count, 1, false)) return std::nullopt;
        if (count > 4) return error = where + ": a line holds at most 4 hazards, so one lane stays free", std::nullopt;
        const int lanes = count + 1, free = rng.Int(lanes);
        for (int l = 0, placed = 0; l < lanes; ++l)
          if (l != free && placed < count) {
            addHazard(children, -kLaneHalf + 2 * kLaneHalf * static_cast<float>(l) / static_cast<float>(lanes - 1), at);
            ++placed;
          }
      } else if (pattern == "zigzag") {
        count = 4;
        if (!rd.Count(h, where, "count", count, 1, false) || !rd.Number(h, where, "every", every, 2, 100, false))
          return std::nullopt;
        const float side = rng.Int(2) ? 1.f : -1.f;
        for (int k = 0; k < count; ++k) addHazard(children, (k % 2 ? -side : side) * 2.f, at + every * static_cast<float>(k));
      } else if (pattern == "gate") {
        const float gap = rng.Range(-2.f, 2.f);
        addHazard(children, gap - 2.2f, at);
        addHazard(children, gap + 2.2f, at);
      } else if (pattern == "random") {
        count = 3;
        if (!rd.Count(h, where, "count", count, 1, false) || !rd.Number(h, where, "from", from, 0, roadEnd, false) ||
            !rd.Number(h, where, "to", to, 0, roadEnd, false))
          return std::nullopt;
        if (to < from) return error = where + ": 'to' is before 'from'", std::nullopt;
        for (int k = 0; k < count; ++k) {
          const float x = rng.Range(-kLaneHalf, kLaneHalf), hz = rng.Range(from, to);
          addHazard(children, x, hz);
        }
      } else {
        return error = where + ": unknown pattern '" + pattern + "' (line, zigzag, gate, random)", std::nullopt;
      }
    }
  }

  // Pickups.
  if (recipe.contains("pickups")) {
    const json& p = recipe["pickups"];
    if (!p.is_object()) return error = "pickups: an object with 'count', 'from', 'to'", std::nullopt;
    if (!rd.Known(p, "pickups", {"count", "from", "to"})) return std::nullopt;
    int count = 0;
    float from = 0, to = roadEnd;
    if (!rd.Count(p, "pickups", "count", count, 0, true) || !rd.Number(p, "pickups", "from", from, 0, roadEnd, false) ||
        !rd.Number(p, "pickups", "to", to, 0, roadEnd, false))
      return std::nullopt;
    if (to < from) return error = "pickups: 'to' is before 'from'", std::nullopt;
    for (int k = 0; k < count; ++k) {
      const float x = rng.Range(-kLaneHalf, kLaneHalf), pz = rng.Range(from, to);
      children.push_back(Pickup("Size" + std::to_string(k + 1), x, pz));
    }
  }

  // Variants.
  int variants = 3, variantHazards = 1;
  if (recipe.contains("variants")) {
    const json& v = recipe["variants"];
    if (!v.is_object()) return error = "variants: an object with 'count' and 'hazards'", std::nullopt;
    if (!rd.Known(v, "variants", {"count", "hazards"})) return std::nullopt;
    if (!rd.Count(v, "variants", "count", variants, 3, false) || !rd.Count(v, "variants", "hazards", variantHazards, 0, false))
      return std::nullopt;
  }
  for (int k = 0; k < variants; ++k) {
    json inside = json::array();
    for (int n = 0; n < variantHazards; ++n) {
      const float x = rng.Range(-kLaneHalf, kLaneHalf), vz = rng.Range(std::min(10.f, roadEnd), roadEnd);
      inside.push_back(Hazard("VarTrap" + std::to_string(n + 1), x, vz));
    }
    children.push_back({{"name", "Var" + std::to_string(k + 1)}, {"active", false}, {"children", inside}});
  }

  json line = Box("Line", 0, -0.95f, 0, 9, 0.05f, 0.6f, "game.finish");
  line["components"].erase(1);  // the line is only drawn
  children.push_back({{"name", "Finish"},
                      {"position", Vec(0, 1, roadEnd)},
                      {"components", json::array({{{"class", "BoxCollider"}, {"fields", {{"isTrigger", true}, {"size", Vec(12, 3, 1)}}}},
                                                  {{"class", "FinishTrigger"}}})},
                      {"children", json::array({line})}});
  return json{{"object", {{"name", recipe["name"]}, {"children", children}}}};
}

bool LevelRecipe::GenerateFile(const std::string& recipePath, const std::string& outPath, std::optional<uint32_t> seed,
                               std::string& error) {
  std::ifstream in(recipePath, std::ios::binary);
  if (!in) return error = recipePath + ": cannot be read", false;
  json recipe = json::parse(in, nullptr, false);
  if (recipe.is_discarded()) return error = recipePath + ": is not valid JSON", false;
  std::string why;
  auto out = Generate(recipe, seed, why);
  if (!out) return error = recipePath + ": " + why, false;
  return platform::ReplaceFile(outPath, [&](std::ostream& f) { f << out->dump(1) << '\n'; }, error);
}

}  // namespace game
