// JSON form of declared fields, shared by the scene and asset loaders and by
// anything that saves or inspects objects.
//
// Values: numbers, booleans and strings as themselves; vectors as arrays;
// rotations as [x, y, z, w] or Euler degrees [x, y, z]; colours as
// [r, g, b(, a)] in 0..1 or "#RRGGBB(AA)"; curves as arrays of keys
// [time, value(, inTangent, outTangent)] or {"time", "value", ...};
// gradients as {"colors": [{"time", "color"}], "alphas": [{"time", "alpha"}]};
// layer masks as an integer, "Everything", "Nothing" or a list of layer
// names; enums by name (or integer); records as objects; lists as arrays;
// references as null, {"asset": id}, {"object": id or path},
// {"component": id} or {"object": ..., "class": name}.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/object/fields.h"
#include "platform/scene/project_settings.h"

namespace platform {

// A reference read from JSON, resolved once every object of the document exists.
struct PendingRef {
  RefBase* slot;
  const TypeInfo* type;
  nlohmann::json value;
  std::string where;
  std::string pointer;  // JSON pointer of the field holding it (see ReadFields)
};

// One field that did not read, in a reader that keeps going (KeepGoing).
struct FieldProblem {
  std::string pointer;  // of the field's value, under the pointer given to ReadFields
  std::string message;  // with its `where`
};

class JsonFieldReader {
 public:
  explicit JsonFieldReader(const ProjectSettings& settings) : settings_(settings) {}

  // Reads a JSON object of field name -> value into the declared fields of
  // `target`. Unknown names and wrong types are errors. `where` prefixes
  // error messages (file, object, component).
  // `pointer` is where `fields` sits in its document, for the problems and
  // pending references it leaves.
  bool ReadFields(const nlohmann::json& fields, EngineObject& target, const std::string& where,
                  const std::string& pointer = {});
  bool ReadValue(const nlohmann::json& value, const FieldRef& field, const std::string& where);

  std::vector<PendingRef>& Pending() { return pending_; }
  const std::string& Error() const { return error_; }

  // A checker's reader: ReadFields goes on past a field that fails and
  // lists every one in Problems() (Error() holds the last).
  void KeepGoing(bool on) { keepGoing_ = on; }
  std::vector<FieldProblem> TakeProblems() { return std::exchange(problems_, {}); }

 private:
  bool ReadRecord(const nlohmann::json& fields, void (*visit)(void*, FieldVisitor&), void* ptr,
                  const std::string& where);
  bool Fail(const std::string& where, const std::string& what);

  const ProjectSettings& settings_;
  std::vector<PendingRef> pending_;
  std::string error_;
  std::string pointer_;  // of the field being read
  bool keepGoing_ = false;
  std::vector<FieldProblem> problems_;
};

// JSON of an object's declared fields (references by asset id or object name).
nlohmann::json WriteFields(EngineObject& object);
nlohmann::json WriteValue(const FieldRef& field);

// Parses a colour string "#RRGGBB" or "#RRGGBBAA"; false when malformed.
bool ParseHexColor(std::string_view text, Color& out);

}  // namespace platform
