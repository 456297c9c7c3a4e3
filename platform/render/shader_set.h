// The built-in shaders a material can name, and what each one reads.
//
//   "lit"       _Color, _MainTex; one directional light (Lambert), gradient
//               ambient light (sky / equator / ground), exponential-squared fog
//   "unlit"     _Color, _MainTex; fog
//   "backdrop"  vertical gradient, _TopColor over _BottomColor; no fog
//   "sprite"    _Color, _MainTex (the sprite's texture), alpha blended
//   "ui"        _Color, _MainTex; canvas elements, alpha blended
//   "particle"  _Color, _MainTex (a soft dot by default); fog; alpha blended
//   "trail"     _Color, _MainTex; fog; alpha blended
//
// Every shader also reads the float "_Fog" (0 turns fog off for the
// material; default 1 where fog applies). A property a shader does not read
// is kept on the material and ignored when drawing.
#pragma once
#include <string_view>

namespace platform {

enum class ShaderKind { Lit = 0, Unlit, Backdrop, Sprite, Ui, Particle, Trail, Count };

enum class BlendMode { Default = 0, Opaque = 1, Alpha = 2, Additive = 3 };

class ShaderSet {
 public:
  // False when `name` is not a built-in shader.
  static bool Find(std::string_view name, ShaderKind& out);
  static const char* Name(ShaderKind kind);
  // Blending a material gets when it asks for BlendMode::Default.
  static BlendMode DefaultBlend(ShaderKind kind);
  // Comma-separated list of names, for error messages.
  static const char* AllNames();
};

}  // namespace platform


