/*
 * Reloads the active scene by its name. The trigger's callback and the key check in Update both
 * end in DoRestart, which does nothing when no scene is active.
 */
#include "havrik/blocks/trigger_to_restart_scene.h"

#include "havrik/core/dlog.h"
#include "platform/input.h"

namespace havrik {

RS_REGISTER(TriggerToRestartScene);

void TriggerToRestartScene::OnEnable() {
  if (SimpleTrigger* t = trigger.Get()) t->AddCallback(this, Action::Bind<&TriggerToRestartScene::DoRestart>(this));
}

void TriggerToRestartScene::Update() {
  // The flag is tested first, so the key is not polled while it is off.
  if (restartOnR && platform::Input::Current().GetKeyDown(platform::Key::R)) DoRestart();
}

void TriggerToRestartScene::DoRestart() {
  platform::Engine& engine = GetEngine();
  const platform::Scene* active = engine.Scenes().ActiveScene();
  if (!active) return;
  engine.Scenes().LoadScene(active->Name());
  DLog::Log("Scene restarted by trigger!", DLog::Level::Normal, this, "Havrik");
}

}  // namespace havrik
