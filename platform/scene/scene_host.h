// What scene loading needs of the engine that owns the scenes: its settings
// and content folder, its assets, and making, destroying and activating
// objects and scenes. Scenes and their loader sit below the engine and
// know it only through this.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AssetDatabase;
class EngineObject;
class Scene;
class SceneObject;
struct ProjectSettings;

class SceneHost {
 public:
  virtual const ProjectSettings& Settings() const = 0;
  // Folder holding scenes/ and templates/.
  virtual const std::string& ContentRoot() const = 0;
  virtual AssetDatabase& Assets() = 0;
  // Makes an object that belongs to `scene` (at its root), with no callbacks.
  virtual SceneObject* NewObject(Scene& scene, std::string name) = 0;
  virtual void DestroyImmediate(EngineObject* target) = 0;
  virtual std::vector<std::unique_ptr<Scene>>& MutableLoadedScenes() = 0;
  virtual void DestroySceneObjects(Scene& scene) = 0;
  virtual void ActivateScene(Scene& scene) = 0;
  virtual void ResetLevelClock() = 0;

 protected:
  ~SceneHost() = default;
};

}  // namespace platform
