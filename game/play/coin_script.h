// CoinScript: one coin of a piñata's hoard. Only the state that the game
// flow reads is here; the coin's behaviour lives with the piñata's coins.
#pragma once
#include <cstdint>

#include "platform/engine.h"

namespace game {

class CoinScript : public platform::Component {
  RS_OBJECT(CoinScript, platform::Component)

 public:
  int32_t value = 1;
  bool gem = false;
  bool added = false;       // collected by the piñata
  bool unsuckable = false;  // never collected by suction

  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("value", value);
    v.Field("gem", gem);
    v.Field("added", added);
    v.Field("unsuckable", unsuckable);
  }
};

}  // namespace game
