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
#include "platform/preference_store.h"

#include <fcntl.h>     // Required for: open()
#include <sys/stat.h>  // Required for: stat()
#include <unistd.h>    // Required for: write(), fsync(), close(), unlink()
#include <pwd.h>       // Required for: getpwuid() when HOME is unset

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace platform {
namespace {

constexpr int kFormatVersion = 1;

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

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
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
    // No file yet is the first run, not an error.
    if (errno != ENOENT)
      Log::Error("Preferences: cannot read " + path_ + ": " + ErrnoText() + "; starting empty");
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    Log::Error("Preferences: " + path_ + " is not a regular file; starting empty");
    return;
  }
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    Log::Error("Preferences: cannot open " + path_ + ": " + ErrnoText() + "; starting empty");
    return;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    Log::Error("Preferences: read error in " + path_ + "; starting empty");
    return;
  }

  nlohmann::json doc = nlohmann::json::parse(buffer.str(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    Log::Error("Preferences: " + path_ + " is not valid JSON; starting empty");
    return;
  }
  if (!doc.is_object() || !doc.contains("entries") || !doc["entries"].is_object()) {
    Log::Error("Preferences: " + path_ + " has no \"entries\" object; starting empty");
    return;
  }
  if (!doc.contains("version") || !doc["version"].is_number_integer() ||
      doc["version"].get<int64_t>() != kFormatVersion) {
    Log::Error("Preferences: " + path_ + " has an unknown \"version\"; starting empty");
    return;
  }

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
    Log::Error("Preferences: " + path_ + ": skipped " + std::to_string(skipped) +
               " malformed entr" + (skipped == 1 ? "y" : "ies") + " (first: \"" + firstSkipped +
               "\")");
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

void PreferenceStore::SetInt(const std::string& key, int32_t value) { entries_[key] = value; }
void PreferenceStore::SetFloat(const std::string& key, float value) { entries_[key] = value; }
void PreferenceStore::SetString(const std::string& key, const std::string& value) {
  entries_[key] = value;
}
void PreferenceStore::DeleteKey(const std::string& key) { entries_.erase(key); }
void PreferenceStore::DeleteAll() { entries_.clear(); }

bool PreferenceStore::Save() {
  if (path_.empty()) {
    Log::Error("Preferences: no file location; not saved");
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

  // A fixed temporary name keeps crashes from piling up stray files; a stale
  // one from an earlier crash is removed first and never read as the store.
  // O_EXCL then makes sure we write a fresh file of our own.
  const std::string temp = path_ + ".tmp";
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) {
    Log::Error("Preferences: cannot remove stale " + temp + ": " + ErrnoText() + "; not saved");
    return false;
  }
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    Log::Error("Preferences: cannot create " + temp + ": " + ErrnoText() + "; not saved");
    return false;
  }
  bool written = WriteAll(fd, text);
  std::string failure = written ? "" : "write failed: " + ErrnoText();
  if (written && ::fsync(fd) != 0) {
    written = false;
    failure = "fsync failed: " + ErrnoText();
  }
  if (::close(fd) != 0 && written) {
    written = false;
    failure = "close failed: " + ErrnoText();
  }
  if (!written) {
    ::unlink(temp.c_str());
    Log::Error("Preferences: " + temp + ": " + failure + "; previous store kept");
    return false;
  }
  if (::rename(temp.c_str(), path_.c_str()) != 0) {
    std::string why = ErrnoText();
    ::unlink(temp.c_str());
    Log::Error("Preferences: cannot replace " + path_ + ": " + why + "; previous store kept");
    return false;
  }
  // The rename is only durable once the folder entry is on disk too.
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    if (::fsync(dirFd) != 0 && errno != EINVAL)
      Log::Warning("Preferences: fsync of folder " + folder.string() + " failed: " + ErrnoText());
    ::close(dirFd);
  }
  return true;
}

}  // namespace platform
