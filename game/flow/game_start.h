// GameStart: the loading scene's starter. It waits, frame by frame, until
// the publisher SDK is ready, then loads the play scene in the background
// with activation held back, shows the load's progress on `progressBar`
// and lets the scene switch once the progress reaches 0.9.
#pragma once
#include <memory>

#include "havrik/blocks/scene_reference.h"
#include "platform/core/engine.h"
#include "platform/render/ui_image.h"


namespace game {

class GameStart : public platform::Component {
  RS_OBJECT(GameStart, platform::Component)

 public:
  havrik::SceneReference scene;
  platform::Ref<platform::UIImage> progressBar;

  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("scene", scene);
    v.Field("progressBar", progressBar);
  }
  void Awake() override;

  // The load's progress at which activation is released.
  static bool ReleasesActivation(float progress) { return progress >= 0.9f; }
  const std::shared_ptr<platform::AsyncLoad>& Load() const { return load_; }

 private:
  platform::Routine StartGame();
  std::shared_ptr<platform::AsyncLoad> load_;
};

}  // namespace game
