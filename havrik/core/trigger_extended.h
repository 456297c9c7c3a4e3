// Triggers that record who raised them (the author) so callbacks can read
// it back while they run. Every load of the asset starts with no
// subscribers.
#pragma once
#include <string>

#include "havrik/core/trigger.h"
#include "platform/object/scene_object.h"

namespace havrik {

class TriggerExtended : public Trigger {
  RS_OBJECT(TriggerExtended, Trigger)

 public:
  // The component of the last raise, and its scene object (none when the
  // raise had no author).
  platform::Component* AuthorMono() const { return authorMono_.Get(); }
  platform::SceneObject* AuthorGO() const { return authorGO_.Get(); }

  // True for no author (or a destroyed one); otherwise only for an enabled
  // author on an object active in the hierarchy.
  static bool CouldBeRaised(const platform::Component* mono);

  // One line for inspection: game time, then the author's object name.
  virtual std::string StateToString() const;

  void OnEnable() override { DropLists(); }

 protected:
  void _Raise(platform::Component* mono) override;
  static std::string TimeText();

 private:
  platform::Ref<platform::Component> authorMono_;
  platform::Ref<platform::SceneObject> authorGO_;
};

}  // namespace havrik
