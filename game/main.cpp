// The game's executable: starts the publisher SDK once, adds the game's run
// options (bot, record and replay, state digest), then runs the engine's
// runner over the content folder.
#include "game/bot/run_options.h"
#include "game/publisher/quenta_app.h"
#include "platform/app/runner.h"

int main(int argc, char** argv) {
  game::QuentaApp::StartWithTheRun();
  game::TheGameRunOptions().Register();
  return platform::RunApplication(argc, argv);
}
