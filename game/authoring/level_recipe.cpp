#include "game/authoring/level_recipe.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "platform/base/content_file.h"
#include "platform/base/file_replace.h"

namespace game {
namespace {

using nlohmann::json;

constexpr int kMaxCount = 50;
// Half the height of a 1.2 hazard block, so it stands on the road, whose top is at y 0.
constexpr float kHazardY = 0.6f, kPickupY = 0.6f;
constexpr float kLaneHalf = 3.5f;  // hazards and pickups stay within ±this on a wide road
constexpr float kLaneEdge = 1.5f;  // a lane's centre keeps this far from the road's edge
constexpr int kMaxShooters = 4;    // one shared firing trigger per shooter of a content
// A shot keeps its lane and height (position x and y, and every rotation,
// frozen) even when it touches something.
constexpr int kShotConstraints = 2 | 4 | 16 | 32 | 64;
// Hazards closer than this to a shooter's lane, behind it, would stop its
// shots: the lane is kept clear of them.
constexpr float kShotLaneClear = 1.4f;
// StartPos is written with z 2 as a literal, so the two must change together.
constexpr float kStartZ = 2;        // where the ball appears ("StartPos")
constexpr float kHazardHalf = 0.6f; // half the size of a hazard block or turret
constexpr float kFinishHalf = 0.5f; // half the finish trigger's depth
// Hazards keep clear of the ball where it appears (its radius and a little
// room to start steering) and of the finish trigger.
constexpr float kFirstHazardZ = kStartZ + 0.5f + kHazardHalf + 2;
// Comes to 1.1, while kFirstHazardZ above comes to 5.1: on a road 30 long, hazards may stand from
// z 5.1 to 28.9.
constexpr float kFinishClear = kFinishHalf + kHazardHalf;
// The narrowest free lane of a line that a ball of the starting size, with
// some room, rolls through.
constexpr float kPassWidth = 1.6f;
constexpr float kMinRoad = 20;  // the start, the variants' hazards from z 10, and the finish

// A small seeded generator of our own, so the output never depends on the
// standard library's distributions.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  // Adds a fixed step to the state and scrambles a copy of it. The arithmetic is unsigned 64-bit,
  // where overflow wraps by definition, so a seed gives the same sequence on every platform.
  uint64_t Next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // The top 24 bits divided by 2^24 give a fraction from 0 to just under 1, which a float holds
  // exactly. Equal bounds return that value but still use up a draw.
  float Range(float a, float b) { return a + (b - a) * static_cast<float>((Next() >> 40) / double(1ull << 24)); }
  int Int(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }

 private:
  uint64_t s_;
};

// Works in double so that the JSON shows 0.35 rather than the longer expansion of the nearest
// float.
double R2(float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; }
// A place or length for a message: at most two decimals, no trailing zeros.
std::string Num(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", R2(v));
  std::string s = text;
  // The text always has a decimal point, which stops the stripping: "20.00" becomes "20." and then
  // "20", not "2".
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}
json Vec(float x, float y, float z) { return json::array({R2(x), R2(y), R2(z)}); }

json Box(const std::string& name, float x, float y, float z, float sx, float sy, float sz, const std::string& material) {
  // The renderer comes before the collider; Generate removes the collider of the finish line by
  // its index, 1.
  return {{"name", name},
          {"position", Vec(x, y, z)},
          {"scale", Vec(sx, sy, sz)},
          {"components",
           json::array({{{"class", "MeshRenderer"}, {"fields", {{"primitive", "Cube"}, {"material", {{"asset", material}}}}}},
                        {{"class", "BoxCollider"}}})}};
}

// A static hazard hears only the contacts of colliders on its own object, so
// its root carries a box of the body's size; the body child keeps its own,
// the one a broken ball's pieces are told to ignore.
json TrapCollider(float sx, float sy, float sz) {
  return {{"class", "BoxCollider"}, {"fields", {{"size", Vec(sx, sy, sz)}}}};
}

json Hazard(const std::string& name, float x, float z) {
  // The body must be the first child and keep its solid collider, since ContentCheck looks for one
  // there. It lies at the root's origin, so its position is dropped.
  json body = Box("Body", 0, 0, 0, 1.2f, 1.2f, 1.2f, "game.hazard");
  body.erase("position");
  return {{"name", name},
          {"position", Vec(x, kHazardY, z)},
          {"layer", "Hazard"},
          {"components", json::array({{{"class", "DeadlyTrap"}}, TrapCollider(1.2f, 1.2f, 1.2f)})},
          {"children", json::array({body})}};
}

// Like Box but without a collider, for parts that are only drawn.
json Shape(const std::string& name, const char* primitive, float x, float y, float z, float sx, float sy, float sz,
          const std::string& material) {
  return {{"name", name},
          {"position", Vec(x, y, z)},
          {"scale", Vec(sx, sy, sz)},
          {"components", json::array({{{"class", "MeshRenderer"},
                                       {"fields", {{"primitive", primitive}, {"material", {{"asset", material}}}}}}})}};
}

json Pickup(const std::string& name, float x, float z) {
  json look = Shape("Look", "Sphere", 0, 0, 0, 0.7f, 0.7f, 0.7f, "levels.pickup");
  look.erase("position");
  return {{"name", name},
          {"position", Vec(x, kPickupY, z)},
          {"components", json::array({{{"class", "SizeIncrease"}},
                                      {{"class", "SphereCollider"}, {"fields", {{"isTrigger", true}, {"radius", 0.5}}}}})},
          {"children", json::array({look})}};
}

// A rail along a railed piece's edge: a long hazard the ball must not touch.
json Rail(const std::string& name, float x, float z, float length) {
  // The rail is 0.8 high and centred at y 0.4, so its bottom is at y 0. Its name does not start
  // with "Trap", so clearing the firing lanes leaves it in place.
  json body = Box("Body", 0, 0, 0, 0.4f, 0.8f, length, "game.hazard");
  body.erase("position");
  return {{"name", name},
          {"position", Vec(x, 0.4f, z)},
          {"layer", "Hazard"},
          {"components", json::array({{{"class", "DeadlyTrap"}}, TrapCollider(0.4f, 0.8f, length)})},
          {"children", json::array({body})}};
}

// A turret in a lane that fires hazard balls back up the lane, towards the
// rolling ball, each time its timer raises its trigger. The turret is a
// hazard itself, so where hazards are switched off its timer stops too.
// The aim variable lies far behind the road, so a shot keeps to its lane.
json Turret(const std::string& name, int index, float x, float z, float every, float speed) {
  json body = Box("Body", 0, 0, 0, 1.2f, 1.2f, 1.2f, "game.hazard");
  body.erase("position");
  json barrel = Shape("Barrel", "Cylinder", 0, 0.2f, -0.7f, 0.5f, 0.5f, 0.5f, "levels.rail");
  barrel["rotation"] = Vec(90, 0, 0);
  // The turret's timer raises this trigger and the muzzle's Shooter names it as its clickDown; the
  // index gives each turret its own.
  const std::string trigger = "levels.shoot" + std::to_string(index);
  json shotBody = {{"name", "Body"},
                   {"scale", Vec(0.9f, 0.9f, 0.9f)},
                   {"components", json::array({{{"class", "MeshRenderer"},
                                                {"fields", {{"primitive", "Sphere"}, {"material", {{"asset", "game.hazard"}}}}}},
                                               {{"class", "SphereCollider"}, {"fields", {{"radius", 0.5}}}}})}};
  // Inactive, as it serves as the template that the Shooter clones. ContentCheck requires its
  // Rigidbody.
  json shot = {{"name", "Shot"},
               {"active", false},
               {"layer", "Hazard"},
               {"components", json::array({{{"class", "Rigidbody"}, {"fields", {{"mass", 1}, {"useGravity", false}, {"constraints", kShotConstraints}}}},
                                           {{"class", "DeadlyTrap"}},
                                           {{"class", "TriggerToDestroy"},
                                            {"fields", {{"onStart", true}, {"delayFromStart", {{"constantValue", 6}}}}}}})},
               {"children", json::array({shotBody})}};
  // Sits 1.5 in front of the turret's centre, beyond the body's half depth of 0.6. The template
  // path starts at the content, as in "Shooter1/Shot", so the turret has to be a direct child of
  // the content.
  json muzzle = {{"name", "Muzzle"},
                 {"position", Vec(0, 0, -1.5f)},
                 {"components", json::array({{{"class", "Shooter"},
                                              {"fields", {{"ballSpeed", R2(speed)},
                                                          {"ballTemplate", {{"object", name + "/Shot"}}},
                                                          {"cursord", {{"asset", "levels.aimBack"}}},
                                                          {"clickDown", {{"asset", trigger}}}}}}})}};
  return {{"name", name},
          {"position", Vec(x, kHazardY, z)},
          {"layer", "Hazard"},
          {"components", json::array({{{"class", "DeadlyTrap"}},
                                      {{"class", "TriggerOnTimer"},
                                       {"fields", {{"trigger", {{"asset", trigger}}},
                                                   {"loop", true},
                                                   {"time", {{"constantValue", R2(every)}}}}}},
                                      TrapCollider(1.2f, 1.2f, 1.2f)})},
          {"children", json::array({body, barrel, muzzle, shot})}};
}

// Scenery beside the road: trees, rocks and pillars, drawn only.
json Scenery(const std::string& name, const std::string& kind, float x, float z, float size, float turn) {
  json o = {{"name", name}, {"position", Vec(x, 0, z)}, {"rotation", Vec(0, turn, 0)}};
  json parts = json::array();
  if (kind == "tree") {
    parts.push_back(Shape("Trunk", "Cylinder", 0, 0.8f * size, 0, 0.35f * size, 0.8f * size, 0.35f * size, "levels.trunk"));
    parts.push_back(Shape("Crown", "Sphere", 0, 2.1f * size, 0, 1.8f * size, 1.8f * size, 1.8f * size, "levels.leaf"));
  } else if (kind == "rock") {
    parts.push_back(Shape("Stone", "Cube", 0, 0.3f * size, 0, 1.4f * size, 0.8f * size, 1.1f * size, "levels.rock"));
  } else {
    // Reached for any kind other than the two above, so Generate must reject unknown kinds first.
    // The column runs from y 0 to 3.2 times the size, and the cap's centre sits just above its
    // top.
    parts.push_back(Shape("Column", "Cube", 0, 1.6f * size, 0, 0.7f * size, 3.2f * size, 0.7f * size, "levels.rail"));
    parts.push_back(Shape("Cap", "Sphere", 0, 3.4f * size, 0, 0.9f * size, 0.9f * size, 0.9f * size, "game.finish"));
  }
  o["children"] = parts;
  return o;
}

struct ShotLane {
  float x, z;  // the turret's lane and place; its shots fly towards smaller z
};
// The index of the first lane whose shots would hit a hazard at (x, z); -1: none.
int ShotLaneAt(const std::vector<ShotLane>& lanes, float x, float z) {
  for (size_t i = 0; i < lanes.size(); ++i)
    if (z < lanes[i].z && std::abs(x - lanes[i].x) < kShotLaneClear) return static_cast<int>(i);
  return -1;
}
bool InShotLane(const std::vector<ShotLane>& lanes, float x, float z) { return ShotLaneAt(lanes, x, z) >= 0; }

// The road laid so far: each piece's span and width, for placing things
// within the lanes of the piece they stand on.
struct RoadSpan {
  // Spans join end to end from z 0. The lookups below include both ends, so a z on a joint belongs
  // to the earlier piece.
  float z0, z1, width;
  bool rails = false;
};
bool RailedAt(const std::vector<RoadSpan>& road, float z) {
  for (const RoadSpan& s : road)
    if (z >= s.z0 && z <= s.z1) return s.rails;
  return false;
}
float LaneHalfAt(const std::vector<RoadSpan>& road, float z) {
  // A straight piece, 10 wide, gives 3.5; a narrow one, 6 wide, gives 3 - 1.5 = 1.5.
  for (const RoadSpan& s : road)
    if (z >= s.z0 && z <= s.z1) return std::min(kLaneHalf, s.width / 2 - kLaneEdge);
  return kLaneHalf;
}
float RoadHalfAt(const std::vector<RoadSpan>& road, float z) {
  for (const RoadSpan& s : road)
    if (z >= s.z0 && z <= s.z1) return s.width / 2;
  // Scenery runs on past the road's end, where the last piece's width still applies.
  return road.empty() ? 5.f : road.back().width / 2;
}

// Reads recipe numbers with the field's name in every error.
struct Reader {
  std::string& error;
  bool Number(const json& o, const std::string& where, const char* key, float& out, float lo, float hi, bool required) {
    auto it = o.find(key);
    // A missing optional value succeeds and leaves out as it was, so callers set the default
    // beforehand.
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
    // Starts from the current count, which thus survives as the default. Counts stop at 50, well
    // inside what a float holds exactly; 3.0 is accepted and 2.5 refused.
    float v = static_cast<float>(out);
    if (!Number(o, where, key, v, static_cast<float>(lo), kMaxCount, required)) return false;
    if (v != std::floor(v)) return error = where + ": '" + key + "' must be a whole number", false;
    out = static_cast<int>(v);
    return true;
  }
  // A text field; "" when missing.
  bool Text(const json& o, const std::string& where, const char* key, std::string& out) {
    auto it = o.find(key);
    // A missing text passes here; for a piece or a pattern the caller then reports the empty name
    // as unknown.
    if (it == o.end()) return out.clear(), true;
    if (!it->is_string()) return error = where + ": '" + key + "' must be a string", false;
    out = it->get<std::string>();
    return true;
  }
  bool Known(const json& o, const std::string& where, std::initializer_list<const char*> keys) {
    // Callers make sure o is an object first. A misspelt optional key is caught here instead of
    // being silently replaced by its default.
    for (auto& [k, v] : o.items()) {
      bool ok = false;
      for (const char* key : keys) ok |= k == key;
      if (!ok) return error = where + ": unknown key '" + k + "'", false;
    }
    return true;
  }
};

}  // namespace

std::optional<json> LevelRecipe::Generate(const json& recipe, std::optional<uint32_t> seedOverride, std::string& error,
                                          std::vector<std::string>* warnings) {
  Reader rd{error};
  if (!recipe.is_object()) return error = "a recipe is a JSON object", std::nullopt;
  if (!rd.Known(recipe, "recipe", {"name", "seed", "road", "hazards", "pickups", "shooters", "scenery", "variants"})) return std::nullopt;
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
  std::vector<RoadSpan> spans;
  float z = 0;
  int railIndex = 0;
  for (size_t i = 0; i < recipe["road"].size(); ++i) {
    const json& p = recipe["road"][i];
    const std::string where = "road[" + std::to_string(i) + "]";
    if (!p.is_object()) return error = where + ": a piece is an object", std::nullopt;
    if (!rd.Known(p, where, {"piece", "length", "rails"})) return std::nullopt;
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
    bool railed = false;
    if (p.contains("rails")) {
      if (!p["rails"].is_boolean()) return error = where + ": 'rails' must be true or false", std::nullopt;
      railed = p["rails"].get<bool>();
      if (railed)
        for (float side : {-1.f, 1.f})
          children.push_back(Rail("Rail" + std::to_string(++railIndex), side * (width / 2 + 0.2f), z + length / 2, length));
    }
    spans.push_back({z, z + length, width, railed});
    z += length;
  }
  const float roadEnd = z;
  children.push_back({{"name", "Road"}, {"children", road}});
  const float lastHazardZ = roadEnd - kFinishClear;
  // Hazards placed from `first` to `last` (named by `fields`) must keep off
  // the ball's start and off the finish line.
  auto onRoad = [&](const std::string& where, const std::string& fields, float first, float last) {
    if (first < kFirstHazardZ) {
      error = where + ": " + fields + " puts a hazard at z " + Num(first) + ", on the ball's start (z " + Num(kStartZ) +
              "); hazards begin at z " + Num(kFirstHazardZ);
      return false;
    }
    if (last > lastHazardZ) {
      error = where + ": " + fields + " puts a hazard at z " + Num(last) + ", " +
              (last > roadEnd ? "past the road's end" : "on the finish line") + " at z " + Num(roadEnd) +
              "; hazards end by z " + Num(lastHazardZ);
      return false;
    }
    return true;
  };

  // Hazards of the content.
  int hazardIndex = 0;
  std::string origin;                             // the pattern being placed
  std::map<std::string, std::string> originOf;  // hazard name -> its pattern
  auto addHazard = [&](json& into, float x, float hz) {
    const std::string name = "Trap" + std::to_string(++hazardIndex);
    originOf[name] = origin;
    into.push_back(Hazard(name, x, hz));
  };
  if (recipe.contains("hazards")) {
    if (!recipe["hazards"].is_array()) return error = "recipe: 'hazards' must be a list", std::nullopt;
    for (size_t i = 0; i < recipe["hazards"].size(); ++i) {
      const json& h = recipe["hazards"][i];
      const std::string where = "hazards[" + std::to_string(i) + "]";
      origin = where;
      if (!h.is_object()) return error = where + ": a pattern is an object", std::nullopt;
      if (!rd.Known(h, where, {"pattern", "count", "at", "every", "from", "to"})) return std::nullopt;
      std::string pattern;
      if (!rd.Text(h, where, "pattern", pattern)) return std::nullopt;
      int count = 1;
      float at = 0, every = 6, from = std::min(kFirstHazardZ, lastHazardZ), to = std::max(from, lastHazardZ);
      if (pattern == "line" || pattern == "zigzag" || pattern == "gate") {
        if (!rd.Number(h, where, "at", at, 0, roadEnd, true)) return std::nullopt;
      }
      if ((pattern == "line" || pattern == "gate") && !onRoad(where, "'at'", at, at)) return std::nullopt;
      if (pattern == "line") {
        count = 3;
        if (!rd.Count(h, where, "count", count, 1, false)) return std::nullopt;
        if (count > 4) return error = where + ": a line holds at most 4 hazards, so one lane stays free", std::nullopt;
        const int lanes = count + 1, free = rng.Int(lanes);
        const float half = LaneHalfAt(spans, at);
        // Between rails the ball cannot go round a line: its free lane may
        // fall between two hazards and must then let the ball through.
        if (RailedAt(spans, at) && count >= 2 && 2 * (2 * half / static_cast<float>(count)) - 2 * kHazardHalf < kPassWidth)
          return error = where + ": 'count' " + std::to_string(count) + " leaves no free lane the ball fits through between the rails of the " +
                         Num(2 * RoadHalfAt(spans, at)) + " wide road at z " + Num(at),
                 std::nullopt;
        for (int l = 0, placed = 0; l < lanes; ++l)
          if (l != free && placed < count) {
            addHazard(children, -half + 2 * half * static_cast<float>(l) / static_cast<float>(lanes - 1), at);
            ++placed;
          }
      } else if (pattern == "zigzag") {
        count = 4;
        if (!rd.Count(h, where, "count", count, 1, false) || !rd.Number(h, where, "every", every, 2, 100, false))
          return std::nullopt;
        if (!onRoad(where, "'at'", at, at) ||
            !onRoad(where, "'at' + ('count' - 1) x 'every'", at, at + every * static_cast<float>(count - 1)))
          return std::nullopt;
        const float side = rng.Int(2) ? 1.f : -1.f;
        for (int k = 0; k < count; ++k) {
          const float hz = at + every * static_cast<float>(k);
          addHazard(children, (k % 2 ? -side : side) * std::min(2.f, LaneHalfAt(spans, hz)), hz);
        }
      } else if (pattern == "gate") {
        const float half = LaneHalfAt(spans, at);
        const float gap = rng.Range(-std::min(2.f, half), std::min(2.f, half));
        addHazard(children, gap - 2.2f, at);
        addHazard(children, gap + 2.2f, at);
      } else if (pattern == "random") {
        count = 3;
        if (!rd.Count(h, where, "count", count, 1, false) || !rd.Number(h, where, "from", from, 0, roadEnd, false) ||
            !rd.Number(h, where, "to", to, 0, roadEnd, false))
          return std::nullopt;
        if (to < from) return error = where + ": 'to' is before 'from'", std::nullopt;
        if (!onRoad(where, "'from'", from, from) || !onRoad(where, "'to'", to, to)) return std::nullopt;
        for (int k = 0; k < count; ++k) {
          const float x = rng.Range(-1.f, 1.f), hz = rng.Range(from, to);
          addHazard(children, x * LaneHalfAt(spans, hz), hz);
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
      const float x = rng.Range(-1.f, 1.f), pz = rng.Range(from, to);
      children.push_back(Pickup("Size" + std::to_string(k + 1), x * LaneHalfAt(spans, pz), pz));
    }
  }

  // Shooters: each a turret in a lane with a firing period and shot speed.
  std::vector<ShotLane> shotLanes;
  if (recipe.contains("shooters")) {
    const json& list = recipe["shooters"];
    if (!list.is_array()) return error = "recipe: 'shooters' must be a list", std::nullopt;
    if (list.size() > static_cast<size_t>(kMaxShooters))
      return error = "recipe: at most " + std::to_string(kMaxShooters) + " shooters", std::nullopt;
    for (size_t i = 0; i < list.size(); ++i) {
      const json& h = list[i];
      const std::string where = "shooters[" + std::to_string(i) + "]";
      if (!h.is_object()) return error = where + ": a shooter is an object", std::nullopt;
      if (!rd.Known(h, where, {"at", "lane", "every", "speed"})) return std::nullopt;
      float at = 0, lane = rng.Range(-1.f, 1.f), every = 2, speed = 6;
      if (!rd.Number(h, where, "at", at, 0, roadEnd, true) || !rd.Number(h, where, "lane", lane, -1, 1, false) ||
          !rd.Number(h, where, "every", every, 0.5f, 20, false) || !rd.Number(h, where, "speed", speed, 1, 40, false))
        return std::nullopt;
      if (!onRoad(where, "'at'", at, at)) return std::nullopt;
      const float x = lane * LaneHalfAt(spans, at);
      children.push_back(Turret("Shooter" + std::to_string(i + 1), static_cast<int>(i) + 1, x, at, every, speed));
      shotLanes.push_back({x, at});
    }
    json kept = json::array();
    for (json& c : children) {
      const std::string name = c.value("name", "");
      const float x = c.contains("position") ? c["position"][0].get<float>() : 0;
      const float hz = c.contains("position") ? c["position"][2].get<float>() : 0;
      const int lane = name.rfind("Trap", 0) == 0 ? ShotLaneAt(shotLanes, x, hz) : -1;
      if (lane < 0) {
        kept.push_back(std::move(c));
        continue;
      }
      if (warnings)
        warnings->push_back(originOf[name] + ": hazard " + name + " at x " + Num(x) + ", z " + Num(hz) +
                            " is dropped: it lies within " + Num(kShotLaneClear) + " of the lane of shooters[" +
                            std::to_string(lane) + "] (x " + Num(shotLanes[static_cast<size_t>(lane)].x) +
                            ") behind it (before z " + Num(shotLanes[static_cast<size_t>(lane)].z) +
                            "), which its shots must find clear");
    }
    children = std::move(kept);
  }

  // Scenery on both sides, one thing every `every` units.
  if (recipe.contains("scenery")) {
    const json& sc = recipe["scenery"];
    if (!sc.is_object()) return error = "scenery: an object with 'every' and 'kinds'", std::nullopt;
    if (!rd.Known(sc, "scenery", {"every", "kinds"})) return std::nullopt;
    float every = 8;
    if (!rd.Number(sc, "scenery", "every", every, 2, 100, false)) return std::nullopt;
    std::vector<std::string> kinds = {"tree", "rock"};
    if (sc.contains("kinds")) {
      if (!sc["kinds"].is_array() || sc["kinds"].empty()) return error = "scenery: 'kinds' must list tree, rock or pillar", std::nullopt;
      kinds.clear();
      for (const json& k : sc["kinds"]) {
        const std::string kind = k.is_string() ? k.get<std::string>() : "";
        if (kind != "tree" && kind != "rock" && kind != "pillar")
          return error = "scenery: unknown kind '" + kind + "' (tree, rock, pillar)", std::nullopt;
        kinds.push_back(kind);
      }
    }
    json things = json::array();
    int n = 0;
    for (float sz = every / 2; sz < roadEnd + 12; sz += every)
      for (float side : {-1.f, 1.f}) {
        const float x = side * (RoadHalfAt(spans, sz) + rng.Range(2.f, 7.f));
        const std::string& kind = kinds[static_cast<size_t>(rng.Int(static_cast<int>(kinds.size())))];
        things.push_back(Scenery("Thing" + std::to_string(++n), kind, x, sz + rng.Range(-every / 3, every / 3),
                                 rng.Range(0.7f, 1.4f), rng.Range(0, 360)));
      }
    children.push_back({{"name", "Scenery"}, {"children", things}});
  }

  // Variants: their hazards lie from z 10 to 8 before the finish line.
  if (roadEnd < kMinRoad)
    return error = "road: the pieces add up to " + Num(roadEnd) + " long; a road is at least " + Num(kMinRoad),
           std::nullopt;
  int variants = 3, variantHazards = 1;
  std::optional<float> middle;  // a hazard in the middle of the road in every variant
  if (recipe.contains("variants")) {
    const json& v = recipe["variants"];
    if (!v.is_object()) return error = "variants: an object with 'count' and 'hazards'", std::nullopt;
    if (!rd.Known(v, "variants", {"count", "hazards", "middle"})) return std::nullopt;
    if (!rd.Count(v, "variants", "count", variants, 3, false) || !rd.Count(v, "variants", "hazards", variantHazards, 0, false))
      return std::nullopt;
    if (v.contains("middle")) {
      const json& m = v["middle"];
      if (!m.is_number()) return error = "variants.middle: a distance along the road", std::nullopt;
      const float z = m.get<float>();
      if (!(z >= std::min(10.f, roadEnd) && z <= roadEnd - 8))
        return error = "variants.middle: " + Num(z) + " is off the stretch variants use (10 to " + Num(roadEnd - 8) + ")",
               std::nullopt;
      if (InShotLane(shotLanes, 0, z)) return error = "variants.middle: " + Num(z) + " lies in a shooter's lane", std::nullopt;
      middle = z;
    }
  }
  for (int k = 0; k < variants; ++k) {
    json inside = json::array();
    for (int n = 0; n < variantHazards; ++n) {
      float x = 0, vz = 0;
      for (int tries = 0; tries < 8 && (tries == 0 || InShotLane(shotLanes, x, vz)); ++tries) {
        x = rng.Range(-1.f, 1.f);
        vz = rng.Range(std::min(10.f, roadEnd), std::max(std::min(10.f, roadEnd), roadEnd - 8));
        x *= LaneHalfAt(spans, vz);
      }
      if (InShotLane(shotLanes, x, vz)) {
        if (warnings)
          warnings->push_back("variants: Var" + std::to_string(k + 1) + " gets no hazard VarTrap" + std::to_string(n + 1) +
                              ": 8 seeded places all lay in a shooter's lane");
        continue;
      }
      inside.push_back(Hazard("VarTrap" + std::to_string(n + 1), x, vz));
    }
    // Where a ball left alone rolls: a level with only its variant's hazards
    // live still asks the player to steer once, round a wide lane.
    if (middle) inside.push_back(Hazard("VarMiddle", 0, *middle));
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
                               std::string& error, std::vector<std::string>* warnings) {
  std::string text;
  if (!platform::ReadContentFile(recipePath, text, error)) return false;
  json recipe;
  if (!platform::ParseContentJson(text, recipePath, recipe, error)) return false;
  std::string why;
  std::vector<std::string> said;
  auto out = Generate(recipe, seed, why, &said);
  if (warnings)
    for (const std::string& w : said) warnings->push_back(recipePath + ": " + w);
  if (!out) return error = recipePath + ": " + why, false;
  // Named by its file alone, so the bytes do not depend on where the recipe lies.
  (*out)["writtenBy"] = "rollsmash_author --generate from the recipe " +
                        std::filesystem::path(recipePath).filename().string() +
                        " (content/recipes/levels/, run by content/scenes/wire_levels.py): edit the recipe and "
                        "run the script again rather than edit this file";
  return platform::ReplaceFile(outPath, [&](std::ostream& f) { f << out->dump(1) << '\n'; }, error,
                               platform::Devices::WriteInPlace);
}

}  // namespace game
