/*
 * Fits four border pieces to the edges of the camera's view. Each view corner is cast onto the
 * colliders in planeMask, and each of the first four children is then laid between two
 * neighbouring hits. Start does this once, with the main camera.
 */
#include "game/content/set_borders.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "havrik/blocks/helper.h"
#include "havrik/core/dlog.h"
#include "platform/core/debug_lines.h"
#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/object/scene_object.h"
#include "platform/object/transform.h"

namespace game {

RS_REGISTER(SetBorders);

void SetBorders::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("planeMask", planeMask);
}

void SetBorders::Start() {
  platform::Camera* camera = platform::Camera::Main();
  if (!camera) {
    havrik::DLog::Error(Object().Name() + ": SetBorders: no main camera; borders left as authored", this);
    return;
  }
  Fit(*camera);
}

glm::vec3 SetBorders::GetPosOnPlane(const glm::vec3& start, const glm::vec3& end) {
  const glm::vec3 d = end - start;
  const float length = glm::length(d);
  platform::RaycastHit hit;
  // Tested before dividing, so coincident points never produce an invalid direction. They and a
  // miss both return the world origin, which Fit takes as the corner.
  if (length > 0 && GetEngine().System<platform::PhysicsWorld>().Raycast(start, d / length, &hit, length, planeMask))
    return hit.point;
  return glm::vec3(0.f);
}

bool SetBorders::Fit(const platform::Camera& camera) {
  // Walks round the view, so corners c and c + 1 bound one side: 0-1 bottom, 1-2 right, 2-3 top
  // and 3-0 left.
  static const glm::vec2 kViewCorners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  auto& lines = GetEngine().System<platform::DebugLines>();
  for (int k = 0; k < 4; ++k) {
    const glm::vec3 nearPoint = camera.ViewportToWorldPoint(glm::vec3(kViewCorners[k], kNear));
    const glm::vec3 farPoint = camera.ViewportToWorldPoint(glm::vec3(kViewCorners[k], kFar));
    corners_[static_cast<size_t>(k)] = GetPosOnPlane(nearPoint, farPoint);
    lines.Add(nearPoint, farPoint, platform::Color(0, 1, 1, 1), 1.f);
    havrik::Helper::DrawPointZ(corners_[static_cast<size_t>(k)], platform::Color(1, 0, 0, 1), 2.f);
  }
  const auto& children = GetTransform().Children();
  if (children.size() < 4) {
    havrik::DLog::Error(Object().Name() + ": SetBorders: needs four border pieces (bottom, right, top, left), has " +
                            std::to_string(children.size()),
                        this);
    return false;
  }
  // Only four corners exist: children past the fourth stay as authored.
  for (size_t c = 0; c < 4; ++c) {
    const glm::vec3 P = corners_[c], Q = corners_[(c + 1) % 4];
    platform::Transform& piece = *children[c];
    piece.SetPosition((P + Q) * 0.5f);
    const glm::vec3 edge = Q - P;
    // An edge along z has no direction in the x/y plane: rounding noise in
    // its x and y would otherwise pick an arbitrary turn.
    const glm::vec2 flat(edge.x, edge.y);
    // The tolerance grows with the edge: 0.005 for a length of 50, and 0.0001 for lengths up to 1.
    // Coinciding corners also count as having no direction.
    const bool noFlatDirection = glm::length(flat) <= 1e-4f * std::max(1.f, glm::length(edge));
    const glm::quat turn = noFlatDirection ? glm::quat(1, 0, 0, 0) : havrik::Helper::RotateTo(flat, 0.f);
    // The right-hand factor acts first: the piece tilts about its own x axis, then turns to follow
    // the edge.
    piece.SetRotation(turn * glm::angleAxis(glm::radians(kTilt), glm::vec3(1, 0, 0)));
    const glm::vec3 authored = piece.LocalScale();
    piece.SetLocalScale(glm::vec3(2.f * glm::length(edge), authored.y, authored.z));
    // Must come last, since TransformPoint uses the position, rotation and scale set above. It
    // shifts the piece half its scaled height along its own negative y.
    piece.SetPosition(piece.TransformPoint(glm::vec3(0, -0.5f, 0)));
  }
  return true;
}

}  // namespace game
