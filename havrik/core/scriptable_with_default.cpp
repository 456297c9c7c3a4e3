#include "havrik/core/scriptable_with_default.h"

#include "platform/core/engine.h"

namespace havrik {

void ScriptableWithDefault::OnEnable() {
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (engine && !subscribed_) {
    subscribed_ = true;
    platform::Ref<ScriptableWithDefault> self(this);
    engine->Scenes().SubscribeActiveSceneChanged(
        [self](const platform::SceneRef& a, const platform::SceneRef& b) {
          if (ScriptableWithDefault* s = self.Get()) s->SceneChanged(a, b);
        });
  }
  Enabling();
}

void ScriptableWithDefault::SceneChanged(const platform::SceneRef& scene1, const platform::SceneRef& scene2) {
  // The first scene to become active has no previous scene: that is the
  // start of the game, not a change, and the stored values stand. A reload
  // of the same file is a new load id, hence a different scene.
  if (scene1.loadId == 0) return;
  if (scene1.loadId != scene2.loadId) SetToDefault(false);
}

}  // namespace havrik
