/*
 * Runs three independent switches a frame, in the order position, rotation, scale. In the Set
 * styles the reference is the source and the transform is overwritten; in the Read styles the
 * transform is the source and the reference is overwritten. Angles are normalized on the way out
 * only, so a Set style passes them on as stored.
 */
#include "game/content/transform_extended.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/object/transform.h"

namespace game {

RS_REGISTER(TransformExtended);

void TransformExtended::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("updPosition", updPosition);
  v.Field("updRotation", updRotation);
  v.Field("updScale", updScale);
  v.Field("position", position);
  v.Field("rotation", rotation);
  v.Field("scale", scale);
}

// fmod keeps the sign of its input, hence the added turn: -30 becomes 330, 725 becomes 5 and 360
// becomes 0.
glm::vec3 TransformExtended::NormalizedAngles(const glm::vec3& degrees) {
  glm::vec3 out;
  for (int i = 0; i < 3; ++i) {
    float a = std::fmod(degrees[i], 360.f);
    if (a < 0) a += 360.f;
    // Rounding can bring a tiny negative angle up to exactly 360.
    if (a >= 360.f) a = 0.f;
    out[i] = a;
  }
  return out;
}

void TransformExtended::Update() {
  platform::Transform& t = GetTransform();
  switch (updPosition) {
    case UpdaterStyle::SetGlobal: t.SetPosition(position.Value()); break;
    case UpdaterStyle::SetLocal: t.SetLocalPosition(position.Value()); break;
    case UpdaterStyle::ReadGlobal: position.SetValue(t.Position()); break;
    case UpdaterStyle::ReadLocal: position.SetValue(t.LocalPosition()); break;
    case UpdaterStyle::DoNothing: break;
  }
  switch (updRotation) {
    case UpdaterStyle::SetGlobal: t.SetEulerAngles(rotation.Value()); break;
    case UpdaterStyle::SetLocal: t.SetLocalEulerAngles(rotation.Value()); break;
    case UpdaterStyle::ReadGlobal: rotation.SetValue(NormalizedAngles(t.EulerAngles())); break;
    case UpdaterStyle::ReadLocal: rotation.SetValue(NormalizedAngles(t.LocalEulerAngles())); break;
    case UpdaterStyle::DoNothing: break;
  }
  switch (updScale) {
    case UpdaterStyle::SetGlobal: {
      // World scale is not set directly, so the local scale is corrected by the ratio of wanted to
      // present world scale. With local 2, world 4 and 6 wanted, the axis gets 2 / 4 * 6 = 3.
      glm::vec3 local = t.LocalScale(), world = t.LossyScale(), want = scale.Value(), next = local;
      // An axis whose world scale is zero has no ratio to correct by: it is
      // left as it is rather than turned into infinities.
      for (int i = 0; i < 3; ++i)
        if (world[i] != 0.f) next[i] = local[i] / world[i] * want[i];
      t.SetLocalScale(next);
      break;
    }
    case UpdaterStyle::SetLocal: t.SetLocalScale(scale.Value()); break;
    case UpdaterStyle::ReadGlobal: scale.SetValue(t.LossyScale()); break;
    case UpdaterStyle::ReadLocal: scale.SetValue(t.LocalScale()); break;
    case UpdaterStyle::DoNothing: break;
  }
}

}  // namespace game
