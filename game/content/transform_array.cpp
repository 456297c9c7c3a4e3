#include "game/content/transform_array.h"

namespace game {

RS_REGISTER(TransformArray);

}  // namespace game
