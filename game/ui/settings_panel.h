// SettingsPanel: the main menu's settings control and its small panel of
// three switches, sound, music and vibration (game/persistence/
// game_settings.h). `openTrig` (the menu's settings button) shows the panel
// and hides the menu's other controls while it is open, so a press on a
// switch never reaches PLAY beneath it; `closeTrig` puts them back. Each
// switch's trigger flips its setting, which is saved and obeyed at once,
// and its button shows the state: "<NAME>: ON" on `onColor`, "<NAME>: OFF"
// on `offColor`.
#pragma once
#include <string>
#include <vector>

#include "havrik/blocks/simple_trigger.h"
#include "platform/base/color.h"
#include "platform/object/component.h"
#include "platform/render/ui_image.h"
#include "platform/render/ui_text.h"

namespace game {

class SettingsPanel : public platform::Component {
  RS_OBJECT(SettingsPanel, platform::Component)

 public:
  platform::Ref<platform::SceneObject> panel;
  platform::Ref<havrik::SimpleTrigger> openTrig, closeTrig, soundTrig, musicTrig, vibrationTrig;
  platform::Ref<platform::UIText> soundLabel, musicLabel, vibrationLabel;
  platform::Ref<platform::UIImage> soundFace, musicFace, vibrationFace;
  platform::Color onColor{0.18f, 0.62f, 0.27f, 1.0f};
  platform::Color offColor{0.42f, 0.44f, 0.5f, 1.0f};

  void VisitFields(platform::FieldVisitor& v) override;
  void Start() override;

  void Open();
  void Close();
  bool IsOpen() const;
  void ToggleSound();
  void ToggleMusic();
  void ToggleVibration();
  // The switches' labels and colours from the stored settings.
  void Refresh();

 private:
  // The menu's controls hidden while the panel is open, to show again.
  std::vector<platform::Ref<platform::SceneObject>> hidden_;
  long openedFrame_ = -1, closedFrame_ = -1;
};

}  // namespace game
