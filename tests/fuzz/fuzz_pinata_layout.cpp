// The piñata authoring readers: a file read as a pose store (the settled
// coin layout), and the same file as a piñata template whose neighbour
// graph and coin poses are stored back into it.
#include <cmath>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "platform/core/engine.h"
#include "game/content/transform_array.h"
#include "tools/pinata_authoring.h"

using namespace platform;

// Parses the input as JSON once, then feeds it to three authoring functions: the pose store
// reader, the coin position setter and the shard connector. Input that is not JSON ends the run
// early. A refusal is fine as long as it gives a reason, and an accepted store must hold paired,
// finite poses.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  Engine& engine = fuzz::ContentEngine();
  static game::TransformArray* poses = [&engine] {
    auto* store = engine.Assets().Create<game::TransformArray>();
    store->positions.assign(64, glm::vec3(0.f));
    store->rotations.assign(64, glm::quat(1, 0, 0, 0));
    return store;
  }();
  nlohmann::json j = nlohmann::json::parse(data, data + size, nullptr, false);
  if (j.is_discarded()) return 0;

  game::TransformArray store;
  std::string error;
  if (pinata_tools::ReadPoseStore(j, store, error)) {
    if (store.positions.size() != store.rotations.size()) fuzz::Fail("a pose store read with unequal lists");
    // One NaN or infinite coordinate makes the sum non-finite, so a single test covers all three.
    for (size_t i = 0; i < store.positions.size(); ++i)
      if (!std::isfinite(store.positions[i].x + store.positions[i].y + store.positions[i].z) ||
          !std::isfinite(glm::length(store.rotations[i])))
        fuzz::Fail("a pose store read with a non-finite pose");
  } else if (error.empty()) {
    fuzz::Fail("a refused pose store gave no reason");
  }

  const std::string path = fuzz::WriteInput("templates/pinata.json", data, size);
  nlohmann::json tpl = j;
  // Cleared so that a reason left by the reader above cannot pass for one from this call.
  error.clear();
  if (pinata_tools::SetCoinPositions(engine, path, *poses, tpl, error) < 0 && error.empty())
    fuzz::Fail("set coin positions failed without a reason");
  // Starts again from the parsed input, without whatever the first call did to tpl.
  tpl = j;
  error.clear();
  if (pinata_tools::ConnectShards(engine, path, tpl, error) < 0 && error.empty())
    fuzz::Fail("connect shards failed without a reason");
  return 0;
}
