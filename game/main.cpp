// The game's executable: the engine's runner over the content folder.
#include "platform/runner.h"

int main(int argc, char** argv) { return platform::RunApplication(argc, argv); }
