#include "game/bot/start_options.h"

#include <cerrno>
#include <cstdlib>

#include "game/flow/gameplay_manager.h"
#include "platform/base/preference_store.h"
#include "platform/core/engine.h"

namespace game {
namespace {

// The keys the play scene's saved variables use (their asset names with the
// store's suffix; see the README's "Saves").
constexpr const char* kLevelKey = "levelN_intPrefs";
constexpr const char* kSchemeKey = "schemeTaken_intPrefs";
constexpr const char* kSchemeFixedKey = "schemeFixed_boolPrefs";

bool ParseInRange(const std::string& s, long max, long& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end || errno == ERANGE || v < 1 || v > max) return false;
  out = v;
  return true;
}

}  // namespace

int StartOptions::ParseOption(const std::vector<std::string>& args, size_t& i, std::string& error) {
  const std::string& a = args[i];
  long* into = a == "--level" ? &level : a == "--scheme" ? &scheme : a == "--variant" ? &variant : nullptr;
  if (!into) return 0;
  const long max = into == &level ? kMaxLevel : into == &scheme ? kMaxScheme : kMaxVariant;
  if (i + 1 >= args.size() || !ParseInRange(args[i + 1], max, *into)) {
    error = a + " needs a number from 1 to " + std::to_string(max);
    return -1;
  }
  ++i;
  return 1;
}

std::string StartOptions::Usage() const { return "          [--level N] [--scheme N] [--variant N]"; }
std::string StartOptions::Help() const {
  return "  --level N               start at level N (from 1) instead of the saved progress; nothing is saved\n"
         "  --scheme N              with the N-th colour scheme (from 1), held fixed\n"
         "  --variant N             the first level shows its N-th variant (from 1), as its N-th try would\n";
}

bool StartOptions::Begin(platform::Engine& engine, platform::InputSource*&, std::string&) {
  GameplayManager::FirstRunTry() = variant > 0 ? static_cast<int32_t>(variant - 1) : 0;
  if (level == 0 && scheme == 0) return true;
  platform::PreferenceStore& store = engine.Preferences();
  store.KeepInMemory();
  if (level > 0) store.SetInt(kLevelKey, static_cast<int32_t>(level));
  if (scheme > 0) {
    store.SetInt(kSchemeKey, static_cast<int32_t>(scheme - 1));
    store.SetInt(kSchemeFixedKey, 1);
  }
  return true;
}

}  // namespace game
