// Haptics: pattern names and the recording front of the device backend.
#include "platform/base/haptics.h"

#include <cctype>
#include <string>

#include "platform/base/log.h"

namespace platform {
namespace {

struct PatternName {
  HapticPattern pattern;
  const char* name;   // data name
  const char* alias;  // enum spelling, lower case, without separators
};

constexpr PatternName kNames[] = {
    {HapticPattern::LightImpact, "light", "lightimpact"},
    {HapticPattern::MediumImpact, "medium", "mediumimpact"},
    {HapticPattern::HeavyImpact, "heavy", "heavyimpact"},
    {HapticPattern::Success, "success", "success"},
    {HapticPattern::Warning, "warning", "warning"},
    {HapticPattern::Failure, "failure", "failure"},
    {HapticPattern::Selection, "selection", "selection"},
};

}  // namespace

const char* HapticPatternName(HapticPattern pattern) {
  for (const PatternName& n : kNames)
    if (n.pattern == pattern) return n.name;
  return "unknown";
}

bool ParseHapticPattern(std::string_view name, HapticPattern& out) {
  std::string folded;
  for (char c : name) {
    if (c == '_' || c == '-' || c == ' ') continue;
    folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  for (const PatternName& n : kNames) {
    if (folded == n.name || folded == n.alias) {
      out = n.pattern;
      return true;
    }
  }
  Log::Error("Haptics: unknown pattern \"" + std::string(name) +
             "\" (expected light, medium, heavy, success, warning, failure or selection)");
  return false;
}

void DesktopHapticsBackend::Play(HapticPattern pattern) {
  Log::Debug(std::string("Haptics: ") + HapticPatternName(pattern));
}

std::vector<HapticPulse> HapticPulses(HapticPattern pattern) {
  switch (pattern) {
    case HapticPattern::Selection: return {{8, 0, 0.25f}};
    case HapticPattern::LightImpact: return {{15, 0, 0.35f}};
    case HapticPattern::MediumImpact: return {{25, 0, 0.6f}};
    case HapticPattern::HeavyImpact: return {{40, 0, 1.0f}};
    case HapticPattern::Success: return {{20, 70, 0.5f}, {30, 0, 0.8f}};
    case HapticPattern::Warning: return {{35, 60, 0.9f}, {35, 0, 0.9f}};
    case HapticPattern::Failure: return {{45, 50, 1.0f}, {45, 50, 0.8f}, {60, 0, 0.6f}};
  }
  return {};
}

Haptics::Haptics() : backend_(MakeDeviceHapticsBackend()) {
  if (!backend_) backend_ = std::make_unique<DesktopHapticsBackend>();
}

Haptics& Haptics::Global() {
  static Haptics global;
  return global;
}

void Haptics::SetBackend(std::unique_ptr<HapticsBackend> backend) {
  backend_ = backend ? std::move(backend) : std::make_unique<DesktopHapticsBackend>();
}

void Haptics::Play(HapticPattern pattern) {
  if (!enabled_) return;
  // A code from outside the set (a stored or cast number) plays nothing.
  bool known = false;
  for (const PatternName& n : kNames) known |= n.pattern == pattern;
  if (!known) {
    Log::Error("Haptics: pattern code " + std::to_string(static_cast<int>(pattern)) +
               " is not a pattern; nothing played");
    return;
  }
  backend_->Play(pattern);
  if (played_.size() >= kMaxRecord) played_.erase(played_.begin());
  played_.push_back(pattern);
}

}  // namespace platform
