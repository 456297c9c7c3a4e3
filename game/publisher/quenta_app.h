// QuentaApp: the game's start-up of the publisher SDK, run once when the
// application starts. It reads the release keys and hands the
// configuration to Quenta::init.
//
// Keys come from the environment (RS_QUENTA_APP_KEY, RS_QUENTA_ATTRIBUTION_KEY,
// RS_QUENTA_ANALYTICS_KEY, RS_QUENTA_ANALYTICS_SECRET) or else from the
// SDK settings file: RS_QUENTA_SETTINGS when set, otherwise
// <user data folder>/sdk_settings.json, otherwise
// content/publisher/sdk_settings.json (which holds the attribution key's
// default). A key of the wrong shape is dropped with one error that names
// the key but never its value.
#pragma once
#include <string>

#include "game/publisher/quenta_config.h"

namespace game {

class QuentaApp {
 public:
  static void init(const std::string& contentRoot = "content", const std::string& appName = "rollsmash");
  // Has the application's run call init once the engine exists, with the
  // run's content folder (the default or --content) and app name, before
  // the loading scene first polls the SDK: wherever the user starts the
  // program from, the settings file is found.
  static void StartWithTheRun();
  // The configuration from these sources (exposed for tests).
  static QuentaConfig BuildConfig(const std::string& contentRoot, const std::string& appName);
  // Shape rules of the keys.
  static bool ValidAppKey(const std::string& k);          // seven lower-case letters
  static bool ValidAttributionKey(const std::string& k);  // 32 upper-case letters or digits
  static bool ValidHex(const std::string& k, size_t length);
};

}  // namespace game
