// Approximators: variables that follow a float input `t`. Whenever `t`
// changes (its constant is written, or the variable behind it is set) the
// output is recomputed as the blend from `a` to `b` at ac(t), clamped to
// [0, 1], and stored through SetValue (so listeners hear it). Changes of
// a, b or ac alone do not recompute; a variable given to `t` after the
// asset was enabled is not listened to.
#pragma once
#include "havrik/blocks/float_variable.h"
#include "havrik/blocks/typed_references.h"
#include "havrik/blocks/typed_variables.h"
#include "platform/base/curve.h"

namespace havrik {

// Subscribes `update` to t's own event and to its variable's, replacing an
// identical earlier subscription.
void SubscribeApproximator(FloatReference& t, const Action& update);
float ApproximatorParameter(const platform::Curve& ac, const FloatReference& t);

template <class Base, class Ref, class T>
class ApproximatorBase : public Base {
 public:
  Ref a;
  Ref b;
  FloatReference t;
  platform::Curve ac;

  void VisitFields(platform::FieldVisitor& v) override {
    Base::VisitFields(v);
    v.Field("a", a);
    v.Field("b", b);
    v.Field("t", t);
    v.Field("ac", ac);
  }
};

class ApproximatorFloat : public ApproximatorBase<FloatVariable, FloatReference, float> {
  RS_OBJECT(ApproximatorFloat, FloatVariable)
 public:
  void Enabling() override;
  void UpdateApproximator();
};

class ApproximatorColor : public ApproximatorBase<ColorVariable, ColorReference, platform::Color> {
  RS_OBJECT(ApproximatorColor, ColorVariable)
 public:
  void Enabling() override;
  void UpdateApproximator();
};

class ApproximatorVector3 : public ApproximatorBase<Vector3Variable, Vector3Reference, glm::vec3> {
  RS_OBJECT(ApproximatorVector3, Vector3Variable)
 public:
  void Enabling() override;
  void UpdateApproximator();
};

}  // namespace havrik
