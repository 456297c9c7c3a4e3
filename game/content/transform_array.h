// TransformArray: a stored set of poses, used by the piñata.
#pragma once
#include "platform/asset.h"

namespace game {

class TransformArray : public platform::Asset {
  RS_OBJECT(TransformArray, platform::Asset)
};

}  // namespace game
