// Costs of the game flow: building a level (PrepareLevel and InitiateWorld
// together) on a play scene whose piñata has 300 bricks and whose level
// content has a 40-piece road, and the frame tick of the gameplay manager
// plus the rolling player ball. Targets: 2 ms per level build, 20 µs per
// frame tick. The build runs twice: with the bricks as colliders of the
// piñata's body (as the piñata has them; each collider joining a body
// rebuilds the body's compound shape at once, which dominates), and with
// the bricks as static colliders.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/flow/gameplay_manager.h"
#include "game/play/player_ball.h"
#include "game/publisher/quenta.h"
#include "havrik/blocks/simple_trigger.h"
#include "havrik/core/dlog.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/base/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"

namespace {

constexpr int kBricks = 300;
constexpr int kRoadPieces = 40;

// The flow test scene, with a 300-brick shell on every piñata template and
// a 40-piece road in every level content.
std::unique_ptr<platform::Engine> MakeLevelScene(const std::string& prefs, bool brickColliders = true, bool body = true) {
  game::Quenta::Reset();
  game::Quenta::init(game::QuentaConfig{});
  platform::Input::Current().SetScreenSize(1080, 1920);
  platform::EngineConfig c;
  c.contentRoot = std::string(RS_SOURCE_DIR) + "/tests/game/data/flow";
  c.preferencesPath = prefs;
  auto engine = std::make_unique<platform::Engine>(c);
  engine->Scenes().LoadSceneNow("Play");
  platform::SceneObject* levels = engine->Find("Levels");
  for (platform::Transform* tpl : levels->GetTransform().Children()) {
    platform::SceneObject* form = tpl->Object().FindChild("Form");
    if (body) form->AddComponent<platform::Rigidbody>()->SetIsKinematic(true);
    platform::SceneObject* shards = engine->CreateObject("Shards", &form->GetTransform());
    for (int i = 0; i < kBricks; ++i) {
      platform::SceneObject* brick = engine->CreateObject("Brick", &shards->GetTransform());
      brick->GetTransform().SetLocalPosition({static_cast<float>(i % 10) * 0.3f, static_cast<float>(i / 30) * 0.3f,
                                              static_cast<float>((i / 10) % 3) * 0.3f});
      brick->GetTransform().SetLocalScale(glm::vec3(0.28f));
      brick->AddComponent<platform::MeshRenderer>()->primitive = platform::PrimitiveType::Cube;
      if (brickColliders) brick->AddComponent<platform::BoxCollider>();
    }
  }
  platform::SceneObject* contents = engine->Find("Contents");
  for (platform::Transform* group : contents->GetTransform().Children())
    for (platform::Transform* content : group->Children()) {
      platform::SceneObject* road = engine->CreateObject("Road", content);
      for (int i = 0; i < kRoadPieces; ++i) {
        platform::SceneObject* piece = engine->CreateObject("Piece", &road->GetTransform());
        piece->GetTransform().SetLocalPosition({0, -0.5f, static_cast<float>(i)});
        piece->AddComponent<platform::MeshRenderer>()->primitive = platform::PrimitiveType::Cube;
        piece->AddComponent<platform::BoxCollider>();
      }
    }
  engine->Frame(1.f / 60.f);  // start-up: the first level
  return engine;
}

std::string PrefsPath(const char* name) { return "/tmp/rs_bench_" + std::string(name) + "_prefs.json"; }

void BM_BuildLevel(benchmark::State& state) {
  platform::LogCapture quiet;
  havrik::DLog::currentLevel = havrik::DLog::Level::Critical;
  const bool onBody = state.range(0) != 0;
  auto engine = MakeLevelScene(PrefsPath("build"), true, onBody);
  game::GameplayManager* gm = engine->FindObjectOfType<game::GameplayManager>();
  for (auto _ : state) {
    gm->InitiateWorld(true);
    state.PauseTiming();
    // Let the replaced level go: contents at the end of the frame, the old
    // piñata after 2 s.
    for (int i = 0; i < 8; ++i) engine->Frame(1.f / 3.f);
    gm->ended = false;
    state.ResumeTiming();
  }
  state.counters["bricks"] = kBricks;
  state.counters["roadPieces"] = kRoadPieces;
  state.counters["bricksOnBody"] = onBody ? 1 : 0;
  havrik::DLog::currentLevel = havrik::DLog::Level::Normal;
}
BENCHMARK(BM_BuildLevel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_ManagerAndBallFrameTick(benchmark::State& state) {
  platform::LogCapture quiet;
  auto engine = MakeLevelScene(PrefsPath("tick"));
  game::GameplayManager* gm = engine->FindObjectOfType<game::GameplayManager>();
  engine->Assets().Find<havrik::SimpleTrigger>("onPlayPressed")->Raise(nullptr);
  while (gm->camInitial) engine->Frame(1.f / 60.f);
  game::PlayerBall* ball = gm->CurrentPlayerBall();
  const bool steering = state.range(0) != 0;
  if (steering) {  // a finger held down and moving every frame
    platform::Input::Current().BeginFrame({platform::InputEvent::FingerDown(1, {500, 900})});
    platform::Input::Current().BeginFrame({platform::InputEvent::FingerMove(1, {510, 900})});
  }
  for (auto _ : state) {
    gm->Update();
    ball->Update();
  }
  state.counters["steering"] = steering ? 1 : 0;
  platform::Input::Current().Reset();
}
BENCHMARK(BM_ManagerAndBallFrameTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
