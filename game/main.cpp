// The game's executable: starts the publisher SDK once, then runs the
// engine's runner over the content folder.
#include "game/publisher/quenta_app.h"
#include "platform/runner.h"

int main(int argc, char** argv) {
  game::QuentaApp::init();
  return platform::RunApplication(argc, argv);
}
