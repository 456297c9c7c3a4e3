#include "game/play/brick_script.h"

namespace game {

RS_REGISTER(BrickScript);

}  // namespace game
