// project.json: the project settings, and an engine started over them (clocks
// and the sections its systems read at start-up).
#include "fuzz_support.h"
#include "platform/core/engine.h"
#include "platform/scene/project_settings.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  std::string path = fuzz::WriteInput("project/project.json", data, size);
  ProjectSettings settings;
  std::string error;
  ProjectSettings::Load(path, settings, error);
  EngineConfig config;
  config.contentRoot = fuzz::Scratch() + "/project";
  config.headless = true;
  Engine engine(config);
  engine.Frame(1.f / 60.f);
  return 0;
}
