// Physics material: a shared data asset saying how surfaces rub and bounce.
//
// Colliders refer to one by Ref; many colliders may share it. The physics
// world reads the values before every step, so changing a shared material's
// values at run time changes every collider that uses it from the next step,
// while giving one collider another material changes that collider alone.
// Two touching colliders combine their values by the combine mode of higher
// priority (Maximum > Multiply > Minimum > Average).
// Asset file: {"id": "coinMat", "class": "PhysicsMaterial", "fields":
//   {"dynamicFriction": 0.4, "staticFriction": 0.4, "bounciness": 0.2,
//    "frictionCombine": "Average", "bounceCombine": "Maximum"}}
#pragma once
#include "platform/scene/asset.h"
#include "platform/object/fields.h"

namespace platform {

enum class PhysicsMaterialCombine { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 };

class PhysicsMaterial : public Asset {
  RS_OBJECT(PhysicsMaterial, Asset)

 public:
  // Friction while sliding. The solver has one friction coefficient per
  // contact, so this is the one it uses; staticFriction is kept for game
  // code and data that read it.
  float dynamicFriction = 0.6f;
  float staticFriction = 0.6f;
  // 0: no bounce; 1: bounces back with its full speed.
  float bounciness = 0.f;
  PhysicsMaterialCombine frictionCombine = PhysicsMaterialCombine::Average;
  PhysicsMaterialCombine bounceCombine = PhysicsMaterialCombine::Average;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;  // clamps values loaded from data
  void OnReloaded() override { OnEnable(); }  // the same checks on live-reloaded values

  // Copies friction and bounciness (not the combine modes) from another.
  void CopyValuesFrom(const PhysicsMaterial& other);

  // Combination of two values under the two modes.
  static float Combine(float a, PhysicsMaterialCombine ma, float b, PhysicsMaterialCombine mb);
};

}  // namespace platform

RS_ENUM_NAMES(platform::PhysicsMaterialCombine, {"Average", 0}, {"Minimum", 1}, {"Multiply", 2}, {"Maximum", 3});
