// Physics material values and their combination rule.
#include "platform/physics/physics_material.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"

namespace platform {

// Holds a material's friction and bounce values, clamps them to their ranges on enable, and merges
// the values of two touching surfaces into one by a rule that both sides' modes decide.
RS_REGISTER(PhysicsMaterial);

void PhysicsMaterial::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("dynamicFriction", dynamicFriction);
  v.Field("staticFriction", staticFriction);
  v.Field("bounciness", bounciness);
  v.Field("frictionCombine", frictionCombine);
  v.Field("bounceCombine", bounceCombine);
}

void PhysicsMaterial::OnEnable() {
  auto fix = [&](float& value, float lo, float hi, const char* field) {
    // NaN compares false against both bounds, so it needs its own test. Any non-finite value falls
    // to the low bound: bounciness 1.5 becomes 1, but infinity becomes 0.
    if (!std::isfinite(value) || value < lo || value > hi) {
      Log::Error("physics material '" + Id() + "': field '" + field + "' out of range; clamped", this);
      value = std::isfinite(value) ? std::clamp(value, lo, hi) : lo;
    }
  };
  fix(dynamicFriction, 0.f, 1e6f, "dynamicFriction");
  fix(staticFriction, 0.f, 1e6f, "staticFriction");
  fix(bounciness, 0.f, 1.f, "bounciness");
}

// Copies the three numbers only; both combine modes keep their own setting.
void PhysicsMaterial::CopyValuesFrom(const PhysicsMaterial& other) {
  dynamicFriction = other.dynamicFriction;
  staticFriction = other.staticFriction;
  bounciness = other.bounciness;
}

float PhysicsMaterial::Combine(float a, PhysicsMaterialCombine ma, float b, PhysicsMaterialCombine mb) {
  // The mode with the larger enum value wins, so the enumerators' order is their priority and
  // swapping the sides changes nothing.
  switch (std::max(ma, mb)) {
    case PhysicsMaterialCombine::Maximum: return std::max(a, b);
    case PhysicsMaterialCombine::Multiply: return a * b;
    case PhysicsMaterialCombine::Minimum: return std::min(a, b);
    case PhysicsMaterialCombine::Average: break;
  }
  return 0.5f * (a + b);
}

}  // namespace platform
