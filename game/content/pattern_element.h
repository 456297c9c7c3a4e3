// PatternElement: one slot of a colour-scheme pattern, naming one property
// of one kind of target (a material property, a trail gradient, a particle
// start colour, a sprite or material swap, a variable, a render setting).
// Its data kind, and where it writes, follow its pattern's target type, read
// through `owner`, which the pattern fills in when it is loaded.
//
// A slot whose target, connector entry or component is missing is skipped
// with one error naming the pattern, the slot and what is missing.
#pragma once
#include <cstdint>
#include <string>

#include "game/content/slot_value.h"
#include "havrik/blocks/float_variable.h"
#include "havrik/blocks/typed_variables.h"
#include "platform/object/fields.h"
#include "platform/render/material.h"

namespace platform { class SceneObject; }

namespace game {

class ColorSchemePattern;
class RefConnector;

enum class TargetType : int32_t { Template_RefConnector = 0, Material = 1, ColorVariable = 2, FloatVariable = 3,
                                  RenderSettings = 4 };
enum class ElementType : int32_t { MaterialData = 0, ComponentData = 1, MaterialChange = 2 };
enum class MaterialDataType : int32_t { ColorData = 0, FloatData = 1, IntegerData = 2, TextureData = 3 };
enum class MBDataType : int32_t { PS_StartColor = 0, TR_ColorGradient = 1 };
enum class MaterialChangeType : int32_t { ChangeMaterial = 0, ChangeSprite = 1 };
enum class RenderSettingsType : int32_t { SkyColor = 0, EquatorColor = 1, GroundColor = 2, FogColor = 3,
                                          FogDensity = 4 };

struct PatternElement {
  std::string propertyName;  // the designer's label
  int32_t applyToElement = 0;
  ElementType elementType = ElementType::MaterialData;
  MaterialDataType materialDataType = MaterialDataType::ColorData;
  MBDataType particleSystemDataType = MBDataType::PS_StartColor;
  MaterialChangeType materialChangeType = MaterialChangeType::ChangeMaterial;
  RenderSettingsType renderSettingsType = RenderSettingsType::SkyColor;
  std::string shaderPropertyName;
  platform::Ref<ColorSchemePattern> owner;  // set by the pattern, not stored

  void VisitFields(platform::FieldVisitor& v);

  // The data kind of the slot (-1 for none), first match wins.
  int GetDataType() const;
  int GetDataTypeMaterial() const;
  int GetDataTypeComponent() const;
  int GetDataTypeMaterialChange() const;
  int GetDataTypeRenderSettings() const;

  void SetData(RefConnector* connector, platform::Material* mat, havrik::ColorVariable* colVar,
               havrik::FloatVariable* floatVar, const SlotValue& data) const;
  SlotValue GetData(RefConnector* connector, platform::Material* mat, havrik::ColorVariable* colVar,
                    havrik::FloatVariable* floatVar) const;

  void SetMaterialData(platform::Material* mat, const SlotValue& data) const;
  SlotValue GetMaterialData(platform::Material* mat) const;
  void SetDataToRenderSettings(const SlotValue& data) const;
  SlotValue GetDataFromRenderSettings() const;
  void SetDataToObj(RefConnector* connector, const SlotValue& data) const;
  SlotValue GetDataFromObj(RefConnector* connector) const;
  void SetComponentData(RefConnector* connector, const SlotValue& data) const;
  SlotValue GetComponentData(RefConnector* connector) const;
  void SetMaterialChange(RefConnector* connector, const SlotValue& data) const;
  SlotValue GetMaterialChange(RefConnector* connector) const;

  // Which fields the inspector shows for this slot.
  bool ShowApplyToElement() const;
  bool ShowElementType() const;
  bool ShowMaterialDataType() const;
  bool ShowComponentDataType() const;
  bool ShowMaterialChangeType() const;
  bool ShowRenderSettingsType() const;

  // Index in the pattern, for messages (set with `owner`).
  int32_t index = -1;

 private:
  bool HasTargetType(TargetType t) const;
  void Fail(const std::string& problem) const;
  platform::Material* ConnectorMaterial(RefConnector* connector) const;
  platform::SceneObject* ConnectorObject(RefConnector* connector) const;
};

}  // namespace game

RS_ENUM_NAMES(game::TargetType, {"Template_RefConnector", 0}, {"Material", 1}, {"ColorVariable", 2},
              {"FloatVariable", 3}, {"RenderSettings", 4});
RS_ENUM_NAMES(game::ElementType, {"MaterialData", 0}, {"ComponentData", 1}, {"MaterialChange", 2});
RS_ENUM_NAMES(game::MaterialDataType, {"ColorData", 0}, {"FloatData", 1}, {"IntegerData", 2}, {"TextureData", 3});
RS_ENUM_NAMES(game::MBDataType, {"PS_StartColor", 0}, {"TR_ColorGradient", 1});
RS_ENUM_NAMES(game::MaterialChangeType, {"ChangeMaterial", 0}, {"ChangeSprite", 1});
RS_ENUM_NAMES(game::RenderSettingsType, {"SkyColor", 0}, {"EquatorColor", 1}, {"GroundColor", 2}, {"FogColor", 3},
              {"FogDensity", 4});
