/*
 * Runs one routine from Awake that waits, loads and then hands over to the loaded scene. The load
 * is kept in load_, where Load() exposes it, and a failure at the request or during the wait ends
 * the routine with a logged error.
 */
#include "game/flow/game_start.h"

#include "game/publisher/quenta.h"
#include "havrik/core/dlog.h"
#include "platform/render/ui_image.h"

namespace game {

RS_REGISTER(GameStart);

void GameStart::Awake() { GetEngine().StartRoutine(*this, StartGame()); }

platform::Routine GameStart::StartGame() {
  while (!Quenta::isInitialized()) co_await platform::NextFrame{};
  platform::Engine& engine = GetEngine();
  const std::string name = scene.SceneName();
  load_ = engine.Scenes().LoadSceneAsync(name);
  if (!load_ || load_->Failed()) {
    havrik::DLog::Error("GameStart: cannot load scene '" + scene.ToString() + "'" +
                            (load_ ? ": " + load_->Error() : std::string()),
                        havrik::DLog::Level::Normal, this);
    co_return;
  }
  // Set before the first wait, so the loop decides when the switch happens.
  load_->SetAllowSceneActivation(false);
  while (!load_->IsDone()) {
    co_await platform::EndOfFrame{};
    // Tested after the wait, because the load can fail between two passes.
    if (load_->Failed()) {
      havrik::DLog::Error("GameStart: loading '" + name + "' failed: " + load_->Error(), havrik::DLog::Level::Normal,
                          this);
      co_return;
    }
    const float progress = load_->Progress();
    if (platform::UIImage* bar = progressBar.Get()) bar->SetFillAmount(progress);
    if (ReleasesActivation(progress)) load_->SetAllowSceneActivation(true);
  }
}

}  // namespace game
