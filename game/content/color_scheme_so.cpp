#include "game/content/color_scheme_so.h"

namespace game {

RS_REGISTER(ColorSchemeSO);

}  // namespace game
