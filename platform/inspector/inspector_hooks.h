// What the layers above the engine give the inspector, and how they reach
// it, without the engine layer knowing them: the framework describes its
// shared variables and triggers (InspectorWatch), the game sets what the
// "level map" button does, and a debug menu asks for the inspector to open.
// Every build has these; in a build without the overlay nobody listens
// (InspectorAvailable() is false).
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace platform {

class Engine;
class EngineObject;

// One shared value as the framework's watch channel names it.
struct WatchEntry {
  std::string name;
  std::string kind;   // its class ("FloatVariable")
  std::string value;  // as text
  EngineObject* object = nullptr;  // the asset, so that it can be selected and edited
};

class InspectorWatch {
 public:
  virtual ~InspectorWatch() = default;
  // The shared variables with their values now, and the names of the
  // triggers raised during the engine's last frame.
  virtual void Collect(Engine& engine, std::vector<WatchEntry>& variables, std::vector<std::string>& raised) = 0;
};
// The provider outlives its use; null removes it.
void SetInspectorWatch(InspectorWatch* watch);
InspectorWatch* GetInspectorWatch();

// The level map button's action; none hides the button.
void SetInspectorLevelMap(std::function<void()> open);
const std::function<void()>& InspectorLevelMap();

// A request to open or close the inspector, taken at its next frame.
void RequestInspectorToggle();
bool TakeInspectorToggleRequest();
// True while a program runs with an inspector that can open.
bool InspectorAvailable();
void SetInspectorAvailable(bool available);

}  // namespace platform
