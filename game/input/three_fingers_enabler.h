// Opens and closes a hidden menu (the debug panel, this object's first
// child) with a gesture: a third finger touching down while two are down
// (only the third touch of the list is looked at), or a click of the
// secondary mouse button. While the menu is open game time can stand still
// (`pauseInMenu`, the scale in force at opening comes back at closing) and
// the saved variables can be loaded on opening and saved on closing
// (`saveStartEnd`). `menuEnabled` tells the game flow to ignore the play
// control while the menu is open.
//
// `gestureAllowed` (true unless the run says otherwise: the page a player
// gets turns it off, see --debug-gesture) lets the gesture work at all: a
// player's three fingers or right click then do nothing, while the menu
// stays in the build for testers who ask for it.
#pragma once
#include "havrik/blocks/typed_references.h"
#include "platform/object/component.h"

namespace game {

class ThreeFingersEnabler : public platform::Component {
  RS_OBJECT(ThreeFingersEnabler, platform::Component)

 public:
  bool pauseInMenu = false;
  bool saveStartEnd = false;
  havrik::BooleanReference menuOpenedStart;
  bool active = false;
  float t0 = 1;

  static inline bool menuEnabled = false;
  static inline bool gestureAllowed = true;

  void VisitFields(platform::FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  // Toggles the menu.
  void GoChange();
};

}  // namespace game
