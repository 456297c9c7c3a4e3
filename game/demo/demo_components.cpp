/*
 * Runs a held-back scene load as a routine, and a per-frame spinner with a timed log line and an
 * optional quit. The two components share no state.
 */
#include "game/demo/demo_components.h"

#include <cstdio>

#include "platform/log.h"

namespace game {

RS_REGISTER(DemoLoader);
RS_REGISTER(DemoSpinner);

void DemoLoader::Start() { GetEngine().StartRoutine(*this, LoadRoutine()); }

platform::Routine DemoLoader::LoadRoutine() {
  platform::Engine& engine = GetEngine();
  load_ = engine.Scenes().LoadSceneAsync(scene);
  load_->SetAllowSceneActivation(false);
  // Hold the switch until the load reports it is ready (0.9) and the
  // loading screen has been up long enough.
  float waited = 0;
  // A failed load ends the wait at once; the check after the loop then leaves without opening the
  // scene.
  while (!load_->Failed() && (load_->Progress() < 0.9f || waited < minimumSeconds)) {
    co_await platform::NextFrame{};
    waited += engine.GetTime().DeltaTime();
  }
  if (load_->Failed()) co_return;
  platform::Log::Info("demo: loading done, opening " + scene, this);
  load_->SetAllowSceneActivation(true);
}

void DemoSpinner::Update() {
  float dt = GetEngine().GetTime().DeltaTime();
  GetTransform().Rotate(degreesPerSecond * dt, true);
  sinceReport_ += dt;
  alive_ += dt;
  if (reportEvery > 0 && sinceReport_ >= reportEvery) {
    // Subtracting keeps the overshoot, so reports do not drift: 1.02 s with a period of 1 leaves
    // 0.02 for the next one.
    sinceReport_ -= reportEvery;
    glm::vec3 e = GetTransform().EulerAngles();
    char line[128];
    std::snprintf(line, sizeof line, "demo: %s at %.1f s, yaw %.1f", Object().Name().c_str(),
                  GetEngine().GetTime().TimeSinceLevelLoad(), e.y);
    platform::Log::Info(line, this);
  }
  // Zero quits on the first update, as alive_ already holds this frame's time.
  if (quitAfter >= 0 && alive_ >= quitAfter) GetEngine().Quit();
}

}  // namespace game
