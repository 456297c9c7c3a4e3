// Animation clips: keyframed curves on transform values of an object and
// its children, as data.
//
// JSON: {"id": "titlePop", "class": "AnimationClip", "fields": {
//          "length": 1.0, "loop": false,
//          "curves": [{"path": "", "property": "localScale.x", "curve": [[0, 0], [0.5, 1.2], [1, 1]]},
//                     {"path": "Shadow", "property": "localPosition.y", "curve": [[0, -1], [1, 0]]}]}}
// "path" is a child path from the animated object ("" for itself).
// Properties: localPosition.x|y|z, localScale.x|y|z, localEulerAngles.x|y|z,
// and "active" (the object is active where the curve is 0.5 or more).
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/scene/asset.h"
#include "platform/base/curve.h"
#include "platform/object/fields.h"

namespace platform {

class SceneObject;

struct AnimationCurveBinding {
  std::string path;
  std::string property;
  Curve curve;
  void VisitFields(FieldVisitor& v) {
    v.Field("path", path);
    v.Field("property", property);
    v.Field("curve", curve);
  }
};

// Euler angles a player last wrote per object (by instance id), with the
// rotation they gave. Angles read back from a rotation are only one of the
// triples that give it (past 90 degrees about x another one comes back), so
// a player keeps what it wrote and animates from that while nothing else has
// turned the transform.
struct EulerHint {
  glm::vec3 degrees{0.f};
  glm::quat written{1, 0, 0, 0};
};
using EulerHints = std::unordered_map<uint64_t, EulerHint>;

class AnimationClip : public Asset {
  RS_OBJECT(AnimationClip, Asset)

 public:
  float length = 1;
  bool loop = false;
  std::vector<AnimationCurveBinding> curves;

  void VisitFields(FieldVisitor& v) override;
  // Checks the property names (errors name the clip and the binding).
  void OnEnable() override;

  // Writes the clip's values at `time` seconds onto `root` and its children.
  // `hints` (kept by the caller from one call to the next) keeps Euler
  // channels continuous.
  void Apply(SceneObject& root, float time, EulerHints* hints = nullptr) const;
};

}  // namespace platform
