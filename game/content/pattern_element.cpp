/*
 * Moves one value between a SlotValue and the place a pattern slot points at. SetData and GetData
 * choose the route from the owner's target type and the slot's element type: a material, a
 * variable, the render settings, or an object or material listed in a RefConnector. GetDataType
 * makes a matching choice to tell which kind of value the slot holds. Writes test the variant's
 * type first and ignore a value of another kind, while reads that find no target return a default
 * SlotValue.
 */
#include "game/content/pattern_element.h"

#include "game/content/color_scheme_pattern.h"
#include "game/content/ref_connector.h"
#include "havrik/core/dlog.h"
#include "platform/core/engine.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/trail_renderer.h"
#include "platform/render/ui_image.h"
#include "platform/object/scene_object.h"

namespace game {

const char* KindName(int kind) {
  // The order follows the kind numbers, and the table needs one entry for each kind below
  // kKindCount, or the range check would let an index run past its end.
  static const char* names[] = {"colour", "float", "integer", "texture", "material", "sprite", "gradient"};
  return kind >= 0 && kind < kKindCount ? names[kind] : "none";
}

// Leaves out owner and index, so both have to be filled in again after the fields are read; until
// then GetDataType reports no kind.
void PatternElement::VisitFields(platform::FieldVisitor& v) {
  v.Field("propertyName", propertyName);
  v.Field("applyToElement", applyToElement);
  v.Field("elementType", elementType);
  v.Field("materialDataType", materialDataType);
  v.Field("particleSystemDataType", particleSystemDataType);
  v.Field("materialChangeType", materialChangeType);
  v.Field("renderSettingsType", renderSettingsType);
  v.Field("shaderPropertyName", shaderPropertyName);
}

// False for every type while owner is null, which sends an ownerless slot down the last branch of
// SetData and GetData.
bool PatternElement::HasTargetType(TargetType t) const { return owner && owner->targetType == t; }

// Only logs; the caller still has to return. Getters do both in one statement with the comma
// operator, as in "return Fail(...), nullptr".
void PatternElement::Fail(const std::string& problem) const {
  havrik::DLog::Error("Colour scheme pattern '" + (owner ? owner->Name() : std::string("?")) + "': slot " +
                      std::to_string(index) + " '" + propertyName + "': " + problem + "; slot skipped");
}

// --- data kinds ------------------------------------------------------------------

int PatternElement::GetDataTypeMaterial() const {
  // The cast works because MaterialDataType numbers colour, float, integer and texture 0 to 3, the
  // same order as the kinds in KindName. Renumbering either one breaks it. A stored value outside
  // 0..3 gives kKindNone.
  const int k = static_cast<int>(materialDataType);
  return k >= 0 && k <= 3 ? k : kKindNone;
}
// The kind must match what SetComponentData looks for in the variant: a colour for the particle
// start colour, a gradient for the trail.
int PatternElement::GetDataTypeComponent() const {
  switch (particleSystemDataType) {
    case MBDataType::PS_StartColor: return kKindColor;
    case MBDataType::TR_ColorGradient: return kKindGradient;
  }
  // Reached when the field holds a number that is none of the enumerators, which an enum with a
  // fixed underlying type can do.
  return kKindNone;
}
// These slots replace a whole asset reference, so the kind is the asset itself and not one of its
// properties.
int PatternElement::GetDataTypeMaterialChange() const {
  switch (materialChangeType) {
    case MaterialChangeType::ChangeMaterial: return kKindMaterial;
    case MaterialChangeType::ChangeSprite: return kKindSprite;
  }
  return kKindNone;
}
// Four of the settings are colours and the fog density is the one float; SetDataToRenderSettings
// relies on the same split.
int PatternElement::GetDataTypeRenderSettings() const {
  switch (renderSettingsType) {
    case RenderSettingsType::SkyColor:
    case RenderSettingsType::EquatorColor:
    case RenderSettingsType::GroundColor:
    case RenderSettingsType::FogColor: return kKindColor;
    case RenderSettingsType::FogDensity: return kKindFloat;
  }
  return kKindNone;
}

int PatternElement::GetDataType() const {
  // The target type lives in the pattern, so a slot without an owner cannot be classified.
  if (!owner) return kKindNone;
  switch (owner->targetType) {
    case TargetType::ColorVariable: return kKindColor;
    case TargetType::FloatVariable: return kKindFloat;
    case TargetType::RenderSettings: return GetDataTypeRenderSettings();
    // Both targets are classified by elementType. Variables and render settings return before this
    // point and ignore it.
    case TargetType::Template_RefConnector:
    case TargetType::Material:
      switch (elementType) {
        case ElementType::MaterialData: return GetDataTypeMaterial();
        case ElementType::ComponentData: return GetDataTypeComponent();
        case ElementType::MaterialChange: return GetDataTypeMaterialChange();
      }
      return kKindNone;
  }
  return kKindNone;
}

// --- dispatch ----------------------------------------------------------------------

void PatternElement::SetData(RefConnector* connector, platform::Material* mat, havrik::ColorVariable* colVar,
                             havrik::FloatVariable* floatVar, const SlotValue& data) const {
  // Only this combination writes to mat directly. A Material target with another element type
  // matches none of the branches below and ends in SetDataToObj, which needs a connector.
  if (elementType == ElementType::MaterialData && HasTargetType(TargetType::Material)) {
    SetMaterialData(mat, data);
  } else if (HasTargetType(TargetType::ColorVariable)) {
    // The missing variable is reported before the value is looked at, so the error appears even
    // when data holds another kind.
    if (!colVar) return Fail("no colour variable (tarCol)");
    // get_if does not convert: a float or an empty value here leaves the variable unchanged and
    // logs nothing.
    if (auto* c = std::get_if<platform::Color>(&data)) colVar->SetValue(*c);
  } else if (HasTargetType(TargetType::FloatVariable)) {
    if (!floatVar) return Fail("no float variable (tarFloat)");
    if (auto* f = std::get_if<float>(&data)) floatVar->SetValue(*f);
  } else if (HasTargetType(TargetType::RenderSettings)) {
    SetDataToRenderSettings(data);
  } else {
    SetDataToObj(connector, data);
  }
}

// Tests the targets in the same order as SetData, so a slot reads from the route it writes to.
// Keep the two in step when adding a target type.
SlotValue PatternElement::GetData(RefConnector* connector, platform::Material* mat, havrik::ColorVariable* colVar,
                                  havrik::FloatVariable* floatVar) const {
  if (elementType == ElementType::MaterialData && HasTargetType(TargetType::Material)) return GetMaterialData(mat);
  if (HasTargetType(TargetType::ColorVariable)) {
    // The comma operator logs first and then yields the default value, since Fail itself returns
    // void.
    if (!colVar) return Fail("no colour variable (tarCol)"), SlotValue{};
    return colVar->Value();
  }
  if (HasTargetType(TargetType::FloatVariable)) {
    if (!floatVar) return Fail("no float variable (tarFloat)"), SlotValue{};
    return floatVar->Value();
  }
  if (HasTargetType(TargetType::RenderSettings)) return GetDataFromRenderSettings();
  return GetDataFromObj(connector);
}

// --- materials ---------------------------------------------------------------------

void PatternElement::SetMaterialData(platform::Material* mat, const SlotValue& data) const {
  // Serves both the direct material target and materials found through a connector, which
  // ConnectorMaterial has already checked for null.
  if (!mat) return Fail("no material");
  switch (materialDataType) {
    case MaterialDataType::ColorData:
      // The material is addressed by shaderPropertyName; the designer's propertyName appears in
      // messages only.
      if (auto* c = std::get_if<platform::Color>(&data)) mat->SetColor(shaderPropertyName, *c);
      break;
    case MaterialDataType::FloatData:
      if (auto* f = std::get_if<float>(&data)) mat->SetFloat(shaderPropertyName, *f);
      break;
    case MaterialDataType::IntegerData:
      if (auto* i = std::get_if<int32_t>(&data)) mat->SetInt(shaderPropertyName, *i);
      break;
    case MaterialDataType::TextureData:
      // The variant holds a Ref while the material takes a plain pointer, hence Get().
      // GetMaterialData wraps the pointer again on the way back.
      if (auto* t = std::get_if<platform::Ref<platform::Texture>>(&data)) mat->SetTexture(shaderPropertyName, t->Get());
      break;
  }
}

SlotValue PatternElement::GetMaterialData(platform::Material* mat) const {
  if (!mat) return Fail("no material"), SlotValue{};
  switch (materialDataType) {
    case MaterialDataType::ColorData: return mat->GetColor(shaderPropertyName);
    case MaterialDataType::FloatData: return mat->GetFloat(shaderPropertyName);
    case MaterialDataType::IntegerData: return mat->GetInt(shaderPropertyName);
    // Wrapped explicitly so that the variant holds the texture alternative that SetMaterialData
    // tests for.
    case MaterialDataType::TextureData: return platform::Ref<platform::Texture>(mat->GetTexture(shaderPropertyName));
  }
  return {};
}

// --- render settings ---------------------------------------------------------------

void PatternElement::SetDataToRenderSettings(const SlotValue& data) const {
  // Bound by reference, so the assignments below change the current settings and not a local copy.
  platform::RenderSettings& rs = platform::RenderSettings::Current();
  // Null when data is not a colour. The four colour cases share this one test, and a float sent to
  // FogColor, for example, changes nothing.
  const auto* c = std::get_if<platform::Color>(&data);
  switch (renderSettingsType) {
    case RenderSettingsType::SkyColor: if (c) rs.ambientSkyColor = *c; break;
    case RenderSettingsType::EquatorColor: if (c) rs.ambientEquatorColor = *c; break;
    case RenderSettingsType::GroundColor: if (c) rs.ambientGroundColor = *c; break;
    case RenderSettingsType::FogColor: if (c) rs.fogColor = *c; break;
    case RenderSettingsType::FogDensity:
      if (auto* f = std::get_if<float>(&data)) rs.fogDensity = *f;
      break;
  }
}

SlotValue PatternElement::GetDataFromRenderSettings() const {
  // Needs no target argument, so unlike the other getters it has no missing-target error to
  // report.
  const platform::RenderSettings& rs = platform::RenderSettings::Current();
  switch (renderSettingsType) {
    case RenderSettingsType::SkyColor: return rs.ambientSkyColor;
    case RenderSettingsType::EquatorColor: return rs.ambientEquatorColor;
    case RenderSettingsType::GroundColor: return rs.ambientGroundColor;
    case RenderSettingsType::FogColor: return rs.fogColor;
    case RenderSettingsType::FogDensity: return rs.fogDensity;
  }
  return {};
}

// --- objects behind a connector ----------------------------------------------------

platform::Material* PatternElement::ConnectorMaterial(RefConnector* connector) const {
  // Callers get null for a missing connector, a bad index or an empty entry, each already logged,
  // so they only need to test the pointer and stop.
  if (!connector) return Fail("no target object with a RefConnector (tarGO)"), nullptr;
  // With two materials, indices 0 and 1 pass while -1 and 2 are rejected; an empty list rejects
  // every index.
  if (applyToElement < 0 || static_cast<size_t>(applyToElement) >= connector->materials.size())
    return Fail("materials [" + std::to_string(applyToElement) + "] is outside the connector of '" +
                connector->Object().Name() + "'"), nullptr;
  platform::Material* m = connector->materials[static_cast<size_t>(applyToElement)].Get();
  if (!m) Fail("materials [" + std::to_string(applyToElement) + "] of '" + connector->Object().Name() + "' is empty");
  return m;
}

// Same checks as ConnectorMaterial, but applyToElement indexes sceneObjs here. One number
// therefore means different lists depending on elementType: materials for MaterialData, scene
// objects for the other two.
platform::SceneObject* PatternElement::ConnectorObject(RefConnector* connector) const {
  if (!connector) return Fail("no target object with a RefConnector (tarGO)"), nullptr;
  if (applyToElement < 0 || static_cast<size_t>(applyToElement) >= connector->sceneObjs.size())
    return Fail("sceneObjs [" + std::to_string(applyToElement) + "] is outside the connector of '" +
                connector->Object().Name() + "'"), nullptr;
  platform::SceneObject* o = connector->sceneObjs[static_cast<size_t>(applyToElement)].Get();
  if (!o) Fail("sceneObjs [" + std::to_string(applyToElement) + "] of '" + connector->Object().Name() + "' is empty");
  return o;
}

void PatternElement::SetDataToObj(RefConnector* connector, const SlotValue& data) const {
  switch (elementType) {
    case ElementType::MaterialData:
      // Changes a property of the listed material itself; which renderer uses that material plays
      // no part.
      if (platform::Material* m = ConnectorMaterial(connector)) SetMaterialData(m, data);
      return;
    case ElementType::ComponentData: return SetComponentData(connector, data);
    case ElementType::MaterialChange: return SetMaterialChange(connector, data);
  }
}

SlotValue PatternElement::GetDataFromObj(RefConnector* connector) const {
  switch (elementType) {
    case ElementType::MaterialData:
      // A failed lookup has been logged by ConnectorMaterial, so the empty value is returned
      // without a second message.
      if (platform::Material* m = ConnectorMaterial(connector)) return GetMaterialData(m);
      return {};
    case ElementType::ComponentData: return GetComponentData(connector);
    case ElementType::MaterialChange: return GetMaterialChange(connector);
  }
  return {};
}

void PatternElement::SetComponentData(RefConnector* connector, const SlotValue& data) const {
  platform::SceneObject* o = ConnectorObject(connector);
  if (!o) return;
  switch (particleSystemDataType) {
    case MBDataType::TR_ColorGradient: {
      auto* trail = o->GetComponent<platform::TrailRenderer>();
      if (!trail) return Fail("no trail at " + o->Name());
      // The trail is required before the value is checked, so a missing component is reported
      // whatever data holds.
      if (auto* g = std::get_if<platform::Gradient>(&data)) trail->colorGradient = *g;
      return;
    }
    case MBDataType::PS_StartColor: {
      auto* ps = o->GetComponent<platform::ParticleSystem>();
      if (!ps) {
        havrik::DLog::Error("There is no particle system at " + o->Name());
        return;
      }
      // The emitter's start colour becomes this one colour: a colour list,
      // which would win over it, goes.
      if (auto* c = std::get_if<platform::Color>(&data)) {
        ps->startColor = *c;
        ps->startColors.clear();
      }
      return;
    }
  }
}

SlotValue PatternElement::GetComponentData(RefConnector* connector) const {
  // The lookup has already logged its own failure, so null just ends the read.
  platform::SceneObject* o = ConnectorObject(connector);
  if (!o) return {};
  switch (particleSystemDataType) {
    case MBDataType::TR_ColorGradient: {
      auto* trail = o->GetComponent<platform::TrailRenderer>();
      if (!trail) return Fail("no trail at " + o->Name()), SlotValue{};
      return trail->colorGradient;
    }
    case MBDataType::PS_StartColor: {
      auto* ps = o->GetComponent<platform::ParticleSystem>();
      if (!ps) {
        havrik::DLog::Error("There is no particle system at " + o->Name());
        return {};
      }
      // Reads the single start colour, the field SetComponentData writes; startColors is not
      // consulted.
      return ps->startColor;
    }
  }
  return {};
}

void PatternElement::SetMaterialChange(RefConnector* connector, const SlotValue& data) const {
  platform::SceneObject* o = ConnectorObject(connector);
  if (!o) return;
  // Fetched ahead of the switch because a sprite renderer can take either a new sprite or a new
  // material. It may be null, and each case tests it together with its other candidates.
  auto* sprite = o->GetComponent<platform::SpriteRenderer>();
  switch (materialChangeType) {
    case MaterialChangeType::ChangeSprite: {
      auto* image = o->GetComponent<platform::UIImage>();
      // One suitable component is enough; the error is for an object that has neither.
      if (!sprite && !image) return Fail("no sprite renderer or image at " + o->Name());
      const auto* s = std::get_if<platform::Ref<platform::Sprite>>(&data);
      if (!s) return;
      // Not an else-if: an object carrying both components has both updated.
      if (sprite) sprite->sprite = *s;
      if (image) image->sprite = *s;
      return;
    }
    case MaterialChangeType::ChangeMaterial: {
      auto* mesh = o->GetComponent<platform::MeshRenderer>();
      auto* trail = o->GetComponent<platform::TrailRenderer>();
      // Images are not candidates for a material swap, so an object with only a UIImage ends here
      // with an error.
      if (!sprite && !mesh && !trail) return Fail("no sprite, mesh or trail renderer at " + o->Name());
      const auto* m = std::get_if<platform::Ref<platform::Material>>(&data);
      if (!m) return;
      // Every renderer present gets the same material, again without an order of preference.
      if (sprite) sprite->SetSharedMaterial(m->Get());
      if (mesh) mesh->SetSharedMaterial(m->Get());
      if (trail) trail->SetSharedMaterial(m->Get());
      return;
    }
  }
}

// A read can return one value only, so where SetMaterialChange writes to all matching components,
// this takes the first one found.
SlotValue PatternElement::GetMaterialChange(RefConnector* connector) const {
  platform::SceneObject* o = ConnectorObject(connector);
  if (!o) return {};
  auto* sprite = o->GetComponent<platform::SpriteRenderer>();
  switch (materialChangeType) {
    case MaterialChangeType::ChangeSprite:
      // The sprite renderer goes before the image; if the two were authored with different
      // sprites, the image's is not reported.
      if (sprite) return sprite->sprite;
      if (auto* image = o->GetComponent<platform::UIImage>()) return image->sprite;
      return Fail("no sprite renderer or image at " + o->Name()), SlotValue{};
    case MaterialChangeType::ChangeMaterial:
      // The order is sprite, mesh, trail. Each pointer is wrapped in a Ref to give the material
      // alternative that SetMaterialChange expects.
      if (sprite) return platform::Ref<platform::Material>(sprite->SharedMaterial());
      if (auto* mesh = o->GetComponent<platform::MeshRenderer>()) return platform::Ref<platform::Material>(mesh->SharedMaterial());
      if (auto* trail = o->GetComponent<platform::TrailRenderer>())
        return platform::Ref<platform::Material>(trail->SharedMaterial());
      return Fail("no sprite, mesh or trail renderer at " + o->Name()), SlotValue{};
  }
  return {};
}

// --- inspector ---------------------------------------------------------------------

bool PatternElement::ShowApplyToElement() const { return !owner || HasTargetType(TargetType::Template_RefConnector); }
// A Material target hides this field although SetData still reads elementType, so the stored value
// keeps deciding the route.
bool PatternElement::ShowElementType() const { return HasTargetType(TargetType::Template_RefConnector); }
bool PatternElement::ShowMaterialDataType() const {
  // A Material target shows the field whatever elementType holds; behind a connector it appears
  // only for MaterialData.
  return HasTargetType(TargetType::Material) ||
         (HasTargetType(TargetType::Template_RefConnector) && elementType == ElementType::MaterialData);
}
bool PatternElement::ShowComponentDataType() const {
  // The three element types exclude each other, so behind a connector at most one of the material,
  // component and change fields is shown.
  return HasTargetType(TargetType::Template_RefConnector) && elementType == ElementType::ComponentData;
}
bool PatternElement::ShowMaterialChangeType() const {
  return HasTargetType(TargetType::Template_RefConnector) && elementType == ElementType::MaterialChange;
}
// Variable targets satisfy none of these tests, as the target type alone settles their kind and
// destination.
bool PatternElement::ShowRenderSettingsType() const { return HasTargetType(TargetType::RenderSettings); }

}  // namespace game
