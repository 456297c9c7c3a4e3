// SingletonLampUpdater: the per-scene registry of lamps (no duplicates).
// It does not tick them; holders call Lamp::UpdateLights themselves. The
// registry holds addresses only: a holder removes its lamp before the lamp
// goes away.
#pragma once
#include <vector>

#include "havrik/core/lamp.h"
#include "havrik/core/singleton_mono.h"

namespace havrik {

class SingletonLampUpdater : public SingletonMono<SingletonLampUpdater> {
  RS_OBJECT(SingletonLampUpdater, SingletonMono<SingletonLampUpdater>)

 public:
  std::vector<Lamp*> lamps;

  void _AddLamp(Lamp* l);
  void _RemoveLamp(Lamp* l);
  // Takes no action: it neither registers the lamp nor makes an updater,
  // since the updater does nothing with its lamps. Register through
  // Instance()->_AddLamp when a registry is wanted.
  static void AddLamp(Lamp* l);
};

}  // namespace havrik
