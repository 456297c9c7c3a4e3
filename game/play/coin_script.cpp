#include "game/play/coin_script.h"

namespace game {

RS_REGISTER(CoinScript);

}  // namespace game
