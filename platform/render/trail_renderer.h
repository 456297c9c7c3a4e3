// A ribbon left behind a moving object: points are dropped as the object
// moves (at least `minVertexDistance` apart) while `emitting`, and fade out
// `time` seconds of game time after they were dropped. Width runs from
// `startWidth` at the object to `endWidth` at the tail, colour along
// `colorGradient` (0 = at the object). The ribbon faces the camera.
#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "platform/base/curve.h"
#include "platform/object/fields.h"
#include "platform/render/renderer.h"

namespace platform {

class TrailRenderer : public Renderer {
  RS_OBJECT(TrailRenderer, Renderer)

 public:
  float time = 1;
  float startWidth = 1;
  float endWidth = 0;
  float minVertexDistance = 0.1f;
  Gradient colorGradient;
  bool emitting = true;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;

  // Forgets every point.
  void Clear() { points_.clear(); }
  int PositionCount() const { return static_cast<int>(points_.size()); }
  glm::vec3 GetPosition(int index) const { return points_.at(static_cast<size_t>(index)).position; }

  // Called once per frame by the render system: drops old points and adds
  // the object's current position.
  void Sample(double now);

  struct Point {
    glm::vec3 position;
    double born;
  };
  const std::vector<Point>& Points() const { return points_; }

 private:
  std::vector<Point> points_;
};

}  // namespace platform
