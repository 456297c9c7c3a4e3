/*
 * Writes the current ball's progress into a shared variable each frame, where the gameplay manager
 * reads it to set the wind speed and the starting progress.
 */
#include "game/flow/level_manager.h"

#include "game/flow/gameplay_manager.h"
#include "havrik/core/dlog.h"

namespace game {

RS_REGISTER(LevelManager);

float LevelManager::ProgressAt(float z) {
  if (z1 == z0) {
    if (!reportedSpan_) havrik::DLog::Error("LevelManager: z0 and z1 are equal; progress stays 0", havrik::DLog::Level::Normal, this);
    reportedSpan_ = true;
    return 0;
  }
  return (z - z0) / (z1 - z0);
}

void LevelManager::Update() {
  GameplayManager* gm = GameplayManager::Existing();
  if (!gm) return;
  platform::SceneObject* ball = gm->curBall.Get();
  // With no ball, the variable keeps its last value.
  if (!ball || !progressPercentage) return;
  progressPercentage->SetValue(ProgressAt(ball->GetTransform().Position().z));
}

}  // namespace game
