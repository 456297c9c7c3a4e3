// The variable classes of the remaining value types; they add nothing to
// TemplateVariable<T>.
#pragma once
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "havrik/core/template_variable.h"
#include "platform/base/color.h"

namespace havrik {

class BooleanVariable : public TemplateVariable<bool> {
  RS_OBJECT(BooleanVariable, TemplateVariable<bool>)
};
// Starts at the zero colour (0, 0, 0, 0), not the colour type's opaque black.
class ColorVariable : public TemplateVariable<platform::Color> {
  RS_OBJECT(ColorVariable, TemplateVariable<platform::Color>)
 public:
  ColorVariable() {
    _defaultValue = platform::Color::Clear();
    value = platform::Color::Clear();
  }
};
class StringVariable : public TemplateVariable<std::string> {
  RS_OBJECT(StringVariable, TemplateVariable<std::string>)
};
class QuaternionVariable : public TemplateVariable<glm::quat> {
  RS_OBJECT(QuaternionVariable, TemplateVariable<glm::quat>)
 public:
  QuaternionVariable() {
    _defaultValue = glm::quat(1, 0, 0, 0);
    value = glm::quat(1, 0, 0, 0);
  }
};
class Vector2Variable : public TemplateVariable<glm::vec2> {
  RS_OBJECT(Vector2Variable, TemplateVariable<glm::vec2>)
};
class Vector3Variable : public TemplateVariable<glm::vec3> {
  RS_OBJECT(Vector3Variable, TemplateVariable<glm::vec3>)
};

}  // namespace havrik
