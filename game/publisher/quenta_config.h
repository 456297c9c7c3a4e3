// The publisher SDK's start-up configuration and the remote game settings.
#pragma once
#include <cstdint>
#include <string>

namespace game {

// Handed to Quenta::init once at application start. The keys are release
// configuration, read from the SDK settings file or the environment by
// QuentaApp::init; none is compiled in.
struct QuentaConfig {
  std::string appKey;
  std::string bannerAdUnitId;
  std::string interstitialAdUnitId;
  std::string rewardedAdUnitId;
  std::string attributionApiKey;
  std::string analyticsGameKey;
  std::string analyticsGameSecret;
};

// Remote-configurable game settings.
struct QuentaGameConfig {
  int32_t game_hardness = 3;     // difficulty group of level contents, from 1
  int32_t pinata_blowness = 150;  // striking radius factor, percent
};

struct RemoteConfig {
  QuentaGameConfig game_settings;
};

}  // namespace game
