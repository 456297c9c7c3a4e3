// Reading content/project.json. Unknown top-level sections are kept in `raw`
// for the layers that own them; the core keys are checked here.
#include "platform/scene/project_settings.h"

#include <sstream>
#include <type_traits>

#include "platform/base/content_file.h"

namespace platform {

// Holds the project's layer names, tags, clocks and scene names, and fills them from a JSON file.
// Load checks each section it knows in turn, starting from the defaults, and hands over the result
// only when all of them pass. The whole document is also kept in raw, from which Section serves
// the parts that other code reads for itself.
ProjectSettings::ProjectSettings() { layers[0] = "Default"; }

// Unnamed layers are skipped, so an empty name gives -1 instead of the first free slot. If two
// layers share a name, the lower index wins.
int ProjectSettings::LayerIndex(std::string_view name) const {
  for (int i = 0; i < 32; ++i)
    if (!layers[i].empty() && layers[i] == name) return i;
  return -1;
}

const nlohmann::json& ProjectSettings::Section(std::string_view name) const {
  // Static, so the reference returned for an absent section stays valid after the call. A section
  // that is found refers into raw and lasts only while raw is unchanged.
  static const nlohmann::json empty = nlohmann::json::object();
  auto it = raw.find(name);
  return it == raw.end() ? empty : *it;
}

namespace {
// A number within [lo, hi]; converting one outside its type's range would
// be undefined, and values far outside what a frame loop can take stall it.
template <class T>
bool ReadNumber(const nlohmann::json& obj, const char* key, T& out, double lo, double hi, const std::string& where,
                std::string& error) {
  // An absent key leaves the default in out and counts as success.
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  // An integer field refuses 8.0 as well as 8.5, because nlohmann stores both as floating point.
  if (!it->is_number() || (std::is_integral_v<T> && !it->is_number_integer())) {
    error = where + ": field '" + key + "': expected " + (std::is_integral_v<T> ? "an integer" : "a number");
    return false;
  }
  const double v = it->get<double>();
  // Phrased as a negated "inside" test so that NaN, which fails every comparison, is refused too.
  if (!(v >= lo && v <= hi)) {
    std::ostringstream range;
    range << lo << " to " << hi;
    error = where + ": field '" + key + "': " + it->dump() + " is outside " + range.str();
    return false;
  }
  out = static_cast<T>(v);
  return true;
}
}  // namespace

bool ProjectSettings::Load(const std::string& path, ProjectSettings& out, std::string& error) {
  std::string text;
  if (!ReadContentFile(path, text, error, kMaxSettingsBytes)) return false;
  nlohmann::json j;
  if (!ParseContentJson(text, path, j, error)) return false;
  if (!j.is_object()) {
    error = path + ": not a JSON object";
    return false;
  }
  // Built in a local, so a failure at any later step leaves the caller's settings as they were.
  ProjectSettings s;
  s.raw = j;
  if (auto it = j.find("appName"); it != j.end()) {
    if (!it->is_string() || it->get<std::string>().empty()) {
      error = path + ": field 'appName': expected a non-empty string";
      return false;
    }
    s.appName = it->get<std::string>();
  }
  if (auto it = j.find("layers"); it != j.end()) {
    if (!it->is_array() || it->size() > 32) {
      error = path + ": field 'layers': expected an array of at most 32 names";
      return false;
    }
    // The position in the array is the layer's index, and an empty string leaves that layer
    // unnamed: ["", "", "Water"] names layer 2.
    for (size_t i = 0; i < it->size(); ++i) {
      if (!(*it)[i].is_string()) {
        error = path + ": field 'layers[" + std::to_string(i) + "]': expected a string";
        return false;
      }
      s.layers[i] = (*it)[i].get<std::string>();
    }
    // A blank first entry would otherwise erase the name the constructor gave layer 0.
    if (s.layers[0].empty()) s.layers[0] = "Default";
  }
  if (auto it = j.find("tags"); it != j.end()) {
    if (!it->is_array()) {
      error = path + ": field 'tags': expected an array of names";
      return false;
    }
    for (auto& t : *it) {
      if (!t.is_string()) {
        error = path + ": field 'tags': expected strings";
        return false;
      }
      s.tags.push_back(t.get<std::string>());
    }
  }
  if (auto it = j.find("time"); it != j.end()) {
    if (!it->is_object()) {
      error = path + ": field 'time': expected an object";
      return false;
    }
    std::string where = path + ": time";
    // The chain stops at the first field that fails, so the error names that one.
    if (!ReadNumber(*it, "fixedDeltaTime", s.fixedDeltaTime, 0.0001, 1.0, where, error) ||
        !ReadNumber(*it, "maximumDeltaTime", s.maximumDeltaTime, 0.0001, 10.0, where, error) ||
        !ReadNumber(*it, "maxFixedStepsPerFrame", s.maxFixedStepsPerFrame, 1, kMaxFixedStepsPerFrame, where, error) ||
        !ReadNumber(*it, "targetFrameRate", s.targetFrameRate, -1, 1000, where, error))
      return false;
    if (s.fixedDeltaTime < 0.0001f || s.maximumDeltaTime <= 0 || s.maxFixedStepsPerFrame < 1) {
      error = where + ": fixedDeltaTime, maximumDeltaTime and maxFixedStepsPerFrame must be positive";
      return false;
    }
  }
  if (auto it = j.find("scenes"); it != j.end()) {
    if (!it->is_object()) {
      error = path + ": field 'scenes': expected an object";
      return false;
    }
    // Pairs each JSON key with the string it fills, so both names share one check; an absent key
    // leaves its string empty.
    for (auto [key, dst] : {std::pair{"loading", &s.loadingScene}, std::pair{"play", &s.playScene}}) {
      auto f = it->find(key);
      if (f == it->end()) continue;
      if (!f->is_string()) {
        error = path + ": scenes: field '" + key + "': expected a scene name";
        return false;
      }
      *dst = f->get<std::string>();
    }
  }
  out = std::move(s);
  return true;
}

}  // namespace platform
