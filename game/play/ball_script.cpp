#include "game/play/ball_script.h"

namespace game {

RS_REGISTER(BallScript);

}  // namespace game
