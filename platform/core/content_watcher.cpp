// Live reload: file times compared a few times a second; a changed file is
// read whole and checked before anything of the running game changes.
#include "platform/core/content_watcher.h"

#include <algorithm>

#include "platform/base/content_file.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/scene/asset.h"
#include "platform/scene/json_fields.h"
#include "platform/scene/project_settings.h"
#include "platform/scene/scene_loader.h"

namespace platform {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string OneLine(std::string s) {
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

// rfind with start position 0 can match only at index 0, so a mismatch does not scan the rest of
// the string.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// An asset file's entries (one object or {"assets": [...]}), by id.
bool Entries(const json& doc, std::map<std::string, const json*>& out) {
  std::vector<const json*> list;
  if (doc.is_object() && doc.contains("assets")) {
    if (!doc["assets"].is_array()) return false;
    for (const json& a : doc["assets"]) list.push_back(&a);
  } else {
    list.push_back(&doc);
  }
  for (const json* e : list) {
    if (!e->is_object() || !e->contains("id") || !(*e)["id"].is_string()) return false;
    // The pointers lead into doc, which must outlive the map. When an id occurs twice, the later
    // entry wins.
    out[(*e)["id"].get<std::string>()] = e;
  }
  return true;
}

// Asset references of a reader, resolved among the engine's assets.
bool ResolveAssetRefs(JsonFieldReader& reader, AssetDatabase& assets, std::string& problem) {
  // Slots are filled as the loop goes, so a failure at the third reference leaves the first two
  // already set. ReloadAssets therefore resolves on a scratch copy before it does so on the live
  // asset.
  for (PendingRef& p : reader.Pending()) {
    const json& v = p.value;
    if (!v.contains("asset") || v.size() != 1 || !v["asset"].is_string())
      return problem = p.where + ": an asset can refer only to assets ({\"asset\": id})", false;
    Asset* target = assets.Find(v["asset"].get<std::string>());
    if (!target) return problem = p.where + ": no asset with id '" + v["asset"].get<std::string>() + "'", false;
    if (!target->IsA(*p.type))
      return problem = p.where + ": asset '" + target->Id() + "' is a " + target->Type().name + ", expected " + p.type->name,
             false;
    p.slot->Reset(target);
  }
  reader.Pending().clear();
  return true;
}

}  // namespace

// The first listing is the baseline, so files present now count as changed only once their time or
// size moves. An asset file that cannot be read or parsed here gets no good text, and all its
// fields count as changed when it is next taken up.
ContentWatcher::ContentWatcher(Engine& engine) : engine_(engine), root_(engine.ContentRoot()) {
  files_ = List();
  for (auto& [file, seen] : files_) {
    if (!StartsWith(file, "assets/")) continue;
    std::string text, error;
    json doc;
    if (ReadContentFile(root_ + "/" + file, text, error) && ParseContentJson(text, file, doc, error))
      goodAssets_[file] = std::move(doc);
  }
}

std::map<std::string, ContentWatcher::Seen> ContentWatcher::List() const {
  // One stat per file (the directory entry's), and paths cut from the root
  // by text: a look is made often and must stay cheap.
  std::map<std::string, Seen> out;
  // Generic form uses forward slashes on every platform, which the "assets/" and "scenes/" tests
  // on the cut names rely on.
  const std::string prefix = fs::path(root_).generic_string() + "/";
  auto add = [&](const fs::directory_entry& e) {
    std::error_code ec;
    if (e.path().extension() != ".json" || !e.is_regular_file(ec)) return;
    Seen s;
    s.time = e.last_write_time(ec);
    if (!ec) s.size = e.file_size(ec);
    std::string name = e.path().generic_string();
    // A file whose time or size could not be read is left out of this listing, so it counts as new
    // in the next one that includes it.
    if (!ec && StartsWith(name, prefix)) out[name.substr(prefix.size())] = s;
  };
  std::error_code ec;
  add(fs::directory_entry(fs::path(root_) / "project.json", ec));
  for (const char* dir : {"assets", "scenes", "templates"}) {
    for (auto it = fs::recursive_directory_iterator(fs::path(root_) / dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      add(*it);
    ec.clear();
  }
  return out;
}

void ContentWatcher::Poll(double now) {
  if (now - last_ < kInterval) return;
  // Set before the look, so the interval runs from the start of one look to the start of the next.
  // A direct CheckNow() does not move it.
  last_ = now;
  CheckNow();
}

// Compares a fresh listing with the previous one and takes up files that are new or differ in time
// or size. Deleting a file unloads nothing; it only drops the file's problem.
void ContentWatcher::CheckNow() {
  std::map<std::string, Seen> now = List();
  for (auto& [file, seen] : now) {
    auto it = files_.find(file);
    if (it != files_.end() && it->second.time == seen.time && it->second.size == seen.size) continue;
    TakeUp(file);
  }
  for (auto it = problems_.begin(); it != problems_.end();)
    it = now.count(it->first) ? std::next(it) : problems_.erase(it);  // a removed file has no problem left
  // Replaced even when a file was refused: that file is not tried again until its time or size
  // changes, which keeps a broken file from being parsed at every look.
  files_ = std::move(now);
}

// Gives one message even when several files have problems; another one shows once this one is
// cleared.
std::string ContentWatcher::Problem() const { return problems_.empty() ? "" : problems_.begin()->second; }

// Hands the list over and leaves it empty, so each change is reported to one caller. A scene saved
// twice between calls appears twice.
std::vector<std::string> ContentWatcher::TakeChangedScenes() { return std::exchange(changedScenes_, {}); }

// Picks the check by the file's folder and keeps problems_ in step: success removes the file's
// entry, failure stores the message that Problem() can return. Only asset files change live
// objects here; scenes, templates and project settings are merely checked.
void ContentWatcher::TakeUp(const std::string& file) {
  const std::string path = root_ + "/" + file;
  std::string problem;
  bool ok = true;
  if (StartsWith(file, "assets/")) {
    std::string text;
    ok = ReadContentFile(path, text, problem) && ReloadAssets(file, text, problem);
  } else if (StartsWith(file, "scenes/") || StartsWith(file, "templates/")) {
    ok = CheckScene(file, StartsWith(file, "templates/"), problem);
    // Only the stem is kept: "scenes/cave/level1.json" is listed as "level1".
    if (ok && StartsWith(file, "scenes/")) changedScenes_.push_back(fs::path(file).stem().string());
    if (ok) Log::Info(file + " changed: read at the next load of " + (StartsWith(file, "scenes/") ? "the scene" : "a scene that uses it"));
  } else if (file == "project.json") {
    // Read into a local that is then dropped, so the running engine keeps its settings.
    ProjectSettings settings;
    ok = ProjectSettings::Load(path, settings, problem);
    if (ok) Log::Info("project.json changed: read at the next start");
  }
  if (ok) {
    if (problems_.erase(file)) Log::Info(file + ": reads again");
    return;
  }
  // Messages name the full path; the content folder is known.
  for (size_t at = 0; (at = problem.find(root_ + "/", at)) != std::string::npos;) problem.erase(at, root_.size() + 1);
  if (!StartsWith(problem, file)) problem = file + ": " + problem;
  problem = OneLine(problem);
  // One save can show as two file times (written, then closed): say it once.
  if (problems_[file] != problem) Log::Error(problem + " (the game keeps the last good data)");
  problems_[file] = problem;
}

// Works in two stages: compare and check everything, then write to live assets. Each return of
// false comes before the first write to an existing asset.
bool ContentWatcher::ReloadAssets(const std::string& file, const std::string& text, std::string& problem) {
  json doc;
  if (!ParseContentJson(text, file, doc, problem)) return false;
  std::map<std::string, const json*> entries, before;
  if (!Entries(doc, entries)) return problem = file + ": every asset needs a string \"id\"", false;
  // A copy, because `before` points into it. It is the last accepted text, not the last saved one:
  // if speed goes from 3 to 4 in a refused save, the next save still sees speed as changed.
  const json previous = goodAssets_.count(file) ? goodAssets_[file] : json();
  if (!previous.is_null()) Entries(previous, before);

  AssetDatabase& assets = engine_.Assets();
  struct Change {
    Asset* live;
    json fields;  // only those that differ from the last good text
    std::string where;
  };
  std::vector<Change> changes;
  json added = json::array();
  for (auto& [id, e] : entries) {
    Asset* live = assets.Find(id);
    const std::string where = file + ": asset '" + id + "'";
    if (!live) {
      added.push_back(*e);
      continue;
    }
    const std::string cls = e->contains("class") && (*e)["class"].is_string() ? (*e)["class"].get<std::string>() : "";
    // A live object cannot change its class, so one mismatch, or a missing class, refuses the
    // whole file.
    if (cls != live->Type().name) return problem = where + ": field 'class': '" + cls + "' in place of " + live->Type().name + " is read at the next start", false;
    const json noFields = json::object();
    const json& now = e->contains("fields") ? (*e)["fields"] : noFields;
    if (!now.is_object()) return problem = where + ": 'fields' must be an object", false;
    auto was = before.find(id);
    const json& then = was != before.end() && was->second->contains("fields") ? (*was->second)["fields"] : noFields;
    Change c{live, json::object(), where};
    // With {"speed": 3, "size": 1} before and {"speed": 4, "size": 1} now, c.fields holds only
    // speed. Fields untouched in the file keep whatever value the live asset has.
    for (auto it = now.begin(); it != now.end(); ++it)
      if (!then.is_object() || !then.contains(it.key()) || then[it.key()] != it.value()) c.fields[it.key()] = it.value();
    if (!c.fields.empty()) changes.push_back(std::move(c));
  }
  // Every change read into a copy first: a file with one bad field changes
  // nothing at all.
  for (Change& c : changes) {
    std::unique_ptr<EngineObject> scratch(c.live->Type().create());
    // The copy starts from the live values, so CheckFields() judges the asset as it will be, with
    // changed and unchanged fields together.
    CopyFields(*c.live, *scratch);
    JsonFieldReader reader(engine_.Settings());
    if (!reader.ReadFields(c.fields, *scratch, c.where)) return problem = reader.Error(), false;
    if (!ResolveAssetRefs(reader, assets, problem)) return false;
    if (std::string rule = static_cast<Asset*>(scratch.get())->CheckFields(); !rule.empty())
      return problem = c.where + ": " + rule, false;
  }
  if (!added.empty()) {
    // The captured log supplies the reason for a failed load: its first error becomes the problem
    // text. This step can fail, so it comes before any live asset is written.
    LogCapture capture;
    if (!assets.LoadDocument(json{{"assets", added}}.dump(), file)) {
      for (const LogEntry& e : capture.Entries())
        if (e.kind == LogKind::Error) return problem = e.message, false;
      return problem = file + ": its new assets did not load", false;
    }
  }
  // Repeats on the live objects the reading that passed on the copies. The objects stay in place,
  // so pointers to them remain valid, and OnReloaded() runs after references are resolved.
  for (Change& c : changes) {
    JsonFieldReader reader(engine_.Settings());
    reader.ReadFields(c.fields, *c.live, c.where);
    ResolveAssetRefs(reader, assets, problem);
    static_cast<Asset*>(c.live)->OnReloaded();
    std::string names;
    for (auto it = c.fields.begin(); it != c.fields.end(); ++it) names += (names.empty() ? "" : ", ") + it.key();
    Log::Info("reloaded " + c.where + ": " + names);
  }
  for (auto& a : added) Log::Info("reloaded " + file + ": new asset '" + a["id"].get<std::string>() + "'");
  // Reached only on success, so a refused file never becomes the baseline. `entries` points into
  // doc and must not be used after the move.
  goodAssets_[file] = std::move(doc);
  return true;
}

// Proves that a scene or template loads by really building it in a scratch scene, with `found`
// collecting the loader's problems.
bool ContentWatcher::CheckScene(const std::string& file, bool isTemplate, std::string& problem) {
  const std::string path = root_ + "/" + file;
  std::vector<LoadProblem> found;
  SceneLoader loader(engine_);
  loader.CollectProblems(&found);
  Scene scratch;
  bool ok = isTemplate ? loader.BuildTemplate(path, scratch) != nullptr : loader.Parse(path) && loader.Build(scratch);
  // Runs after failure too, since a build that stops halfway may already have created objects.
  engine_.DestroySceneObjects(scratch);
  if (ok) return true;
  if (!found.empty()) {
    const LoadProblem& p = found.front();
    problem = p.text;
    // "file: ..." as "file:line: ..."
    if (p.line > 0 && StartsWith(problem, p.file + ": "))
      problem = p.file + ":" + std::to_string(p.line) + problem.substr(p.file.size());
    if (found.size() > 1) problem += " (and " + std::to_string(found.size() - 1) + " more)";
  } else {
    problem = loader.Error();
  }
  return false;
}

}  // namespace platform
