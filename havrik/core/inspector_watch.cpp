// The framework's side of the inspector's watch view: every shared variable
// asset with its value now, what DLog::Watch last published under each
// name, and the triggers raised in the engine's last frame.
#include <algorithm>

#include "havrik/core/dlog.h"
#include "havrik/core/script_obj_variable.h"
#include "havrik/core/trigger.h"
#include "platform/core/engine.h"
#include "platform/inspector/inspector_hooks.h"
#include "platform/object/fields.h"
#include "platform/scene/json_fields.h"

namespace havrik {
namespace {

class FrameworkWatch final : public platform::InspectorWatch {
 public:
  void Collect(platform::Engine& engine, std::vector<platform::WatchEntry>& variables,
               std::vector<std::string>& raised) override {
    const long last = engine.GetTime().FrameCount() - 1;
    for (platform::Asset* a : engine.Assets().All()) {
      if (a->IsA(ScriptObj_Variable::StaticType())) {
        platform::FieldRef f = platform::FindField(*a, "value");
        std::string text = f.ptr ? platform::WriteValue(f).dump() : "";
        variables.push_back({a->Id(), a->Type().name, std::move(text), a});
      } else if (auto* t = dynamic_cast<Trigger*>(a); t && t->LastRaisedFrame() == last) {
        raised.push_back(a->Id());
      }
    }
    for (auto& [name, text] : DLog::Watched()) variables.push_back({name, "watch", text, nullptr});
  }
};

FrameworkWatch g_watch;
const bool g_registered = [] {
  platform::SetInspectorWatch(&g_watch);
  return true;
}();

}  // namespace
}  // namespace havrik
