// Builds scene objects from JSON scene files (content/scenes/<name>.json)
// and template files (content/templates/<name>.json). Objects are made in a
// held state: nothing wakes until their scene is activated.
//
// Scene file:    {"objects": [node, ...]}
// Template file: {"object": node}
// Node: {"name", "id", "tag", "layer" (name or index), "active",
//        "position" [x,y,z], "rotation" (Euler degrees or [x,y,z,w]),
//        "scale" ([x,y,z] or one number),
//        "components": [{"class", "id", "enabled", "fields": {...}}],
//        "children": [node, ...]}
// or an instance of a template: {"template": "coin", and optionally "name",
//        "id", "tag", "layer", "active", "position", "rotation", "scale"}.
// References (see json_fields.h) name objects by "id" or by path from the
// scene root ("Level/Road/Start"), components by "id"; a template's
// references resolve among its own ids.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

class SceneHost;
class Scene;
class SceneObject;

// One problem met by a loader that keeps going (CollectProblems).
struct LoadProblem {
  std::string file;  // the file the problem is in, as the loader named it
  int line = 0;      // 1-based; 0 when unknown
  std::string text;  // "<file>: object '<path>': component '<class>': field '<f>': ..."
};

// The deepest hierarchy a scene may describe, counting each child level and
// each template instance (whose file may instance others) as one level.
inline constexpr int kMaxSceneDepth = 256;

class SceneLoader {
 public:
  explicit SceneLoader(SceneHost& engine);
  ~SceneLoader();

  // Reads and parses the file; false with Error() set when it fails.
  bool Parse(const std::string& path);
  // Makes the parsed objects in `scene` (held until activated) and resolves
  // references. On failure everything it made is removed again.
  bool Build(Scene& scene);
  // The same build in pieces: makes objects until about `budgetMs` of the
  // steady clock has passed (at least one piece: an object with its
  // components, a template file read and parsed, or a batch of references)
  // and returns Going, to be called again in a later frame. Done once all is
  // built and resolved; Failed (Error() set, everything made removed) on bad
  // data. Nothing of a scene built in pieces wakes before it is activated.
  enum class BuildState { Going, Done, Failed };
  BuildState BuildSome(Scene& scene, double budgetMs);
  // Reads a template file and makes its object in `scene`, held (inactive
  // in hierarchy until its scene is activated or it is moved).
  SceneObject* BuildTemplate(const std::string& path, Scene& scene);

  // A checker's loader: Build and BuildTemplate go on past each problem (an
  // unknown key or class, a field that does not read, a reference that
  // resolves to nothing) and list every one in `out`; they still fail, and
  // remove what they made, when there was any.
  void CollectProblems(std::vector<LoadProblem>* out);

  const std::string& Error() const { return error_; }
  size_t ObjectCount() const { return made_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
  size_t made_ = 0;
};

}  // namespace platform
