/*
 * Builds pinata templates as JSON and fills in the parts that need the running game: which bricks
 * touch, and where the coins come to rest. The shell is computed from numbers alone; the other
 * steps load a template into an engine, read or pose its live objects and then destroy them. Brick
 * links and coin poses go into the caller's JSON, which is saved separately, while settled poses
 * travel between steps in a pose store. JSON and live objects are matched by brick name or by the
 * order of the coins, so both must describe the same template. Failures come back as -1, false or
 * null, with the reason in `error`.
 */
#include "tools/pinata_authoring.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "game/content/transform_array.h"
#include "game/play/brick_script.h"
#include "game/play/coin_script.h"
#include "game/play/pinjatta_script.h"
#include "havrik/core/singleton_host.h"
#include "platform/base/content_file.h"
#include "platform/base/file_replace.h"
#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_manager.h"

namespace pinata_tools {

using nlohmann::json;

namespace {

json Vec(float x, float y, float z) { return json::array({x, y, z}); }

// Written out rather than "B" + std::to_string(i): GCC 12 warns wrongly
// about overlapping copies in that form when optimising.
std::string Numbered(char prefix, int i) {
  std::string name(1, prefix);
  name += std::to_string(i);
  return name;
}

json Component(const char* cls, json fields = json::object()) {
  return json{{"class", cls}, {"fields", std::move(fields)}};
}

// Templates come from files: every node, list and name is checked for its
// type before use, so a malformed one is reported rather than thrown on.
std::string StringField(const json& node, const char* key) {
  if (!node.is_object()) return "";
  auto it = node.find(key);
  return it != node.end() && it->is_string() ? it->get<std::string>() : "";
}

// Returns the first match as a pointer into `node`, valid until that list is changed. The
// contains() test must come before the indexing, since indexing a non-const json object with a
// missing key would add the key.
json* FindIn(json& node, const char* list, const char* key, const std::string& value) {
  if (!node.is_object() || !node.contains(list) || !node[list].is_array()) return nullptr;
  for (json& c : node[list])
    if (StringField(c, key) == value) return &c;
  return nullptr;
}

json* FindChild(json& node, const std::string& name) { return FindIn(node, "children", "name", name); }
json* FindComponent(json& node, const std::string& cls) { return FindIn(node, "components", "class", cls); }

// The "fields" object of a component, made when it is missing; null (and
// `error` set) when the component holds something else there.
json* FieldsOf(json& component, std::string& error) {
  // Indexing adds a null entry when the key is missing, and the next line turns that into an empty
  // object. The component itself must be a JSON object; one found by FindComponent is, as it has a
  // class string.
  json& fields = component["fields"];
  if (fields.is_null()) fields = json::object();
  if (fields.is_object()) return &fields;
  error = "a " + StringField(component, "class") + "'s \"fields\" is not an object";
  return nullptr;
}

platform::SceneObject* FormOf(platform::SceneObject* root) { return root ? root->FindChild("Form") : nullptr; }

// Writes `j` to a scratch file next to `like` (so relative template paths
// of the content still resolve) and returns its path.
std::string ScratchCopy(const std::string& like, const json& j) {
  std::filesystem::path p(like);
  // For "a/pig.json" this gives "a/.authoring_pig.json". The callers delete the file once the
  // template has been built from it.
  std::string out = (p.parent_path() / (".authoring_" + p.filename().string())).string();
  std::string error;
  platform::ReplaceFileText(out, j.dump(), error);  // a failure shows as the copy failing to load
  return out;
}

bool ReadJson(const std::string& path, json& out, std::string& error) { return ReadJsonFile(path, out, error); }

// A whole decimal number, finite, within [lo, hi].
bool ParseNumber(const std::string& text, const char* name, double lo, double hi, bool integer, double& out,
                 std::string& error) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtod sets errno when a number is out of range but does not clear it, so an older error would
  // otherwise make a good number fail.
  errno = 0;
  out = std::strtod(begin, &end);
  // The end test refuses trailing text such as "12x", and the finite test refuses "inf" and "nan",
  // which strtod accepts.
  bool whole = !text.empty() && end == begin + text.size() && errno == 0 && std::isfinite(out);
  // A whole value is not enough: "1e2" and "5.0" are refused too, for their letters or point, so a
  // count has to be written in plain digits.
  if (whole && integer) whole = out == std::floor(out) && text.find_first_not_of("+-0123456789") == std::string::npos;
  std::ostringstream range;
  range << lo << " to " << hi;
  // Both ends of the range are allowed. `out` has been written by now even when the answer is
  // false, so callers parse into a local and copy it on success.
  if (!whole || out < lo || out > hi) {
    error = std::string(name) + " '" + text + "' is not " + (integer ? "a whole number" : "a number") + " from " +
            range.str();
    return false;
  }
  return true;
}

json* FormNode(json& templateJson, std::string& error) {
  if (!templateJson.is_object() || !templateJson.contains("object")) {
    error = "template has no \"object\"";
    return nullptr;
  }
  json* form = FindChild(templateJson["object"], "Form");
  if (!form) error = "template has no child \"Form\"";
  return form;
}

}  // namespace

// Makes a hollow cube of bricks around the origin of "Form", a grid of coins inside it and a rope
// above. No engine is needed; the brick links are left for ConnectShards to add.
json MakeShellTemplate(const ShellSpec& spec) {
  const int n = spec.bricksPerEdge;
  const float s = spec.brickSize;
  // The distance from the middle to the outermost brick centres. Five bricks of size 1 give 2, so
  // the centres run from -2 to 2 and the cube is centred.
  const float half = (n - 1) * s * 0.5f;
  json bricks = json::array();
  int id = 0;
  for (int y = 0; y < n; ++y)
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        // Keeps a brick when it is first or last along at least one axis. An edge of 5 keeps 125 -
        // 27 = 98 bricks.
        const bool surface = x == 0 || y == 0 || z == 0 || x == n - 1 || y == n - 1 || z == n - 1;
        if (!surface) continue;
        // The size field holds the full brick, while the collider below is 2% smaller, so
        // neighbouring colliders have a narrow gap between them. The basis flag is set for the top
        // layer.
        json fields{{"brickMask", json::array({"Brick"})}, {"size", Vec(s, s, s)}, {"basis", y == n - 1}};
        // The number goes up only for bricks that are kept, so names run on without gaps and are
        // unique, which ConnectShards insists on.
        bricks.push_back({{"name", Numbered('B', id++)},
                          {"layer", "Brick"},
                          {"position", Vec(x * s - half, y * s - half, z * s - half)},
                          {"components",
                           json::array({Component("BoxCollider", {{"size", Vec(s * 0.98f, s * 0.98f, s * 0.98f)}}),
                                        Component("BrickScript", fields)})}});
      }
  // Coins in a grid filling the hollow, a little apart.
  json coins = json::array();
  // The width of the hollow, the edge less one brick on either side: 3 for five bricks of size 1.
  const float inner = (n - 2) * s;
  const float step = spec.coinRadius * 2.2f;
  // At least 1, because the loop divides by it even when a coin is wider than the hollow. A hollow
  // of 3 and a radius of 0.25 give a step of 0.55 and 5 coins across.
  const int across = std::max(1, static_cast<int>(inner / step));
  for (int i = 0; i < spec.coins; ++i) {
    // Fills along x, then z, then starts a new layer above. With 5 across, coin 27 gets gx 2, gz 0
    // and gy 1. Layers are three coin thicknesses apart, counted from the floor of the hollow.
    const int gx = i % across, gz = (i / across) % across, gy = i / (across * across);
    const float d = spec.coinRadius * 2;
    json collider{{"size", Vec(d, spec.coinThickness, d)}};
    if (!spec.coinMaterial.empty()) collider["material"] = {{"asset", spec.coinMaterial}};
    coins.push_back(
        {{"name", Numbered('C', i)},
         {"tag", "Coin"},
         {"layer", "Coin"},
         {"position", Vec((gx + 0.5f) * step - inner / 2, -inner / 2 + (gy + 0.5f) * spec.coinThickness * 3,
                          (gz + 0.5f) * step - inner / 2)},
         {"components", json::array({Component("BoxCollider", collider),
                                     Component("Rigidbody", {{"mass", 0.05f},
                                                             {"angularDrag", 0.5f},
                                                             {"collisionDetection", "Continuous"}}),
                                     Component("CoinScript")})}});
  }
  json rope = json::array();
  // The outer face of the top layer, half a brick above its centres: 2.5 for five bricks of size
  // 1.
  const float top = half + s * 0.5f;
  for (int i = 0; i < spec.ropeSegments; ++i) {
    // Puts a sphere at the middle of each equal stretch of rope: length 2 in 4 segments gives
    // 0.25, 0.75, 1.25 and 1.75 above the top. With no segments the loop does not run, so nothing
    // is divided by zero.
    const float y = top + spec.ropeLength * (i + 0.5f) / spec.ropeSegments;
    rope.push_back({{"name", Numbered('R', i)},
                    {"layer", "Collision3"},
                    {"position", Vec(0, y, 0)},
                    {"components", json::array({Component("SphereCollider", {{"radius", 0.05f}})})}});
  }
  // The upper end of the rope. The joint locks movement along the three axes at this point, so the
  // body hangs from there and not from its own middle.
  const float anchor = top + spec.ropeLength;
  // The names "Form", "Shards" and "Coins" are the ones the other functions here look up, so a
  // change has to be made in both places.
  json form{{"name", "Form"},
            {"layer", "Pinata"},
            {"components",
             json::array({Component("Rigidbody", {{"mass", spec.mass}, {"drag", 0.5f}, {"angularDrag", 2.f}}),
                          Component("ConfigurableJoint", {{"anchor", Vec(0, anchor, 0)},
                                                          {"xMotion", "Locked"},
                                                          {"yMotion", "Locked"},
                                                          {"zMotion", "Locked"}}),
                          Component("PinjattaScript")})},
            {"children", json::array({{{"name", "Shards"}, {"children", bricks}},
                                      {{"name", "Coins"}, {"active", false}, {"children", coins}},
                                      {{"name", "Rope"}, {"children", rope}}})}};
  return {{"object", {{"name", "Pinata"}, {"children", json::array({form})}}}};
}

// On success the caller owns the returned root and has to destroy it. The root is then sure to
// have a "Form" with a PinjattaScript, which the callers use without checking again.
platform::SceneObject* BuildTemplate(platform::Engine& engine, const std::string& path, std::string& error) {
  // The framework's per-scene services (debug drawing) live on a host.
  if (!engine.FindObjectOfType<havrik::SingletonHost>())
    engine.CreateObject("SingletonHost")->AddComponent<havrik::SingletonHost>();
  platform::Scene& scene = engine.Scenes().EnsureActiveScene();
  platform::SceneLoader loader(engine);
  platform::SceneObject* root = loader.BuildTemplate(path, scene);
  if (!root) {
    error = loader.Error();
    return nullptr;
  }
  // Built held: it wakes once the engine sees it in its (active) scene.
  engine.NotifyActiveChanged(*root);
  if (!FormOf(root) || !FormOf(root)->GetComponent<game::PinjattaScript>()) {
    error = path + ": no child \"Form\" with a PinjattaScript";
    return nullptr;
  }
  return root;
}

// Builds the live objects from the file at `templatePath` but writes the links into
// `templateJson`, so the two should hold the same template. Returns the summed length of the link
// lists written; a link listed by both of its bricks counts twice.
int ConnectShards(platform::Engine& engine, const std::string& templatePath, json& templateJson, std::string& error) {
  json* formNode = FormNode(templateJson, error);
  if (!formNode) return -1;
  json* shardsNode = FindChild(*formNode, "Shards");
  if (!shardsNode) {
    error = "template has no \"Form/Shards\"";
    return -1;
  }
  if (!shardsNode->contains("children") || !(*shardsNode)["children"].is_array()) {
    error = "template's \"Form/Shards\" has no list of children";
    return -1;
  }
  // Maps a brick's name to its place in the template. Links are stored as paths ending in the
  // name, so two equal names could not be told apart; two bricks without a name count as equal
  // too.
  std::map<std::string, size_t> order;
  for (const json& b : (*shardsNode)["children"])
    if (!order.emplace(StringField(b, "name"), order.size()).second) {
      error = "two bricks are named \"" + StringField(b, "name") + "\": links could not be stored";
      return -1;
    }
  platform::SceneObject* root = BuildTemplate(engine, templatePath, error);
  if (!root) return -1;
  platform::SceneObject* form = FormOf(root);
  // Hold it still in its authored pose while the graph is found.
  if (auto* body = form->GetComponent<platform::Rigidbody>()) body->SetConstraints(platform::kFreezeAll);
  form->GetTransform().SetLocalPose(glm::vec3(0.f), glm::quat(1, 0, 0, 0));
  // One fixed step with the body frozen in place, so the physics world has taken in the pose
  // before the script looks for neighbours.
  engine.Frame(engine.GetTime().FixedDeltaTime());
  form->GetComponent<game::PinjattaScript>()->ConnectShards();
  int links = 0;
  platform::SceneObject* shards = form->FindChild("Shards");
  for (json& b : (*shardsNode)["children"]) {
    platform::SceneObject* brick = shards ? shards->FindChild(StringField(b, "name")) : nullptr;
    auto* bs = brick ? brick->GetComponent<game::BrickScript>() : nullptr;
    json* comp = FindComponent(b, "BrickScript");
    // A brick missing from the scene or without a BrickScript on either side is passed over, and
    // its JSON stays as it was.
    if (!bs || !comp) continue;
    // In the template's order of bricks, not the order the physics world
    // reports overlaps in: the stored graph is the same whatever the
    // physics library's broad phase does.
    std::vector<std::pair<size_t, std::string>> found;
    for (const auto& s : bs->sideBricks) {
      if (!s) continue;
      const auto at = order.find(s->Object().Name());
      // A name the template does not list gets the index after the last one, so it sorts behind
      // the known bricks, by name among its like.
      found.emplace_back(at != order.end() ? at->second : order.size(), s->Object().Name());
    }
    // Pairs sort by index first, so B2 comes before B10 in a generated shell, where sorting by
    // name would swap them.
    std::sort(found.begin(), found.end());
    json side = json::array();
    for (const auto& [index, name] : found) side.push_back({{"object", "Form/Shards/" + name}});
    json* fields = FieldsOf(*comp, error);
    if (!fields) {
      // Leaves the loop instead of returning, so the live objects are still destroyed below.
      // Bricks handled earlier already have their new links in `templateJson`, so after -1 it is
      // only partly updated.
      links = -1;
      break;
    }
    links += static_cast<int>(side.size());
    (*fields)["sideBricks"] = side;
  }
  engine.DestroyImmediate(root);
  return links;
}

// Lets the coins fall inside the shell for a set time and returns how many poses were read into
// `store`. The template file is not changed, since the settings for this run go into a scratch
// copy.
int GetCoinPositions(platform::Engine& engine, const std::string& templatePath, float seconds,
                     game::TransformArray& store, std::string& error) {
  json j;
  if (!ReadJson(templatePath, j, error)) return -1;
  json* formNode = FormNode(j, error);
  if (!formNode) return -1;
  json* pig = FindComponent(*formNode, "PinjattaScript");
  if (!pig) {
    error = "template's Form has no PinjattaScript";
    return -1;
  }
  json* pigFields = FieldsOf(*pig, error);
  if (!pigFields) return -1;
  (*pigFields)["coinSetMode"] = true;  // frozen shell, coins falling freely into it
  const std::string scratch = ScratchCopy(templatePath, j);
  platform::SceneObject* root = BuildTemplate(engine, scratch, error);
  // Removed before the result is looked at, so a failed build leaves no scratch file behind. The
  // error code version of remove does not throw if the file was never written.
  std::error_code removed;
  std::filesystem::remove(scratch, removed);
  if (!root) return -1;
  auto* script = FormOf(root)->GetComponent<game::PinjattaScript>();
  // The coins settle on one another even where the game lets them pass
  // through one another, so the hoard stands in layers and not in a heap
  // of coins inside coins.
  auto& physics = engine.System<platform::PhysicsWorld>();
  std::set<int> coinLayers;
  for (const auto& coin : script->coins)
    if (const game::CoinScript* c = coin.Get()) coinLayers.insert(c->Object().Layer());
  std::vector<std::pair<int, int>> restored;
  // The a <= b test visits a pair of layers once and includes a layer with itself, which is the
  // case that matters when the coins share one layer. Only pairs found ignored are changed and
  // noted, so the others keep their setting.
  for (int a : coinLayers)
    for (int b : coinLayers)
      if (a <= b && physics.GetIgnoreLayerCollision(a, b)) {
        physics.IgnoreLayerCollision(a, b, false);
        restored.emplace_back(a, b);
      }
  const float dt = engine.GetTime().FixedDeltaTime();
  // Runs for the given time and does not test whether the coins have come to rest. One second at a
  // step of 0.02 is about 50 frames.
  for (float t = 0; t < seconds; t += dt) engine.Frame(dt);
  // The setting belongs to the engine's physics world and outlasts this template, so it is put
  // back before the check below can return early.
  for (auto [a, b] : restored) physics.IgnoreLayerCollision(a, b, true);
  platform::SceneObject* coins = script->coinsParent.Get();
  if (!coins) {
    error = "template has no \"Coins\"";
    engine.DestroyImmediate(root);
    return -1;
  }
  // The poses must be read before the coins are destroyed.
  store.LoadFromParent(coins->GetTransform());
  const int n = static_cast<int>(store.positions.size());
  // Destroyed separately from the root, so the coins go even if their parent is no longer below
  // it.
  engine.DestroyImmediate(coins);
  engine.DestroyImmediate(root);
  return n;
}

// Poses the live coins from `store` and copies their local positions and rotations into
// `templateJson`, returning the number of coins. Going through the scene turns the stored poses
// into ones relative to "Coins", which is what a template holds.
int SetCoinPositions(platform::Engine& engine, const std::string& templatePath, const game::TransformArray& store,
                     json& templateJson, std::string& error) {
  json* formNode = FormNode(templateJson, error);
  if (!formNode) return -1;
  json* coinsNode = FindChild(*formNode, "Coins");
  if (!coinsNode || !coinsNode->contains("children") || !(*coinsNode)["children"].is_array()) {
    error = "template has no \"Form/Coins\"";
    return -1;
  }
  const size_t count = (*coinsNode)["children"].size();
  // Both lists need an entry for every coin. A store with more poses than coins is accepted.
  if (store.positions.size() < count || store.rotations.size() < count) {
    error = "the pose store holds " + std::to_string(std::min(store.positions.size(), store.rotations.size())) +
            " poses for " + std::to_string(count) + " coins";
    return -1;
  }
  // Changed on a copy, so the coinSetMode switch does not end up in the template the caller keeps.
  // "Form" was found above, so looking it up again in the copy cannot give null.
  json probe = templateJson;
  if (json* pig = FindComponent(*FindChild(probe["object"], "Form"), "PinjattaScript")) {
    json* pigFields = FieldsOf(*pig, error);
    if (!pigFields) return -1;
    (*pigFields)["coinSetMode"] = true;  // no tilt: the shell stays as authored
  }
  const std::string scratch = ScratchCopy(templatePath, probe);
  platform::SceneObject* root = BuildTemplate(engine, scratch, error);
  std::error_code removed;
  std::filesystem::remove(scratch, removed);
  if (!root) return -1;
  auto* script = FormOf(root)->GetComponent<game::PinjattaScript>();
  platform::SceneObject* coins = script->coinsParent.Get();
  // Live child i is written to JSON node i below, so differing counts would put poses on the wrong
  // coins or run past the end of a list.
  if (coins && coins->GetTransform().Children().size() != count) {
    // The script's coins are another object than the template's "Form/Coins".
    error = "the PinjattaScript's coins hold " + std::to_string(coins->GetTransform().Children().size()) +
            " children, \"Form/Coins\" lists " + std::to_string(count);
    engine.DestroyImmediate(root);
    return -1;
  }
  // Does not return here: the root still has to be destroyed, and the last line turns the missing
  // coins into -1.
  if (!coins) error = "the PinjattaScript has no coins";
  if (coins) {
    // Frozen before the poses are applied, so the shell is held in place while they are set.
    if (auto* body = script->_rb.Get()) body->SetConstraints(platform::kFreezeAll);
    store.SaveToParent(coins->GetTransform());
    // Local poses under "Coins", which kept its authored world pose.
    for (size_t i = 0; i < count; ++i) {
      platform::Transform* c = coins->GetTransform().GetChild(static_cast<int>(i));
      const glm::vec3 p = c->LocalPosition();
      const glm::quat q = c->LocalRotation();
      json& node = (*coinsNode)["children"][i];
      node["position"] = Vec(p.x, p.y, p.z);
      // Stored as x, y, z, w, the order ReadPoseStore expects; glm's constructor takes w first.
      node["rotation"] = json::array({q.x, q.y, q.z, q.w});
    }
    engine.DestroyImmediate(coins);
  }
  engine.DestroyImmediate(root);
  return coins ? static_cast<int>(count) : -1;
}

// Both lists are read and checked in full before `store` is touched. A failure therefore leaves it
// either as it was or, when a rotation turns out unusable, empty, but not half filled.
bool ReadPoseStore(const json& asset, game::TransformArray& store, std::string& error) {
  auto list = [&](const char* key, size_t width, std::vector<std::vector<float>>& out) {
    const json* fields = asset.is_object() && asset.contains("fields") ? &asset["fields"] : nullptr;
    if (!fields || !fields->is_object() || !fields->contains(key) || !(*fields)[key].is_array()) {
      error = std::string("\"fields\" has no list \"") + key + "\"";
      return false;
    }
    const json& entries = (*fields)[key];
    for (size_t i = 0; i < entries.size(); ++i) {
      const json& e = entries[i];
      std::vector<float> v;
      // An entry of the wrong length is not read, and items that are not finite numbers are left
      // out, so the one size check below catches both. [1, 2, "x"] yields two values where three
      // are needed.
      if (e.is_array() && e.size() == width)
        for (const json& n : e)
          if (n.is_number() && std::isfinite(n.get<float>())) v.push_back(n.get<float>());
      if (v.size() != width) {
        error = std::string(key) + "[" + std::to_string(i) + "] is not " + std::to_string(width) + " finite numbers";
        return false;
      }
      out.push_back(std::move(v));
    }
    return true;
  };
  std::vector<std::vector<float>> positions, rotations;
  if (!list("positions", 3, positions) || !list("rotations", 4, rotations)) return false;
  if (positions.size() != rotations.size()) {
    error = std::to_string(positions.size()) + " positions but " + std::to_string(rotations.size()) + " rotations";
    return false;
  }
  store.positions.clear();
  store.rotations.clear();
  for (size_t i = 0; i < positions.size(); ++i) {
    const auto& p = positions[i];
    const auto& q = rotations[i];
    // The file's order is x, y, z, w and glm takes w first: [0, 0, 0, 1] becomes quat(1, 0, 0, 0),
    // no rotation.
    const glm::quat r(q[3], q[0], q[1], q[2]);
    const float length = glm::length(r);
    // Written as "not greater" so that a NaN length fails too. The finite test catches components
    // so large that their squares overflow. What passes is stored as read, without being
    // normalised.
    if (!(length > 1e-6f) || !std::isfinite(length)) {
      error = "rotations[" + std::to_string(i) + "] is no rotation (length " + std::to_string(length) + ")";
      store.positions.clear();
      store.rotations.clear();
      return false;
    }
    store.positions.emplace_back(p[0], p[1], p[2]);
    store.rotations.push_back(r);
  }
  return true;
}

// Arguments go by position, and one left off keeps the value already in `spec`. They are applied
// one by one, so a bad later argument leaves the earlier ones set.
bool ParseShellArguments(const std::vector<std::string>& args, ShellSpec& spec, std::string& error) {
  double v = 0;
  if (args.size() >= 1) {
    if (!ParseNumber(args[0], "bricksPerEdge", 3, kMaxBricksPerEdge, true, v, error)) return false;
    spec.bricksPerEdge = static_cast<int>(v);
  }
  if (args.size() >= 2) {
    if (!ParseNumber(args[1], "brickSize", 0, kMaxBrickSize, false, v, error)) return false;
    // ParseNumber allows the lower end of its range, so 0 gets through it and has to be refused
    // here. The comma sets the error and then returns false.
    if (v <= 0) return error = "brickSize '" + args[1] + "' must be more than 0", false;
    spec.brickSize = static_cast<float>(v);
  }
  if (args.size() >= 3) {
    if (!ParseNumber(args[2], "coins", 0, kMaxCoins, true, v, error)) return false;
    spec.coins = static_cast<int>(v);
  }
  if (args.size() >= 4) spec.coinMaterial = args[3];
  if (args.size() > 4) return error = "too many arguments after the template", false;
  return true;
}

// `seconds` is written only on success, and has to be above 0 because the range check alone would
// let 0 pass.
bool ParseSettleSeconds(const std::string& text, float& seconds, std::string& error) {
  double v = 0;
  if (!ParseNumber(text, "seconds", 0, kMaxSettleSeconds, false, v, error)) return false;
  if (v <= 0) return error = "seconds '" + text + "' must be more than 0", false;
  seconds = static_cast<float>(v);
  return true;
}

bool ReadJsonFile(const std::string& path, json& out, std::string& error) {
  std::string text;
  if (!platform::ReadContentFile(path, text, error)) return false;
  return platform::ParseContentJson(text, path, out, error);
}

// Indents by one space a level and ends with a newline, so a saved template stays readable and can
// be compared line by line.
bool WriteJsonFile(const std::string& path, const json& j, std::string& error) {
  return platform::ReplaceFileText(path, j.dump(1) + "\n", error, platform::Devices::WriteInPlace);
}

}  // namespace pinata_tools
