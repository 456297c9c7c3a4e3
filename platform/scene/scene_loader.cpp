// Scene and template files to held scene objects. Errors name the file, the
// object path, the component and the field; a failed build removes what it
// made, so a bad file changes nothing.
#include "platform/scene/scene_loader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>

#include "platform/base/content_file.h"
#include "platform/base/frame_profile.h"
#include "platform/scene/asset_database.h"
#include "platform/scene/child_build_filter.h"
#include "platform/scene/project_settings.h"
#include "platform/object/scene.h"
#include "platform/object/scene_object.h"
#include "platform/scene/scene_host.h"
#include "platform/scene/json_fields.h"
#include "platform/scene/json_lines.h"

namespace platform {
using nlohmann::json;

namespace {

// A file's "writtenBy": which script or tool writes it (or which parts of
// it), for the people who edit it by hand. Read by people only.
bool IsWrittenByNote(const json& note) {
  if (note.is_string()) return true;
  if (!note.is_object()) return false;
  return std::all_of(note.begin(), note.end(), [](const json& v) { return v.is_string(); });
}
struct LoadFailure {
  std::string message;
};

// "#3": the path name of a child or root that has no name of its own.
std::string IndexName(size_t i) {
  std::string name = "#";
  name += std::to_string(i);
  return name;
}

std::string NodeName(const json& node, size_t i) {
  if (node.is_object())
    if (auto it = node.find("name"); it != node.end() && it->is_string()) return it->get<std::string>();
  return IndexName(i);
}
}  // namespace

// One id space: a scene file, or one instance of a template file.
struct Scope {
  std::string file;
  std::map<std::string, SceneObject*> objects;
  std::map<std::string, Component*> components;
  std::unique_ptr<JsonFieldReader> reader;
  SceneObject* root = nullptr;  // template instances: the instance root
};

// One piece of a build still to do. The build walks the hierarchy depth
// first through an explicit stack of these, so that it can stop between
// any two pieces (BuildSome) and go on in a later frame.
struct BuildTask {
  enum Kind { Node, InstanceDone } kind = Node;
  const json* node = nullptr;  // Node: the node; InstanceDone: the instance node (its overrides)
  Transform* parent = nullptr;
  Scope* scope = nullptr;      // Node: the node's id space; InstanceDone: the outer one
  Scope* inner = nullptr;      // InstanceDone: the template's own id space
  std::string path;
  std::string pointer;         // the node's place in its file (a JSON pointer), for a problem's line
  int depth = 0;
  bool bare = false;           // Node: made without components, children or template (a filter passed it over)
  long out = -1;               // the InstanceDone task below waiting for this object
  SceneObject* object = nullptr;  // InstanceDone: the template's root object once built
  std::unique_ptr<json> doc;      // InstanceDone: the template file, freed once its objects are built
};

// A template file read and parsed.
struct ParsedFile {
  std::unique_ptr<json> doc;
  std::string text;  // kept when problems are collected, for their lines
  std::string error;
  bool readFailed = false;
};

ParsedFile ReadAndParse(const std::string& file) {
  ParsedFile out;
  std::string text;
  if (!ReadContentFile(file, text, out.error)) {
    out.readFailed = true;
    return out;
  }
  out.doc = std::make_unique<json>();
  if (!ParseContentJson(text, file, *out.doc, out.error)) out.doc.reset();
  out.text = std::move(text);
  return out;
}

struct SceneLoader::Impl {
  SceneHost& engine;
  std::string path;  // the scene (or template) file being loaded
  json doc;
  std::vector<std::unique_ptr<Scope>> scopes;
  std::vector<std::string> includeStack;
  std::vector<SceneObject*> roots;
  std::vector<BuildTask> tasks;
  size_t nextRoot = 0;                     // the scene's next top-level object to start
  size_t refScope = 0, refIndex = 0;       // where reference resolution goes on
  bool started = false;
  size_t made = 0;
  std::vector<LoadProblem>* collect = nullptr;
  size_t collectedAtStart = 0;
  std::map<std::string, std::string> texts;  // collecting: each file's text, for its lines
  std::map<std::string, JsonLineIndex> lines;

  explicit Impl(SceneHost& e) : engine(e) {}

  [[noreturn]] void Fail(const std::string& msg) { throw LoadFailure{msg}; }

  void Note(const std::string& file, const std::string& pointer, const std::string& msg) {
    int line = 0;
    if (auto t = texts.find(file); t != texts.end()) {
      auto l = lines.find(file);
      if (l == lines.end()) l = lines.emplace(file, JsonLineIndex(t->second)).first;
      line = l->second.Line(pointer);
    }
    collect->push_back({file, line, msg});
  }
  // A problem after which loading can go on: noted when collecting, the
  // end of the load otherwise.
  void Report(const std::string& file, const std::string& pointer, const std::string& msg) {
    if (!collect) Fail(msg);
    Note(file, pointer, msg);
  }
  // Runs one step; when collecting, a failure in it is noted and the load
  // goes on with the next step.
  template <class Fn>
  void Step(const std::string& file, const std::string& pointer, Fn&& fn) {
    if (!collect) return fn();
    try {
      fn();
    } catch (const LoadFailure& f) {
      Note(file, pointer, f.message);
    }
  }
  bool Collected() const { return collect && collect->size() > collectedAtStart; }

  Scope& NewScope(const std::string& file) {
    scopes.push_back(std::make_unique<Scope>());
    scopes.back()->file = file;
    scopes.back()->reader = std::make_unique<JsonFieldReader>(engine.Settings());
    scopes.back()->reader->KeepGoing(collect != nullptr);
    return *scopes.back();
  }

  std::string TemplatePath(const std::string& name) const {
    return engine.ContentRoot() + "/templates/" + name + ".json";
  }

  void ApplyCommon(const json& node, SceneObject& o, const std::string& where) {
    if (auto it = node.find("name"); it != node.end()) {
      if (!it->is_string()) Fail(where + ": field 'name': expected a string");
      o.SetName(it->get<std::string>());
    }
    if (auto it = node.find("tag"); it != node.end()) {
      if (!it->is_string()) Fail(where + ": field 'tag': expected a string");
      o.SetTag(it->get<std::string>());
    }
    if (auto it = node.find("layer"); it != node.end()) {
      int64_t layer = -1;
      if (it->is_string()) layer = engine.Settings().LayerIndex(it->get<std::string>());
      else if (it->is_number_unsigned()) layer = it->get<uint64_t>() > 31 ? -1 : it->get<int64_t>();
      else if (it->is_number_integer()) layer = it->get<int64_t>();
      if (layer < 0 || layer > 31) Fail(where + ": field 'layer': unknown layer " + it->dump());
      o.SetLayer(static_cast<int>(layer));
    }
    if (auto it = node.find("active"); it != node.end()) {
      if (!it->is_boolean()) Fail(where + ": field 'active': expected true or false");
      o.activeSelf_ = it->get<bool>();
    }
    Transform& t = o.GetTransform();
    JsonFieldReader& r = *scopes.front()->reader;  // plain values: any reader will do
    if (auto it = node.find("position"); it != node.end()) {
      glm::vec3 p;
      if (!r.ReadValue(*it, MakeFieldRef(p), where + ": field 'position'")) Fail(r.Error());
      t.SetLocalPosition(p);
    }
    if (auto it = node.find("rotation"); it != node.end()) {
      glm::quat q;
      if (!r.ReadValue(*it, MakeFieldRef(q), where + ": field 'rotation'")) Fail(r.Error());
      t.SetLocalRotation(q);
    }
    if (auto it = node.find("scale"); it != node.end()) {
      glm::vec3 s;
      if (it->is_number()) {
        float uniform = 0;
        if (!r.ReadValue(*it, MakeFieldRef(uniform), where + ": field 'scale'")) Fail(r.Error());
        s = glm::vec3(uniform);
      } else if (!r.ReadValue(*it, MakeFieldRef(s), where + ": field 'scale'")) {
        Fail(r.Error());
      }
      t.SetLocalScale(s);
    }
  }

  void RegisterId(Scope& scope, const json& node, SceneObject& o, const std::string& where) {
    auto it = node.find("id");
    if (it == node.end()) return;
    if (!it->is_string() || it->get<std::string>().empty()) Fail(where + ": field 'id': expected a non-empty string");
    if (!scope.objects.emplace(it->get<std::string>(), &o).second)
      Fail(where + ": field 'id': '" + it->get<std::string>() + "' is used by another object of " + scope.file);
  }

  // Runs one Node task: a plain node makes its object and components and
  // puts its children on the stack (first child on top); a template
  // instance reads its file and puts the template's root node on the stack
  // above the task that applies the instance's overrides afterwards.
  void RunNode(BuildTask task, Scene& scene) {
    const json& node = *task.node;
    Scope& scope = *task.scope;
    std::string where = scope.file + ": object '" + task.path + "'";
    if (task.depth > kMaxSceneDepth)
      Fail(where + ": objects nested deeper than " + std::to_string(kMaxSceneDepth) +
           " levels (children and template instances)");
    if (!node.is_object()) Fail(where + ": expected an object");
    if (task.bare) return MakeBare(task, scene, where);
    if (node.contains("template")) return StartInstance(task, where);
    static const char* allowed[] = {"name", "id", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"};
    for (auto it = node.begin(); it != node.end(); ++it)
      if (std::find_if(std::begin(allowed), std::end(allowed), [&](const char* k) { return it.key() == k; }) == std::end(allowed))
        Report(scope.file, task.pointer + "/" + JsonLineIndex::Token(it.key()), where + ": unknown key '" + it.key() + "'");

    SceneObject* o = engine.NewObject(scene, "GameObject");
    ++made;
    if (task.parent) {
      o->GetTransform().SetParent(task.parent, false);
    } else {
      roots.push_back(o);
    }
    if (task.out >= 0) tasks[static_cast<size_t>(task.out)].object = o;
    Step(scope.file, task.pointer, [&] { ApplyCommon(node, *o, where); });
    Step(scope.file, task.pointer + "/id", [&] { RegisterId(scope, node, *o, where); });

    if (auto it = node.find("components"); it != node.end()) {
      if (!it->is_array()) {
        Report(scope.file, task.pointer + "/components", where + ": field 'components': expected an array");
      } else {
        for (size_t i = 0; i < it->size(); ++i) {
          const std::string at = task.pointer + "/components/" + std::to_string(i);
          Step(scope.file, at, [&] { BuildComponent((*it)[i], *o, scope, where, at); });
        }
      }
    }
    if (auto it = node.find("children"); it != node.end()) {
      if (!it->is_array()) {
        Report(scope.file, task.pointer + "/children", where + ": field 'children': expected an array");
      } else {
        const ChildBuildFilter* filter = collect ? nullptr : FilterOf(*o);
        for (size_t i = it->size(); i-- > 0;) {
          const json& child = (*it)[i];
          BuildTask t;
          t.bare = filter && !filter->BuildsChild(i, it->size());
          t.node = &child;
          t.parent = &o->GetTransform();
          t.scope = &scope;
          t.path = task.path + "/" + NodeName(child, i);
          t.pointer = task.pointer + "/children/" + std::to_string(i);
          t.depth = task.depth + 1;
          tasks.push_back(std::move(t));
        }
      }
    }
  }

  static const ChildBuildFilter* FilterOf(const SceneObject& o) {
    for (Component* c : o.Components())
      if (auto* f = dynamic_cast<const ChildBuildFilter*>(c)) return f;
    return nullptr;
  }

  // A child its parent's filter passed over: the object and its own
  // settings from the node, nothing below it.
  void MakeBare(const BuildTask& task, Scene& scene, const std::string& where) {
    SceneObject* o = engine.NewObject(scene, "GameObject");
    ++made;
    o->GetTransform().SetParent(task.parent, false);
    if (task.out >= 0) tasks[static_cast<size_t>(task.out)].object = o;
    ApplyCommon(*task.node, *o, where);
    RegisterId(*task.scope, *task.node, *o, where);
  }

  // True when the node is a template instance: its file is read and
  // parsed in one piece, the largest of a build.
  static bool IsInstance(const json& node) { return node.is_object() && node.contains("template"); }

  // Runs everything of a build that is left, or stops once `deadlineMs` (on
  // FrameProfile::NowMs) has passed between two pieces; true when done.
  // With a deadline, a template instance starts a slice of its own rather
  // than overrun one already begun (one file can take most of a frame's
  // share by itself).
  bool RunTasks(Scene& scene, double deadlineMs) {
    const bool sliced = std::isfinite(deadlineMs);
    bool worked = false;
    while (!tasks.empty()) {
      if (sliced && worked && tasks.back().kind == BuildTask::Node && !tasks.back().bare && IsInstance(*tasks.back().node)) return false;
      worked = true;
      BuildTask task = std::move(tasks.back());
      tasks.pop_back();
      RunTask(std::move(task), scene);
      if (FrameProfile::NowMs() >= deadlineMs) return tasks.empty();
    }
    return true;
  }

  // One task; when collecting, a node that fails is noted and left out (its
  // children with it), and the build goes on with the next task.
  void RunTask(BuildTask task, Scene& scene) {
    if (task.kind != BuildTask::Node) return FinishInstance(task);
    const std::string file = task.scope->file, pointer = task.pointer;
    Step(file, pointer, [&] { RunNode(std::move(task), scene); });
  }

  void BuildComponent(const json& cj, SceneObject& o, Scope& scope, const std::string& objWhere,
                      const std::string& pointer) {
    if (!cj.is_object() || !cj.contains("class") || !cj["class"].is_string())
      Fail(objWhere + ": component: expected {\"class\": name, ...}");
    std::string cls = cj["class"];
    std::string where = objWhere + ": component '" + cls + "'";
    for (auto it = cj.begin(); it != cj.end(); ++it)
      if (it.key() != "class" && it.key() != "id" && it.key() != "enabled" && it.key() != "fields")
        Report(scope.file, pointer + "/" + JsonLineIndex::Token(it.key()), where + ": unknown key '" + it.key() + "'");
    const TypeInfo* type = TypeRegistry::Find(cls);
    if (!type) Fail(where + ": unknown class '" + cls + "'");
    if (!type->IsA(Component::StaticType()) || !type->create) Fail(where + ": '" + cls + "' is not a concrete component class");
    auto* c = static_cast<Component*>(type->create());
    c->object_ = &o;
    o.components_.push_back(c);
    if (auto it = cj.find("enabled"); it != cj.end()) {
      if (!it->is_boolean()) Fail(where + ": field 'enabled': expected true or false");
      c->enabled_ = it->get<bool>();
    }
    if (auto it = cj.find("id"); it != cj.end()) {
      if (!it->is_string() || it->get<std::string>().empty()) Fail(where + ": field 'id': expected a non-empty string");
      if (!scope.components.emplace(it->get<std::string>(), c).second)
        Fail(where + ": field 'id': '" + it->get<std::string>() + "' is used by another component of " + scope.file);
    }
    if (auto it = cj.find("fields"); it != cj.end()) {
      if (!scope.reader->ReadFields(*it, *c, where, pointer + "/fields")) {
        if (!collect) Fail(scope.reader->Error());
        for (FieldProblem& p : scope.reader->TakeProblems()) Note(scope.file, p.pointer, p.message);
      }
    }
  }

  void StartInstance(const BuildTask& task, const std::string& where) {
    const json& node = *task.node;
    static const char* allowed[] = {"template", "name", "id", "tag", "layer", "active", "position", "rotation", "scale"};
    for (auto it = node.begin(); it != node.end(); ++it)
      if (std::find_if(std::begin(allowed), std::end(allowed), [&](const char* k) { return it.key() == k; }) == std::end(allowed))
        Report(task.scope->file, task.pointer + "/" + JsonLineIndex::Token(it.key()),
               where + ": unknown key '" + it.key() + "' (an instance of a template takes only overrides)");
    if (!node["template"].is_string()) Fail(where + ": field 'template': expected a template name");
    std::string name = node["template"];
    if (name.find("..") != std::string::npos) Fail(where + ": field 'template': '" + name + "' leaves the templates folder");
    std::string file = TemplatePath(name);
    if (std::find(includeStack.begin(), includeStack.end(), file) != includeStack.end()) {
      std::string chain = Impl::path;
      for (auto& f : includeStack) chain += " > " + f;
      Fail(where + ": template '" + name + "' includes itself (a cycle in the hierarchy: " + chain + " > " + file + ")");
    }
    BuildTask done;
    done.kind = BuildTask::InstanceDone;
    done.node = &node;
    done.scope = task.scope;
    done.path = where;  // the instance's own place, for errors in its overrides
    done.pointer = task.pointer;
    done.out = task.out;
    StartTemplateFile(file, task.parent, task.path, where, task.depth + 1, std::move(done));
  }

  // Reads and parses a template file, then stacks its root node above
  // `done`, which closes the template once its whole hierarchy is built.
  void StartTemplateFile(const std::string& file, Transform* parent, const std::string& path, const std::string& where,
                         int depth, BuildTask done) {
    ParsedFile parsed = ReadAndParse(file);
    if (parsed.readFailed) Fail(where + ": cannot read template: " + parsed.error);
    if (!parsed.doc) Fail(parsed.error);
    std::unique_ptr<json> tj = std::move(parsed.doc);
    if (!tj->is_object() || !tj->contains("object") || tj->size() != 1 + tj->count("writtenBy"))
      Fail(file + ": expected {\"object\": {...}}");
    if (tj->contains("writtenBy") && !IsWrittenByNote((*tj)["writtenBy"]))
      Fail(file + ": field 'writtenBy': expected a note (a string, or an object of strings)");
    if (collect) texts.emplace(file, std::move(parsed.text));
    includeStack.push_back(file);
    Scope& scope = NewScope(file);
    done.inner = &scope;
    const json* rootNode = &(*tj)["object"];
    done.doc = std::move(tj);
    tasks.push_back(std::move(done));
    BuildTask root;
    root.node = rootNode;
    root.parent = parent;
    root.scope = &scope;
    root.path = path;
    root.pointer = "/object";
    root.depth = depth;
    root.out = static_cast<long>(tasks.size()) - 1;
    tasks.push_back(std::move(root));
  }

  void FinishInstance(const BuildTask& done) {
    SceneObject* o = done.object;
    done.inner->root = o;
    includeStack.pop_back();
    if (!o) return;  // collecting: the template's root failed and was noted
    if (done.node) {  // an instance in a scene or template (not a template built on its own)
      Step(done.scope->file, done.pointer, [&] { ApplyCommon(*done.node, *o, done.path); });
      Step(done.scope->file, done.pointer + "/id", [&] { RegisterId(*done.scope, *done.node, *o, done.path); });
    }
    if (done.out >= 0) tasks[static_cast<size_t>(done.out)].object = o;
  }

  SceneObject* ResolveObject(Scope& scope, const json& v, const std::string& where) {
    if (!v.is_string()) Fail(where + ": object reference must be a string id or path");
    std::string key = v;
    if (auto it = scope.objects.find(key); it != scope.objects.end()) return it->second;
    if (scope.root) {  // inside a template: a path from its root
      if (key == ".") return scope.root;
      if (SceneObject* o = scope.root->FindChild(key)) return o;
    } else {
      size_t slash = key.find('/');
      std::string first = key.substr(0, slash);
      for (SceneObject* r : roots)
        if (r->Name() == first) {
          if (slash == std::string::npos) return r;
          if (SceneObject* o = r->FindChild(key.substr(slash + 1))) return o;
        }
    }
    Fail(where + ": no object '" + key + "' in " + scope.file);
  }

  void ResolveRef(Scope& scope, PendingRef& p) {
    const json& v = p.value;
    EngineObject* target = nullptr;
    if (v.contains("asset")) {
      if (v.size() != 1 || !v["asset"].is_string()) Fail(p.where + ": expected {\"asset\": id}");
      target = engine.Assets().Find(v["asset"].get<std::string>());
      if (!target) Fail(p.where + ": no asset with id '" + v["asset"].get<std::string>() + "'");
    } else if (v.contains("component")) {
      if (v.size() != 1 || !v["component"].is_string()) Fail(p.where + ": expected {\"component\": id}");
      auto it = scope.components.find(v["component"].get<std::string>());
      if (it == scope.components.end())
        Fail(p.where + ": no component '" + v["component"].get<std::string>() + "' in " + scope.file);
      target = it->second;
    } else {
      for (auto it = v.begin(); it != v.end(); ++it)
        if (it.key() != "object" && it.key() != "class") Fail(p.where + ": unknown reference key '" + it.key() + "'");
      SceneObject* o = ResolveObject(scope, v["object"], p.where);
      target = o;
      if (v.contains("class") || p.type->IsA(Component::StaticType())) {
        const TypeInfo* cls = p.type;
        if (v.contains("class")) {
          if (!v["class"].is_string() || !(cls = TypeRegistry::Find(v["class"].get<std::string>())))
            Fail(p.where + ": unknown class " + v["class"].dump());
        }
        Component* c = o->GetComponent(*cls);
        if (!c) Fail(p.where + ": object '" + o->Name() + "' has no " + cls->name);
        target = c;
      }
    }
    if (!target->IsA(*p.type))
      Fail(p.where + ": '" + target->Name() + "' is a " + target->Type().name + ", expected " + p.type->name);
    p.slot->Reset(target);
  }

  // Resolves the references read so far, stopping like RunTasks once
  // `deadlineMs` has passed; true when all are done.
  bool ResolveRefs(double deadlineMs) {
    for (; refScope < scopes.size(); ++refScope, refIndex = 0) {
      auto& scope = scopes[refScope];
      auto& pending = scope->reader->Pending();
      for (; refIndex < pending.size();) {
        PendingRef& p = pending[refIndex++];
        Step(scope->file, p.pointer, [&] { ResolveRef(*scope, p); });
        if (refIndex % 64 == 0 && FrameProfile::NowMs() >= deadlineMs) return false;
      }
      // A resolved id space is not needed any more: freed here, piece by
      // piece, rather than all at once with the loader.
      if (refScope > 0) scope.reset();

      if (FrameProfile::NowMs() >= deadlineMs) {
        ++refScope;
        refIndex = 0;
        return refScope >= scopes.size();
      }
    }
    return true;
  }

  void Undo() {
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) engine.DestroyImmediate(*it);
    roots.clear();
  }
};

SceneLoader::SceneLoader(SceneHost& engine) : impl_(std::make_unique<Impl>(engine)) {}
SceneLoader::~SceneLoader() = default;

void SceneLoader::CollectProblems(std::vector<LoadProblem>* out) {
  impl_->collect = out;
  impl_->collectedAtStart = out ? out->size() : 0;
}

bool SceneLoader::Parse(const std::string& path) {
  impl_->path = path;
  std::string text;
  if (!ReadContentFile(path, text, error_)) return false;
  if (!ParseContentJson(text, path, impl_->doc, error_)) return false;
  if (impl_->collect) impl_->texts[path] = std::move(text);
  if (!impl_->doc.is_object() || !impl_->doc.contains("objects") || !impl_->doc["objects"].is_array()) {
    error_ = path + ": expected {\"objects\": [...]}";
    return false;
  }
  for (auto it = impl_->doc.begin(); it != impl_->doc.end(); ++it)
    if (it.key() != "objects" && it.key() != "name" && it.key() != "writtenBy") {
      error_ = path + ": unknown key '" + it.key() + "'";
      return false;
    }
  if (impl_->doc.contains("writtenBy") && !IsWrittenByNote(impl_->doc["writtenBy"])) {
    error_ = path + ": field 'writtenBy': expected a note (a string, or an object of strings)";
    return false;
  }
  return true;
}

bool SceneLoader::Build(Scene& scene) {
  return BuildSome(scene, std::numeric_limits<double>::infinity()) == BuildState::Done;
}

SceneLoader::BuildState SceneLoader::BuildSome(Scene& scene, double budgetMs) {
  Impl& m = *impl_;
  const double deadline = FrameProfile::NowMs() + budgetMs;
  try {
    if (!m.started) {
      m.started = true;
      m.NewScope(m.path);
    }
    const json& objects = m.doc["objects"];
    for (;;) {
      if (!m.RunTasks(scene, deadline)) return BuildState::Going;
      if (m.nextRoot >= objects.size()) break;
      const size_t i = m.nextRoot++;
      BuildTask t;
      t.node = &objects[i];
      t.scope = m.scopes.front().get();
      t.path = NodeName(objects[i], i);
      t.pointer = "/objects/" + std::to_string(i);
      t.depth = 1;
      m.tasks.push_back(std::move(t));
    }
    if (!m.ResolveRefs(deadline)) return BuildState::Going;
    if (m.Collected()) throw LoadFailure{(*m.collect)[m.collectedAtStart].text};
  } catch (const LoadFailure& f) {
    error_ = f.message;
    m.Undo();
    m.tasks.clear();
    return BuildState::Failed;
  }
  made_ = m.made;
  // What only the build needed goes with its last piece, not with the
  // loader in the frame that switches to the scene.
  m.doc = json();
  m.scopes.clear();
  m.roots.clear();
  return BuildState::Done;
}

SceneObject* SceneLoader::BuildTemplate(const std::string& path, Scene& scene) {
  Impl& m = *impl_;
  m.path = path;
  try {
    m.NewScope(path);  // for plain values
    BuildTask done;
    done.kind = BuildTask::InstanceDone;
    m.StartTemplateFile(path, nullptr, std::filesystem::path(path).stem().string(), path, 1, std::move(done));
    // The root object comes back through the closing task, which runs last.
    SceneObject* o = nullptr;
    while (!m.tasks.empty()) {
      BuildTask task = std::move(m.tasks.back());
      m.tasks.pop_back();
      const bool last = task.kind != BuildTask::Node && m.tasks.empty();
      SceneObject* built = task.object;
      m.RunTask(std::move(task), scene);
      if (last) o = built;
    }
    // Built without a parent, the root is among `roots` already: listed
    // twice, a failed reference below would destroy it twice.
    if (std::find(m.roots.begin(), m.roots.end(), o) == m.roots.end()) m.roots.push_back(o);
    if (!o) throw LoadFailure{m.Collected() ? (*m.collect)[m.collectedAtStart].text : path + ": no object built"};
    m.ResolveRefs(std::numeric_limits<double>::infinity());
    if (m.Collected()) throw LoadFailure{(*m.collect)[m.collectedAtStart].text};
    made_ = m.made;
    return o;
  } catch (const LoadFailure& f) {
    error_ = f.message;
    m.Undo();
    m.tasks.clear();
    return nullptr;
  }
}

}  // namespace platform
