// Base of all variable assets: a change event whose handlers run, in the
// order they were added, on every set.
#pragma once
#include "havrik/core/delegate.h"
#include "havrik/core/scriptable_with_default.h"

namespace havrik {

class ScriptObj_Variable : public ScriptableWithDefault {
  RS_OBJECT(ScriptObj_Variable, ScriptableWithDefault)

 public:
  using changed = Action;
  Event onChange;
};

}  // namespace havrik
