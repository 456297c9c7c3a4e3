// SceneReference: a scene held by its path, e.g. "scenes/Play.json" (or a
// bare scene name). Converting it to text gives the path; SceneName() is
// the name the scene manager loads it by (the file name without folder
// and extension).
#pragma once
#include <string>

#include "platform/object/fields.h"

namespace havrik {

struct SceneReference {
  std::string scenePath;

  void VisitFields(platform::FieldVisitor& v) { v.Field("scenePath", scenePath); }
  operator std::string() const { return scenePath; }
  std::string ToString() const { return scenePath; }

  std::string SceneName() const {
    std::string name = scenePath;
    if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name = name.substr(slash + 1);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) name.resize(name.size() - 5);
    return name;
  }
};

}  // namespace havrik
