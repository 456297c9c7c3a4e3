// Materials: a data asset naming one of the built-in shaders (shader_set.h)
// and carrying named properties of four kinds: colours, floats, integers and
// textures. Renderers refer to a material; every renderer sharing it changes
// when it changes. A renderer's GetMaterial() gives it a private copy.
//
// JSON (every list optional):
//   {"id": "brickMat", "class": "Material", "fields": {
//      "shader": "lit",
//      "blend": "Default",                      // Default | Opaque | Alpha | Additive
//      "renderQueue": 0,                        // draw order among transparent materials
//      "colors":   [{"name": "_Color", "value": "#C8502A"}],
//      "floats":   [{"name": "_Fog", "value": 1}],
//      "ints":     [{"name": "_Variant", "value": 2}],
//      "textures": [{"name": "_MainTex", "value": {"asset": "brickTex"}}]}}
//
// Reading a property that is not there gives the shader's neutral value
// (white for colours, 0 for numbers, no texture); setting one adds it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/asset.h"
#include "platform/base/color.h"
#include "platform/object/fields.h"
#include "platform/render/shader_set.h"
#include "platform/render/texture.h"

namespace platform {

struct MaterialColor {
  std::string name;
  Color value = Color::White();
  void VisitFields(FieldVisitor& v) { v.Field("name", name); v.Field("value", value); }
};
struct MaterialFloat {
  std::string name;
  float value = 0;
  void VisitFields(FieldVisitor& v) { v.Field("name", name); v.Field("value", value); }
};
struct MaterialInt {
  std::string name;
  int32_t value = 0;
  void VisitFields(FieldVisitor& v) { v.Field("name", name); v.Field("value", value); }
};
struct MaterialTexture {
  std::string name;
  Ref<Texture> value;
  void VisitFields(FieldVisitor& v) { v.Field("name", name); v.Field("value", value); }
};

class Material : public Asset {
  RS_OBJECT(Material, Asset)

 public:
  std::string shader = "lit";
  BlendMode blend = BlendMode::Default;
  int32_t renderQueue = 0;
  std::vector<MaterialColor> colors;
  std::vector<MaterialFloat> floats;
  std::vector<MaterialInt> ints;
  std::vector<MaterialTexture> textures;

  void VisitFields(FieldVisitor& v) override;
  // Checks the shader name (logs an error naming the asset; draws as "lit").
  void OnEnable() override;
  void OnReloaded() override { OnEnable(); }  // the same checks on live-reloaded values

  bool HasProperty(std::string_view name) const;
  bool HasColor(std::string_view name) const;
  Color GetColor(std::string_view name) const;
  void SetColor(std::string_view name, const Color& value);
  float GetFloat(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  int32_t GetInt(std::string_view name) const;
  void SetInt(std::string_view name, int32_t value);
  Texture* GetTexture(std::string_view name) const;
  void SetTexture(std::string_view name, Texture* value);

  // "_Color" and "_MainTex", the properties most shaders read.
  Color GetMainColor() const { return GetColor("_Color"); }
  void SetMainColor(const Color& c) { SetColor("_Color", c); }
  Texture* MainTexture() const { return GetTexture("_MainTex"); }

  // Takes the shader, blending and every property of `other`.
  void CopyPropertiesFrom(const Material& other);

  ShaderKind Kind() const;
  BlendMode EffectiveBlend() const;
  // Bumped by every setter; the renderer uses it to refresh cached data.
  uint64_t Version() const { return version_; }

 private:
  uint64_t version_ = 1;
};

}  // namespace platform

RS_ENUM_NAMES(platform::BlendMode, {"Default", 0}, {"Opaque", 1}, {"Alpha", 2}, {"Additive", 3});
