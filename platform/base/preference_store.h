// Persistent key-value preference store: the player's progress and settings
// that must outlast the application (level number, counters, switches).
//
// One JSON file in the user's data folder, read once when the store is made
// and written only by Save(). Values keep their kind: an entry is an int, a
// float or a string, and a getter of another kind sees it as missing and
// returns its default (so an int entry read with GetFloat gives the default,
// never a silent conversion). Setting a key with another kind replaces the
// entry and its kind.
//
// Failures never throw, and never lose what was saved: a corrupt file, or
// one of an unknown version, gives an empty store and one logged error, and
// is moved aside first (prefs.json.bad-<time>, the newest three kept); a
// file with some malformed entries keeps the others and is copied aside. A
// file that cannot be read at all (no permission, not a file), or cannot be
// set aside, is never saved over: Save() then refuses. A failed Save logs,
// returns false and leaves the previous file untouched (the new content is
// written to a temporary file in the same folder, flushed to disk and
// renamed over the old one).
//
// Depends on nlohmann_json and platform/log. Main thread only; one store per
// file (two stores on the same file overwrite each other's saves).
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace platform {

class PreferenceStore {
 public:
  // Opens the store of application `appName`: `$XDG_DATA_HOME/<appName>/
  // prefs.json`, or `~/.local/share/<appName>/prefs.json` when XDG_DATA_HOME
  // is unset or not absolute. A non-empty `filePath` overrides the location
  // (tests use a temporary path).
  explicit PreferenceStore(const std::string& appName, const std::string& filePath = "");

  // The default location for `appName`, as the constructor resolves it ("" when
  // no home folder can be found).
  static std::string DefaultPath(const std::string& appName);

  bool HasKey(const std::string& key) const;
  int32_t GetInt(const std::string& key, int32_t defaultValue = 0) const;
  float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
  std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
  // The entry read for a variable's load: an int entry (or a float one that
  // holds a whole number exactly) and a float entry (or an int one a float
  // holds exactly); nothing when missing. An entry of another kind is
  // reported once, naming the key, and the file is copied aside before a
  // save can replace it (as for a malformed entry): the caller keeps its
  // default rather than taking one that would be saved over the progress.
  std::optional<int32_t> ReadInt(const std::string& key);
  std::optional<float> ReadFloat(const std::string& key);

  void SetInt(const std::string& key, int32_t value);
  void SetFloat(const std::string& key, float value);  // NaN and infinities are kept too
  void SetString(const std::string& key, const std::string& value);
  void DeleteKey(const std::string& key);
  void DeleteAll();  // in memory; Save() makes it last

  // Writes the whole store to its file atomically; false (and logged) on failure.
  // A store kept in memory writes nothing and returns true.
  bool Save();
  // From now on saves stay in memory: a run that starts somewhere other
  // than the saved progress (a designer's --level) leaves the file as it was.
  void KeepInMemory() { inMemory_ = true; }
  bool InMemory() const { return inMemory_; }

  const std::string& Path() const { return path_; }
  // True when the file could not be read and may not be saved over.
  bool Guarded() const { return guarded_; }
  size_t Count() const { return entries_.size(); }

 private:
  using Value = std::variant<int32_t, float, std::string>;

  void Load();
  // Moves (or copies) the file to a new prefs.json.bad-<time> and drops the
  // oldest such files; the new name, or "" (and the store guarded) on failure.
  std::string SetAside(bool move);

  std::string path_;
  std::map<std::string, Value> entries_;
  bool guarded_ = false;  // the file on disk could not be read or set aside: never replace it
  bool inMemory_ = false;
  bool copiedAside_ = false;  // a copy of the file as read is kept already
  void ReportWrongKind(const std::string& key, const char* found, const char* wanted);
};

}  // namespace platform
