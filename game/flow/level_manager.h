// LevelManager: measures the live ball's progress through the level, from
// 0 at z0 to 1 at z1 (not clamped), into the shared progress variable.
#pragma once
#include "havrik/blocks/float_variable.h"
#include "game/flow/existing_service.h"
#include "havrik/core/singleton_mono.h"

namespace game {

class LevelManager : public havrik::SingletonMono<LevelManager> {
  RS_OBJECT(LevelManager, havrik::SingletonMono<LevelManager>)

 public:
  platform::Ref<platform::SceneObject> perfectText;
  platform::Ref<platform::SceneObject> percentageText;
  float z0 = 0;
  float z1 = 1;
  float deadY = -10;
  platform::Ref<havrik::FloatVariable> progressPercentage;

  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("perfectText", perfectText);
    v.Field("percentageText", percentageText);
    v.Field("z0", z0);
    v.Field("z1", z1);
    v.Field("deadY", deadY);
    v.Field("progressPercentage", progressPercentage);
  }
  void Update() override;
  // The scene's level manager without creating one when there is none.
  static LevelManager* Existing() { return ExistingService<LevelManager>(); }
  // Run at every level set-up; a level needs nothing of it yet.
  void LevelStart() {}

  // (z − z0) / (z1 − z0); 0 (and one logged error) when z1 equals z0.
  float ProgressAt(float z);
  // The current progress value (0 with no variable).
  float Progress() const { return progressPercentage ? progressPercentage->Value() : 0.f; }

 private:
  bool reportedSpan_ = false;
};

}  // namespace game
