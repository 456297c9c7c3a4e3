// A trigger with no payload. A raise by a disabled or inactive author does
// nothing at all (the author is not recorded either).
#pragma once
#include "havrik/core/trigger_extended.h"

namespace havrik {

class SimpleTrigger : public TriggerExtended {
  RS_OBJECT(SimpleTrigger, TriggerExtended)

 public:
  void Raise(platform::Component* author = nullptr) {
    if (CouldBeRaised(author)) _Raise(author);
  }
};

}  // namespace havrik
