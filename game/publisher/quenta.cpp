/*
 * Stands in for a publisher SDK: advertisements become placeholder cards, events become lines in a
 * local file, and remote settings come from two JSON files. After init the game polls
 * isInitialized until it turns true, which also loads the settings; remoteConfig loads them itself
 * if asked sooner. All calls share one State, whose adArmed flag is used up by an interstitial or
 * a rate prompt and set again by a completed level. Reset returns everything to the beginning.
 */
#include "game/publisher/quenta.h"

#include <chrono>
#include <ctime>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/base/content_file.h"
#include "platform/base/file_replace.h"
#include "platform/base/log.h"
#include "platform/base/preference_store.h"
#include "platform/core/engine.h"
#include "platform/render/canvas.h"
#include "platform/render/rect_transform.h"
#include "platform/render/safe_area.h"
#include "platform/render/ui_image.h"
#include "platform/render/ui_text.h"

namespace game {



namespace {

// adArmed starts true, so one card can appear before any level is completed. The request counters
// include refused requests, while `shown` counts only placeholders that went through, banners
// among them.
struct State {
  bool initCalled = false;
  int polls = 0;
  bool settingsRead = false;
  RemoteConfig remote;
  bool adArmed = true;  // one interstitial or rate prompt per completed level
  int shown = 0;
  int interstitialRequests = 0, ratePromptRequests = 0;
  std::string dataFolder;
};

// Built on first use, so it does not depend on the order in which other static objects are set up.
State& S() {
  static State s;
  return s;
}

// Missing is kept apart from Refused because an absent file can be normal, and each caller decides
// whether to report it.
enum class FileRead { Missing, Refused, Read };

// Refused: too large or unreadable, with one error logged.
FileRead ReadFile(const std::string& path, std::string& text) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    // The lookup returns false both for an absent file and for a failed check; the error code
    // tells them apart. A folder that may not be searched ends up as Refused.
    if (!ec || ec == std::errc::no_such_file_or_directory) return FileRead::Missing;
    platform::Log::Error("Quenta: " + path + ": cannot be looked at: " + ec.message() + "; defaults kept");
    return FileRead::Refused;
  }
  std::string error;
  if (!platform::ReadContentFile(path, text, error, Quenta::kMaxSettingsBytes)) {
    platform::Log::Error("Quenta: " + error + "; defaults kept");
    return FileRead::Refused;
  }
  return FileRead::Read;
}

// The user's data folder: the folder of the current engine's preferences.
std::string DataFolder() {
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (!engine) return {};
  const std::string& prefs = engine->Preferences().Path();
  // An empty result means there is no folder, and callers test for that. Otherwise
  // "/data/prefs.json" would give "/data".
  if (prefs.empty()) return {};
  return std::filesystem::path(prefs).parent_path().string();
}

// Settings come in layers: built-in values, then the bundled defaults, then the user's file. If
// the user's file holds a valid game_hardness only, pinata_blowness keeps its bundled value.
void ReadSettings() {
  State& s = S();
  if (s.settingsRead) return;
  // Set before any reading, so a bad file is reported once and not on every call. The first call
  // therefore decides the settings until Reset, and an engine should be current by then.
  s.settingsRead = true;
  QuentaGameConfig defaults;
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (engine) {
    const std::string path = engine->Config().contentRoot + "/publisher/remote_defaults.json";
    std::string text;
    const FileRead read = ReadFile(path, text);
    if (read == FileRead::Read)
      defaults = Quenta::ParseSettings(text, defaults, path);
    else if (read == FileRead::Missing)
      platform::Log::Error("Quenta: " + path + " is missing; built-in defaults used");
  }
  // Stored before the user's file is tried, so the early return below still leaves usable
  // settings.
  s.remote.game_settings = defaults;
  s.dataFolder = DataFolder();
  if (s.dataFolder.empty()) return;
  const std::string path = s.dataFolder + "/remote_settings.json";
  std::string text;
  // No error for a missing file here: unlike the bundled defaults, the user's file is optional.
  if (ReadFile(path, text) == FileRead::Read) s.remote.game_settings = Quenta::ParseSettings(text, defaults, path);
}

// How a placeholder stands in for what the SDK would show.
enum class Placeholder {
  Banner,        // a strip along the screen's bottom edge, for the scene's life
  Interstitial,  // a full-screen card that closes itself
  Prompt,        // a card in the middle that closes itself
};

// Closes a placeholder card after `seconds` of real time: slow motion or a
// paused game does not keep an advertisement up longer.
class PlaceholderCloser : public platform::Component {
  RS_OBJECT(PlaceholderCloser, platform::Component)

 public:
  float seconds = 0;
  void Update() override {
    seconds -= GetEngine().GetTime().UnscaledDeltaTime();
    if (seconds <= 0) GetEngine().Destroy(&Object());
  }
};

// `size` is added to the span between the anchors. Anchors (0, 0) to (1, 1) with size 0 fill the
// parent, while equal anchors make it the element's own size.
platform::SceneObject* Element(platform::Engine& engine, const char* name, platform::SceneObject* parent,
                               glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 position,
                               glm::vec2 size) {
  platform::SceneObject* o = engine.CreateObject(name, &parent->GetTransform());
  auto* rect = o->AddComponent<platform::RectTransform>();
  rect->anchorMin = anchorMin;
  rect->anchorMax = anchorMax;
  rect->pivot = pivot;
  rect->anchoredPosition = position;
  rect->sizeDelta = size;
  return o;
}

// The card on a canvas of its own (no ray caster: it takes no touches), or a
// log line without a window. Never blocks the game. The banner's canvas is
// drawn under the debug menu's; the cards over everything.
void ShowPlaceholder(Placeholder kind, const std::string& what) {
  State& s = S();
  // Counted before the headless check, so runs without a window count their cards too.
  ++s.shown;
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (!engine || engine->Config().headless) {
    platform::Log::Info("Quenta: " + what + " (placeholder)");
    return;
  }
  platform::SceneObject* root = engine->CreateObject(kind == Placeholder::Banner ? "QuentaBanner" : "QuentaCard");
  auto* canvas = root->AddComponent<platform::Canvas>();
  canvas->referenceResolution = {1080, 1920};
  canvas->sortingOrder = kind == Placeholder::Banner ? 5 : 1000;
  // Below a phone's notch and above its home indicator, like the rest of
  // the interface.
  platform::SceneObject* safe = Element(*engine, "Safe", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  safe->AddComponent<platform::SafeArea>();
  platform::SceneObject* card = nullptr;
  float fontSize = 40;
  switch (kind) {
    case Placeholder::Banner:
      // Where a banner goes: along the bottom edge, below every control.
      card = Element(*engine, "Card", safe, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 90});
      fontSize = 36;
      break;
    case Placeholder::Interstitial:
      card = Element(*engine, "Card", safe, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
      fontSize = 64;
      // The closer sits on the root, so the canvas and everything below it go together. The banner
      // gets none and stays.
      root->AddComponent<PlaceholderCloser>()->seconds = 1.2f;
      break;
    case Placeholder::Prompt:
      card = Element(*engine, "Card", safe, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {720, 260});
      fontSize = 56;
      root->AddComponent<PlaceholderCloser>()->seconds = 2.0f;
      break;
  }
  auto* image = card->AddComponent<platform::UIImage>();
  image->color = kind == Placeholder::Interstitial ? platform::Color(0.08f, 0.08f, 0.1f, 0.94f)
                                                    : platform::Color(0.1f, 0.1f, 0.1f, 0.8f);
  image->raycastTarget = false;
  // A width of -40 on stretched anchors leaves a margin of 20 units on each side of the text.
  platform::SceneObject* label = Element(*engine, "Text", card, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, 0});
  auto* text = label->AddComponent<platform::UIText>();
  text->text = what;
  text->fontSize = fontSize;
  text->alignment = platform::TextAnchor::MiddleCenter;
  text->raycastTarget = false;
}

std::string NowText() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  // Fills the local tm instead of a buffer shared between threads. The time is UTC, as the Z in
  // the format says, and the 20 characters fit the buffer.
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

void Track(const char* event, int level, int score) {
  const std::string path = Quenta::AnalyticsPath();
  if (path.empty()) {
    platform::Log::Error(std::string("Quenta: no user data folder; event ") + event + " not recorded");
    return;
  }
  std::error_code ec;
  // The error code is not looked at, because a folder that could not be made shows up as a failed
  // append below.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // dump() without an indent writes no line breaks and escapes those inside strings, so each event
  // stays on one line.
  const nlohmann::json line = {{"time", NowText()}, {"event", event}, {"level", level}, {"score", score}};
  // One write per line, checked: a full disk or a FIFO in the file's place
  // loses the event with an error, never silently.
  std::string error;
  if (!platform::AppendToFile(path, line.dump() + "\n", error))
    platform::Log::Error("Quenta: " + error + "; event " + event + " not recorded");
}

// `value` holds the default on entry and changes only when the setting passes every check. With a
// range of 1..10, a 12 is logged and the default stays.
bool ReadSetting(const nlohmann::json& j, const char* key, int lo, int hi, int32_t& value,
                 const std::string& source) {
  if (!j.contains(key)) {
    platform::Log::Error("Quenta: " + source + ": '" + key + "' is missing; default " + std::to_string(value) + " kept");
    return false;
  }
  const nlohmann::json& v = j[key];
  if (!v.is_number_integer()) {
    platform::Log::Error("Quenta: " + source + ": '" + key + "' is not an integer; default " + std::to_string(value) +
                " kept");
    return false;
  }
  // Read wide and checked before narrowing: 4294967297 cut to 32 bits would become 1 and could
  // pass as valid.
  const long long n = v.get<long long>();
  if (n < lo || n > hi) {
    platform::Log::Error("Quenta: " + source + ": '" + key + "' = " + std::to_string(n) + " is outside " +
                std::to_string(lo) + ".." + std::to_string(hi) + "; default " + std::to_string(value) + " kept");
    return false;
  }
  value = static_cast<int32_t>(n);
  return true;
}

}  // namespace

QuentaGameConfig Quenta::ParseSettings(const std::string& jsonText, const QuentaGameConfig& defaults,
                                       const std::string& source) {
  QuentaGameConfig out = defaults;
  // The last argument turns exceptions off; broken text gives a discarded value, which the next
  // line tests.
  nlohmann::json j = nlohmann::json::parse(jsonText, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    platform::Log::Error("Quenta: " + source + " is not a JSON object; defaults kept");
    return out;
  }
  // Each key is judged alone, so a bad one does not discard the other.
  ReadSetting(j, "game_hardness", kHardnessMin, kHardnessMax, out.game_hardness, source);
  ReadSetting(j, "pinata_blowness", kBlownessMin, kBlownessMax, out.pinata_blowness, source);
  return out;
}

void Quenta::init(const QuentaConfig& withConfig) {
  State& s = S();
  if (s.initCalled) {
    platform::Log::Error("Quenta: init called twice; the second call is ignored");
    return;
  }
  s.initCalled = true;
  s.polls = 0;
  // Logs only whether the keys are present, not their text.
  platform::Log::Info(std::string("Quenta: init (application key ") + (withConfig.appKey.empty() ? "missing" : "set") +
            ", analytics " + (withConfig.analyticsGameKey.empty() ? "off" : "on") + ")");
}

bool Quenta::isInitialized() {
  State& s = S();
  if (!s.initCalled) return false;
  // Asking moves the start-up forward: with kPollsToReady at 3, the first two calls after init
  // return false and the third returns true. The count stops there.
  if (s.polls < kPollsToReady) ++s.polls;
  if (s.polls < kPollsToReady) return false;
  ReadSettings();
  return true;
}

// Not held back by adArmed; each call builds another banner, so one call per scene is enough.
void Quenta::showBanner() { ShowPlaceholder(Placeholder::Banner, "Banner"); }

const RemoteConfig& Quenta::remoteConfig() {
  ReadSettings();
  return S().remote;
}

void Quenta::trackLevelStarted(int level) { Track("level_started", level, 0); }

void Quenta::trackLevelCompleted(int level, int score) {
  // Armed before the event is written, so a failed write does not cost the next card.
  S().adArmed = true;
  Track("level_completed", level, score);
}

void Quenta::trackLevelFailed(int level, int score) { Track("level_failed", level, score); }

void Quenta::showInterstitial(const std::string& place, const std::function<void()>& onCloseCallback) {
  State& s = S();
  ++s.interstitialRequests;
  // A refused request returns without running the callback, so callers must not make the game's
  // progress depend on it.
  if (!s.adArmed) return;
  s.adArmed = false;
  // The placement id is the developer's: the log keeps it, the player
  // sees what a real card would tell them.
  platform::Log::Info("Quenta: interstitial at " + place);
  ShowPlaceholder(Placeholder::Interstitial, "Advertisement\nthe game goes on in a moment");
  // Runs as soon as the card is built, not when it closes 1.2 s later, so the game does not wait
  // for it.
  if (onCloseCallback) onCloseCallback();
}

void Quenta::showRateAppPopup() {
  State& s = S();
  ++s.ratePromptRequests;
  // Shares its flag with the interstitial: if one was shown after this level, the prompt waits for
  // the next completed level.
  if (!s.adArmed) return;
  s.adArmed = false;
  ShowPlaceholder(Placeholder::Prompt, "Rate this game?");
}

// Also allows init again and makes the next use read the settings files afresh.
void Quenta::Reset() { S() = State{}; }

std::string Quenta::AnalyticsPath() {
  State& s = S();
  // Only a folder that was found is remembered; an empty one is looked up again on the next call,
  // once an engine may exist.
  if (s.dataFolder.empty()) s.dataFolder = DataFolder();
  return s.dataFolder.empty() ? std::string() : s.dataFolder + "/analytics.jsonl";
}

int Quenta::ShownCount() { return S().shown; }
int Quenta::InterstitialRequests() { return S().interstitialRequests; }
int Quenta::RatePromptRequests() { return S().ratePromptRequests; }

}  // namespace game
