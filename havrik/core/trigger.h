// Trigger: a shared data asset standing for one kind of event. Components
// subscribe a callback with themselves as owner; any code raises it.
//
// Subscribing a callback that is already there moves it to the end with the
// new owner. A raise walks the current lists by index, re-reading them at
// every step, and calls each callback whose owner is live, enabled and
// active in the hierarchy; others are skipped but stay subscribed. Changes
// made by a callback (clearing, resubscribing) therefore take effect for
// the rest of the walk. Lists are replaced, never edited in place; a list
// replaced during a raise is kept alive until the outermost raise ends.
#pragma once
#include <memory>
#include <vector>

#include "havrik/core/delegate.h"
#include "platform/scene/asset.h"
#include "platform/object/component.h"

namespace havrik {

class Trigger : public platform::Asset {
  RS_OBJECT(Trigger, platform::Asset)

 public:
  using RaiseFunction = Action;

  // Subscribes `raiseFunc` with `mono` as its owner. The callback runs only
  // while its owner is live, enabled and active: a subscription made with
  // no owner never runs.
  void AddCallback(platform::Component* mono, const RaiseFunction& raiseFunc);
  void ClearAllCallbacks();

  // Read-only views for inspection and tests (empty when missing).
  size_t SubscriberCount() const { return lists_ ? lists_->monos.size() : 0; }
  platform::Component* SubscribedMono(size_t i) const { return lists_->monos[i].Get(); }
  // The engine frame of the last raise (-1: never), for the inspector's
  // "raised this frame".
  long LastRaisedFrame() const { return lastRaisedFrame_; }

 protected:
  virtual void _Raise(platform::Component* mono);
  // Drops both lists (a fresh load starts with no subscribers).
  void DropLists();

 private:
  struct Lists {
    std::vector<platform::Ref<platform::Component>> monos;
    std::vector<RaiseFunction> callbacks;
  };
  void EnsureLists();
  void Replace(std::unique_ptr<Lists> next);
  static bool OwnerLive(const platform::Ref<platform::Component>& owner);

  std::unique_ptr<Lists> lists_;
  std::vector<std::unique_ptr<Lists>> retired_;
  int raiseDepth_ = 0;
  long lastRaisedFrame_ = -1;
};

}  // namespace havrik
