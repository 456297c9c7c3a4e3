// Reading content/project.json. Unknown top-level sections are kept in `raw`
// for the layers that own them; the core keys are checked here.
#include "platform/scene/project_settings.h"

#include <fstream>
#include <sstream>

namespace platform {

ProjectSettings::ProjectSettings() { layers[0] = "Default"; }

int ProjectSettings::LayerIndex(std::string_view name) const {
  for (int i = 0; i < 32; ++i)
    if (!layers[i].empty() && layers[i] == name) return i;
  return -1;
}

const nlohmann::json& ProjectSettings::Section(std::string_view name) const {
  static const nlohmann::json empty = nlohmann::json::object();
  auto it = raw.find(name);
  return it == raw.end() ? empty : *it;
}

namespace {
template <class T>
bool ReadNumber(const nlohmann::json& obj, const char* key, T& out, const std::string& where, std::string& error) {
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  if (!it->is_number()) {
    error = where + ": field '" + key + "': expected a number";
    return false;
  }
  out = it->get<T>();
  return true;
}
}  // namespace

bool ProjectSettings::Load(const std::string& path, ProjectSettings& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot read file";
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = path + ": not a JSON object";
    return false;
  }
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
    for (size_t i = 0; i < it->size(); ++i) {
      if (!(*it)[i].is_string()) {
        error = path + ": field 'layers[" + std::to_string(i) + "]': expected a string";
        return false;
      }
      s.layers[i] = (*it)[i].get<std::string>();
    }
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
    if (!ReadNumber(*it, "fixedDeltaTime", s.fixedDeltaTime, where, error) ||
        !ReadNumber(*it, "maximumDeltaTime", s.maximumDeltaTime, where, error) ||
        !ReadNumber(*it, "maxFixedStepsPerFrame", s.maxFixedStepsPerFrame, where, error) ||
        !ReadNumber(*it, "targetFrameRate", s.targetFrameRate, where, error))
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
