/*
 * Connects each approximator's recompute to its input. Enabling only subscribes UpdateApproximator
 * and computes nothing, so the stored value stays as it was until `t` changes. The types share the
 * subscription and the curve parameter and differ in how they blend.
 */
#include "havrik/blocks/approximators.h"

#include <algorithm>

#include "havrik/blocks/instant_variables.h"

namespace havrik {

RS_REGISTER(BooleanInstantVariable);
RS_REGISTER(FloatInstantVariable);
RS_REGISTER(Vector3InstantVariable);
RS_REGISTER(ColorInstantVariable);
RS_REGISTER(Vector2InstantVariable);
RS_REGISTER(ApproximatorFloat);
RS_REGISTER(ApproximatorColor);
RS_REGISTER(ApproximatorVector3);

// Removing first means that enabling again does not add a second subscription, which would
// recompute twice for each change.
void SubscribeApproximator(FloatReference& t, const Action& update) {
  t.onChange.Remove(update);
  t.onChange.Add(update);
  if (FloatVariable* v = t.variable.Get()) {
    v->onChange.Remove(update);
    v->onChange.Add(update);
  }
}

float ApproximatorParameter(const platform::Curve& ac, const FloatReference& t) {
  // The clamp keeps a curve that overshoots to 1.2 from pushing the output past `b`.
  return std::clamp(ac.Evaluate(t.Value()), 0.f, 1.f);
}

void ApproximatorFloat::Enabling() { SubscribeApproximator(t, Action::Bind<&ApproximatorFloat::UpdateApproximator>(this)); }
void ApproximatorFloat::UpdateApproximator() {
  const float x = ApproximatorParameter(ac, t);
  const float from = a.Value(), to = b.Value();
  // With `a` 10, `b` 20 and a parameter of 0.25 this stores 12.5.
  SetValue(from + (to - from) * x);
}

void ApproximatorColor::Enabling() { SubscribeApproximator(t, Action::Bind<&ApproximatorColor::UpdateApproximator>(this)); }
void ApproximatorColor::UpdateApproximator() {
  SetValue(platform::Color::Lerp(a.Value(), b.Value(), ApproximatorParameter(ac, t)));
}

void ApproximatorVector3::Enabling() {
  SubscribeApproximator(t, Action::Bind<&ApproximatorVector3::UpdateApproximator>(this));
}
void ApproximatorVector3::UpdateApproximator() {
  const float x = ApproximatorParameter(ac, t);
  const glm::vec3 from = a.Value(), to = b.Value();
  SetValue(from + (to - from) * x);
}

}  // namespace havrik
