/*
 * Opens and closes a panel of three switches whose state lives in GameSettings, not in this
 * component. Open deactivates the active children of this component's transform and remembers them
 * in hidden_, and Close reactivates just those. Both compare frame numbers so that one press can't
 * open and close the panel in the same frame. Each toggle stores the flipped setting, then Refresh
 * rereads all three.
 */
#include "game/ui/settings_panel.h"

#include "game/persistence/game_settings.h"
#include "havrik/core/delegate.h"
#include "platform/core/engine.h"

namespace game {

RS_REGISTER(SettingsPanel);

void SettingsPanel::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("panel", panel);
  v.Field("openTrig", openTrig);
  v.Field("closeTrig", closeTrig);
  v.Field("soundTrig", soundTrig);
  v.Field("musicTrig", musicTrig);
  v.Field("vibrationTrig", vibrationTrig);
  v.Field("soundLabel", soundLabel);
  v.Field("musicLabel", musicLabel);
  v.Field("vibrationLabel", vibrationLabel);
  v.Field("soundFace", soundFace);
  v.Field("musicFace", musicFace);
  v.Field("vibrationFace", vibrationFace);
  v.Field("onColor", onColor);
  v.Field("offColor", offColor);
}

void SettingsPanel::Start() {
  if (auto* t = openTrig.Get()) t->AddCallback(this, havrik::Action::Bind<&SettingsPanel::Open>(this));
  if (auto* t = closeTrig.Get()) t->AddCallback(this, havrik::Action::Bind<&SettingsPanel::Close>(this));
  if (auto* t = soundTrig.Get()) t->AddCallback(this, havrik::Action::Bind<&SettingsPanel::ToggleSound>(this));
  if (auto* t = musicTrig.Get()) t->AddCallback(this, havrik::Action::Bind<&SettingsPanel::ToggleMusic>(this));
  if (auto* t = vibrationTrig.Get())
    t->AddCallback(this, havrik::Action::Bind<&SettingsPanel::ToggleVibration>(this));
  // Done directly and not through Close, so closedFrame_ stays at -1 and an Open later in this
  // same frame is still accepted.
  if (platform::SceneObject* p = panel.Get()) p->SetActive(false);
  Refresh();
}

bool SettingsPanel::IsOpen() const {
  const platform::SceneObject* p = panel.Get();
  return p && p->ActiveSelf();
}

void SettingsPanel::Open() {
  platform::SceneObject* p = panel.Get();
  if (!p || p->ActiveSelf()) return;
  // After a Close in frame 120, for example, Open is refused until frame 121.
  if (GetEngine().GetTime().FrameCount() == closedFrame_) return;  // the same key, the other way round
  hidden_.clear();
  for (platform::Transform* child : GetTransform().Children()) {
    platform::SceneObject& o = child->Object();
    // Children that are already inactive are not recorded, so Close won't switch on something that
    // was off before. Only direct children are compared with the panel: one nested deeper would be
    // hidden along with its parent.
    if (&o == p || !o.ActiveSelf()) continue;
    o.SetActive(false);
    hidden_.emplace_back(&o);
  }
  // Runs before the panel is shown, so settings changed elsewhere while it was closed appear
  // correctly at once.
  Refresh();
  p->SetActive(true);
  openedFrame_ = GetEngine().GetTime().FrameCount();
}

void SettingsPanel::Close() {
  platform::SceneObject* p = panel.Get();
  if (!p || !p->ActiveSelf()) return;
  // One key both opens (the menu's button) and closes (the panel's): the
  // press that opened it is not also the one that closes it.
  if (GetEngine().GetTime().FrameCount() == openedFrame_) return;
  closedFrame_ = GetEngine().GetTime().FrameCount();
  p->SetActive(false);
  // References are resolved again here, and one that yields null is skipped.
  for (auto& o : hidden_)
    if (platform::SceneObject* obj = o.Get()) obj->SetActive(true);
  hidden_.clear();
}

namespace {
void Flip(platform::Engine& engine, GameSettings::Switch which) {
  GameSettings::Set(engine, which, !GameSettings::Get(engine, which));
}
}  // namespace

void SettingsPanel::ToggleSound() {
  Flip(GetEngine(), GameSettings::Switch::Sound);
  Refresh();
}

void SettingsPanel::ToggleMusic() {
  Flip(GetEngine(), GameSettings::Switch::Music);
  Refresh();
}

void SettingsPanel::ToggleVibration() {
  Flip(GetEngine(), GameSettings::Switch::Vibration);
  Refresh();
}

// A missing label or face is skipped on its own, so a switch may have either one without the
// other.
void SettingsPanel::Refresh() {
  platform::Engine& engine = GetEngine();
  auto show = [&](platform::UIText* label, platform::UIImage* face, const char* name, GameSettings::Switch which) {
    const bool on = GameSettings::Get(engine, which);
    if (label) label->text = std::string(name) + (on ? ": ON" : ": OFF");
    if (face) face->color = on ? onColor : offColor;
  };
  show(soundLabel.Get(), soundFace.Get(), "SOUND", GameSettings::Switch::Sound);
  show(musicLabel.Get(), musicFace.Get(), "MUSIC", GameSettings::Switch::Music);
  show(vibrationLabel.Get(), vibrationFace.Get(), "VIBRATION", GameSettings::Switch::Vibration);
}

}  // namespace game
