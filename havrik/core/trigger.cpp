/*
 * Keeps owners and callbacks as parallel vectors in one Lists block and runs them on a raise.
 * Edits swap in a new block; raiseDepth_ tells whether the old one must outlive the swap.
 */
#include "havrik/core/trigger.h"

#include "platform/core/engine.h"

#include "platform/object/scene_object.h"

namespace havrik {

RS_REGISTER(Trigger);

void Trigger::EnsureLists() {
  if (!lists_) Replace(std::make_unique<Lists>());
}

void Trigger::Replace(std::unique_ptr<Lists> next) {
  // The callback now running may live in this block, and freeing it would destroy a function
  // mid-call.
  if (raiseDepth_ > 0 && lists_) retired_.push_back(std::move(lists_));
  lists_ = std::move(next);
}

void Trigger::DropLists() {
  if (raiseDepth_ > 0 && lists_) retired_.push_back(std::move(lists_));
  lists_.reset();
}

void Trigger::AddCallback(platform::Component* mono, const RaiseFunction& raiseFunc) {
  EnsureLists();
  auto next = std::make_unique<Lists>(*lists_);
  // At most one entry can match, since each add removes its equal first: adding B to A, B, C gives
  // A, C, B.
  for (size_t i = 0; i < next->callbacks.size(); ++i) {
    if (next->callbacks[i] == raiseFunc) {
      next->callbacks.erase(next->callbacks.begin() + static_cast<std::ptrdiff_t>(i));
      next->monos.erase(next->monos.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  next->monos.emplace_back(mono);
  next->callbacks.push_back(raiseFunc);
  Replace(std::move(next));
}

void Trigger::ClearAllCallbacks() { Replace(std::make_unique<Lists>()); }

bool Trigger::OwnerLive(const platform::Ref<platform::Component>& owner) {
  platform::Component* c = owner.Get();  // none, or destroyed
  return c && c->Enabled() && c->Object().ActiveInHierarchy();
}

void Trigger::_Raise(platform::Component*) {
  if (platform::Engine* e = platform::Engine::CurrentOrNull()) lastRaisedFrame_ = e->GetTime().FrameCount();
  EnsureLists();
  ++raiseDepth_;
  // lists_ is tested at each step because DropLists, run from a callback, leaves it null.
  for (size_t i = 0; lists_ && i < lists_->monos.size(); ++i) {
    const Lists& l = *lists_;
    if (OwnerLive(l.monos[i])) l.callbacks[i]();
  }
  if (--raiseDepth_ == 0) retired_.clear();
}

}  // namespace havrik
