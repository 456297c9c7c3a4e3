// Level contents generated from short recipes. A recipe is a JSON object:
//
//   {"name": "Content1", "seed": 7,
//    "road":     [{"piece": "straight", "length": 30}, {"piece": "narrow", "length": 10, "rails": true}],
//    "hazards":  [{"pattern": "zigzag", "count": 4, "at": 14, "every": 6},
//                 {"pattern": "gate", "at": 44}, {"pattern": "line", "count": 3, "at": 50},
//                 {"pattern": "random", "count": 2, "from": 20, "to": 50}],
//    "pickups":  {"count": 2, "from": 10, "to": 40},
//    "shooters": [{"at": 45, "lane": -0.5, "every": 2, "speed": 6}],
//    "scenery":  {"every": 8, "kinds": ["tree", "rock", "pillar"]},
//    "variants": {"count": 3, "hazards": 1}}
//
// Road pieces (straight: 10 wide, narrow: 6 wide, each `length` long) are laid
// one after the other from z 0; a piece with `rails` has a hazard rail along
// each edge; the finish line closes the road. Everything placed on the road
// keeps to the lanes of the piece it stands on (±3.5 on a wide piece, ±1.5
// on a narrow one). Hazard patterns: "line" (count hazards across the road
// at `at`, one lane left free at a seeded place), "zigzag" (count hazards
// from `at`, `every` apart, alternating sides), "gate" (a pair at `at` with a
// seeded gap), "random" (count hazards seeded between `from` and `to`,
// by default all of the road hazards may use). Every hazard and turret keeps
// clear of the ball's start and of the finish line: from z 5.1 to 1.1 before
// the road's end (a pattern reaching past them is refused, naming the fields
// that put it there), and between rails, where the ball cannot go round a
// line, a line's free lane is wide enough for the ball. A road is at least
// 20 long.
// Pickups are seeded between `from` and `to`. A shooter is a turret at `at`
// in a lane (-1 the left edge of the lanes, 1 the right, seeded when left
// out) that fires a hazard ball back up its lane every `every` seconds at
// `speed`; its lane is kept clear: every hazard within 1.4 of the turret's x
// anywhere before it (smaller z) is dropped, with a warning naming the
// hazard, its pattern and the shooter (so place shooters after the hazards
// they should not clear, or in a lane of their own); shooter k of a content fires on the trigger "levels.shoot<k>" and
// aims at "levels.aimBack" (content/assets/levels/). Scenery puts a seeded
// thing of the listed kinds on each side of the road every `every` units.
// Each of the `variants` (at least 3, named Var1..) holds `hazards` seeded
// hazards of its own, and with `"middle": z` one more in the middle of the
// road at z (where a ball that is never steered rolls: on the first levels,
// where only a variant's hazards are live, it makes the player steer). Every place is seeded by the recipe's seed (or the one
// given), so the same recipe and seed always give the same content, byte
// for byte.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace game {

class LevelRecipe {
 public:
  // The level content as a template file ({"object": ...}); nullopt with
  // `error` naming the recipe's field on a bad recipe.
  // `warnings` (when given) gets one line for each thing the recipe asked
  // for that was left out (a hazard in a shooter's lane), naming its field.
  static std::optional<nlohmann::json> Generate(const nlohmann::json& recipe, std::optional<uint32_t> seed,
                                                std::string& error, std::vector<std::string>* warnings = nullptr);
  // Reads `recipePath`, generates, and writes `outPath` (a temporary file
  // renamed into place, so on any error nothing is written).
  static bool GenerateFile(const std::string& recipePath, const std::string& outPath, std::optional<uint32_t> seed,
                           std::string& error, std::vector<std::string>* warnings = nullptr);
};

}  // namespace game
