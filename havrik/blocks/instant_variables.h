// Variables whose value is computed on every read by an InstantTemplate
// (the pointer projection publishes the cursor this way). While the
// template is unused they read like the plain variable. The colour and 2D
// forms also store each computed value (silently) so it outlives the source.
#pragma once
#include "havrik/blocks/float_variable.h"
#include "havrik/blocks/instant_template.h"
#include "havrik/blocks/typed_variables.h"

namespace havrik {

class BooleanInstantVariable : public BooleanVariable {
  RS_OBJECT(BooleanInstantVariable, BooleanVariable)
 public:
  InstantTemplate<bool> instant;
  bool GetValue() const override { return instant.isUsed() ? instant.GetValue() : value; }
};

class FloatInstantVariable : public FloatVariable {
  RS_OBJECT(FloatInstantVariable, FloatVariable)
 public:
  InstantTemplate<float> instant;
  float GetValue() const override { return instant.isUsed() ? instant.GetValue() : value; }
};

class Vector3InstantVariable : public Vector3Variable {
  RS_OBJECT(Vector3InstantVariable, Vector3Variable)
 public:
  InstantTemplate<glm::vec3> instant;
  glm::vec3 GetValue() const override { return instant.isUsed() ? instant.GetValue() : value; }
};

class ColorInstantVariable : public ColorVariable {
  RS_OBJECT(ColorInstantVariable, ColorVariable)
 public:
  InstantTemplate<platform::Color> instant;
  platform::Color GetValue() const override {
    if (instant.isUsed()) const_cast<ColorInstantVariable*>(this)->value = instant.GetValue();
    return value;
  }
};

class Vector2InstantVariable : public Vector2Variable {
  RS_OBJECT(Vector2InstantVariable, Vector2Variable)
 public:
  InstantTemplate<glm::vec2> instant;
  glm::vec2 GetValue() const override {
    if (instant.isUsed()) const_cast<Vector2InstantVariable*>(this)->value = instant.GetValue();
    return value;
  }
};

}  // namespace havrik
