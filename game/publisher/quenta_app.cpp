/*
 * Collects the SDK's keys and hands them to Quenta::init when a run begins. StartWithTheRun
 * registers PublisherStart, whose Begin supplies the content folder and app name to init.
 * BuildConfig then chooses one settings file, loads it through ReadJson and lets Key settle each
 * value. A missing or unusable source is logged and becomes an empty object or empty string, so
 * the SDK still starts, just without that key.
 */
#include "game/publisher/quenta_app.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "game/publisher/quenta.h"
#include "platform/base/content_file.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/base/preference_store.h"
#include "platform/app/runner.h"

namespace game {



namespace {

// Returns a JSON object in every case, so callers can look keys up without checking. `found` is
// false only when the path is plainly absent; a file that exists but can't be used leaves it true,
// with the error already logged here.
nlohmann::json ReadJson(const std::string& path, bool& found) {
  std::error_code ec;
  found = std::filesystem::exists(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    platform::Log::Error("QuentaApp: " + path + ": cannot be looked at: " + ec.message() + "; ignored");
    found = true;  // there, but unusable: reported here, not again as missing
  }
  if (!found || ec) return nlohmann::json::object();
  std::string text, error;
  if (!platform::ReadContentFile(path, text, error, Quenta::kMaxSettingsBytes)) {
    platform::Log::Error("QuentaApp: " + error + "; ignored");
    return nlohmann::json::object();
  }
  // With exceptions switched off, malformed text yields a discarded value instead of a throw.
  // Valid JSON of another type, such as [1, 2], is refused by the same test below.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    platform::Log::Error("QuentaApp: " + path + " is not a JSON object; ignored");
    return nlohmann::json::object();
  }
  return j;
}

// Takes `key` from the environment variable, else from the settings; a
// value of the wrong shape is dropped. Values are never written anywhere.
std::string Key(const char* envName, const nlohmann::json& settings, const char* key,
                bool (*valid)(const std::string&)) {
  std::string value;
  // A variable set to the empty string counts as unset. A non-empty one wins even when its shape
  // is wrong: it is dropped below and the settings file is not consulted for that key.
  if (const char* env = std::getenv(envName); env && *env) {
    value = env;
  } else if (settings.contains(key) && settings[key].is_string()) {
    // The const operator[] requires the key to exist, hence contains first; is_string keeps a
    // number or null from making get throw.
    value = settings[key].get<std::string>();
  }
  // A key given nowhere is not an error; only a value that is present but misshapen is logged.
  if (value.empty()) return value;
  if (!valid(value)) {
    platform::Log::Error(std::string("QuentaApp: the ") + key + " has the wrong shape; it is not used");
    return {};
  }
  return value;
}

// Key takes a pointer to a one-argument function, so the length ValidHex needs is bound here.
bool AnalyticsKeyShape(const std::string& k) { return QuentaApp::ValidHex(k, 32); }
bool AnalyticsSecretShape(const std::string& k) { return QuentaApp::ValidHex(k, 40); }

}  // namespace

bool QuentaApp::ValidAppKey(const std::string& k) {
  if (k.size() != 7) return false;
  for (char c : k)
    if (c < 'a' || c > 'z') return false;
  return true;
}

bool QuentaApp::ValidAttributionKey(const std::string& k) {
  if (k.size() != 32) return false;
  for (char c : k)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Accepts either letter case. The cast matters because std::isxdigit is undefined for negative
// values, which a plain char can hold for non-ASCII bytes.
bool QuentaApp::ValidHex(const std::string& k, size_t length) {
  if (k.size() != length) return false;
  for (char c : k)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Settings files are alternatives and are not merged: a key absent from the chosen file is not
// looked up in the next one. A path from RS_QUENTA_SETTINGS is final too, even if nothing exists
// there.
QuentaConfig QuentaApp::BuildConfig(const std::string& contentRoot, const std::string& appName) {
  std::string path;
  if (const char* env = std::getenv("RS_QUENTA_SETTINGS"); env && *env) {
    path = env;
  } else {
    const std::string prefs = platform::PreferenceStore::DefaultPath(appName);
    // An empty preference path must stay empty; appending to it would give "/sdk_settings.json" at
    // the file system root.
    const std::string user = prefs.empty() ? std::string()
                                           : std::filesystem::path(prefs).parent_path().string() + "/sdk_settings.json";
    // The non-throwing form: a data folder the system refuses (a link loop,
    // a path too long) falls back to the content's settings with an error.
    std::error_code ec;
    const bool userFile = !user.empty() && std::filesystem::exists(user, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
      platform::Log::Error("QuentaApp: " + user + ": cannot be looked at: " + ec.message());
    path = userFile ? user : contentRoot + "/publisher/sdk_settings.json";
  }
  bool found = false;
  const nlohmann::json settings = ReadJson(path, found);
  if (!found) platform::Log::Error("QuentaApp: no SDK settings file at " + path + "; the SDK starts without keys");

  QuentaConfig config;
  config.appKey = Key("RS_QUENTA_APP_KEY", settings, "appKey", &ValidAppKey);
  config.attributionApiKey = Key("RS_QUENTA_ATTRIBUTION_KEY", settings, "attributionApiKey", &ValidAttributionKey);
  config.analyticsGameKey = Key("RS_QUENTA_ANALYTICS_KEY", settings, "analyticsGameKey", &AnalyticsKeyShape);
  config.analyticsGameSecret =
      Key("RS_QUENTA_ANALYTICS_SECRET", settings, "analyticsGameSecret", &AnalyticsSecretShape);
  return config;
}

void QuentaApp::init(const std::string& contentRoot, const std::string& appName) {
  Quenta::init(BuildConfig(contentRoot, appName));
}

namespace {

class PublisherStart : public platform::RunExtension {
 public:
  int ParseOption(const std::vector<std::string>&, size_t&, std::string&) override { return 0; }
  bool Begin(platform::Engine& engine, platform::InputSource*&, std::string&) override {
    QuentaApp::init(engine.Config().contentRoot, engine.Settings().appName);
    return true;
  }
};

}  // namespace

void QuentaApp::StartWithTheRun() {
  // The list keeps a pointer, so the object is static and outlives this call. Its address is the
  // same on each call, which lets the loop below make a repeated call harmless.
  static PublisherStart start;
  for (platform::RunExtension* e : platform::RunExtensions())
    if (e == &start) return;
  platform::AddRunExtension(&start);
}

}  // namespace game
