/*
 * Decides when a coin has fallen, by contact or by height. Both paths test `fallen` before calling
 * Fall, which sets it, so a coin is stamped and reported once while the flag stands.
 */
#include "game/audio/sound_board.h"
#include "game/play/coin_script.h"

#include "game/flow/gameplay_manager.h"
#include "game/flow/level_manager.h"
#include "game/play/level_manager_this_frame.h"
#include "platform/core/engine.h"
#include "platform/physics/collision.h"

namespace game {

RS_REGISTER(CoinScript);

void CoinScript::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("value", value);
  v.Field("unsuckable", unsuckable);
  v.Field("gem", gem);
  v.Field("fallen", fallen);
  v.Field("added", added);
  v.Field("timeOfFall", timeOfFall);
}

void CoinScript::Update() {
  if (LevelManager* lm = LevelManagerThisFrame(GetEngine())) CheckFallOut(lm->deadY);
}

void CoinScript::CheckFallOut(float deadY) {
  // Falling off the stand counts, but the coin stays where it is in the
  // hierarchy.
  if (!fallen && GetTransform().Position().y < deadY) Fall();
}

void CoinScript::OnCollisionEnter(const platform::Collision& collision) {
  if (collision.object) OnContact(*collision.object);
}

void CoinScript::OnContact(const platform::SceneObject& other) {
  if (fallen) return;
  bool counts;
  if (other.CompareTag("Coin")) {
    // Landing spreads upwards from the ground: touching a coin that has not fallen yet changes
    // nothing.
    const auto* cs = other.GetComponent<CoinScript>();
    counts = cs && cs->fallen;
  } else {
    const int ground = GetEngine().Settings().LayerIndex("Ground");
    counts = ground >= 0 && other.Layer() == ground;
  }
  if (!counts) return;
  // Taken out of the coins' holder, a landed coin is not carried along when Restart puts that
  // holder back under the piñata.
  GetTransform().SetParent(nullptr, true);
  Fall();
}

void CoinScript::Fall() {
  fallen = true;
  SoundBoard::Play("coinLand");
  // The suction takes the smallest time first, so a coin stamped 3.2 goes before one stamped 3.5.
  timeOfFall = static_cast<float>(GetEngine().GetTime().TimeSinceLevelLoad());
  if (GameplayManager* gm = GameplayManager::Existing()) gm->AnotherCoinFalls(this);
}

}  // namespace game
