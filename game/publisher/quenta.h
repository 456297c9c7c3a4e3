// Quenta: the publisher SDK, a local implementation of every call the game
// makes.
//
// - init(config) starts it; isInitialized() turns true on the third poll
//   after that (the loading scene polls once per frame).
// - remoteConfig(): the release defaults from
//   <content>/publisher/remote_defaults.json, overridden by
//   <user data>/remote_settings.json when present. A missing, non-integer
//   or out-of-range value is refused with one logged error and the default
//   kept (game_hardness 1..99, pinata_blowness 1..1000); so is a file
//   larger than 1 MiB, which is not read.
// - trackLevelStarted / Completed / Failed append one JSON line
//   {"time", "event", "level", "score"} to <user data>/analytics.jsonl.
// - showBanner / showInterstitial / showRateAppPopup put a small card on a
//   canvas in a windowed run and log a line in a headless one. An
//   interstitial or rate prompt shows at most once per completed level.
// <user data> is the folder of the engine's preference store. The keys of
// the configuration are never logged or shown.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "game/publisher/quenta_config.h"

namespace game {

class Quenta {
 public:
  static void init(const QuentaConfig& withConfig);
  static bool isInitialized();
  static void showBanner();
  static const RemoteConfig& remoteConfig();
  static void trackLevelStarted(int level);
  static void trackLevelCompleted(int level, int score);
  static void trackLevelFailed(int level, int score);
  static void showInterstitial(const std::string& place, const std::function<void()>& onCloseCallback);
  static void showRateAppPopup();

  // Forgets everything (a new application start, for tests).
  static void Reset();
  // How many polls of isInitialized() the start-up takes.
  static constexpr int kPollsToReady = 3;
  // Valid ranges of the remote settings.
  static constexpr int kHardnessMin = 1, kHardnessMax = 99;
  static constexpr int kBlownessMin = 1, kBlownessMax = 1000;
  // Settings files hold a few values: a larger file (a runaway download) is
  // refused by its size rather than read into memory and parsed.
  static constexpr std::uintmax_t kMaxSettingsBytes = 1024 * 1024;
  // Reads settings from JSON text over `defaults`; each bad value is
  // refused with one error naming `source` and the key, and keeps its default.
  static QuentaGameConfig ParseSettings(const std::string& jsonText, const QuentaGameConfig& defaults,
                                        const std::string& source);
  // Where analytics lines go (empty before the SDK knows its data folder).
  static std::string AnalyticsPath();
  // Ads shown so far (banner, interstitial, rate prompt), for tests.
  static int ShownCount();
  // Calls of showInterstitial and showRateAppPopup so far, shown or not
  // (a won level asks in every frame from 70 % of its end delay; the SDK
  // shows one card per win).
  static int InterstitialRequests();
  static int RatePromptRequests();
};

}  // namespace game
