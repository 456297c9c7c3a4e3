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
#include <string>
#include <vector>

#include "game/content/transform_array.h"
#include "platform/core/engine.h"
#include "tools/pinata_authoring.h"

namespace {

using nlohmann::json;

// Exit code 2 marks a malformed command line, while Fail returns 1 for a run that was understood
// but did not succeed.
int Usage() {
  std::fprintf(stderr,
               "usage: pinata_tool make-shell <template.json> [bricksPerEdge brickSize coins coinMaterial]\n"
               "       pinata_tool connect-shards <contentRoot> <template>\n"
               "       pinata_tool get-coin-positions <contentRoot> <template> <store.json> [seconds]\n"
               "       pinata_tool set-coin-positions <contentRoot> <template> <store.json>\n");
  return 2;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "pinata_tool: %s\n", what.c_str());
  return 1;
}

// Template names are plain file names inside the content's templates folder.
bool TemplatePath(const std::string& root, const std::string& name, std::string& path) {
  // The name comes without its extension: root "content" and name "shell" give
  // "content/templates/shell.json". Two dots in a row are refused anywhere, even in "a..b", and
  // `path` is then left unchanged.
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
      std::string error;
      if (!pinata_tools::ParseShellArguments({a.begin() + 2, a.end()}, spec, error)) return Fail(error);
      if (!pinata_tools::WriteJsonFile(a[1], pinata_tools::MakeShellTemplate(spec), error)) return Fail(error);
      return 0;
    }
    if (a.size() < 3) return Usage();
    std::string path;
    if (!TemplatePath(a[1], a[2], path)) return Fail("'" + a[2] + "' is not a template name");
    json tpl;
    std::string error;
    if (!pinata_tools::ReadJsonFile(path, tpl, error)) return Fail(error);
    float seconds = 3.f;
    if (cmd == "get-coin-positions" && a.size() >= 5 && !pinata_tools::ParseSettleSeconds(a[4], seconds, error))
      return Fail(error);
    platform::Engine engine(Config(a[1]));
    if (!engine.ContentOk()) return Fail(a[1] + ": the content did not load");
    if (cmd == "connect-shards") {
      int links = pinata_tools::ConnectShards(engine, path, tpl, error);
      if (links < 0) return Fail(path + ": " + error);
      if (!pinata_tools::WriteJsonFile(path, tpl, error)) return Fail(error);
      std::printf("%s: %d neighbour links stored\n", path.c_str(), links);
      if (links == 0)
        std::fprintf(stderr, "%s: warning: no brick touches another, so none has a neighbour: the piñata would fall "
                             "apart at the first hit (are the bricks spaced wider than they are big?)\n", path.c_str());
      return 0;
    }
    if (cmd == "get-coin-positions" && a.size() >= 4) {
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
      if (!pinata_tools::WriteJsonFile(a[3], asset, error)) return Fail(error);
      std::printf("%s: %d coin poses stored\n", a[3].c_str(), n);
      return 0;
    }
    if (cmd == "set-coin-positions" && a.size() >= 4) {
      json asset;
      if (!pinata_tools::ReadJsonFile(a[3], asset, error)) return Fail(error);
      auto* store = engine.Assets().Create<game::TransformArray>();
      if (!pinata_tools::ReadPoseStore(asset, *store, error)) return Fail(a[3] + ": " + error);
      int n = pinata_tools::SetCoinPositions(engine, path, *store, tpl, error);
      if (n < 0) return Fail(path + ": " + error);
      if (!pinata_tools::WriteJsonFile(path, tpl, error)) return Fail(error);
      std::printf("%s: %d coin poses written\n", path.c_str(), n);
      return 0;
    }
  } catch (const std::exception& e) {
    return Fail(std::string("bad argument: ") + e.what());
  }
  return Usage();
}
