// The publisher SDK's settings files. Read as remote settings, every value
// it yields is either the file's (in its range) or the default it had;
// read as the SDK settings file, every key taken has its key's shape.
#include <cstdlib>

#include "fuzz_support.h"
#include "game/publisher/quenta.h"
#include "game/publisher/quenta_app.h"

using namespace game;

namespace {

void Check(int32_t value, int32_t fallback, int lo, int hi, const char* key) {
  if (value != fallback && (value < lo || value > hi))
    fuzz::Fail(std::string(key) + " = " + std::to_string(value) + " is outside its range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  const std::string text(reinterpret_cast<const char*>(data), size);
  QuentaGameConfig defaults;
  QuentaGameConfig got = Quenta::ParseSettings(text, defaults, "remote_settings.json");
  Check(got.game_hardness, defaults.game_hardness, Quenta::kHardnessMin, Quenta::kHardnessMax, "game_hardness");
  Check(got.pinata_blowness, defaults.pinata_blowness, Quenta::kBlownessMin, Quenta::kBlownessMax, "pinata_blowness");

  static const bool environment = [] {
    for (const char* name : {"RS_QUENTA_APP_KEY", "RS_QUENTA_ATTRIBUTION_KEY", "RS_QUENTA_ANALYTICS_KEY",
                             "RS_QUENTA_ANALYTICS_SECRET"})
      ::unsetenv(name);
    ::setenv("RS_QUENTA_SETTINGS", (fuzz::Scratch() + "/sdk_settings.json").c_str(), 1);
    return true;
  }();
  (void)environment;
  fuzz::WriteInput("sdk_settings.json", data, size);
  const QuentaConfig keys = QuentaApp::BuildConfig(fuzz::Scratch(), "fuzz");
  if (!keys.appKey.empty() && !QuentaApp::ValidAppKey(keys.appKey)) fuzz::Fail("an app key of the wrong shape");
  if (!keys.attributionApiKey.empty() && !QuentaApp::ValidAttributionKey(keys.attributionApiKey))
    fuzz::Fail("an attribution key of the wrong shape");
  if (!keys.analyticsGameKey.empty() && !QuentaApp::ValidHex(keys.analyticsGameKey, 32))
    fuzz::Fail("an analytics key of the wrong shape");
  if (!keys.analyticsGameSecret.empty() && !QuentaApp::ValidHex(keys.analyticsGameSecret, 40))
    fuzz::Fail("an analytics secret of the wrong shape");
  return 0;
}
