// LayerExtensions: in-place edits of layer masks, by bit mask or by the
// project's layer names. Includes() takes a layer index, the others a mask.
// An unknown layer name changes nothing (and Includes gives false).
#pragma once
#include <string_view>

#include "platform/object/fields.h"

namespace havrik {

class LayerExtensions {
 public:
  static void Activate(platform::LayerMask& mask, int layer) { mask.value |= static_cast<uint32_t>(layer); }
  static void Deactivate(platform::LayerMask& mask, int layer) { mask.value &= ~static_cast<uint32_t>(layer); }
  static void Toggle(platform::LayerMask& mask, int layer) { mask.value ^= static_cast<uint32_t>(layer); }
  static bool Includes(const platform::LayerMask& mask, int layer) { return mask.Contains(layer); }

  static void Activate(platform::LayerMask& mask, std::string_view layerName) { mask.value |= Bit(layerName); }
  static void Deactivate(platform::LayerMask& mask, std::string_view layerName) { mask.value &= ~Bit(layerName); }
  static void Toggle(platform::LayerMask& mask, std::string_view layerName) { mask.value ^= Bit(layerName); }
  static bool Includes(const platform::LayerMask& mask, std::string_view layerName) {
    const uint32_t b = Bit(layerName);
    return b && (mask.value & b);
  }

  // Index of the named layer in the project settings, or -1 (logged).
  static int NameToLayer(std::string_view layerName);

 private:
  static uint32_t Bit(std::string_view layerName) {
    const int i = NameToLayer(layerName);
    return i < 0 ? 0u : (1u << i);
  }
};

}  // namespace havrik
