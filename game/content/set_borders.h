// SetBorders: fits four border pieces (its first four children: bottom,
// right, top, left) to the part of a surface the main camera sees. Before
// the first frame it casts a ray through each corner of the view onto the
// layers of `planeMask`, then lays each piece along one edge between two
// corner hits: centred, turned about world z to the edge's direction in the
// x/y plane (no turn for an edge along z) and tilted 30 degrees about its own x, twice the edge's length
// in local x, and moved down half its height so its top runs along the
// edge. A corner ray that misses counts as a hit at the origin. It runs
// once; later screen or camera changes do not move the pieces.
#pragma once
#include <array>

#include <glm/vec3.hpp>

#include "platform/object/component.h"
#include "platform/object/fields.h"

namespace platform { class Camera; }

namespace game {

class SetBorders : public platform::Component {
  RS_OBJECT(SetBorders, platform::Component)

 public:
  static constexpr float kNear = 1;
  static constexpr float kFar = 100;
  static constexpr float kTilt = 30;

  platform::LayerMask planeMask{0xFFFFFFFFu};

  void VisitFields(platform::FieldVisitor& v) override;
  void Start() override;

  // The hit of a ray from `start` towards `end` (no longer than their
  // distance) on `planeMask`, or (0, 0, 0) when nothing is hit.
  glm::vec3 GetPosOnPlane(const glm::vec3& start, const glm::vec3& end);
  // Fits the pieces for `camera`; false (logged) without four children.
  bool Fit(const platform::Camera& camera);
  // The four corner hits of the last fit: bottom-left, bottom-right, top-right, top-left.
  const std::array<glm::vec3, 4>& Corners() const { return corners_; }

 private:
  std::array<glm::vec3, 4> corners_{};
};

}  // namespace game
