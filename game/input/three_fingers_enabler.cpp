#include "game/input/three_fingers_enabler.h"

namespace game {

RS_REGISTER(ThreeFingersEnabler);

}  // namespace game
