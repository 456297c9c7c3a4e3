/*
 * Holds the process-wide slots through which the inspector and the layers around it find each
 * other, one side setting and the other reading. There is no lock, so callers must share a thread.
 */
#include "platform/inspector/inspector_hooks.h"

namespace platform {
namespace {
InspectorWatch* g_watch = nullptr;
bool g_toggle = false;
bool g_available = false;
std::function<void()>& LevelMap() {
  static std::function<void()> open;
  return open;
}
}  // namespace

void SetInspectorWatch(InspectorWatch* watch) { g_watch = watch; }
InspectorWatch* GetInspectorWatch() { return g_watch; }
void SetInspectorLevelMap(std::function<void()> open) { LevelMap() = std::move(open); }
const std::function<void()>& InspectorLevelMap() { return LevelMap(); }
void RequestInspectorToggle() { g_toggle = true; }
// Taking clears the request, so several requests before one call make a single toggle.
bool TakeInspectorToggleRequest() {
  const bool t = g_toggle;
  g_toggle = false;
  return t;
}
bool InspectorAvailable() { return g_available; }
void SetInspectorAvailable(bool available) { g_available = available; }

}  // namespace platform
