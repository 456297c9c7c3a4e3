// Data assets with an authored default that they fall back to whenever the
// active scene changes (unless the subclass opts out, e.g. noDefault).
//
// On enable (the engine enables an asset once its fields are loaded) the
// asset subscribes to the scene manager's active-scene notice, then calls
// Enabling() for subclasses. There is no reset at enable: the stored value
// is the starting value. The subscription holds only a handle, so an asset
// freed before the engine simply stops answering.
#pragma once
#include "havrik/core/data_asset_generatable.h"
#include "platform/scene/scene_manager.h"

namespace havrik {

class ScriptableWithDefault : public DataAssetGeneratable {
  RS_OBJECT(ScriptableWithDefault, DataAssetGeneratable)

 public:
  // Copies the current value into the default (an inspector tool).
  virtual void SaveDefault() = 0;
  // Returns to the default; `editorchange` does not change the behaviour.
  virtual void SetToDefault(bool editorchange) = 0;
  // Extra work at enable for subclasses; nothing here.
  virtual void Enabling() {}

  void _SetToDefault(bool editorchange) { SetToDefault(editorchange); }

  void OnEnable() override;
  // Resets when the previous and the new active scenes are different loads;
  // the first active scene (no previous one) resets nothing.
  void SceneChanged(const platform::SceneRef& scene1, const platform::SceneRef& scene2);

 private:
  bool subscribed_ = false;
};

}  // namespace havrik
