#include "game/authoring/level_map.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include <nlohmann/json.hpp>

#include "game/content/set_borders.h"
#include "game/flow/flow_helpers.h"
#include "game/flow/gameplay_manager.h"
#include "game/play/deadly_trap.h"
#include "game/play/finish_trigger.h"
#include "game/play/pinjatta_script.h"
#include "game/play/shooter.h"
#include "game/play/size_increase.h"
#include "game/publisher/quenta.h"
#include "platform/base/content_file.h"
#include "platform/base/file_replace.h"
#include "platform/core/engine.h"
#include "platform/object/scene_object.h"
#include "platform/render/camera.h"
#include "platform/render/font.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/trail_renderer.h"
#include "platform/render/render_system.h"
#include "platform/render/texture.h"

namespace game {
namespace {

using Color = platform::Color;
using Mark = LevelMapFacts::Mark;
using Kind = LevelMapFacts::Mark::Kind;

// Looks of the map: a designer's picture, so fixed here rather than content.
constexpr float kPixelsPerUnit = 10;   // a hazard of 1.2 is 12 pixels across
constexpr float kColumnTarget = 4.f / 3.f;  // the picture's shape the columns aim at (a desktop screen)
constexpr int kMaxColumns = 8;
constexpr int kMaxSide = 4096;         // within every GL's frame target
constexpr int kGutter = 44;            // left of each column: ticks and their numbers
constexpr int kMargin = 12;
constexpr int kHeader = 66;            // caption and legend, about
constexpr float kSideMargin = 1.5f;    // world units beside what the level holds
constexpr float kEndMargin = 4;        // before the road's start and past the piñata

const Color kBackground{0.11f, 0.12f, 0.14f};
const Color kText{0.93f, 0.94f, 0.96f};
const Color kDim{0.62f, 0.65f, 0.70f};
const Color kChip{0.05f, 0.06f, 0.08f, 0.78f};
const Color kHazard{1, 1, 1};
const Color kVariantHazard{1, 0.84f, 0.1f};
const Color kOffHazard{0.30f, 0.32f, 0.36f, 0.95f};
const Color kPickup{0.25f, 1, 0.45f};
const Color kShooter{1, 0.3f, 1};
const Color kFinish{1, 1, 1};

struct Bounds {
  glm::vec3 min{std::numeric_limits<float>::max()}, max{std::numeric_limits<float>::lowest()};
  bool Empty() const { return min.x > max.x; }
  void Add(const glm::vec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  void Add(const Bounds& b) {
    if (!b.Empty()) Add(b.min), Add(b.max);
  }
};

// World bounds of the meshes drawn in `o`'s subtree (every mesh with
// `all`, as for hazards that are switched off and draw nothing).
Bounds MeshBounds(const platform::SceneObject& o, bool all) {
  Bounds b;
  o.ForEachInSubtree([&](platform::SceneObject& s) {
    if (!all && !s.ActiveInHierarchy()) return;
    for (platform::MeshRenderer* r : s.GetComponents<platform::MeshRenderer>()) {
      platform::Mesh* mesh = r->SharedMesh();
      if (!mesh) continue;
      const glm::vec3 lo = mesh->BoundsMin(), hi = mesh->BoundsMax();
      const glm::mat4& m = s.GetTransform().LocalToWorld();
      for (int k = 0; k < 8; ++k)
        b.Add(glm::vec3(m * glm::vec4(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z, 1)));
    }
  });
  return b;
}

Mark MarkOf(Kind kind, const platform::SceneObject& o, bool all = false) {
  Bounds b = MeshBounds(o, all);
  if (b.Empty()) {  // nothing drawn: a unit box where it stands
    const glm::vec3 p = o.GetTransform().Position();
    b.Add(p - glm::vec3(0.5f));
    b.Add(p + glm::vec3(0.5f));
  }
  return {kind, o.Name(), b.min, b.max};
}

std::string NameOf(const nlohmann::json& o) {
  const auto n = o.find("name");
  return n != o.end() && n->is_string() ? n->get<std::string>() : "";
}

// The children of the first object named `name` in a scene file's tree;
// null when there is none (the file may have changed since it loaded).
const nlohmann::json* ChildrenOf(const nlohmann::json& scene, const std::string& name) {
  if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array()) return nullptr;
  std::vector<const nlohmann::json*> stack;
  for (const auto& o : scene["objects"]) stack.push_back(&o);
  while (!stack.empty()) {
    const nlohmann::json& o = *stack.back();
    stack.pop_back();
    if (!o.is_object()) continue;
    const auto kids = o.find("children");
    if (kids == o.end() || !kids->is_array()) continue;
    if (NameOf(o) == name) return &*kids;
    for (const auto& c : *kids) stack.push_back(&c);
  }
  return nullptr;
}

// The template of the child named `name` in a list of children; "" when none.
std::string TemplateOf(const nlohmann::json* children, const std::string& name) {
  if (!children) return "";
  for (const auto& c : *children)
    if (c.is_object() && NameOf(c) == name && c.contains("template") && c["template"].is_string())
      return c["template"].get<std::string>();
  return "";
}

std::string WithoutCloneSuffix(std::string name) {
  const std::string clone = "(Clone)";
  if (name.size() > clone.size() && name.ends_with(clone)) name.resize(name.size() - clone.size());
  return name;
}

// The templates the play scene names for the level's content ("levels/d3_c2",
// in the difficulty group played) and piñata ("pinata_barrel"), read from
// the scene file. A group number past the scene's groups is the nearest
// one, as the game keeps it (`f.group` is set to the one played).
void TemplatesOf(const platform::Engine& engine, const std::string& pinata, LevelMapFacts& f) {
  std::string text, error;
  const std::string path = engine.ContentRoot() + "/scenes/" + engine.Settings().playScene + ".json";
  if (!platform::ReadContentFile(path, text, error)) return;
  const nlohmann::json scene = nlohmann::json::parse(text, nullptr, false);
  if (const nlohmann::json* groups = ChildrenOf(scene, "Contents"); groups && !groups->empty()) {
    f.group = std::clamp(f.group, 1, static_cast<int>(groups->size()));
    const nlohmann::json& g = (*groups)[static_cast<size_t>(f.group - 1)];
    if (g.is_object() && g.contains("children") && g["children"].is_array())
      f.contentFile = TemplateOf(&g["children"], f.contentName);
  }
  if (!pinata.empty()) f.pinataFile = TemplateOf(ChildrenOf(scene, "Levels"), pinata);
}

bool GatherFacts(GameplayManager& gm, LevelMapFacts& f, Bounds& world, std::string& error) {
  platform::SceneObject* content = gm.content.Get();
  if (!content) return error = "the play scene has built no level content yet", false;
  f.level = gm.levelN.Value();
  f.group = Quenta::remoteConfig().game_settings.game_hardness;
  f.contentName = WithoutCloneSuffix(content->Name());
  f.roadStartZ = content->GetTransform().Position().z;
  if (havrik::IntegerVariable* s = gm.schemeTaken.Get()) f.scheme = s->Value() + 1;

  // The variant of this try: the clone the manager placed, named after the
  // content's own variant child.
  platform::SceneObject* variant = gm.curContentVariance.Get();
  int index = 0;
  for (platform::Transform* child : content->GetTransform().Children()) {
    if (!flow::IsVariant(child->Object())) continue;
    ++index;
    if (gm.contentVariance.Get() == &child->Object()) f.variant = index;
  }
  f.variantCount = index;

  world.Add(MeshBounds(*content, false));
  if (variant) world.Add(MeshBounds(*variant, false));
  auto inVariant = [&](const platform::SceneObject& o) {
    for (const platform::Transform* t = &o.GetTransform(); t; t = t->Parent())
      if (flow::IsVariant(t->Object())) return true;
    return false;
  };
  content->ForEachInSubtree([&](platform::SceneObject& o) {
    if (inVariant(o)) return;  // the content's own variants are templates; the placed clone is mapped below
    if (o.GetComponent<DeadlyTrap>()) {
      if (o.ActiveInHierarchy()) f.marks.push_back(MarkOf(Kind::Hazard, o));
      else f.marks.push_back(MarkOf(Kind::SwitchedOffHazard, o, true));
    }
    if (!o.ActiveInHierarchy()) return;
    if (o.GetComponent<SizeIncrease>()) f.marks.push_back(MarkOf(Kind::Pickup, o));
    if (o.GetComponent<Shooter>()) f.marks.push_back(MarkOf(Kind::Shooter, o));
    if (o.GetComponent<FinishTrigger>()) f.marks.push_back(MarkOf(Kind::Finish, o));
  });
  if (variant)
    variant->ForEachInSubtree([&](platform::SceneObject& o) {
      if (o.ActiveInHierarchy() && o.GetComponent<DeadlyTrap>()) f.marks.push_back(MarkOf(Kind::VariantHazard, o));
    });
  if (platform::SceneObject* start = content->FindChild("StartPos")) {
    const glm::vec3 p = start->GetTransform().Position();
    f.marks.push_back({Kind::Start, "StartPos", p, p});
  }
  std::string pinata;
  if (PinjattaScript* pig = gm.piggy.Get()) {
    platform::Transform* root = pig->GetTransform().Parent();
    const platform::SceneObject& level = root ? root->Object() : pig->Object();
    pinata = WithoutCloneSuffix(level.Name());
    Bounds b = MeshBounds(level, false);
    if (!b.Empty()) {
      f.marks.push_back({Kind::Pinata, "Pinata", b.min, b.max});
      world.Add(b);
    }
  }
  TemplatesOf(gm.GetEngine(), pinata, f);
  if (world.Empty()) return error = "the level content '" + f.contentName + "' draws nothing", false;
  return true;
}

// Columns of about equal stretches of the road, as many as make the picture
// closest to the shape aimed at; each stretch ends in a gap between marks
// where one is near, so that no hazard or pickup is cut in two. The columns'
// tops are at y 0 until the header is laid out.
LevelMapLayout Lay(const Bounds& world, const std::vector<Mark>& marks) {
  const float xMin = world.min.x - kSideMargin, xMax = world.max.x + kSideMargin;
  const float zMin = world.min.z - kEndMargin, zMax = world.max.z + kEndMargin;
  const float width = xMax - xMin, length = zMax - zMin;
  float ppu = kPixelsPerUnit;
  int best = 1;
  float bestMiss = std::numeric_limits<float>::max();
  for (int n = 1; n <= kMaxColumns; ++n) {
    const float w = n * (width * ppu + kGutter) + 2 * kMargin, h = length / n * ppu + kHeader + 2 * kMargin;
    const float miss = std::abs(std::log(w / h / kColumnTarget));
    if (miss < bestMiss) bestMiss = miss, best = n;
  }
  // A level too large for the frame target at this scale is drawn smaller.
  const float longest = std::max(best * (width * ppu + kGutter), length / best * ppu * 1.1f + kHeader);
  if (longest > kMaxSide - 2 * kMargin) ppu *= (kMaxSide - 2 * kMargin) / longest;
  auto cuts = [&](float z) {
    for (const Mark& m : marks)
      if (m.kind != Kind::Pinata && z > m.min.z - 0.6f && z < m.max.z + 0.6f) return true;
    return false;
  };
  std::vector<float> ends{zMin};
  const float stretch = length / static_cast<float>(best);
  for (int k = 1; k < best; ++k) {
    const float nominal = zMin + stretch * static_cast<float>(k);
    float end = nominal;
    for (float d = 0; d <= stretch * 0.08f; d += 0.25f) {
      if (!cuts(nominal - d)) { end = nominal - d; break; }
      if (!cuts(nominal + d)) { end = nominal + d; break; }
    }
    ends.push_back(std::max(end, ends.back() + 1));
  }
  ends.push_back(std::max(zMax, ends.back() + 1));
  LevelMapLayout layout;
  layout.pixelsPerUnit = ppu;
  const int colW = std::max(1, static_cast<int>(std::lround(width * ppu)));
  int x = kMargin + kGutter;
  for (int k = 0; k < best; ++k) {
    LevelMapLayout::Column c;
    c.z0 = ends[static_cast<size_t>(k)];
    c.z1 = ends[static_cast<size_t>(k) + 1];
    c.width = colW;
    c.height = std::max(1, static_cast<int>(std::lround((c.z1 - c.z0) * ppu)));
    // What the camera sees across, for a picture of these pixels.
    const float half = (c.z1 - c.z0) * 0.5f * static_cast<float>(c.width) / static_cast<float>(c.height);
    c.xMin = (xMin + xMax) * 0.5f - half;
    c.xMax = (xMin + xMax) * 0.5f + half;
    c.x = x;
    c.y = 0;
    layout.columns.push_back(c);
    x += colW + kGutter;
  }
  return layout;
}

void Chip(MapPicture& pic, platform::Font& font, const std::string& text, int x, int y, float size, Color c) {
  const int w = MapPicture::TextWidth(font, text, size);
  pic.FillRect(x - 3, y - 1, x + w + 3, y + static_cast<int>(size) + 1, kChip);
  pic.Text(font, text, x, y, size, c);
}

struct LegendEntry {
  Kind kind;
  std::string words;
};

constexpr int kSign = 12;
constexpr float kLegendText = 15;
constexpr int kLegendLine = 24;
constexpr int kCaptionLine = 36;

// Kind::Start stands for the note on the numbers, which has no sign.
int SignWidth(Kind kind) { return kind == Kind::Start ? 0 : kSign + 8 + (kind == Kind::Shooter ? 30 : 0); }
int EntryWidth(platform::Font& font, const LegendEntry& e) {
  return SignWidth(e.kind) + MapPicture::TextWidth(font, e.words, kLegendText) + 22;
}

std::vector<LegendEntry> Legend(const LevelMapFacts& f) {
  auto has = [&](Kind k) { return std::any_of(f.marks.begin(), f.marks.end(), [&](const Mark& m) { return m.kind == k; }); };
  std::vector<LegendEntry> out{{Kind::Hazard, "hazard"}, {Kind::VariantHazard, "this variant's hazard"}};
  if (has(Kind::SwitchedOffHazard)) out.push_back({Kind::SwitchedOffHazard, "hazard off on this level"});
  out.push_back({Kind::Pickup, "size pickup"});
  if (has(Kind::Shooter)) out.push_back({Kind::Shooter, "shooter, its lane"});
  out.push_back({Kind::Finish, "finish"});
  out.push_back({Kind::Start, "numbers: z from the road's start (a recipe's \"at\"); forward is up"});
  return out;
}

// Rows of the legend in a picture `width` pixels wide.
int LegendRows(platform::Font& font, const std::vector<LegendEntry>& entries, int width) {
  int rows = 1, x = kMargin + 2;
  for (const LegendEntry& e : entries) {
    const int w = EntryWidth(font, e);
    if (x + w > width - kMargin && x > kMargin + 2) ++rows, x = kMargin + 2;
    x += w;
  }
  return rows;
}

void DrawLegend(MapPicture& pic, platform::Font& font, const std::vector<LegendEntry>& entries) {
  int x = kMargin + 2, y = kMargin + kCaptionLine;
  for (const LegendEntry& e : entries) {
    const int w = EntryWidth(font, e);
    if (x + w > pic.Width() - kMargin && x > kMargin + 2) x = kMargin + 2, y += kLegendLine;
    const int s = kSign;
    switch (e.kind) {
      case Kind::Hazard:
      case Kind::VariantHazard:
        pic.FillRect(x, y, x + s, y + s, Color(0.85f, 0.16f, 0.14f));
        pic.Outline(x - 2, y - 2, x + s + 2, y + s + 2, 2, e.kind == Kind::Hazard ? kHazard : kVariantHazard);
        break;
      case Kind::SwitchedOffHazard:
        pic.FillRect(x - 2, y - 2, x + s + 2, y + s + 2, Color(0.78f, 0.82f, 0.92f));  // as on a light road
        pic.Outline(x - 1, y - 1, x + s + 1, y + s + 1, 1, kOffHazard);
        break;
      case Kind::Pickup: pic.Ring({x + s * 0.5f, y + s * 0.5f}, s * 0.5f, 2, kPickup); break;
      case Kind::Shooter:
        pic.Outline(x - 2, y - 2, x + s + 2, y + s + 2, 2, kShooter);
        pic.Line({x + s + 6.f, y + s * 0.5f}, {x + s + 30.f, y + s * 0.5f}, 2, kShooter, 4);
        break;
      case Kind::Finish: pic.FillRect(x - 2, y + s / 2 - 2, x + s + 2, y + s / 2 + 2, kFinish); break;
      default: break;
    }
    pic.Text(font, e.words, x + SignWidth(e.kind), y - 2, kLegendText, kDim);
    x += w;
  }
}

}  // namespace

std::string LevelMapCaption(const LevelMapFacts& f) {
  std::string s = "Level " + std::to_string(f.level);
  if (GameplayManager::IsBossLevel(f.level)) s += " (boss)";
  s += "  \xC2\xB7  " + (f.contentFile.empty() ? f.contentName : f.contentFile + " (" + f.contentName + ")");
  if (f.group > 0) s += ", difficulty group " + std::to_string(f.group);
  if (f.variantCount > 0)
    s += "  \xC2\xB7  variant " + std::to_string(f.variant) + " of " + std::to_string(f.variantCount);
  if (f.scheme > 0) s += "  \xC2\xB7  colour scheme " + std::to_string(f.scheme);
  if (!f.pinataFile.empty()) s += "  \xC2\xB7  pi\xC3\xB1" "ata " + f.pinataFile;
  return s;
}

namespace {

void DrawOverlay(LevelMap& map, platform::Font& font) {
  MapPicture& pic = map.picture;
  const LevelMapLayout& layout = map.layout;
  const LevelMapFacts& f = map.facts;
  const float ppu = layout.pixelsPerUnit;

  // Ticks and numbers along each column: z from the road's start.
  for (const LevelMapLayout::Column& c : layout.columns) {
    pic.Outline(c.x - 1, c.y - 1, c.x + c.width + 1, c.y + c.height + 1, 1, Color(0.4f, 0.42f, 0.46f));
    const int first = static_cast<int>(std::ceil((c.z0 - f.roadStartZ) / 10.f)) * 10;
    for (int z = first; static_cast<float>(z) + f.roadStartZ <= c.z1; z += 10) {
      const float y = static_cast<float>(c.y) + (c.z1 - (static_cast<float>(z) + f.roadStartZ)) * ppu;
      if (y < static_cast<float>(c.y) || y > static_cast<float>(c.y + c.height)) continue;
      const bool major = z % 50 == 0;
      pic.Line({c.x - (major ? 12.f : 6.f), y}, {c.x - 1.f, y}, major ? 2.f : 1.f, kDim);
      {
        const std::string label = std::to_string(z);
        const int w = MapPicture::TextWidth(font, label, 13);
        pic.Text(font, label, c.x - 14 - w, static_cast<int>(y) - 7, 13, major ? kText : kDim);
      }
    }
  }

  // Lanes first, so the marks stay on top of them.
  for (const Mark& m : f.marks) {
    if (m.kind != Kind::Shooter) continue;
    // A shooter fires back up its lane, towards the start.
    const glm::vec3 c = m.Centre();
    for (const LevelMapLayout::Column& col : layout.columns) {
      const float top = std::min(col.z1, m.min.z), bottom = std::max(col.z0, f.roadStartZ);
      if (top <= bottom) continue;
      const glm::vec2 a = layout.WorldToPixel({c.x, 0, std::min(top, col.z1 - 1e-3f)});
      const glm::vec2 b = layout.WorldToPixel({c.x, 0, bottom});
      if (a.x >= 0 && b.x >= 0) pic.Line(a, b, 2, Color(kShooter.r, kShooter.g, kShooter.b, 0.8f), 6);
    }
  }
  for (const Mark& m : f.marks) {
    // Outlines, in every column the thing reaches into (a rail runs on
    // from one column into the next), each clipped to its column.
    const bool outlined = m.kind == Kind::Hazard || m.kind == Kind::VariantHazard ||
                          m.kind == Kind::SwitchedOffHazard || m.kind == Kind::Shooter;
    for (const LevelMapLayout::Column& col : layout.columns) {
      if (!outlined || m.max.z < col.z0 || m.min.z > col.z1) continue;
      const glm::vec2 a = LevelMapLayout::InColumn(col, {m.min.x, 0, m.max.z});
      const glm::vec2 b = LevelMapLayout::InColumn(col, {m.max.x, 0, m.min.z});
      const int x0 = static_cast<int>(std::floor(a.x)), x1 = static_cast<int>(std::ceil(b.x));
      const int y0 = static_cast<int>(std::floor(a.y)), y1 = static_cast<int>(std::ceil(b.y));
      pic.SetClip(col.x - 4, col.y, col.x + col.width + 4, col.y + col.height);
      switch (m.kind) {
        case Kind::Hazard: pic.Outline(x0 - 2, y0 - 2, x1 + 2, y1 + 2, 2, kHazard); break;
        case Kind::VariantHazard: pic.Outline(x0 - 3, y0 - 3, x1 + 3, y1 + 3, 3, kVariantHazard); break;
        case Kind::SwitchedOffHazard:
          pic.Line({x0 - 1.f, y0 - 1.f}, {x1 + 1.f, y0 - 1.f}, 1.5f, kOffHazard, 3);
          pic.Line({x0 - 1.f, y1 + 1.f}, {x1 + 1.f, y1 + 1.f}, 1.5f, kOffHazard, 3);
          pic.Line({x0 - 1.f, y0 - 1.f}, {x0 - 1.f, y1 + 1.f}, 1.5f, kOffHazard, 3);
          pic.Line({x1 + 1.f, y0 - 1.f}, {x1 + 1.f, y1 + 1.f}, 1.5f, kOffHazard, 3);
          break;
        default: pic.Outline(x0 - 3, y0 - 3, x1 + 3, y1 + 3, 2, kShooter); break;
      }
      pic.ClearClip();
    }
    if (outlined) continue;
    const glm::vec2 lo = layout.WorldToPixel({m.min.x, 0, m.Centre().z});
    const glm::vec2 hi = layout.WorldToPixel({m.max.x, 0, m.Centre().z});
    if (lo.x < 0) continue;  // outside the map
    const glm::vec2 centre = layout.WorldToPixel(m.Centre());
    const float halfLen = (m.max.z - m.min.z) * 0.5f * ppu;
    const int x0 = static_cast<int>(std::floor(lo.x)), x1 = static_cast<int>(std::ceil(hi.x));
    switch (m.kind) {
      case Kind::Pickup:
        pic.Ring(centre, std::max(hi.x - lo.x, 2 * halfLen) * 0.5f + 4, 2, kPickup);
        break;
      case Kind::Finish: {
        // Across the whole road, whatever the trigger's own width.
        const LevelMapLayout::Column* col = nullptr;
        for (const auto& c : layout.columns)
          if (centre.x >= c.x && centre.x <= c.x + c.width) col = &c;
        const float left = std::max(static_cast<float>(x0), col ? col->x + 2.f : 0.f);
        const float right = std::min(static_cast<float>(x1), col ? col->x + col->width - 2.f : 1e9f);
        pic.Line({left, centre.y}, {right, centre.y}, 3, kFinish);
        Chip(pic, font, "FINISH", static_cast<int>(right) - MapPicture::TextWidth(font, "FINISH", 14) - 2,
             static_cast<int>(centre.y) - 20, 14, kText);
        break;
      }
      case Kind::Start: Chip(pic, font, "START", static_cast<int>(centre.x) + 12, static_cast<int>(centre.y) - 7, 14, kText); break;
      case Kind::Pinata:
        Chip(pic, font, "PI\xC3\x91" "ATA", x1 + 6, static_cast<int>(centre.y) - 8, 14, kText);
        break;
      default: break;
    }
  }

  pic.Text(font, LevelMapCaption(f), kMargin, kMargin, 21, kText);
  DrawLegend(pic, font, Legend(f));
}

}  // namespace

glm::vec2 LevelMapLayout::InColumn(const Column& c, const glm::vec3& world) {
  const float fx = (world.x - c.xMin) / (c.xMax - c.xMin), fz = (c.z1 - world.z) / (c.z1 - c.z0);
  return {static_cast<float>(c.x) + fx * static_cast<float>(c.width),
          static_cast<float>(c.y) + fz * static_cast<float>(c.height)};
}

glm::vec2 LevelMapLayout::WorldToPixel(const glm::vec3& world) const {
  for (size_t k = 0; k < columns.size(); ++k) {
    const Column& c = columns[k];
    const bool last = k + 1 == columns.size();
    if (world.z < c.z0 || world.z > c.z1 || (!last && world.z == c.z1)) continue;
    return InColumn(c, world);
  }
  return {-1, -1};
}

bool DrawLevelMap(platform::Engine& engine, LevelMap& out, std::string& error) {
  GameplayManager* gm = GameplayManager::Existing();
  if (!gm) return error = "no level to map: the play scene is not running", false;
  platform::RenderSystem& render = engine.System<platform::RenderSystem>();
  if (!render.Drawing()) return error = "no level map without a renderer that draws (a window or a GL context)", false;
  LevelMap map;
  Bounds world;
  if (!GatherFacts(*gm, map.facts, world, error)) return false;
  map.layout = Lay(world, map.facts.marks);
  platform::Font& font = platform::Font::Default();
  const LevelMapLayout::Column& last = map.layout.columns.back();
  const int width = last.x + last.width + kMargin;
  const int header = kCaptionLine + LegendRows(font, Legend(map.facts), width) * kLegendLine;
  int tallest = 0;
  for (LevelMapLayout::Column& c : map.layout.columns) {
    c.y = kMargin + header;
    tallest = std::max(tallest, c.height);
  }
  map.picture = MapPicture(width, kMargin + header + tallest + kMargin, kBackground);

  // One camera looking straight down, moved over each column in turn; it is
  // never enabled, so the screen never draws it. Fog is for the player's
  // view along the road: from above it would grey the whole map.
  platform::SceneObject* eye = engine.CreateObject("LevelMapCamera");
  eye->SetActive(false);
  auto* cam = eye->AddComponent<platform::Camera>();
  cam->orthographic = true;
  cam->backgroundColor = kBackground;
  uint32_t mask = 0xFFFFFFFFu;
  for (const char* hidden : {"UI", "Border"})  // the interface and the frame of the screen around the road
    if (int layer = engine.Settings().LayerIndex(hidden); layer >= 0) mask &= ~(1u << layer);
  cam->cullingMask = platform::LayerMask(mask);
  const float top = world.max.y + 20;
  cam->nearClipPlane = 1;
  cam->farClipPlane = top - world.min.y + 60;  // the ground under the road too
  eye->GetTransform().SetEulerAngles({90, 0, 0});
  platform::RenderSettings& settings = render.Settings();
  const bool fog = settings.fog;
  settings.fog = false;
  // What rides with the player's camera (the backdrop far ahead, the
  // confetti) and the frame fitted around the player's view (the posts and
  // the beam) are the view's dressing, not the level; particles and trails
  // are moments of play.
  std::vector<const platform::Transform*> dressing;
  if (const platform::Camera* mainCamera = platform::Camera::Main()) {
    const platform::Transform* rig = &mainCamera->GetTransform();
    while (rig->Parent()) rig = rig->Parent();
    dressing.push_back(rig);
  }
  for (SetBorders* frame : engine.FindObjectsOfType<SetBorders>()) dressing.push_back(&frame->GetTransform());
  const auto skip = [&dressing](const platform::Component& c) {
    if (c.IsA(platform::ParticleSystem::StaticType()) || c.IsA(platform::TrailRenderer::StaticType())) return true;
    for (const platform::Transform* t = &c.Object().GetTransform(); t; t = t->Parent())
      if (std::find(dressing.begin(), dressing.end(), t) != dressing.end()) return true;
    return false;
  };
  bool drawn = true;
  std::vector<uint8_t> rgba;
  for (const LevelMapLayout::Column& c : map.layout.columns) {
    cam->orthographicSize = (c.z1 - c.z0) * 0.5f;
    eye->GetTransform().SetPosition({(c.xMin + c.xMax) * 0.5f, top, (c.z0 + c.z1) * 0.5f});
    if (!render.RenderToImage(*cam, c.width, c.height, rgba, skip)) {
      drawn = false;
      break;
    }
    map.picture.Paste(rgba, c.width, c.height, c.x, c.y);
  }
  settings.fog = fog;
  engine.Destroy(eye);
  if (!drawn) return error = "the level map could not be drawn (no frame was read back)", false;
  DrawOverlay(map, font);
  out = std::move(map);
  return true;
}

bool WriteLevelMap(platform::Engine& engine, const std::string& path, std::string& error, std::string* caption) {
  LevelMap map;
  if (!DrawLevelMap(engine, map, error)) return false;
  if (caption) *caption = LevelMapCaption(map.facts);
  std::string png;
  if (!platform::Texture::EncodePng(map.picture.Width(), map.picture.Height(), map.picture.Rgba(), png))
    return error = "cannot encode the level map as PNG", false;
  std::string why;
  if (!platform::ReplaceFileText(path, png, why, platform::Devices::WriteInPlace))
    return error = "cannot write the level map: " + why, false;
  return true;
}

}  // namespace game
