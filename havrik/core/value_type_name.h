// Names of the value types variables and references hold, for the registry
// names of their class templates.
#pragma once
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/base/color.h"

namespace havrik {

template <class T>
const char* ValueTypeName() {
  if constexpr (std::is_same_v<T, bool>) return "bool";
  else if constexpr (std::is_same_v<T, float>) return "float";
  else if constexpr (std::is_same_v<T, int32_t>) return "int";
  else if constexpr (std::is_same_v<T, std::string>) return "string";
  else if constexpr (std::is_same_v<T, platform::Color>) return "Color";
  else if constexpr (std::is_same_v<T, glm::quat>) return "Quaternion";
  else if constexpr (std::is_same_v<T, glm::vec2>) return "Vector2";
  else if constexpr (std::is_same_v<T, glm::vec3>) return "Vector3";
  else return "value";
}

}  // namespace havrik
