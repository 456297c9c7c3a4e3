#include "game/camera/shake_transform.h"

namespace game {

RS_REGISTER(ShakeTransformEventData);
RS_REGISTER(ShakeTransform);

void ShakeTransform::AddShakeEvent(ShakeTransformEventData*) {}

}  // namespace game
