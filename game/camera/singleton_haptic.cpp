#include "game/camera/singleton_haptic.h"

namespace game {

RS_REGISTER(SingletonHaptic);

}  // namespace game
