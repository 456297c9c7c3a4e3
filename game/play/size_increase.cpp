#include "game/play/size_increase.h"

namespace game {

RS_REGISTER(SizeIncrease);

}  // namespace game
