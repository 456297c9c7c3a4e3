// ColorSchemeSO: one colour scheme of the game. Only the entry the game
// flow calls is here; the scheme's configurations live with the colour
// schemes.
#pragma once
#include "platform/asset.h"

namespace game {

class ColorSchemeSO : public platform::Asset {
  RS_OBJECT(ColorSchemeSO, platform::Asset)

 public:
  // Applies the scheme to the live game. This scheme holds no values yet,
  // so there is nothing to apply.
  void SetSchemeToGame() {}
};

}  // namespace game
