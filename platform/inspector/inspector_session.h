// The inspector's model: what a designer selects, edits, undoes and saves in
// a running engine, with no drawing in it (the ImGui overlay,
// inspector_overlay.h, is one face of it; tests drive it directly).
//
// Fields are named by paths of the scene format: a component's or an
// asset's declared field ("speed"), into records and lists ("cues/3/volume");
// a scene object's own "active", "position", "rotation" (Euler degrees) and
// "scale". Values are JSON as scene files write them (json_fields.h), so an
// edit goes through the loaders' own type checks and the rules higher
// layers register (FieldRules), and a refused edit changes nothing.
//
// Saving writes every edit not yet in its file into the file it came from:
// the object's node in its scene file (or the template file a template
// instance's components live in), or the asset's entry in its asset file,
// value by value in place (json_text_edit.h), through the atomic writer.
// Undo and redo step through the edits; an edit already saved is undone in
// its file too.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/object/fields.h"
#include "platform/object/object.h"

namespace platform {

class Engine;
class SceneObject;
class JsonFieldReader;

// Checks a designer's value for one field beyond its type (a speed above
// zero): "" when it is good, otherwise why not. Registered by class name and
// field path by the layer that knows the rule.
using FieldRule = std::function<std::string(const nlohmann::json& value)>;
class FieldRules {
 public:
  static void Add(std::string className, std::string path, FieldRule rule);
  // The rules' verdict on `value` for the field of that class: "" when every
  // rule (of the class and its bases) takes it.
  static std::string Check(const TypeInfo& type, std::string_view path, const nlohmann::json& value);
};

// Where a saved value goes: a file under the content folder and the JSON
// pointer of the value in it.
struct FieldSource {
  std::string file;  // relative to the content folder ("scenes/Play.json")
  std::string pointer;
};

class InspectorSession {
 public:
  explicit InspectorSession(Engine& engine);

  // --- selection --------------------------------------------------------
  void Select(EngineObject* object);
  EngineObject* Selected() const { return selected_.GetObject(); }
  // True when `object` or one of its descendants has `filter` in its name
  // (case-insensitive; an empty filter matches all).
  static bool SubtreeMatches(const SceneObject& object, std::string_view filter);
  // The nearest object whose renderer bounds the ray from the main camera
  // through screen pixel (x, y) (bottom-left origin) meets; null for none.
  SceneObject* PickAt(float x, float y) const;

  // --- fields -------------------------------------------------------------
  // The field at `path` of `target` (kind Bool... List); a ref with null ptr
  // when there is none. Scene objects' own fields are not declared fields:
  // use GetValue for them.
  static FieldRef Resolve(EngineObject& target, std::string_view path);
  // The value at `path` as the scene format writes it; null when absent.
  nlohmann::json GetValue(EngineObject& target, std::string_view path) const;
  // Sets the field to `value` (scene format). Refused, with Message() saying
  // why and nothing changed, when the field is absent, the value does not
  // read as its type or a rule refuses it. `merge`: a continuing gesture (a
  // drag) that folds into the last edit of the same field.
  bool SetValue(EngineObject& target, std::string_view path, const nlohmann::json& value, bool merge = false);
  // A reference field set to `object` (null clears it).
  bool SetReference(EngineObject& target, std::string_view path, EngineObject* object);

  bool CanUndo() const { return top_ > 0; }
  bool CanRedo() const { return top_ < edits_.size(); }
  bool Undo();
  bool Redo();
  // Edits made and not undone that are not in their files yet.
  size_t UnsavedCount() const;

  // Where `path` of `target` is written (false, Message() set, when no file
  // holds the object: one made while the game runs).
  bool Locate(EngineObject& target, std::string_view path, FieldSource& out);
  // Writes every unsaved edit to its file; false when any could not be
  // written (the others are written; Message() names what failed).
  bool Save();

  // The last refusal, failure or save report, in one line.
  const std::string& Message() const { return message_; }

  // --- time ------------------------------------------------------------------
  // The runner's frame step through the inspector's clock: 0 while paused
  // (one 1/60 s step after StepOnce), the real step times the time scale.
  float FrameStep(float realStep);
  bool paused = false;
  float timeScale = 1;
  void StepOnce() { stepPending_ = true; }

  Engine& GetEngine() const { return engine_; }

 private:
  struct Edit {
    RefBase target;
    std::string path;
    nlohmann::json before, after;
    bool inFile = false;
    FieldSource source;
    std::string textBefore, textAfter;  // the file around this edit's save
  };
  void ResolvePending(JsonFieldReader& reader);
  bool Apply(EngineObject& target, std::string_view path, const nlohmann::json& value, std::string& error);
  bool WriteEdit(Edit& e, const nlohmann::json& value, const std::string* exactText);
  std::string ReadFile(const std::string& relative, bool& ok) const;
  bool LocateObjectNode(SceneObject& object, FieldSource& node, FieldSource& body);
  bool LocateAsset(const EngineObject& asset, FieldSource& out);

  Engine& engine_;
  RefBase selected_;
  std::vector<Edit> edits_;
  size_t top_ = 0;  // edits_[0, top_) are done
  std::string message_;
  bool stepPending_ = false;
};

}  // namespace platform
