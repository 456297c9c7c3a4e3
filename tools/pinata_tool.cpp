// Authoring program for piñata templates.
//
//   pinata_tool make-shell <template.json> [bricksPerEdge brickSize coins coinMaterial]
//   pinata_tool connect-shards <contentRoot> <template name>
//   pinata_tool get-coin-positions <contentRoot> <template name> <pose store .json> [settle seconds]
//   pinata_tool set-coin-positions <contentRoot> <template name> <pose store .json>
//
// connect-shards stores every brick's neighbours in the template; the coin
// commands let the coins settle in the frozen shell and keep their poses
// in a pose-store asset file, and write such poses back onto the coins.
// Files are replaced through a temporary file, so a failed run leaves the
// old one whole.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/content/transform_array.h"
#include "platform/core/engine.h"
#include "tools/pinata_authoring.h"

namespace {

using nlohmann::json;

int Usage() {
  std::fprintf(stderr,
               "usage: pinata_tool make-shell <template.json> [bricksPerEdge brickSize coins coinMaterial]\n"
               "       pinata_tool connect-shards <contentRoot> <template>\n"
               "       pinata_tool get-coin-positions <contentRoot> <template> <store.json> [seconds]\n"
               "       pinata_tool set-coin-positions <contentRoot> <template> <store.json>\n");
  return 2;
}

bool WriteFile(const std::string& path, const json& j) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp);
    out << j.dump(1) << "\n";
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

bool ReadFile(const std::string& path, json& j) {
  std::ifstream in(path);
  if (!in) return false;
  j = json::parse(in, nullptr, false);
  return !j.is_discarded();
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "pinata_tool: %s\n", what.c_str());
  return 1;
}

// Template names are plain file names inside the content's templates folder.
bool TemplatePath(const std::string& root, const std::string& name, std::string& path) {
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name.find("..") != std::string::npos)
    return false;
  path = root + "/templates/" + name + ".json";
  return true;
}

platform::EngineConfig Config(const std::string& root) {
  platform::EngineConfig c;
  c.contentRoot = root;
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.empty()) return Usage();
  const std::string& cmd = a[0];
  try {
    if (cmd == "make-shell" && a.size() >= 2) {
      pinata_tools::ShellSpec spec;
      if (a.size() >= 3) spec.bricksPerEdge = std::stoi(a[2]);
      if (a.size() >= 4) spec.brickSize = std::stof(a[3]);
      if (a.size() >= 5) spec.coins = std::stoi(a[4]);
      if (a.size() >= 6) spec.coinMaterial = a[5];
      if (spec.bricksPerEdge < 3 || spec.brickSize <= 0 || spec.coins < 0)
        return Fail("a shell needs at least 3 bricks per edge, a positive brick size and no negative coin count");
      if (!WriteFile(a[1], pinata_tools::MakeShellTemplate(spec))) return Fail(a[1] + ": cannot be written");
      return 0;
    }
    if (a.size() < 3) return Usage();
    std::string path;
    if (!TemplatePath(a[1], a[2], path)) return Fail("'" + a[2] + "' is not a template name");
    json tpl;
    if (!ReadFile(path, tpl)) return Fail(path + ": missing or not valid JSON");
    platform::Engine engine(Config(a[1]));
    if (!engine.ContentOk()) return Fail(a[1] + ": the content did not load");
    std::string error;
    if (cmd == "connect-shards") {
      int links = pinata_tools::ConnectShards(engine, path, tpl, error);
      if (links < 0) return Fail(path + ": " + error);
      if (!WriteFile(path, tpl)) return Fail(path + ": cannot be written");
      std::printf("%s: %d neighbour links stored\n", path.c_str(), links);
      if (links == 0)
        std::fprintf(stderr, "%s: warning: no brick touches another, so none has a neighbour: the piñata would fall "
                             "apart at the first hit (are the bricks spaced wider than they are big?)\n", path.c_str());
      return 0;
    }
    if (cmd == "get-coin-positions" && a.size() >= 4) {
      const float seconds = a.size() >= 5 ? std::stof(a[4]) : 3.f;
      auto* store = engine.Assets().Create<game::TransformArray>();
      int n = pinata_tools::GetCoinPositions(engine, path, seconds, *store, error);
      if (n < 0) return Fail(path + ": " + error);
      json positions = json::array(), rotations = json::array();
      for (size_t i = 0; i < store->positions.size(); ++i) {
        const glm::vec3& p = store->positions[i];
        const glm::quat& q = store->rotations[i];
        positions.push_back({p.x, p.y, p.z});
        rotations.push_back({q.x, q.y, q.z, q.w});
      }
      const std::string id = std::filesystem::path(a[3]).stem().string();
      json asset{{"id", id}, {"class", "TransformArray"}, {"name", id},
                 {"fields", {{"positions", positions}, {"rotations", rotations}}}};
      if (!WriteFile(a[3], asset)) return Fail(a[3] + ": cannot be written");
      std::printf("%s: %d coin poses stored\n", a[3].c_str(), n);
      return 0;
    }
    if (cmd == "set-coin-positions" && a.size() >= 4) {
      json asset;
      if (!ReadFile(a[3], asset)) return Fail(a[3] + ": missing or not valid JSON");
      auto* store = engine.Assets().Create<game::TransformArray>();
      if (!pinata_tools::ReadPoseStore(asset, *store, error)) return Fail(a[3] + ": " + error);
      int n = pinata_tools::SetCoinPositions(engine, path, *store, tpl, error);
      if (n < 0) return Fail(path + ": " + error);
      if (!WriteFile(path, tpl)) return Fail(path + ": cannot be written");
      std::printf("%s: %d coin poses written\n", path.c_str(), n);
      return 0;
    }
  } catch (const std::exception& e) {
    return Fail(std::string("bad argument: ") + e.what());
  }
  return Usage();
}
