// Preference store on disk. File layout (version 1):
//
//   { "version": 1,
//     "entries": { "Level_intPrefs": { "type": "int",    "value": 3 },
//                  "Volume":         { "type": "float",  "value": 0.5 },
//                  "Name":           { "type": "string", "value": "abc" } } }
//
// Each entry names its kind because JSON numbers alone cannot tell 3 from 3.0
// once a tool has rewritten the file, and floats that are not finite have no
// JSON number: they are stored as the strings "nan", "inf" and "-inf".
//
// Loading keeps whatever it can: a file that is not JSON or not of this shape
// gives an empty store; single entries of a wrong kind are skipped (others
// kept, so one bad entry does not cost the player all progress). Either case
// logs exactly one error.
#include "platform/base/preference_store.h"

#include <fcntl.h>     // Required for: open()
#include <sys/stat.h>  // Required for: stat()
#include <unistd.h>    // Required for: write(), fsync(), close(), unlink()
#include <pwd.h>       // Required for: getpwuid() when HOME is unset

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <vector>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/base/content_file.h"
#include "platform/base/file_replace.h"
#include "platform/base/log.h"

namespace platform {
namespace {

constexpr int kFormatVersion = 1;
constexpr size_t kKeptBadFiles = 3;  // files set aside as unreadable, newest kept
constexpr std::uintmax_t kMaxStoreBytes = 16ull * 1024 * 1024;

std::string ErrnoText() { return std::strerror(errno); }

// The application name becomes one folder name; a separator or a dot name
// would place the store somewhere else.
std::string FolderName(const std::string& appName) {
  std::string name = appName;
  for (char& c : name)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  if (name.empty() || name == "." || name == "..") name = "app";
  return name;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
    return pw->pw_dir;
  return "";
}

nlohmann::json FloatToJson(float v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return static_cast<double>(v);
}

bool FloatFromJson(const nlohmann::json& j, float& out) {
  if (j.is_number()) {
    double d = j.get<double>();
    // A finite double beyond float range would turn into an infinity.
    if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
  }
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s == "nan") out = std::numeric_limits<float>::quiet_NaN();
    else if (s == "inf") out = std::numeric_limits<float>::infinity();
    else if (s == "-inf") out = -std::numeric_limits<float>::infinity();
    else return false;
    return true;
  }
  return false;
}

bool IntFromJson(const nlohmann::json& j, int32_t& out) {
  if (j.is_number_integer()) {  // also true for unsigned
    if (j.is_number_unsigned()) {
      uint64_t u = j.get<uint64_t>();
      if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
      out = static_cast<int32_t>(u);
      return true;
    }
    int64_t v = j.get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      return false;
    out = static_cast<int32_t>(v);
    return true;
  }
  return false;
}

}  // namespace

PreferenceStore::PreferenceStore(const std::string& appName, const std::string& filePath)
    : path_(filePath.empty() ? DefaultPath(appName) : filePath) {
  if (path_.empty()) {
    Log::Error("Preferences: no home folder found; preferences will not be kept");
    return;
  }
  Load();
}

std::string PreferenceStore::DefaultPath(const std::string& appName) {
  std::string base;
  // The XDG rules say a relative XDG_DATA_HOME is invalid and to be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    std::string home = HomeFolder();
    if (home.empty()) return "";
    base = home + "/.local/share";
  }
  return base + "/" + FolderName(appName) + "/prefs.json";
}

void PreferenceStore::Load() {
  entries_.clear();
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) {
    // No file yet is the first run, not an error; a file that exists but
    // cannot be looked at is never saved over.
    if (errno == ENOTDIR) {  // no file can be there
      Log::Error("Preferences: cannot read " + path_ + ": " + ErrnoText() + "; starting empty");
    } else if (errno != ENOENT) {
      Log::Error("Preferences: cannot read " + path_ + ": " + ErrnoText() + "; starting empty, and it is never saved over");
      guarded_ = true;
    }
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    Log::Error("Preferences: " + path_ + " is not a regular file; starting empty, and it is never saved over");
    guarded_ = true;
    return;
  }
  std::string text, error;
  if (!ReadContentFile(path_, text, error, kMaxStoreBytes)) {
    // Most often a file the user may not read: saving over it would lose
    // progress that is still there for someone with the right to read it.
    Log::Error("Preferences: " + error + "; starting empty, and it is never saved over");
    guarded_ = true;
    return;
  }

  // What cannot be read is kept, moved aside before anything is saved.
  auto unreadable = [&](const std::string& why) {
    std::string aside = SetAside(/*move=*/true);
    Log::Error("Preferences: " + path_ + " " + why + "; starting empty" +
               (aside.empty() ? ", and it is never saved over" : " (the file is kept as " + aside + ")"));
  };
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return unreadable("is not valid JSON");
  if (!doc.is_object() || !doc.contains("entries") || !doc["entries"].is_object())
    return unreadable("has no \"entries\" object");
  if (!doc.contains("version") || !doc["version"].is_number_integer() ||
      doc["version"].get<int64_t>() != kFormatVersion)
    return unreadable("has an unknown \"version\"");

  int skipped = 0;
  std::string firstSkipped;
  for (const auto& [key, entry] : doc["entries"].items()) {
    bool ok = false;
    if (entry.is_object() && entry.contains("type") && entry["type"].is_string() &&
        entry.contains("value")) {
      const std::string& type = entry["type"].get_ref<const std::string&>();
      const nlohmann::json& value = entry["value"];
      if (type == "int") {
        int32_t v = 0;
        if ((ok = IntFromJson(value, v))) entries_[key] = v;
      } else if (type == "float") {
        float v = 0;
        if ((ok = FloatFromJson(value, v))) entries_[key] = v;
      } else if (type == "string") {
        if ((ok = value.is_string())) entries_[key] = value.get<std::string>();
      }
    }
    if (!ok) {
      if (skipped++ == 0) firstSkipped = key;
    }
  }
  if (skipped > 0) {
    // The next save drops the skipped entries, so a copy of the whole file
    // is kept first.
    std::string aside = SetAside(/*move=*/false);
    copiedAside_ = !aside.empty();
    Log::Error("Preferences: " + path_ + ": skipped " + std::to_string(skipped) +
               " malformed entr" + (skipped == 1 ? "y" : "ies") + " (first: \"" + firstSkipped +
               "\")" + (aside.empty() ? "; the file is never saved over" : "; the file is kept as " + aside));
  }
}

bool PreferenceStore::HasKey(const std::string& key) const { return entries_.count(key) != 0; }

int32_t PreferenceStore::GetInt(const std::string& key, int32_t defaultValue) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return defaultValue;
  const int32_t* v = std::get_if<int32_t>(&it->second);
  return v ? *v : defaultValue;
}

float PreferenceStore::GetFloat(const std::string& key, float defaultValue) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return defaultValue;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : defaultValue;
}

std::string PreferenceStore::GetString(const std::string& key,
                                       const std::string& defaultValue) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return defaultValue;
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : defaultValue;
}

void PreferenceStore::ReportWrongKind(const std::string& key, const char* found, const char* wanted) {
  std::string aside;
  if (!copiedAside_) {
    aside = SetAside(/*move=*/false);
    copiedAside_ = !aside.empty();
  }
  Log::Error("Preferences: " + path_ + ": entry \"" + key + "\" is " + found + ", not " + wanted + "; ignored" +
             (aside.empty() ? (guarded_ ? "; the file is never saved over" : "") : " (the file is kept as " + aside + ")"));
}

std::optional<int32_t> PreferenceStore::ReadInt(const std::string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  if (const int32_t* v = std::get_if<int32_t>(&it->second)) return *v;
  if (const float* f = std::get_if<float>(&it->second)) {
    // Every int32 that a float holds exactly converts back exactly.
    if (std::isfinite(*f) && *f == std::trunc(*f) && *f >= -2147483648.f && *f < 2147483648.f)
      return static_cast<int32_t>(*f);
    ReportWrongKind(key, "a float with a fraction", "an int");
    return std::nullopt;
  }
  ReportWrongKind(key, "a string", "an int");
  return std::nullopt;
}

std::optional<float> PreferenceStore::ReadFloat(const std::string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  if (const float* f = std::get_if<float>(&it->second)) return *f;
  if (const int32_t* v = std::get_if<int32_t>(&it->second)) {
    if (*v >= -(1 << 24) && *v <= (1 << 24)) return static_cast<float>(*v);
    ReportWrongKind(key, "an int a float cannot hold exactly", "a float");
    return std::nullopt;
  }
  ReportWrongKind(key, "a string", "a float");
  return std::nullopt;
}

void PreferenceStore::SetInt(const std::string& key, int32_t value) { entries_[key] = value; }
void PreferenceStore::SetFloat(const std::string& key, float value) { entries_[key] = value; }
void PreferenceStore::SetString(const std::string& key, const std::string& value) {
  entries_[key] = value;
}
void PreferenceStore::DeleteKey(const std::string& key) { entries_.erase(key); }
void PreferenceStore::DeleteAll() { entries_.clear(); }

std::string PreferenceStore::SetAside(bool move) {
  namespace fs = std::filesystem;
  // prefs.json.bad-20261223-214500.123456: names sort by time.
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  char stamp[48];
  std::tm local{};
  localtime_r(&seconds, &local);
  size_t used = std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::snprintf(stamp + used, sizeof stamp - used, ".%06lld", static_cast<long long>(micros));
  std::string base = path_ + ".bad-" + stamp, aside = base;
  std::error_code ec;
  for (int n = 2; fs::exists(aside, ec) && n < 100; ++n) aside = base + (n < 10 ? "-0" : "-") + std::to_string(n);
  bool ok = false;
  if (move) {
    ok = ::rename(path_.c_str(), aside.c_str()) == 0;
  } else {
    ok = fs::copy_file(path_, aside, fs::copy_options::none, ec) && !ec;
    if (!ok) fs::remove(aside, ec);
  }
  if (!ok) {
    guarded_ = true;
    return "";
  }
  // Only the newest few are kept; their names sort by time.
  std::vector<fs::path> old;
  fs::path folder = fs::path(path_).parent_path();
  std::string prefix = fs::path(path_).filename().string() + ".bad-";
  for (auto it = fs::directory_iterator(folder.empty() ? "." : folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    if (it->path().filename().string().rfind(prefix, 0) == 0) old.push_back(it->path());
  std::sort(old.begin(), old.end());
  for (size_t i = 0; i + kKeptBadFiles < old.size(); ++i) fs::remove(old[i], ec);
  return aside;
}

bool PreferenceStore::Save() {
  if (inMemory_) return true;
  if (path_.empty()) {
    Log::Error("Preferences: no file location; not saved");
    return false;
  }
  if (guarded_) {
    Log::Error("Preferences: " + path_ + " could not be read and is kept as it is; not saved");
    return false;
  }

  nlohmann::json entries = nlohmann::json::object();
  for (const auto& [key, value] : entries_) {
    nlohmann::json e;
    if (const int32_t* i = std::get_if<int32_t>(&value)) {
      e = {{"type", "int"}, {"value", *i}};
    } else if (const float* f = std::get_if<float>(&value)) {
      e = {{"type", "float"}, {"value", FloatToJson(*f)}};
    } else {
      e = {{"type", "string"}, {"value", std::get<std::string>(value)}};
    }
    entries[key] = std::move(e);
  }
  nlohmann::json doc = {{"version", kFormatVersion}, {"entries", std::move(entries)}};
  // Strings that are not valid UTF-8 cannot be JSON; they are written with
  // replacement characters rather than failing the whole save.
  std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

  namespace fs = std::filesystem;
  fs::path target(path_);
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    Log::Error("Preferences: cannot create folder " + folder.string() + ": " + ec.message() +
               "; not saved");
    return false;
  }

  // Earlier builds wrote through a fixed temporary name; one a crash left
  // behind is removed (it is never read as the store).
  const std::string stale = path_ + ".tmp";
  if (::unlink(stale.c_str()) != 0 && errno != ENOENT)
    Log::Warning("Preferences: cannot remove stale " + stale + ": " + ErrnoText());
  // The shared writer: a fresh temporary file, synced, renamed over the
  // store only when that is a regular file, the folder synced after.
  std::string error;
  if (!ReplaceFileText(path_, text, error, Devices::Refuse, 0600)) {  // the player's own: private
    Log::Error("Preferences: " + error + "; previous store kept");
    return false;
  }
  return true;
}

}  // namespace platform
