#include "game/ui/ui_dynamic_label.h"

namespace game {

RS_REGISTER(UIDynamicLabel);

}  // namespace game
