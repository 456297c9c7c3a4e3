#include "game/play/deadly_trap.h"

namespace game {

RS_REGISTER(DeadlyTrap);

}  // namespace game
