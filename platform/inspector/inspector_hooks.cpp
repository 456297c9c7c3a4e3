#include "platform/inspector/inspector_hooks.h"

namespace platform {
namespace {
InspectorWatch* g_watch = nullptr;
bool g_toggle = false;
bool g_available = false;
std::function<std::string()>& LevelMap() {
  static std::function<std::string()> open;
  return open;
}
}  // namespace

void SetInspectorWatch(InspectorWatch* watch) { g_watch = watch; }
InspectorWatch* GetInspectorWatch() { return g_watch; }
void SetInspectorLevelMap(std::function<std::string()> open) { LevelMap() = std::move(open); }
const std::function<std::string()>& InspectorLevelMap() { return LevelMap(); }
void RequestInspectorToggle() { g_toggle = true; }
bool TakeInspectorToggleRequest() {
  const bool t = g_toggle;
  g_toggle = false;
  return t;
}
bool InspectorAvailable() { return g_available; }
void SetInspectorAvailable(bool available) { g_available = available; }

}  // namespace platform
