// Cameras: a perspective (or orthographic) view of the scene, and the
// conversions between screen pixels, viewport coordinates and the world.
//
// A camera looks along its object's +Z with +Y up. The main camera is the
// first enabled camera whose object is tagged "MainCamera". Screen space is
// pixels with the origin at the bottom-left corner (like touches); viewport
// space is 0..1 across the camera's rectangle; the third coordinate of a
// screen or viewport point is the depth in world units in front of the
// camera. Cameras draw in ascending `depth`.
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/base/color.h"
#include "platform/object/component.h"
#include "platform/object/fields.h"
#include "platform/render/ray.h"

namespace platform {

enum class CameraClear { SolidColor = 0, DepthOnly = 1, Nothing = 2 };

class Camera : public Component {
  RS_OBJECT(Camera, Component)

 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  bool orthographic = false;
  float orthographicSize = 5;  // half the view height, world units
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.f};
  CameraClear clearFlags = CameraClear::SolidColor;
  float depth = 0;
  LayerMask cullingMask{0xFFFFFFFFu};
  glm::vec4 viewportRect{0, 0, 1, 1};  // x, y, width, height in viewport units

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  // The enabled camera tagged "MainCamera" in the current engine, or null.
  static Camera* Main();

  // Size of the screen the camera draws to, in pixels.
  int PixelWidth() const;
  int PixelHeight() const;
  float Aspect() const;

  glm::mat4 ViewMatrix() const;        // world -> camera space (+Z forward)
  glm::mat4 ProjectionMatrix() const;  // camera space -> clip space
  glm::mat4 ViewProjection() const { return ProjectionMatrix() * ViewMatrix(); }

  glm::vec3 ScreenToViewportPoint(const glm::vec3& screen) const;
  glm::vec3 ViewportToScreenPoint(const glm::vec3& viewport) const;
  glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
  glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  // Ray from the near plane through the point, direction unit length.
  Ray ViewportPointToRay(const glm::vec3& viewport) const;
  Ray ScreenPointToRay(const glm::vec3& screen) const;
};

}  // namespace platform

RS_ENUM_NAMES(platform::CameraClear, {"SolidColor", 0}, {"DepthOnly", 1}, {"Nothing", 2});
