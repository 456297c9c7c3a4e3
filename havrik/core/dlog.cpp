// Decoration and routing of DLog lines to the engine log.
#include "havrik/core/dlog.h"

#include <algorithm>

#include "platform/object/component.h"
#include "platform/base/log.h"
#include "platform/object/scene_object.h"
#include "platform/object/type_info.h"

namespace havrik {

const char* DLog::LevelName(Level level) {
  switch (level) {
    case Level::None: return "None";
    case Level::Critical: return "Critical";
    case Level::Normal: return "Normal";
    case Level::Verbose: return "Verbose";
    case Level::UltraVerbose: return "UltraVerbose";
  }
  return "Unknown";
}

std::string DLog::ObjectText(const platform::EngineObject* o) {
  if (!o) return {};
  // A component has no name of its own: it reads as its object's name and
  // its class, as in the engine log.
  if (auto* c = dynamic_cast<const platform::Component*>(o); c && c->Attached())
    return c->Object().Name() + " (" + c->Type().name + ")";
  return o->Name() + " (" + o->Type().name + ")";
}

bool DLog::Ignored(Level level, std::string_view filter) {
  if (!ignoreFilter) return false;
  const char* name = LevelName(level);
  for (const std::string& entry : *ignoreFilter)
    if (entry == filter || entry == name) return true;
  return false;
}

void DLog::_Log(const std::string& message, const platform::EngineObject* self, Level level,
                const platform::EngineObject* context, std::string_view additionalFilter, bool log) {
  std::string line;
  if (!additionalFilter.empty()) {
    line += '#';
    line += additionalFilter;
    line += "# ";
  }
  const platform::EngineObject* ctx = context ? context : self ? self : currentContext.GetObject();
  std::string text = message;
  // There is no editor build; the context always travels in the text too,
  // so a line read on its own still says what it is about.
  if (ctx) text += " (" + ObjectText(ctx) + ")";
  const bool criticalError = !log && level == Level::Critical;
  if (criticalError) {
    platform::Log::Error(text, ctx);
    return;
  }
  line += text;
  line += '\n';
  line += "CPAPI:{\"cmd\":\"Filter\" \"name\":\"";
  line += LevelName(level);
  line += "\"}";
  platform::Log::Info(line, ctx);
}

void DLog::WriteWatch(const std::string& text, std::string_view watchName, const platform::EngineObject* context) {
  auto& last = watched_;
  auto it = std::find_if(last.begin(), last.end(), [&](const auto& w) { return w.first == watchName; });
  if (it == last.end())
    last.emplace_back(std::string(watchName), text);
  else
    it->second = text;
  std::string line = text;
  line += '\n';
  line += "CPAPI:{\"cmd\":\"Watch\" \"name\":\"";
  line += watchName;
  line += "\"}";
  platform::Log::Info(line, context);
}

}  // namespace havrik
