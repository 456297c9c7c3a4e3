// The preference file: loaded, every entry read back, and saved again.
#include "fuzz_support.h"
#include "platform/base/preference_store.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  std::string path = fuzz::WriteInput("prefs/prefs.json", data, size);
  PreferenceStore prefs("fuzz", path);
  prefs.GetInt("Level_intPrefs");
  prefs.GetFloat("Volume");
  prefs.GetString("Name");
  prefs.SetInt("Level_intPrefs", 1);
  prefs.Save();
  // What was set aside is not needed again.
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(fuzz::Scratch() + "/prefs", ec))
    std::filesystem::remove(e.path(), ec);
  return 0;
}
