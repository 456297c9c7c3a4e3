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
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/curve.h"
#include "platform/fields.h"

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
  void Apply(SceneObject& root, float time) const;
};

}  // namespace platform
