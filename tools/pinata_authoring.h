// Authoring of piñata templates, shared by the authoring program and the
// strike benchmark: writing a shell template, and the designer tools that
// run on a template with the real physics (the neighbour graph of the
// bricks, settling and storing the coin layout, writing it back).
//
// A template is {"object": node}; the piñata is the child "Form" of its
// root, with "Shards" (bricks), "Coins" and "Rope". References inside the
// template are paths from its root ("Form/Shards/B12").
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {
class Engine;
class SceneObject;
}  // namespace platform

namespace game {
class PinjattaScript;
class TransformArray;
}  // namespace game

namespace pinata_tools {

struct ShellSpec {
  int bricksPerEdge = 4;    // a hollow cube of this many bricks per edge
  float brickSize = 0.5f;   // m
  int coins = 24;           // laid out in a grid inside the shell
  float coinRadius = 0.12f;
  float coinThickness = 0.03f;
  int ropeSegments = 4;
  float ropeLength = 2.f;   // m from the shell's top to the hanging point
  float mass = 5.f;
  std::string coinMaterial;  // asset id of the shared coin material; empty: none
};

// A template of a hanging shell of bricks around a hoard of coins; the
// top layer of bricks is the basis. No neighbour graph yet.
nlohmann::json MakeShellTemplate(const ShellSpec& spec);

// Builds the template `path` in `engine` (active, in the engine's active
// scene); null with `error` set when it fails.
platform::SceneObject* BuildTemplate(platform::Engine& engine, const std::string& path, std::string& error);

// The neighbour graph of every brick of the template's piñata, found with
// the physics layer's overlap and penetration queries on the template as
// authored, stored in `templateJson` as each brick's "sideBricks".
// Returns the number of links, or -1 with `error` set.
int ConnectShards(platform::Engine& engine, const std::string& templatePath, nlohmann::json& templateJson,
                  std::string& error);

// Lets the coins fall freely into the frozen shell for `seconds`, then
// stores their world poses in `store`. Returns the number of coins, or -1.
int GetCoinPositions(platform::Engine& engine, const std::string& templatePath, float seconds,
                     game::TransformArray& store, std::string& error);

// Writes the poses of `store` onto the template's coins (as local poses
// under "Coins"). Returns the number of coins written, or -1.
int SetCoinPositions(platform::Engine& engine, const std::string& templatePath, const game::TransformArray& store,
                     nlohmann::json& templateJson, std::string& error);

// Reads a pose-store asset file ({"fields": {"positions": [[x, y, z], ...],
// "rotations": [[x, y, z, w], ...]}}, as get-coin-positions writes it) into
// `store`. A malformed, non-finite or zero-length entry, or lists of
// different lengths, is refused with `error` naming the entry: a skipped
// entry would hand every later coin its neighbour's pose.
bool ReadPoseStore(const nlohmann::json& asset, game::TransformArray& store, std::string& error);

// The command line's numbers, each checked whole and bounded (a shell of
// 100,000 bricks per edge or a settle time of 1e9 s would never finish; "nan"
// would write nulls): false with one error naming the argument.
inline constexpr int kMaxBricksPerEdge = 32;
inline constexpr float kMaxBrickSize = 10.f;
inline constexpr int kMaxCoins = 2000;
inline constexpr float kMaxSettleSeconds = 60.f;
// make-shell's optional [bricksPerEdge brickSize coins coinMaterial].
bool ParseShellArguments(const std::vector<std::string>& args, ShellSpec& spec, std::string& error);
bool ParseSettleSeconds(const std::string& text, float& seconds, std::string& error);

// Reads and writes the tool's JSON files through the engine's file reader
// and writer: regular files only; a target that is a device is written in
// place, any other that is not a regular file refused.
bool ReadJsonFile(const std::string& path, nlohmann::json& out, std::string& error);
bool WriteJsonFile(const std::string& path, const nlohmann::json& j, std::string& error);

}  // namespace pinata_tools
