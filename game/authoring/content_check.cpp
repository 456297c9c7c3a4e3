/*
 * Checks a content folder and lists what it finds as problems, each with a file, an object path, a
 * field and a message. ContentCheck::Run first has the engine's own loaders build the templates
 * and scenes and turns their complaints into problems. Then a fresh FileCheck per scene and
 * template reads the raw JSON, expands template instances into a Node tree and walks it with rules
 * the loaders do not know, such as finish lines, camera angles and sound clips. All steps append
 * to one shared vector, so loader problems come first, and a failed check adds an entry instead of
 * ending the run.
 */
#include "game/authoring/content_check.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "game/audio/sound_board.h"
#include "platform/audio/audio.h"
#include "platform/base/content_file.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/scene/scene_loader.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Counts the direct children of a level content with "Var" in their name.
constexpr int kMinVariants = 3;
// An exact count of the non-null entries in smilesWin: five or seven are reported alike.
constexpr size_t kSmileyFaces = 6;
// In radians, the unit of DistanceToPole. Poles lie 2π apart, so no angle is farther than π (about
// 3.14) from one; a clearance above that would reject every field of view.
constexpr float kPoleClearance = 1.f;

// A scene object with its template instances expanded.
struct Node {
  // The path joins the names from the root with slashes, as in "World/Ball"; Resolve compares
  // references with it and problems print it.
  std::string name, id, path;
  // Borrowed from the scene's JSON or from a cached template, so both must outlive the node.
  const json* components = nullptr;  // array or null
  float z = 0;                       // local position along the road
  std::vector<std::unique_ptr<Node>> children;
  // Not owned. Nodes sit behind unique_ptr, so this address holds while the parent's list of
  // children grows.
  Node* parent = nullptr;

  // The first component of exactly this class, or null, also when the list is missing or is not an
  // array.
  const json* Component(const std::string& cls) const {
    if (!components || !components->is_array()) return nullptr;
    for (const json& c : *components)
      if (c.is_object() && c.value("class", "") == cls) return &c;
    return nullptr;
  }
  // Looks at direct children only and takes the first of that name; ChildPath goes deeper by
  // calling it once per path part.
  Node* Child(const std::string& n) const {
    for (auto& c : children)
      if (c->name == n) return c.get();
    return nullptr;
  }
};

// A component's fields, or an empty object.
const json& Fields(const json* component) {
  // Static because callers keep the returned reference; a local object would be gone by the time
  // they read it. A null component is fine here, so the result of Component can be passed straight
  // in.
  static const json empty = json::object();
  if (!component) return empty;
  auto it = component->find("fields");
  return it != component->end() && it->is_object() ? *it : empty;
}

// %g gives up to six significant digits without trailing zeros: 12.50 prints as 12.5, while
// 1234567 prints as 1.23457e+06.
std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// A missing key and a value that is not a string both give "", so callers test for empty alone.
// The argument must be an object or null for find to see no key instead of a wrong type.
std::string Str(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

// The checks of one scene or template file. CheckScene and CheckTemplate are the entries: they
// load the file, build its nodes and run the rules over them. The vector of problems is the
// caller's and must outlive this object.
class FileCheck {
 public:
  FileCheck(const fs::path& root, std::string file, std::vector<ContentProblem>& out)
      : root_(root), file_(std::move(file)), out_(out) {}

  // A null node reports on the file as a whole, with an empty object path. It returns void, so a
  // check can report and leave in one return statement.
  void Problem(const Node* n, const std::string& field, const std::string& message) {
    out_.push_back({file_, n ? n->path : "", field, message});
  }

  // False means there is nothing to check. An unreadable file is reported here.
  bool Load(json& doc) {
    std::string text, error;
    if (!platform::ReadContentFile((root_ / file_).string(), text, error))
      return Problem(nullptr, "", "cannot be read (" + error + ")"), false;
    // With exceptions switched off, a syntax error gives a discarded value, tested on the next
    // line, instead of a throw that would end the whole run.
    doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) return false;  // the loaders report it, with its line
    return true;
  }

  // Expands one node (and a template instance into its template's object).
  std::unique_ptr<Node> Build(const json& j, Node* parent, int depth) {
    // Even a node that cannot be expanded is returned, never null, so Walk and the path building
    // need no null checks.
    auto n = std::make_unique<Node>();
    n->parent = parent;
    const json* body = &j;
    std::string tpl = j.is_object() ? Str(j, "template") : "";
    if (!tpl.empty()) {
      const json* t = Template(tpl);
      // Depth grows with each level of children as well. It stops a template that contains itself:
      // as its own direct child it is expanded at depths 0 to 16 and reported at 17. The node
      // stays as a leaf named after the instance or, failing that, the template, so the problem
      // has a path.
      if (!t || depth > 16) {
        n->name = Str(j, "name").empty() ? tpl : Str(j, "name");
        n->path = parent ? parent->path + "/" + n->name : n->name;
        Problem(n.get(), "template", t ? "templates nest too deep" : "template '" + tpl + "' not found");
        return n;
      }
      body = t;
    }
    if (!body->is_object()) return n;
    // What the instance writes wins over the template: an instance named "Ball2" of a template
    // named "Ball" becomes "Ball2". Without a template both sides are the same object.
    n->name = Str(j, "name").empty() ? Str(*body, "name") : Str(j, "name");
    n->id = Str(j, "id").empty() ? Str(*body, "id") : Str(j, "id");
    // The position is taken whole from the instance or whole from the template, never mixed by
    // axis. Only its third number is kept, and a malformed position leaves z at 0.
    const json& placed = j.contains("position") ? j : *body;
    if (auto it = placed.find("position"); it != placed.end() && it->is_array() && it->size() == 3 && (*it)[2].is_number())
      n->z = (*it)[2].get<float>();
    // Must be set before the children are built, since each child's path starts with it.
    n->path = parent ? parent->path + "/" + n->name : n->name;
    if (auto it = body->find("components"); it != body->end()) n->components = &*it;
    if (auto it = body->find("children"); it != body->end() && it->is_array())
      for (const json& c : *it) n->children.push_back(Build(c, n.get(), depth + 1));
    return n;
  }

  const json* Template(const std::string& name) {
    auto it = templates_.find(name);
    // A template that is missing or does not parse is cached too, as a value that is not an
    // object, so its file is read once per FileCheck and later lookups return null without
    // touching the disk.
    if (it == templates_.end()) {
      json doc;
      std::string text, error;
      if (platform::ReadContentFile((root_ / "templates" / (name + ".json")).string(), text, error))
        doc = json::parse(text, nullptr, false);
      it = templates_.emplace(name, std::move(doc)).first;
    }
    const json& doc = it->second;
    if (!doc.is_object() || !doc.contains("object")) return nullptr;
    return &doc["object"];
  }

  // Visits a node before its children, in file order. The callback may start another Walk over the
  // same tree, as CheckManager does, but must not add or remove nodes.
  void Walk(Node& n, const std::function<void(Node&)>& f) {
    f(n);
    for (auto& c : n.children) Walk(*c, f);
  }

  // Finds the object a reference names, by id or by full path from a root. Null when the reference
  // is not an object, has no "object" string or matches nothing.
  Node* Resolve(const std::vector<std::unique_ptr<Node>>& roots, const json& ref) {
    if (!ref.is_object()) return nullptr;
    std::string key = Str(ref, "object");
    if (key.empty()) return nullptr;
    Node* found = nullptr;
    for (auto& r : roots)
      Walk(*r, [&](Node& n) {
        // The walk cannot be stopped early, so the test on found keeps the first match when an id
        // or path occurs twice.
        if (!found && (n.id == key || n.path == key)) found = &n;
      });
    return found;
  }

  // A field that is absent or not a number is passed over here; only values written in the file
  // are measured.
  void CheckFieldsOfView(Node& n) {
    auto check = [&](const char* cls, const char* field) {
      const json* c = n.Component(cls);
      if (!c || !c->contains("fields") || !(*c)["fields"].is_object()) return;
      const json& f = (*c)["fields"];
      auto it = f.find(field);
      if (it == f.end() || !it->is_number()) return;
      float v = it->get<float>();
      // For example 60 lies 0.31 from the pole at 19π (59.69) and is reported, while 50 lies 2.88
      // from 15π (47.12) and passes.
      float d = ContentCheck::DistanceToPole(v);
      if (d < kPoleClearance) {
        char msg[200];
        std::snprintf(msg, sizeof msg,
                      "%s field of view %.2f is %.2f from a pole of the follow camera's tangent; keep it at least %.0f away",
                      cls, static_cast<double>(v), static_cast<double>(d), static_cast<double>(kPoleClearance));
        Problem(&n, field, msg);
      }
    };
    check("PlayerBall", "fov0");
    check("PlayerBall", "fov1");
    check("CameraThirdPerson", "fov");
  }

  // The ball rolls forward at a speed between these two along the level; at
  // zero or below it stands or rolls back and the level never ends.
  void CheckBallSpeeds(Node& n) {
    // Objects without a PlayerBall give an empty object here, so the loop finds no field and
    // nothing is reported. A speed the file does not set is not judged either.
    const json& f = Fields(n.Component("PlayerBall"));
    for (const char* field : {"speedForward0", "speedForward1"})
      if (auto it = f.find(field); it != f.end() && it->is_number() && it->get<double>() <= 0)
        Problem(&n, field, "the ball's forward speed is " + Num(it->get<double>()) +
                               "; it must be above 0, or the ball never reaches the finish line");
  }

  void CheckShards(Node& n) {
    // Matched by exact name, and only direct children are looked at, since those are the bricks
    // that CheckPinata counts.
    if (n.name != "Shards") return;
    for (auto& c : n.children)
      if (!c->Component("BrickScript")) Problem(c.get(), "BrickScript", "a child of \"Shards\" without a BrickScript");
  }

  // Runs for each child of the scene's levelsArray and for template files that look like a piñata.
  // Without a "Form" there is nowhere to look for shards, so it stops there.
  void CheckPinata(Node& pinata) {
    Node* form = pinata.Child("Form");
    if (!form) return Problem(&pinata, "Form", "a piñata template without a \"Form\" child");
    if (!form->Component("PinjattaScript")) Problem(form, "PinjattaScript", "\"Form\" has no PinjattaScript");
    // The support walk holds a brick through its neighbours: bricks that
    // name none all fall at the first hit.
    Node* shards = form->Child("Shards");
    if (!shards) return;
    // Links are summed over all bricks, so a single one anywhere passes. A lone brick has no
    // neighbour to name and is not reported.
    size_t bricks = 0, links = 0;
    for (auto& b : shards->children)
      if (const json* brick = b->Component("BrickScript")) {
        ++bricks;
        const json& f = Fields(brick);
        if (auto it = f.find("sideBricks"); it != f.end() && it->is_array()) links += it->size();
      }
    if (bricks > 1 && links == 0)
      Problem(shards, "sideBricks", "none of its " + std::to_string(bricks) +
                                        " bricks names a neighbour: the piñata would fall apart at the first hit "
                                        "(pinata_tool connect-shards stores the links)");
  }

  // The rules for a whole playable scene, run from the object that holds the GameplayManager. It
  // needs the roots because the camera, level contents and piñatas lie elsewhere in the tree.
  void CheckManager(const std::vector<std::unique_ptr<Node>>& roots, Node& owner, const json& gm) {
    const json empty = json::object();
    const json& f = gm.contains("fields") && gm["fields"].is_object() ? gm["fields"] : empty;
    // The rig: the one camera mover of the scene.
    std::vector<Node*> rigs, movers;
    for (auto& r : roots)
      Walk(*r, [&](Node& n) {
        // An object with both components counts as a rig, not as a mover, because of the else.
        if (n.Component("CameraThirdPerson")) rigs.push_back(&n);
        else if (n.Component("CameraMover")) movers.push_back(&n);
      });
    // Only when neither kind exists; a plain CameraMover gets its own, more exact message on the
    // next line.
    if (rigs.empty() && movers.empty())
      Problem(&owner, "CameraThirdPerson", "the scene has no camera rig (an object with a CameraThirdPerson)");
    for (Node* m : movers) Problem(m, "CameraMover", "the camera rig is a CameraMover; the game needs a CameraThirdPerson");

    // Stays -1 when contentParent cannot be resolved, which tells CheckHardness to skip its
    // comparison. 0 is a real count and makes any hardness too high.
    int groups = -1;
    if (Node* cp = Resolve(roots, f.value("contentParent", json())); !cp) {
      Problem(&owner, "contentParent", "not set or names no object");
    } else {
      // Three levels lie below: contentParent holds the difficulty groups, a group holds level
      // contents, and a content holds its variants, start and finish.
      groups = static_cast<int>(cp->children.size());
      if (groups == 0) Problem(cp, "children", "no difficulty groups");
      CheckTuningContents(*cp);
      for (auto& g : cp->children)
        for (auto& content : g->children) {
          if (!content->Child("StartPos")) Problem(content.get(), "StartPos", "a level content without a \"StartPos\" child");
          // "Var" may stand anywhere in the name: children "Var1", "Var2" and "StartPos" count as
          // 2, one short of the three needed.
          int variants = 0;
          for (auto& c : content->children) variants += c->name.find("Var") != std::string::npos;
          if (variants < kMinVariants)
            Problem(content.get(), "Var", "a level content with " + std::to_string(variants) + " variants (children named with \"Var\"); at least " +
                                              std::to_string(kMinVariants) + " are needed");
          CheckContentPlay(*content);
          CheckRoadLength(roots, *content);
        }
    }
    if (Node* la = Resolve(roots, f.value("levelsArray", json())); !la) {
      Problem(&owner, "levelsArray", "not set or names no object");
    } else {
      if (la->children.empty()) Problem(la, "children", "no piñata templates");
      for (auto& p : la->children) CheckPinata(*p);
    }
    // Null entries are empty slots in the list, so six entries with one null count as five.
    size_t faces = 0;
    if (auto it = f.find("smilesWin"); it != f.end() && it->is_array())
      for (const json& s : *it) faces += !s.is_null();
    if (faces != kSmileyFaces)
      Problem(&owner, "smilesWin", "lists " + std::to_string(faces) + " smiley faces; the game needs " + std::to_string(kSmileyFaces));
    CheckHardness(groups);
  }

  // A content's finish line releases the ball to the piñata: without one
  // the level never ends. A shooter clones its ball from a template of the
  // same content and gives the clone a velocity, so the template needs a
  // rigid body.
  void CheckContentPlay(Node& content) {
    // Children named with "Var" are skipped in this search, so a finish line found only inside a
    // variant does not satisfy the rule. Outside them it may lie at any depth.
    bool finish = false;
    for (auto& c : content.children)
      if (c->name.find("Var") == std::string::npos)
        Walk(*c, [&](Node& n) { finish |= n.Component("FinishTrigger") != nullptr; });
    if (!finish) Problem(&content, "FinishTrigger", "a level content without a finish line (an object with a FinishTrigger)");
    Walk(content, [&](Node& n) { CheckHazard(n); });
    Walk(content, [&](Node& n) {
      const json* shooter = n.Component("Shooter");
      if (!shooter) return;
      const json empty = json::object();
      const json& f = shooter->contains("fields") && (*shooter)["fields"].is_object() ? (*shooter)["fields"] : empty;
      const std::string key = f.contains("ballTemplate") && f["ballTemplate"].is_object() ? Str(f["ballTemplate"], "object") : "";
      // By path from the content (as its template file names it) or by id.
      Node* shot = key.empty() ? nullptr : ChildPath(content, key);
      // The id search runs only when the path found nothing, so a path match wins over an equal id
      // elsewhere in the content.
      if (!key.empty() && !shot) Walk(content, [&](Node& c) { shot = shot ? shot : (c.id == key ? &c : nullptr); });
      if (!shot) return Problem(&n, "ballTemplate", key.empty() ? "not set" : "names no object '" + key + "' in its level content");
      if (!shot->Component("Rigidbody")) Problem(&n, "ballTemplate", "'" + key + "' has no Rigidbody; a shot could not be fired");
    });
  }

  // Every content is placed so that its finish line lies where the level's
  // span ends (LevelManager z1): the progress bar, the ball's speed curve and
  // the piñata beyond assume it. A road of another length ends elsewhere.
  void CheckRoadLength(const std::vector<std::unique_ptr<Node>>& roots, Node& content) {
    // The first LevelManager in the scene counts. Without one, or without a numeric z1, there is
    // no span to compare with and the check ends quietly.
    const json* lm = nullptr;
    for (auto& r : roots) Walk(*r, [&](Node& n) { lm = lm ? lm : n.Component("LevelManager"); });
    const json& f = Fields(lm);
    auto z1 = f.find("z1");
    if (z1 == f.end() || !z1->is_number()) return;
    // Only direct children are taken, because a finish line's z is then local to the content and
    // can be added as it stands. One nested deeper would need its parents' offsets too and is not
    // measured.
    Node* finish = nullptr;
    for (auto& c : content.children)
      if (!finish && c->Component("FinishTrigger")) finish = c.get();
    if (!finish) return;
    // Sums local z from the content up to its root; rotation and scale do not enter. With z1 at
    // 120, a content placed at 20 and a finish line at 90, the end is 110: the message says the
    // road is 90 long where 100 is laid out.
    float placed = 0;
    for (Node* n = &content; n; n = n->parent) placed += n->z;
    const double end = z1->get<double>();
    // The tolerance absorbs float rounding in the sum of positions.
    if (std::abs(placed + finish->z - end) <= 0.01) return;
    Problem(&content, "position", "its finish line lies at z " + Num(placed + finish->z) +
                                      " but the level's span ends at z " + Num(end) +
                                      " (LevelManager z1): its road is " + Num(finish->z) +
                                      " long where the level is laid out for " + Num(end - placed));
  }

  // The first collider that is not a trigger, or null. A collider without an isTrigger field
  // counts as solid.
  static const json* SolidCollider(const Node& n) {
    for (const char* cls : {"BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider"})
      if (const json* c = n.Component(cls)) {
        const json* f = c->contains("fields") ? &(*c)["fields"] : nullptr;
        if (!(f && f->is_object() && f->value("isTrigger", false))) return c;
      }
    return nullptr;
  }

  // A hazard hears the ball through its own colliders, its body's, or (with
  // neither) its first child's; breaking the ball on it needs a collider on
  // that first child, the one the pieces are told to ignore.
  void CheckHazard(Node& n) {
    if (!n.Component("DeadlyTrap")) return;
    // Only the first child matters, so reordering a hazard's children can break or satisfy this
    // rule.
    if (!n.children.empty() && SolidCollider(*n.children.front())) return;
    // Chooses the message only; the hazard is reported either way.
    const bool own = n.Component("Rigidbody") || SolidCollider(n);
    Problem(&n, "children", own ? "a hazard whose first child has no solid collider for a broken ball's pieces to ignore"
                                : "a hazard with no solid collider on itself or its first child: the ball would never set it off");
  }

  // Follows a slash-separated path of child names down from a node; null as soon as one part is
  // missing.
  static Node* ChildPath(Node& from, const std::string& path) {
    Node* n = &from;
    for (size_t at = 0; n && at <= path.size();) {
      // When no slash is left, find gives npos and min turns it into the end of the text. For
      // "A/B" the parts are "A" (0 to 1) and "B" (2 to 3); then at is 4, past the size of 3, and
      // the loop ends.
      const size_t slash = std::min(path.find('/', at), path.size());
      n = n->Child(path.substr(at, slash - at));
      at = slash + 1;
    }
    return n;
  }

  // Every cue of a SoundBoard names a sound under the content folder that
  // the game can read.
  void CheckSounds(Node& n) {
    // Called for scenes, not for template files: a board inside a template is checked where a
    // scene places it, since Build has expanded it by then.
    const json* board = n.Component("SoundBoard");
    if (!board || !board->contains("fields") || !(*board)["fields"].is_object()) return;
    const json& f = (*board)["fields"];
    if (!f.contains("cues")) return;
    if (!f["cues"].is_array()) return Problem(&n, "cues", "must be a list of cues");
    for (size_t i = 0; i < f["cues"].size(); ++i) {
      const json& cue = f["cues"][i];
      const std::string field = "cues[" + std::to_string(i) + "].clip";
      const std::string clip = cue.is_object() ? Str(cue, "clip") : "";
      const std::string event = cue.is_object() ? Str(cue, "event") : "";
      const std::string what = "the sound of \"" + event + "\" ";
      if (clip.empty()) {
        Problem(&n, field, what + "names no file");
        continue;
      }
      // Must come before the path is joined to the root: joining an absolute path replaces the
      // root altogether, and ".." parts climb out of it.
      if (!SoundBoard::ClipPathIsSafe(clip)) {
        Problem(&n, field, what + "\"" + clip + "\" is not a path under the content folder");
        continue;
      }
      std::error_code ec;
      // Tested apart from decoding so that a missing file and an unreadable one get different
      // messages.
      if (!fs::is_regular_file(root_ / clip, ec)) {
        Problem(&n, field, what + "\"" + clip + "\" is missing");
        continue;
      }
      platform::LogCapture quiet;
      if (platform::AudioClip::Load((root_ / clip).string()).Empty())
        Problem(&n, field, what + "\"" + clip + "\" cannot be read as WAV or Ogg Vorbis");
    }
  }

  // Contents the level tuning table names by name must be in every group
  // its entries cover (the game falls back to the level's turn otherwise).
  void CheckTuningContents(const Node& contentParent) {
    std::error_code ec;
    // A missing assets folder sets the error code, so the loop body never runs.
    for (auto it = fs::recursive_directory_iterator(root_ / "assets", ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->path().extension() != ".json") continue;
      std::string text, error;
      if (!platform::ReadContentFile(it->path().string(), text, error)) continue;  // the asset loader reports it
      json d = json::parse(text, nullptr, false);
      if (d.is_discarded()) continue;
      // A file holds either a list under "assets" or one asset by itself, which is wrapped in a
      // list so that the loop below handles both.
      const json list = d.is_object() && d.contains("assets") ? d["assets"] : json::array({d});
      if (!list.is_array()) continue;
      const std::string file = fs::relative(it->path(), root_, ec).generic_string();
      for (const json& a : list) {
        if (!a.is_object() || a.value("class", json()) != "LevelTuning" || !a.contains("fields") || !a["fields"].is_object())
          continue;
        const json levels = a["fields"].value("levels", json::array());
        const std::string id = a.contains("id") && a["id"].is_string() ? a["id"].get<std::string>() : "";
        if (!levels.is_array()) continue;
        for (size_t i = 0; i < levels.size(); ++i) {
          const json& e = levels[i];
          if (!e.is_object()) continue;
          // Groups count from 1; 0, or no integer given, means all groups.
          const long group = e.contains("group") && e["group"].is_number_integer() ? e["group"].get<long>() : 0;
          if (group > static_cast<long>(contentParent.children.size()))
            out_.push_back({file, id, "levels[" + std::to_string(i) + "].group",
                            std::to_string(group) + " names no difficulty group (" + file_ + " has " +
                                std::to_string(contentParent.children.size()) + ")"});
          if (!e.contains("content") || !e["content"].is_string()) continue;
          const std::string name = e["content"];
          for (size_t g = 0; g < contentParent.children.size(); ++g) {
            // Turns the 1-based group into an index: with group 2 only g = 1 is examined, and with
            // 0 none is skipped. A group beyond the last matches no index, so it yields the
            // message above and none about its content.
            if (group != 0 && static_cast<long>(g + 1) != group) continue;
            const Node& grp = *contentParent.children[g];
            if (!grp.Child(name))
              out_.push_back({file, id, "levels[" + std::to_string(i) + "].content",
                              "names content '" + name + "', which difficulty group " + std::to_string(g + 1) + " ('" +
                                  grp.name + "' in " + file_ + ") has not"});
          }
        }
      }
    }
  }

  // Checks the default difficulty the release ships with. The first failure ends it, as each later
  // test relies on the ones before.
  void CheckHardness(int groups) {
    const std::string file = "publisher/remote_defaults.json";
    auto problem = [&](const std::string& m) { out_.push_back({file, "", "game_hardness", m}); };
    std::string text, error;
    if (!platform::ReadContentFile((root_ / file).string(), text, error))
      return problem("the release defaults are missing (" + error + ")");
    json d = json::parse(text, nullptr, false);
    if (d.is_discarded() || !d.is_object()) return problem("the release defaults are not a JSON object");
    auto it = d.find("game_hardness");
    if (it == d.end() || !it->is_number_integer()) return problem("missing or not an integer");
    long v = it->get<long>();
    if (v < 1 || v > 99) return problem(std::to_string(v) + " is outside 1..99");
    // With three groups a value of 4 is reported and 3 passes. A negative count means the groups
    // are unknown.
    if (groups >= 0 && v > groups)
      problem(std::to_string(v) + " names no difficulty group (" + file_ + " has " + std::to_string(groups) + ")");
  }

  void CheckScene() {
    // Declared before the nodes, which point into it, so it is destroyed after them.
    json doc;
    if (!Load(doc)) return;
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
      return Problem(nullptr, "objects", "a scene needs an \"objects\" list");
    std::vector<std::unique_ptr<Node>> roots;
    // All roots are built before any rule runs, since CheckManager looks up objects across the
    // whole scene.
    for (const json& o : doc["objects"]) roots.push_back(Build(o, nullptr, 0));
    for (auto& r : roots)
      Walk(*r, [&](Node& n) {
        CheckFieldsOfView(n);
        CheckBallSpeeds(n);
        CheckShards(n);
        CheckSounds(n);
        if (const json* gm = n.Component("GameplayManager")) CheckManager(roots, n, *gm);
      });
  }

  void CheckTemplate() {
    json doc;
    if (!Load(doc)) return;
    if (!doc.is_object() || !doc.contains("object")) return Problem(nullptr, "object", "a template needs an \"object\"");
    auto root = Build(doc["object"], nullptr, 0);
    // A template is taken for a piñata by either child, so one with "Shards" at its root but no
    // "Form" is still checked and reported.
    if (root->Child("Form") || root->Child("Shards")) CheckPinata(*root);
    Walk(*root, [&](Node& n) {
      CheckFieldsOfView(n);
      CheckBallSpeeds(n);
      CheckShards(n);
    });
  }

 private:
  fs::path root_;
  // Relative to the content folder and with its subfolder, as in "scenes/a.json".
  std::string file_;
  std::vector<ContentProblem>& out_;
  // Nodes keep pointers into these documents. A std::map leaves its entries in place when others
  // are added; a container that moves them would leave those pointers dangling.
  std::map<std::string, json> templates_;
};

// Bare file names, without subfolders. Sorted because directory order is unspecified, and the list
// of problems should not change from one machine to the next.
std::vector<std::string> JsonFiles(const fs::path& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

// A loader's message ("<root>/scenes/a.json: object ...") as a problem of
// the file it starts with, relative to the content folder.
ContentProblem FromLoader(const std::string& root, std::string text, int line) {
  const std::string prefix = root + "/";
  // Removes the root wherever it occurs, as a message may name a second file. The search goes on
  // from the same position, since the text after it has moved up.
  for (size_t at = 0; (at = text.find(prefix, at)) != std::string::npos;) text.erase(at, prefix.size());
  ContentProblem p;
  // Splits at the first ": ", so "scenes/a.json: object x" gives the file "scenes/a.json" and the
  // message "object x". Without one, the whole text becomes the file and the message stays empty.
  const size_t colon = text.find(": ");
  p.file = colon == std::string::npos ? text : text.substr(0, colon);
  p.message = colon == std::string::npos ? "" : text.substr(colon + 2);
  p.line = line;
  // A file that does not parse names its own line.
  if (const size_t at = p.message.find("at line "); line == 0 && at != std::string::npos)
    p.line = std::atoi(p.message.c_str() + at + 8);
  return p;
}

// Goes into subfolders, unlike JsonFiles, and gives paths relative to the folder with forward
// slashes on any platform, so they can be appended to it in RunLoaders.
std::vector<std::string> JsonFilesUnder(const fs::path& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (std::error_code typeError; it->is_regular_file(typeError) && it->path().extension() == ".json")
      files.push_back(fs::relative(it->path(), dir, typeError).generic_string());
  std::sort(files.begin(), files.end());
  return files;
}

// The engine's own loading of the folder, collecting instead of stopping.
void RunLoaders(const std::string& root, std::vector<ContentProblem>& out) {
  std::vector<std::string> logged;
  // Must exist before the engine is constructed, because what the engine logs while starting on
  // this content is read from it just below.
  platform::LogCapture capture;
  platform::EngineConfig config;
  config.contentRoot = root;
  config.headless = true;
  platform::Engine engine(config);
  for (const platform::LogEntry& e : capture.Entries())
    if (e.kind == platform::LogKind::Error) out.push_back(FromLoader(root, e.message, 0));

  // Templates alone first: their problems do not depend on where they are
  // used, so the scenes' instances of a broken one are not listed again.
  std::vector<platform::LoadProblem> problems;
  // Full paths of templates with problems of their own. They must be spelled the way the loader
  // names files, as the scene loop compares the strings exactly.
  std::vector<std::string> broken;
  for (const std::string& t : JsonFilesUnder(fs::path(root) / "templates")) {
    const std::string path = root + "/templates/" + t;
    // Tells whether this template added problems. If the build fails without collecting any, the
    // loader's last error is added, so no failure goes unreported.
    const size_t before = problems.size();
    platform::SceneLoader loader(engine);
    loader.CollectProblems(&problems);
    platform::Scene scene;
    if (!loader.BuildTemplate(path, scene) && problems.size() == before) problems.push_back({path, 0, loader.Error()});
    // One engine serves all files, so what this file created is removed before the next one is
    // built.
    engine.DestroySceneObjects(scene);
    if (problems.size() > before) broken.push_back(path);
  }
  for (const std::string& f : JsonFiles(fs::path(root) / "scenes")) {
    const std::string path = root + "/scenes/" + f;
    // Kept apart from the shared list so that problems lying in an already reported template can
    // be filtered out below.
    std::vector<platform::LoadProblem> found;
    platform::SceneLoader loader(engine);
    loader.CollectProblems(&found);
    platform::Scene scene;
    if (!loader.Parse(path)) {
      found.push_back({path, 0, loader.Error()});
    } else if (!loader.Build(scene) && found.empty()) {
      found.push_back({path, 0, loader.Error()});
    }
    engine.DestroySceneObjects(scene);
    for (auto& p : found)
      if (std::find(broken.begin(), broken.end(), p.file) == broken.end()) problems.push_back(std::move(p));
  }
  // Several scenes can raise the same problem in one shared file; equal texts are listed once, in
  // the order first met.
  std::vector<std::string> seen;
  for (const platform::LoadProblem& p : problems) {
    if (std::find(seen.begin(), seen.end(), p.text) != seen.end()) continue;
    seen.push_back(p.text);
    out.push_back(FromLoader(root, p.text, p.line));
  }
}

}  // namespace

// For example "scenes/a.json:12: object 'World/Ball': field 'fov0': ..."; an unknown line, an
// empty path and an empty field are left out together with their labels.
std::string ContentProblem::Text() const {
  std::string s = file + (line > 0 ? ":" + std::to_string(line) : "") + ":";
  if (!objectPath.empty()) s += " object '" + objectPath + "':";
  if (!field.empty()) s += " field '" + field + "':";
  return s + " " + message;
}

float ContentCheck::DistanceToPole(float fov) {
  const double pi = 3.14159265358979323846;
  // Poles of tan(x / 2): x = (2k + 1) π.
  const double k = std::round((fov / pi - 1.0) / 2.0);
  return static_cast<float>(std::abs(fov - (2.0 * k + 1.0) * pi));
}

std::vector<ContentProblem> ContentCheck::Run() {
  std::vector<ContentProblem> out;
  const fs::path root(root_);
  std::error_code ec;
  // The run goes on without the folder: JsonFiles then returns an empty list, and templates are
  // still checked.
  if (!fs::is_directory(root / "scenes", ec))
    out.push_back({"scenes", "", "", "no scenes folder in " + root_ + (ec ? " (" + ec.message() + ")" : "")});
  RunLoaders(root_, out);
  // A new FileCheck for each file, so cached templates and the nodes pointing into them last for
  // that file alone.
  for (const std::string& f : JsonFiles(root / "scenes")) FileCheck(root, "scenes/" + f, out).CheckScene();
  for (const std::string& f : JsonFiles(root / "templates")) FileCheck(root, "templates/" + f, out).CheckTemplate();
  return out;
}

}  // namespace game
