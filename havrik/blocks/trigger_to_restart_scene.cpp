/*
 * Reloads the active scene by name. The trigger callback and the optional key check in Update both
 * lead to DoRestart, which reports failure through its result and the log. Both of these callers
 * ignore the result.
 */
#include "havrik/blocks/trigger_to_restart_scene.h"

#include "havrik/core/dlog.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/object/scene.h"
#include "platform/scene/scene_manager.h"

namespace havrik {

RS_REGISTER(TriggerToRestartScene);

void TriggerToRestartScene::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("trigger", trigger);
  v.Field("restartOnR", restartOnR);
}

void TriggerToRestartScene::Start() {
  if (SimpleTrigger* t = trigger.Get()) t->AddCallback(this, Action::Bind<&TriggerToRestartScene::OnTrigger>(this));
}

void TriggerToRestartScene::Update() {
  if (restartOnR && platform::Input::Current().GetKeyDown(platform::Key::R)) DoRestart();
}

bool TriggerToRestartScene::DoRestart() {
  platform::SceneManager& scenes = GetEngine().Scenes();
  platform::Scene* active = scenes.ActiveScene();
  // The order matters: the null test must come before Name() is read, and an unnamed scene is
  // never passed to LoadScene. A refused load ends in the same error.
  if (!active || active->Name().empty() || !scenes.LoadScene(active->Name())) {
    DLog::Error("No scene to restart", DLog::Level::Normal, this, "Havrik");
    return false;
  }
  DLog::Log("Scene restarted by trigger!", DLog::Level::Normal, this, "Havrik");
  return true;
}

}  // namespace havrik
