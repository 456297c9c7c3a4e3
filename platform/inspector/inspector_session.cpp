// The inspector's model. Values move as JSON of the scene format both ways:
// the loaders' reader is the one type check, and the same JSON is what a
// save splices into the file, so what the inspector shows, applies and
// writes can never disagree with what the next load reads.
#include "platform/inspector/inspector_session.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <limits>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/base/content_file.h"
#include "platform/base/file_replace.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/inspector/json_text_edit.h"
#include "platform/object/scene_object.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/asset.h"
#include "platform/scene/json_fields.h"
#include "platform/scene/json_lines.h"

namespace platform {

using nlohmann::json;

namespace {

// A rule covers one class and the classes derived from it. The path is compared whole, so a rule
// on "curve" is not found under the path "curve/1".
struct RuleEntry {
  std::string className, path;
  FieldRule rule;
};
// The list is made on the first call, so a rule may be added from another file's static
// initialiser, whatever order those run in.
std::vector<RuleEntry>& Rules() {
  static std::vector<RuleEntry> rules;
  return rules;
}

// An empty path gives one empty token and "a/" gives "a" and "", because the loop still runs when
// `at` equals the size. The result is therefore never empty, and callers may read tokens[0] or
// size() - 1 without a check.
std::vector<std::string> Split(std::string_view path) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= path.size()) {
    size_t next = path.find('/', at);
    if (next == std::string_view::npos) next = path.size();
    out.emplace_back(path.substr(at, next - at));
    at = next + 1;
  }
  return out;
}

// The whole token must be a number that fits size_t: "12" passes, while "", "1x", "-1" and an
// overflowing number fail.
bool Index(const std::string& t, size_t& out) {
  auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  return !t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// These four are read and set through the object and its Transform, not through VisitFields. Only
// the exact names match: "position/0" goes the way of the ordinary fields.
bool IsObjectOwnField(std::string_view path) {
  return path == "active" || path == "position" || path == "rotation" || path == "scale";
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // the bytes of non-ASCII names can be where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string NameOf(const EngineObject& o) {
  if (auto* c = dynamic_cast<const Component*>(&o); c && c->Attached())
    return "'" + c->Object().Name() + "' " + o.Type().name;
  return "'" + o.Name() + "' (" + o.Type().name + ")";
}

// "curve/1/1" names a part of a value that is no record or list to the
// object model (a curve's key, a vector's component): the field's path and
// the rest as a JSON pointer into its value.
bool SplitAtValue(EngineObject& target, std::string_view path, std::string& field, std::string& rest) {
  // For "curve/1/1" the head "curve/1" does not resolve, then "curve" does, which gives field
  // "curve" and rest "/1/1". The full path is not tried, since callers come here after it failed
  // to resolve; a path of one token returns false at once.
  std::vector<std::string> tokens = Split(path);
  for (size_t n = tokens.size() - 1; n >= 1; --n) {
    std::string head;
    for (size_t i = 0; i < n; ++i) head += (i ? "/" : "") + tokens[i];
    FieldRef f = InspectorSession::Resolve(target, head);
    if (!f.ptr) continue;
    // A record or list can be walked by Resolve, so stopping here means the next token was a wrong
    // member name or an index out of range. The path is bad and must not be treated as part of a
    // JSON value.
    if (f.kind == FieldKind::Record || f.kind == FieldKind::List) return false;
    field = head;
    rest.clear();
    for (size_t i = n; i < tokens.size(); ++i) rest += "/" + JsonLineIndex::Token(tokens[i]);
    return true;
  }
  return false;
}

// A scene object's name in its file: the node's own, or the template's.
std::string NodeName(const json& node, const std::string& contentRoot) {
  // A name on the node wins over the template's, so a renamed instance is found by its own name. A
  // template that cannot be read or parsed gives an empty name, not an error.
  if (auto it = node.find("name"); it != node.end() && it->is_string()) return it->get<std::string>();
  if (auto it = node.find("template"); it != node.end() && it->is_string()) {
    std::string text, error;
    if (ReadContentFile(contentRoot + "/templates/" + it->get<std::string>() + ".json", text, error)) {
      json doc = json::parse(text, nullptr, false);
      if (doc.is_object() && doc.contains("object") && doc["object"].is_object())
        if (auto n = doc["object"].find("name"); n != doc["object"].end() && n->is_string()) return *n;
    }
  }
  return {};
}

}  // namespace

void FieldRules::Add(std::string className, std::string path, FieldRule rule) {
  Rules().push_back({std::move(className), std::move(path), std::move(rule)});
}

// Walks from the object's own class up through its bases and returns the first refusal; an empty
// string means that no rule objects. An edit to part of a value reaches this with the whole
// field's path and value, because Apply calls itself again with them.
std::string FieldRules::Check(const TypeInfo& type, std::string_view path, const json& value) {
  for (const TypeInfo* t = &type; t; t = t->base)
    for (auto& r : Rules())
      if (r.className == t->name && r.path == path)
        if (std::string why = r.rule(value); !why.empty()) return why;
  return {};
}

InspectorSession::InspectorSession(Engine& engine) : engine_(engine) {}

void InspectorSession::Select(EngineObject* object) { selected_.Reset(object); }

bool InspectorSession::SubtreeMatches(const SceneObject& object, std::string_view filter) {
  if (filter.empty()) return true;
  const std::string f = Lower(filter);
  bool found = false;
  // Once a name has matched, `found` spares the remaining objects the lowercasing and search.
  object.ForEachInSubtree([&](SceneObject& o) {
    if (!found && Lower(o.Name()).find(f) != std::string::npos) found = true;
  });
  return found;
}

// Returns the object whose box the ray enters first, or null without a main camera or a hit. On
// equal distances the first one found stays, because the comparison below is strict.
SceneObject* InspectorSession::PickAt(float x, float y) const {
  Camera* camera = Camera::Main();
  if (!camera) return nullptr;
  const Ray ray = camera->ScreenPointToRay({x, y, 0});
  SceneObject* best = nullptr;
  float bestT = std::numeric_limits<float>::max();
  for (MeshRenderer* r : engine_.FindObjectsOfType<MeshRenderer>()) {
    Mesh* mesh = r->SharedMesh();
    if (!mesh || !r->Enabled()) continue;
    // The mesh's box in world space (its eight corners moved), then the
    // slab test: close enough for picking, and no physics world needed.
    const glm::mat4& m = r->Object().GetTransform().LocalToWorld();
    const glm::vec3 lo = mesh->BoundsMin(), hi = mesh->BoundsMax();
    // The box starts inside out, so the first corner sets both ends. All eight corners are needed,
    // since under a rotation the extremes may come from corners other than lo and hi.
    glm::vec3 wlo(std::numeric_limits<float>::max()), whi(-std::numeric_limits<float>::max());
    for (int i = 0; i < 8; ++i) {
      // The bits of i choose the corner: i = 5 (binary 101) takes hi.x, lo.y and hi.z.
      glm::vec3 c((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
      glm::vec3 w = glm::vec3(m * glm::vec4(c, 1));
      wlo = glm::min(wlo, w);
      whi = glm::max(whi, w);
    }
    // t0..t1 is the stretch of the ray inside the slabs seen so far. Starting at 0 drops boxes
    // behind the ray's origin, and an origin inside a box counts as a hit at distance 0.
    float t0 = 0, t1 = std::numeric_limits<float>::max();
    bool hit = true;
    for (int a = 0; a < 3 && hit; ++a) {
      // A ray almost parallel to this pair of planes would divide by about zero. It either runs
      // between them for its whole length, and leaves t0 and t1 alone, or misses the box.
      if (std::abs(ray.direction[a]) < 1e-8f) {
        hit = ray.origin[a] >= wlo[a] && ray.origin[a] <= whi[a];
        continue;
      }
      float ta = (wlo[a] - ray.origin[a]) / ray.direction[a], tb = (whi[a] - ray.origin[a]) / ray.direction[a];
      // With a negative direction the far plane comes out first: origin 10, direction -1 and slab
      // 2..4 give 8 and 6, swapped to 6 and 8.
      if (ta > tb) std::swap(ta, tb);
      t0 = std::max(t0, ta);
      t1 = std::min(t1, tb);
      // Equality counts as a hit, so a flat mesh, whose box has no thickness on one axis, can
      // still be picked.
      hit = t0 <= t1;
    }
    if (hit && t0 < bestT) {
      bestT = t0;
      best = &r->Object();
    }
  }
  return best;
}

// Walks the live object one token at a time, by member name in a record and by index in a list.
// Failure gives an empty FieldRef, and its null ptr is what callers test.
FieldRef InspectorSession::Resolve(EngineObject& target, std::string_view path) {
  std::vector<std::string> tokens = Split(path);
  FieldCollector top;
  target.VisitFields(top);
  FieldRef at{};
  bool found = false;
  // The loop does not stop at a match, so if two entries share a name the later one is used.
  for (auto& e : top.entries)
    if (e.name == tokens[0]) {
      at = e.field;
      found = true;
    }
  if (!found) return {};
  for (size_t i = 1; i < tokens.size(); ++i) {
    if (at.kind == FieldKind::Record) {
      FieldCollector inner;
      at.visitRecord(at.ptr, inner);
      found = false;
      for (auto& e : inner.entries)
        if (e.name == tokens[i]) {
          at = e.field;
          found = true;
        }
      if (!found) return {};
    } else if (at.kind == FieldKind::List) {
      size_t n = 0;
      // The bound is checked before the element is asked for: in a list of two, index 2 is
      // refused.
      if (!Index(tokens[i], n) || n >= at.list->size(at.ptr)) return {};
      at = at.list->element(at.ptr, n);
    } else {
      return {};
    }
  }
  return at;
}

// A null result is ambiguous: the path may name nothing, or the field may hold a null reference.
// SetValue resolves the path again to tell these apart.
json InspectorSession::GetValue(EngineObject& target, std::string_view path) const {
  if (auto* o = dynamic_cast<SceneObject*>(&target); o && IsObjectOwnField(path)) {
    Transform& t = o->GetTransform();
    auto vec = [](const glm::vec3& v) { return json::array({v.x, v.y, v.z}); };
    if (path == "active") return o->ActiveSelf();
    if (path == "position") return vec(t.LocalPosition());
    if (path == "rotation") return vec(t.LocalEulerAngles());
    return vec(t.LocalScale());
  }
  FieldRef f = Resolve(target, path);
  if (!f.ptr) {
    std::string field, rest;
    if (!SplitAtValue(target, path, field, rest)) return nullptr;
    json whole = WriteValue(Resolve(target, field));
    const json::json_pointer at(rest);
    // The check comes first because operator[] on a non-const json would create the missing part
    // instead of reporting it.
    return whole.contains(at) ? whole[at] : json();
  }
  return WriteValue(f);
}

// Sets the live value only; the history, the message and the file are left to SetValue, Undo, Redo
// and Save. On false, `error` holds the reason.
bool InspectorSession::Apply(EngineObject& target, std::string_view path, const json& value, std::string& error) {
  const std::string where = NameOf(target) + ": field '" + std::string(path) + "'";
  if (auto* o = dynamic_cast<SceneObject*>(&target); o && IsObjectOwnField(path)) {
    if (path == "active") {
      if (!value.is_boolean()) return error = where + ": expected true or false", false;
      o->SetActive(value.get<bool>());
      return true;
    }
    // The value is read into a local first, so a wrong type or a bad element is refused before the
    // transform is touched.
    glm::vec3 v;
    JsonFieldReader reader(engine_.Settings());
    if (!reader.ReadValue(value, MakeFieldRef(v), where)) return error = reader.Error(), false;
    Transform& t = o->GetTransform();
    if (path == "position") t.SetLocalPosition(v);
    if (path == "rotation") t.SetLocalEulerAngles(v);
    if (path == "scale") t.SetLocalScale(v);
    return true;
  }
  FieldRef f = Resolve(target, path);
  if (!f.ptr) {
    std::string field, rest;
    if (SplitAtValue(target, path, field, rest)) {
      // Part of a value is set by rewriting the whole: with a curve [[0,0],[1,1]], setting
      // "curve/1/1" to 0.5 applies [[0,0],[1,0.5]] to "curve". The inner call resolves that field,
      // so it does not come back here, and rules and type checks see the complete value.
      json whole = WriteValue(Resolve(target, field));
      const json::json_pointer at(rest);
      // Only a part that exists may be set; assigning through a missing pointer could add a new
      // entry to the value.
      if (whole.contains(at)) {
        whole[at] = value;
        return Apply(target, field, whole, error);
      }
    }
    return error = NameOf(target) + " has no field '" + std::string(path) + "'", false;
  }
  // Rules run before the first write, so a refused value needs no restoring.
  if (std::string why = FieldRules::Check(target.Type(), path, value); !why.empty())
    return error = where + ": " + why, false;
  if (f.kind == FieldKind::Ref) {
    // References come as the scene format names them; the reader leaves
    // them pending for a document's objects, so they are looked up here.
    EngineObject* object = nullptr;
    if (value.is_object() && value.contains("asset") && value["asset"].is_string()) {
      object = engine_.Assets().Find(value["asset"].get<std::string>());
    } else if (value.is_object() && value.contains("object") && value["object"].is_string()) {
      object = engine_.Find(value["object"].get<std::string>());
    } else if (!value.is_null()) {
      return error = where + ": expected null, {\"asset\": id} or {\"object\": name}", false;
    }
    // Null is a valid value and clears the reference, but a name that finds nothing is refused and
    // the old reference stays.
    if (!value.is_null() && !object) return error = where + ": nothing named " + value.dump(), false;
    // The slot is written below as a plain RefBase, so this is where the class the field expects
    // is enforced.
    if (object && !object->Type().IsA(*f.refType))
      return error = where + ": " + NameOf(*object) + " is not a " + f.refType->name, false;
    static_cast<RefBase*>(f.ptr)->Reset(object);
    return true;
  }
  const json before = WriteValue(f);
  JsonFieldReader reader(engine_.Settings());
  if (!reader.ReadValue(value, f, where)) {
    error = reader.Error();
    // A compound value may have been read in part.
    JsonFieldReader restore(engine_.Settings());
    // Reading the old value back leaves its references pending too, so they are looked up again,
    // or the restored value would lack them.
    if (restore.ReadValue(before, f, where)) ResolvePending(restore);
    return false;
  }
  ResolvePending(reader);
  return true;
}

void InspectorSession::ResolvePending(JsonFieldReader& reader) {
  // References inside records and lists, as a whole value names them.
  for (PendingRef& p : reader.Pending()) {
    // A reference inside a compound value that finds nothing, or finds an object of the wrong
    // class, becomes null without an error, unlike a single reference field in Apply.
    EngineObject* object = nullptr;
    if (p.value.is_object() && p.value.contains("asset") && p.value["asset"].is_string())
      object = engine_.Assets().Find(p.value["asset"].get<std::string>());
    else if (p.value.is_object() && p.value.contains("object") && p.value["object"].is_string())
      object = engine_.Find(p.value["object"].get<std::string>());
    if (object && p.type && !object->Type().IsA(*p.type)) object = nullptr;
    p.slot->Reset(object);
  }
}

// The one path for edits given as JSON: read the old value, apply, read the new one back, then
// record. A refusal leaves the history as it was, with the reason in message_.
bool InspectorSession::SetValue(EngineObject& target, std::string_view path, const json& value, bool merge) {
  json before = GetValue(target, path);
  std::string error;
  std::string field, rest;
  if (before.is_null() && !IsObjectOwnField(path) && !Resolve(target, path).ptr &&
      !SplitAtValue(target, path, field, rest)) {
    message_ = NameOf(target) + " has no field '" + std::string(path) + "'";
    return false;
  }
  if (!Apply(target, path, value, error)) {
    message_ = "refused: " + error;
    Log::Warning("Inspector: " + message_);
    return false;
  }
  // The asset is told that its fields changed, as Undo and Redo also do, before the new value is
  // read back.
  if (auto* asset = dynamic_cast<Asset*>(&target)) asset->OnReloaded();
  // Read back from the object instead of keeping `value`, so that the history holds what the
  // object really took.
  json after = GetValue(target, path);
  edits_.resize(top_);  // a new edit drops what was undone
  RefBase ref(&target);
  // With merge, successive changes of one field become one undo step: 1 to 2 to 3 leaves a single
  // edit from 1 to 3. An edit already in a file is not extended, since its stored texts belong to
  // the value that was written.
  if (merge && !edits_.empty() && !edits_.back().inFile && edits_.back().target.SameTarget(ref) &&
      edits_.back().path == path) {
    edits_.back().after = after;
  } else {
    Edit e;
    e.target = ref;
    e.path = std::string(path);
    e.before = std::move(before);
    e.after = std::move(after);
    edits_.push_back(std::move(e));
  }
  top_ = edits_.size();
  message_.clear();
  return true;
}

bool InspectorSession::SetReference(EngineObject& target, std::string_view path, EngineObject* object) {
  json value = nullptr;
  if (auto* a = dynamic_cast<Asset*>(object))
    value = {{"asset", a->Id()}};
  else if (object)
    value = {{"object", object->Name()}};
  // Assets go through SetValue by id, and null goes there to clear the field; only a chosen scene
  // object is set here. This branch does not merge, so each choice is its own undo step.
  if (object && !dynamic_cast<Asset*>(object)) {
    // By name the lookup may find another object of that name: set the
    // chosen one directly, after the same checks.
    FieldRef f = Resolve(target, path);
    if (!f.ptr || f.kind != FieldKind::Ref) return message_ = "no reference field '" + std::string(path) + "'", false;
    if (!object->Type().IsA(*f.refType)) return message_ = NameOf(*object) + " is not a " + f.refType->name, false;
    json before = GetValue(target, path);
    static_cast<RefBase*>(f.ptr)->Reset(object);
    edits_.resize(top_);
    Edit e;
    e.target.Reset(&target);
    e.path = std::string(path);
    e.before = std::move(before);
    e.after = GetValue(target, path);
    edits_.push_back(std::move(e));
    top_ = edits_.size();
    return true;
  }
  return SetValue(target, path, value);
}

bool InspectorSession::Undo() {
  if (!CanUndo()) return false;
  // Edits below top_ are applied, and those from top_ on are undone and wait for Redo. Undo moves
  // top_ down without erasing, so the entry stays for Redo until a new edit cuts it off.
  Edit& e = edits_[top_ - 1];
  EngineObject* target = e.target.GetObject();
  std::string error;
  if (!target) return message_ = "cannot undo: the object edited is gone", false;
  if (!Apply(*target, e.path, e.before, error)) return message_ = "cannot undo: " + error, false;
  if (auto* asset = dynamic_cast<Asset*>(target)) asset->OnReloaded();
  --top_;
  message_ = "undone: " + NameOf(*target) + " " + e.path;
  // A saved edit is undone in its file as well. By now the object and top_ have changed, so a
  // failed write returns false with its own message while the undo in the game stands. inFile
  // stays set, so a redo writes the file again.
  if (e.inFile && !WriteEdit(e, e.before, &e.textBefore)) return false;
  return true;
}

bool InspectorSession::Redo() {
  if (!CanRedo()) return false;
  // top_ is the index of the first undone edit, the mirror of top_ - 1 in Undo.
  Edit& e = edits_[top_];
  EngineObject* target = e.target.GetObject();
  std::string error;
  if (!target) return message_ = "cannot redo: the object edited is gone", false;
  if (!Apply(*target, e.path, e.after, error)) return message_ = "cannot redo: " + error, false;
  if (auto* asset = dynamic_cast<Asset*>(target)) asset->OnReloaded();
  ++top_;
  message_ = "redone: " + NameOf(*target) + " " + e.path;
  if (e.inFile && !WriteEdit(e, e.after, &e.textAfter)) return false;
  return true;
}

// Undone edits are not counted, because Save does not write them either.
size_t InspectorSession::UnsavedCount() const {
  size_t n = 0;
  for (size_t i = 0; i < top_; ++i) n += edits_[i].inFile ? 0 : 1;
  return n;
}

// `relative` is taken from the content root. The text means something only when `ok` comes back
// true.
std::string InspectorSession::ReadFile(const std::string& relative, bool& ok) const {
  std::string text, error;
  ok = ReadContentFile(engine_.ContentRoot() + "/" + relative, text, error);
  return text;
}

bool InspectorSession::LocateAsset(const EngineObject& object, FieldSource& out) {
  const auto* asset = dynamic_cast<const Asset*>(&object);
  if (!asset) return false;
  const std::filesystem::path root = std::filesystem::path(engine_.ContentRoot());
  std::error_code ec;
  std::vector<std::string> files;
  // The error_code forms make a missing or unreadable assets folder end the loop instead of
  // throwing.
  for (auto it = std::filesystem::recursive_directory_iterator(root / "assets", ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".json")
      files.push_back(std::filesystem::relative(it->path(), root).generic_string());
  // Directory order is not specified. Sorting makes the choice repeatable: if two files hold the
  // same id, the first path wins.
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    bool ok = false;
    json doc = json::parse(ReadFile(file, ok), nullptr, false);
    if (!ok || doc.is_discarded()) continue;
    auto matches = [&](const json& a) {
      return a.is_object() && a.contains("id") && a["id"].is_string() && a["id"].get<std::string>() == asset->Id();
    };
    // A file may be a single asset or hold an "assets" array; the third entry of an array gives
    // "/assets/2/fields".
    if (matches(doc)) {
      out = {file, "/fields"};
      return true;
    }
    if (doc.is_object() && doc.contains("assets") && doc["assets"].is_array())
      for (size_t i = 0; i < doc["assets"].size(); ++i)
        if (matches(doc["assets"][i])) {
          out = {file, "/assets/" + std::to_string(i) + "/fields"};
          return true;
        }
  }
  return false;
}

// Follows the object's ancestors down through the JSON. `node` is where its own name and place are
// written, `body` where its components and children are; they differ only for a template's
// instance. On false, message_ says why.
bool InspectorSession::LocateObjectNode(SceneObject& object, FieldSource& node, FieldSource& body) {
  Scene* scene = object.GetScene();
  if (!scene) return message_ = NameOf(object) + " belongs to no scene", false;
  // Collected from the object up to its root, then reversed, because the file can only be searched
  // from the top down.
  std::vector<SceneObject*> chain;
  for (Transform* t = &object.GetTransform(); t; t = t->Parent()) chain.push_back(&t->Object());
  std::reverse(chain.begin(), chain.end());
  std::error_code ec;
  std::string file = std::filesystem::relative(scene->Path(), engine_.ContentRoot(), ec).generic_string();
  // A relative path that starts with ".." leads out of the content root, and saves are kept inside
  // it.
  if (ec || file.empty() || file.rfind("..", 0) == 0)
    return message_ = "the scene's file is outside the content folder", false;
  bool ok = false;
  json doc = json::parse(ReadFile(file, ok), nullptr, false);
  if (!ok || doc.is_discarded() || !doc.is_object()) return message_ = file + " does not read", false;
  json list = doc.value("objects", json());
  std::string listPointer = "/objects";
  const std::string made = NameOf(object) + " was made while the game runs: no file holds it";
  for (size_t depth = 0; depth < chain.size(); ++depth) {
    SceneObject& live = *chain[depth];
    // The live object's place among same-named siblings picks its node.
    size_t nth = 0;
    // With siblings Crate, Lamp, Crate, the second Crate gets nth = 1 and so takes the second node
    // of that name. This relies on same-named siblings keeping the order they have in the file.
    // Roots have no parent to ask, so the scene lists them.
    if (depth == 0) {
      for (SceneObject* r : scene->Roots()) {
        if (r == &live) break;
        if (r->Name() == live.Name()) ++nth;
      }
    } else {
      for (Transform* c : chain[depth - 1]->GetTransform().Children()) {
        if (&c->Object() == &live) break;
        if (c->Object().Name() == live.Name()) ++nth;
      }
    }
    if (!list.is_array()) return message_ = made, false;
    json found;
    size_t index = 0;
    // seen++ is reached only when the name matches, so it counts namesakes and not nodes.
    for (size_t i = 0, seen = 0; i < list.size(); ++i)
      if (NodeName(list[i], engine_.ContentRoot()) == live.Name() && seen++ == nth) {
        found = list[i];
        index = i;
        break;
      }
    if (!found.is_object()) return message_ = made, false;
    node = {file, listPointer + "/" + std::to_string(index)};
    body = node;
    if (found.contains("template") && found["template"].is_string()) {
      // The instance's node keeps its own place; its components and
      // children are the template file's.
      file = "templates/" + found["template"].get<std::string>() + ".json";
      json templ = json::parse(ReadFile(file, ok), nullptr, false);
      if (!ok || templ.is_discarded() || !templ.is_object() || !templ.contains("object"))
        return message_ = file + " does not read", false;
      // From here the search goes on in the template's file, so the children of an instance are
      // located there. Saving an edit to such a child changes the template, and with it the other
      // instances that load it.
      body = {file, "/object"};
      found = templ["object"];
    }
    listPointer = body.pointer + "/children";
    list = found.value("children", json());
  }
  return true;
}

bool InspectorSession::Locate(EngineObject& target, std::string_view path, FieldSource& out) {
  // Turns the field path into the end of a JSON pointer, "curve/1/1" into "/curve/1/1", to be
  // added to the place of the object, asset or component.
  const std::string tail = [&] {
    std::string t;
    for (const std::string& token : Split(path)) t += "/" + JsonLineIndex::Token(token);
    return t;
  }();
  if (dynamic_cast<Asset*>(&target)) {
    if (!LocateAsset(target, out)) return message_ = NameOf(target) + " is in no asset file", false;
    out.pointer += tail;
    return true;
  }
  if (auto* o = dynamic_cast<SceneObject*>(&target)) {
    FieldSource node, body;
    if (!LocateObjectNode(*o, node, body)) return false;
    // An object's own fields sit directly on its node, as in "/objects/3/position". Using `node`
    // and not `body` keeps the place of an instance in the file that places it.
    out = {node.file, node.pointer + tail};
    return true;
  }
  auto* c = dynamic_cast<Component*>(&target);
  if (!c || !c->Attached()) return message_ = NameOf(target) + " belongs to no file", false;
  FieldSource node, body;
  if (!LocateObjectNode(c->Object(), node, body)) return false;
  bool ok = false;
  json doc = json::parse(ReadFile(body.file, ok), nullptr, false);
  const json::json_pointer at(body.pointer);
  // A file that does not read or lacks the node leaves n null, which falls through to the message
  // at the end.
  const json* n = ok && !doc.is_discarded() && doc.contains(at) ? &doc[at] : nullptr;
  // The k-th component of its class on the object is the k-th of that
  // class in the node.
  size_t nth = 0;
  for (Component* other : c->Object().Components()) {
    if (other == c) break;
    if (other->Type().name == c->Type().name) ++nth;
  }
  if (n && n->contains("components") && (*n)["components"].is_array()) {
    const json& list = (*n)["components"];
    for (size_t i = 0, seen = 0; i < list.size(); ++i)
      if (list[i].is_object() && list[i].value("class", "") == c->Type().name && seen++ == nth) {
        // For the second component of a class, found at index 3 of the node, this gives a pointer
        // such as "/objects/0/components/3/fields/color".
        out = {body.file, body.pointer + "/components/" + std::to_string(i) + "/fields" + tail};
        return true;
      }
  }
  return message_ = NameOf(target) + " was added while the game runs: no file holds it", false;
}

bool InspectorSession::WriteEdit(Edit& e, const json& value, const std::string* exactText) {
  const std::string path = engine_.ContentRoot() + "/" + e.source.file;
  bool ok = false;
  std::string text = ReadFile(e.source.file, ok);
  if (!ok) return message_ = "cannot read " + e.source.file, false;
  std::string next;
  std::string error;
  // Undoing or redoing into a file nobody changed since puts back its very
  // bytes; otherwise the value alone is written again.
  const std::string& other = exactText == &e.textBefore ? e.textAfter : e.textBefore;
  // `exactText` is recognised by its address, so it must point to this edit's own textBefore or
  // textAfter and not to a copy.
  if (exactText && text == other) {
    next = *exactText;
  } else {
    next = text;
    if (!SetJsonText(next, e.source.pointer, value, error)) return message_ = e.source.file + ": " + error, false;
  }
  // The file is replaced only if its text changes.
  if (next != text && !ReplaceFileText(path, next, error)) return message_ = "cannot save: " + error, false;
  Log::Info("Inspector: wrote " + e.source.file + " " + e.source.pointer);
  return true;
}

bool InspectorSession::Save() {
  size_t written = 0, failed = 0;
  std::string failures;
  // Edits are written in the order they were made, each reading the file again, so a later one
  // builds on those before it. One that fails does not stop the rest, and the message gives the
  // last reason.
  for (size_t i = 0; i < top_; ++i) {
    Edit& e = edits_[i];
    if (e.inFile) continue;
    EngineObject* target = e.target.GetObject();
    if (!target) {
      ++failed;
      failures = "an edited object is gone";
      continue;
    }
    // The place found is kept in e.source, where WriteEdit looks when this edit is undone or
    // redone.
    if (!Locate(*target, e.path, e.source)) {
      ++failed;
      failures = message_;
      continue;
    }
    bool ok = false;
    e.textBefore = ReadFile(e.source.file, ok);
    std::string next = e.textBefore, error;
    if (!ok || !SetJsonText(next, e.source.pointer, e.after, error)) {
      ++failed;
      failures = e.source.file + ": " + (ok ? error : "cannot read");
      continue;
    }
    if (next != e.textBefore && !ReplaceFileText(engine_.ContentRoot() + "/" + e.source.file, next, error)) {
      ++failed;
      failures = "cannot save: " + error;
      continue;
    }
    // Marked only after the write has succeeded, so a failed edit still counts as unsaved and the
    // next Save tries it again.
    e.textAfter = next;
    e.inFile = true;
    ++written;
  }
  if (failed) {
    message_ = "saved " + std::to_string(written) + ", not saved " + std::to_string(failed) + ": " + failures;
    Log::Warning("Inspector: " + message_);
    return false;
  }
  message_ = "saved " + std::to_string(written) + (written == 1 ? " edit" : " edits");
  if (written) Log::Info("Inspector: " + message_);
  return true;
}

float InspectorSession::FrameStep(float realStep) {
  // A pending step comes before the pause, or stepping while paused would do nothing. It lasts a
  // fixed 1/60 s whatever the real step was, and is used up by this call, so the function should
  // be called once per frame.
  if (stepPending_) {
    stepPending_ = false;
    return 1.f / 60.f;
  }
  if (paused) return 0;
  // A negative time scale counts as 0, so time never runs backwards from it; a real step of 0.016
  // at scale 0.5 gives 0.008.
  return realStep * std::max(0.f, timeScale);
}

}  // namespace platform
