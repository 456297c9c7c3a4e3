// The typed references: FloatReference, IntegerReference, BooleanReference,
// ColorReference, StringReference, QuaternionReference, Vector2Reference,
// Vector3Reference. Each is a record for a component's fields; in JSON
//   {"useMode": "useVariable", "constantValue": 3, "variable": {"asset": "money"}}
#pragma once
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "havrik/blocks/float_variable.h"
#include "havrik/blocks/integer_variable.h"
#include "havrik/blocks/typed_reference.h"
#include "havrik/blocks/typed_variables.h"

namespace havrik {

// Reads the variable through its virtual GetValue.
struct FloatReference : TypedReference<float, FloatVariable, FloatReference> {
  using TypedReference::TypedReference;
  using TypedReference::operator=;
};
// Reads the variable's stored value directly.
struct IntegerReference : TypedReference<int32_t, IntegerVariable, IntegerReference> {
  using TypedReference::TypedReference;
  using TypedReference::operator=;
};
struct BooleanReference : TypedReference<bool, BooleanVariable, BooleanReference> {
  using TypedReference::TypedReference;
  using TypedReference::operator=;
};
// A fresh colour reference holds the zero colour (0, 0, 0, 0), not the
// colour type's opaque black.
struct ColorReference : TypedReference<platform::Color, ColorVariable, ColorReference> {
  using TypedReference::TypedReference;
  using TypedReference::operator=;
  ColorReference() : TypedReference(platform::Color::Clear()) {}
};
struct StringReference : TypedReference<std::string, StringVariable, StringReference> {
  using TypedReference::TypedReference;
  using TypedReference::operator=;
};
// A fresh quaternion reference holds the identity rotation: the all-zero
// quaternion is no rotation at all and breaks whatever reads it.
struct QuaternionReference : TypedReference<glm::quat, QuaternionVariable, QuaternionReference> {
  using TypedReference::TypedReference;
  using TypedReference::operator=;
  QuaternionReference() : TypedReference(glm::quat(1, 0, 0, 0)) {}
};

// SetRef also hands the current constant to the new variable.
struct Vector2Reference : TypedReference<glm::vec2, Vector2Variable, Vector2Reference> {
  using TypedReference::TypedReference;
  using TypedReference::operator=;
  void SetRef(IGeneratable* newRef) override {
    TypedReference::SetRef(newRef);
    if (Vector2Variable* v = variable.Get()) v->SetValue(constantValue);
  }
  float x() const { return Value().x; }
  float y() const { return Value().y; }
  void SetX(float x) { glm::vec2 v = Value(); v.x = x; SetValue(v); }
  void SetY(float y) { glm::vec2 v = Value(); v.y = y; SetValue(v); }
  float magnitude() const { return glm::length(Value()); }
  glm::vec2 normalized() const { glm::vec2 v = Value(); return v / glm::length(v); }
  void Normalize() { SetValue(normalized()); }
};

struct Vector3Reference : TypedReference<glm::vec3, Vector3Variable, Vector3Reference> {
  using TypedReference::TypedReference;
  using TypedReference::operator=;
  float x() const { return Value().x; }
  float y() const { return Value().y; }
  float z() const { return Value().z; }
  void SetX(float x) { glm::vec3 v = Value(); v.x = x; SetValue(v); }
  void SetY(float y) { glm::vec3 v = Value(); v.y = y; SetValue(v); }
  void SetZ(float z) { glm::vec3 v = Value(); v.z = z; SetValue(v); }
  float magnitude() const { return glm::length(Value()); }
  glm::vec3 normalized() const { glm::vec3 v = Value(); return v / glm::length(v); }
  void Normalize() { SetValue(normalized()); }
};

}  // namespace havrik
