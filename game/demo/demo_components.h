// The demo scene's behaviour, until the game's own flow replaces it: a
// loading-scene starter that opens the play scene in the background and
// switches once it is ready, and a spinner that turns its object and
// reports once a second.
#pragma once
#include <memory>
#include <string>

#include "platform/engine.h"

namespace game {

class DemoLoader : public platform::Component {
  RS_OBJECT(DemoLoader, platform::Component)

 public:
  std::string scene = "Play";  // scene to open
  float minimumSeconds = 0.5f; // keep the loading screen up at least this long

  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("scene", scene);
    v.Field("minimumSeconds", minimumSeconds);
  }
  void Start() override;

 private:
  platform::Routine LoadRoutine();
  std::shared_ptr<platform::AsyncLoad> load_;
};

class DemoSpinner : public platform::Component {
  RS_OBJECT(DemoSpinner, platform::Component)

 public:
  glm::vec3 degreesPerSecond{0, 90, 0};
  float reportEvery = 1.f;       // seconds of game time between log lines
  float quitAfter = -1.f;        // seconds; < 0 runs until stopped

  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("degreesPerSecond", degreesPerSecond);
    v.Field("reportEvery", reportEvery);
    v.Field("quitAfter", quitAfter);
  }
  void Update() override;

 private:
  float sinceReport_ = 0;
  float alive_ = 0;
};

}  // namespace game
