// TriggerToRestartScene: reloads the active scene by its name on each raise
// of `trigger` (the game's `onRestart`), and on the R key when `restartOnR`
// is set. The switch happens at the end of the frame; variables return to
// their defaults on the scene change.
#pragma once
#include "havrik/blocks/simple_trigger.h"
#include "platform/object/component.h"

namespace havrik {

class TriggerToRestartScene : public platform::Component {
  RS_OBJECT(TriggerToRestartScene, platform::Component)

 public:
  platform::Ref<SimpleTrigger> trigger;
  bool restartOnR = false;

  void VisitFields(platform::FieldVisitor& v) override;
  void Start() override;
  void Update() override;

  // Asks for the active scene again; false (logged) when there is none.
  bool DoRestart();

 private:
  void OnTrigger() { DoRestart(); }
};

}  // namespace havrik
