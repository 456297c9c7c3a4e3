// Global render settings: fog, gradient ambient light and the light used
// when a scene has no Light. One set per engine, owned by the render system
// and read every frame; game code blends them freely.
//
// Loaded from the "render" section of content/project.json, every field optional:
//   "render": {"fog": true, "fogColor": "#A0C8F0", "fogDensity": 0.02,
//              "ambientSkyColor": [0.8, 0.85, 0.9], "ambientEquatorColor": [0.5, 0.5, 0.55],
//              "ambientGroundColor": [0.3, 0.28, 0.25],
//              "lightDirection": [0.4, -1, 0.6], "lightColor": [1, 0.97, 0.9], "lightIntensity": 1,
//              "debugLines": true, "maxTextureSize": 4096}
// Fog is exponential squared: a point at distance d keeps exp(-(density d)^2)
// of its own colour and takes the rest from the fog colour. `debugLines`
// false keeps the debug-line overlay out of the picture (a shipped game's
// components may still draw their inspection lines).
#pragma once
#include <glm/vec3.hpp>

#include "platform/base/color.h"
#include "platform/object/fields.h"

namespace platform {

class Engine;

struct RenderSettings {
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.f};
  float fogDensity = 0.01f;
  Color ambientSkyColor{0.52f, 0.56f, 0.62f, 1.f};
  Color ambientEquatorColor{0.38f, 0.40f, 0.42f, 1.f};
  Color ambientGroundColor{0.20f, 0.19f, 0.17f, 1.f};
  glm::vec3 lightDirection{0.35f, -0.8f, 0.5f};  // direction the light travels
  Color lightColor = Color::White();
  float lightIntensity = 1.f;
  bool debugLines = true;
  // Textures wider or taller than this are refused before decoding (read by
  // Texture::SizeLimit; kept here so the section's reader knows the key).
  int maxTextureSize = 4096;

  void VisitFields(FieldVisitor& v);

  // The settings of the engine's render system (created when needed).
  static RenderSettings& Of(Engine& engine);
  static RenderSettings& Current();
};

}  // namespace platform
