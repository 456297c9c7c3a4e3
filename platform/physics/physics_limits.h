// The sane range of values the 3D physics layer accepts. Beyond it the
// library freezes bodies, lets them through the ground or fills poses with
// NaN, so larger values are refused with one logged error: setters keep
// the old value, data read from scenes falls back to the default.
#pragma once

namespace platform {

// Collider sizes (box size, sphere and capsule radius and height, mesh
// point coordinates) and transform scales, in metres or as factors.
inline constexpr float kMaxPhysicsSize = 1e6f;
// Linear (m/s) and angular (rad/s) speeds set by game code or data.
inline constexpr float kMaxPhysicsSpeed = 1e6f;
// Body mass (kg).
inline constexpr float kMaxPhysicsMass = 1e6f;
// Forces, torques and impulses handed to a body.
inline constexpr float kMaxPhysicsForce = 1e9f;

}  // namespace platform
