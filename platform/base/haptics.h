// Haptic feedback: game code asks for a named pattern at the moment of an
// event and it plays at once (no queue, no rate limit).
//
// Haptics owns a backend that talks to the device: a rumble device on the
// desktop, the page's vibration in a browser; without a motor each pattern
// is written to the log at debug level. Whatever the
// backend, Haptics keeps a record of the patterns played so tests and bots
// can check what the player would have felt.
//
// Depends on platform/log. Main thread only.
#pragma once
#include <memory>
#include <string_view>
#include <vector>

namespace platform {

// Values are the device pattern codes, so they may be stored or sent as-is.
enum class HapticPattern {
  LightImpact = 4,
  MediumImpact = 5,
  HeavyImpact = 6,
  Success = 1,
  Warning = 2,
  Failure = 3,
  Selection = 0,
};

// Data name of a pattern: "light", "medium", "heavy", "success", "warning",
// "failure", "selection".
const char* HapticPatternName(HapticPattern pattern);
// Parses a data name, ignoring case; the enum spellings ("LightImpact",
// "light_impact") are accepted too. Unknown names log an error and return
// false, leaving `out` unchanged.
bool ParseHapticPattern(std::string_view name, HapticPattern& out);

// How a pattern feels on a motor: pulses of `onMs` at `strength` (0..1)
// each followed by `offMs` of rest. Short and distinct: no pattern lasts
// beyond kMaxPatternMs, so nothing buzzes on and on.
struct HapticPulse {
  int onMs;
  int offMs;
  float strength;
};
constexpr int kMaxPatternMs = 320;
std::vector<HapticPulse> HapticPulses(HapticPattern pattern);

// Where patterns go on a given platform.
class HapticsBackend {
 public:
  virtual ~HapticsBackend() = default;
  virtual void Play(HapticPattern pattern) = 0;
};

// Logs each pattern at debug level; the backend of machines without haptics.
class DesktopHapticsBackend : public HapticsBackend {
 public:
  void Play(HapticPattern pattern) override;
};

// The device's own backend: on the desktop a rumble device when SDL finds
// one (a game controller's rumble, else a haptic device), logging as the
// desktop backend does otherwise; in the browser the page's vibration
// interface. Defined by the platform's backend files.
std::unique_ptr<HapticsBackend> MakeDeviceHapticsBackend();

class Haptics {
 public:
  Haptics();  // starts enabled, with the device's backend (MakeDeviceHapticsBackend)
  static Haptics& Global();

  // Plays now through the backend and records it; does nothing while disabled.
  void Play(HapticPattern pattern);
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool Enabled() const { return enabled_; }
  void SetBackend(std::unique_ptr<HapticsBackend> backend);  // null restores the desktop one

  // Patterns played, oldest first. Kept to the last kMaxRecord so a long
  // session cannot grow it without bound.
  const std::vector<HapticPattern>& Played() const { return played_; }
  void ClearRecord() { played_.clear(); }
  static constexpr size_t kMaxRecord = 4096;

 private:
  std::unique_ptr<HapticsBackend> backend_;
  std::vector<HapticPattern> played_;
  bool enabled_ = true;
};

}  // namespace platform
