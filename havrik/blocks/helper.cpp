/*
 * Walks the scene hierarchy, looks up objects by path, turns angles and vectors into rotations,
 * and starts or stops one-shot sounds. The walks hand each visited object to a callback and follow
 * the live hierarchy, so what the callback changes affects the rest of the walk. Rotations about z
 * all end in EulerZ, which converts degrees to the radians glm expects. Path lookup and sound
 * playing need a current engine and give null without one.
 */
#include "havrik/blocks/helper.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "havrik/blocks/ddraw.h"
#include "platform/core/engine.h"
#include "platform/base/random.h"

namespace havrik {

float Helper::crnd() { return platform::Random::Global().Value() - 0.5f; }

glm::vec2 Helper::rndVec() {
  glm::vec2 v(crnd(), crnd());
  const float len = glm::length(v);
  // A zero vector has no direction and would divide by zero, so it becomes (1, 0).
  return len > 0 ? v / len : glm::vec2(1, 0);
}

void Helper::RunActionToChildren(platform::SceneObject& parent, const ObjectAction& action) {
  auto& t = parent.GetTransform();
  // Children are taken by index, so the action should not remove or reorder them: the index moves
  // on regardless.
  for (int i = 0; i < t.ChildCount(); ++i) action(t.GetChild(i)->Object());
}

void Helper::RunActionToAllChildren(platform::SceneObject& parent, const ObjectAction& action) {
  auto& t = parent.GetTransform();
  for (int i = 0; i < t.ChildCount(); ++i) {
    platform::SceneObject& child = t.GetChild(i)->Object();
    // The action runs before the descent, so children it adds to this child are visited too. It
    // must leave the child alive, since the next line uses it.
    action(child);
    RunActionToAllChildren(child, action);
  }
}

void Helper::DoFunctionForAllChilds(platform::Transform& t, float f, const void_transformfloat& func) {
  for (int i = 0; i < t.ChildCount(); ++i) {
    platform::Transform& child = *t.GetChild(i);
    // The same f reaches every depth, and the starting transform itself is not passed to func.
    func(child, f);
    DoFunctionForAllChilds(child, f, func);
  }
}

void Helper::RunActionToAllParents(platform::SceneObject& startPoint, const ObjectAction& action) {
  // The next parent is read after the action returns, so an action that moves the object changes
  // the rest of the climb.
  for (platform::Transform* p = startPoint.GetTransform().Parent(); p; p = p->Parent()) action(p->Object());
}

bool Helper::isDirectParent(const platform::SceneObject& a, const platform::SceneObject& b) {
  for (const platform::Transform* t = &b.GetTransform(); t; t = t->Parent())
    if (&t->Object() == &a) return true;
  return false;
}

bool Helper::isThereInheritance(const platform::TypeInfo& t, std::string_view typeName) {
  if (t.name == typeName) return true;
  const platform::TypeInfo* b = t.base;
  for (int i = 0; b && i < 7; ++i, b = b->base) {
    // Tested before the name, so a base with "System." in its name ends the search even when it is
    // the one asked for. The starting type is exempt.
    if (b->name.find("System.") != std::string::npos) return false;
    if (b->name == typeName) return true;
  }
  return false;
}

platform::Transform* Helper::GetParent(const std::string& path, std::string& parentPath) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    parentPath.clear();
    return nullptr;
  }
  // Written even when the lookup then fails, so the caller gets the path text either way. "/A/B/C"
  // gives "/A/B", then looks for root "A" and its child "B"; "/A" gives an empty path and null.
  parentPath = path.substr(0, slash);
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (!engine || parentPath.empty()) return nullptr;
  std::string p = parentPath[0] == '/' ? parentPath.substr(1) : parentPath;
  const size_t first = p.find('/');
  platform::SceneObject* root = engine->Find(p.substr(0, first));
  if (!root) return nullptr;
  if (first == std::string::npos) return &root->GetTransform();
  platform::SceneObject* o = root->FindChild(p.substr(first + 1));
  return o ? &o->GetTransform() : nullptr;
}

glm::vec2 Helper::RotateVector(const glm::vec2& v, float ang) {
  const float c = std::cos(ang * kDeg2Rad), s = std::sin(ang * kDeg2Rad);
  return {v.x * c - v.y * s, v.y * c + v.x * s};
}

glm::vec2 Helper::AngleVec(float ang, float scale) {
  return glm::vec2(std::cos(ang * kDeg2Rad), std::sin(ang * kDeg2Rad)) * scale;
}

glm::quat Helper::RotateTo(const glm::vec2& v, float shift) {
  return EulerZ(std::atan2(v.y, v.x) / kDeg2Rad + shift);
}

glm::quat Helper::RotateTo(const Vector2z& v, float shift, float k) {
  // The factor k scales the shift as well as the angle: v pointing along z is 90 degrees, so shift
  // 10 and k -1 turn by -100 about the y axis.
  return glm::angleAxis(k * (std::atan2(v.z, v.x) / kDeg2Rad + shift) * kDeg2Rad, glm::vec3(0, 1, 0));
}

glm::quat Helper::EulerZ(float z) { return glm::angleAxis(z * kDeg2Rad, glm::vec3(0, 0, 1)); }

void Helper::RotToTar(float& ang, float tar, float delta) {
  if (ang < 0) ang += 360.f;
  if (ang > 360.f) ang -= 360.f;
  // Only a negative target is wrapped, so tar is expected between -360 and 360.
  const float t = tar < 0 ? tar + 360.f : tar;
  if (std::fabs(ang - t) < delta) {
    ang = t;
    return;
  }
  float dir = ang < t ? 1.f : -1.f;
  // A gap over 180 means the way through zero is shorter. From 350 to 10 with delta 5 the gap is
  // 340, so the direction flips to plus and the result is 355.
  if (std::fabs(t - ang) > 180.f) dir = -dir;
  ang += dir * delta;
}

void Helper::UpdateLine(platform::Transform& line, const glm::vec2& start, const glm::vec2& end, float lineWidth,
                        bool global) {
  const glm::vec2 mid = (start + end) * 0.5f;
  if (global)
    line.SetPosition({mid.x, mid.y, 0});
  else
    line.SetLocalPosition({mid.x, mid.y, 0});
  line.SetRotation(RotateTo(end - start, 0));
  // The length goes into the x scale, so the line object should be one unit long along x. From (0,
  // 0) to (3, 4) it sits at (1.5, 2) with scale 5.
  line.SetLocalScale({glm::length(end - start), lineWidth, 1});
}

platform::SceneObject* Helper::PlaySound(const platform::AudioClip& clip, float volume) {
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (!engine) return nullptr;
  platform::SceneObject* snd = engine->CreateObject("snd");
  // Removal is scheduled up front, so the object goes away without the caller's help, even if the
  // sound is stopped early.
  engine->Destroy(snd, clip.Length() + 0.1f);
  auto* source = snd->AddComponent<platform::AudioSource>();
  source->clip = clip;
  source->Play();
  source->SetVolume(volume);
  if (platform::SceneObject* cam = engine->Find("MainCamera")) {
    snd->GetTransform().SetParent(&cam->GetTransform(), false);
    snd->GetTransform().SetLocalPosition({0, 0, 0});
  }
  return snd;
}

void Helper::StopSound(platform::SceneObject* object) {
  if (!object) return;
  if (auto* source = object->GetComponent<platform::AudioSource>()) source->Stop();
}

void Helper::DrawPointZ(const glm::vec3& pos, const platform::Color& c, float time) {
  DDraw::DrawLine(pos, pos + glm::vec3(0, 0, 100), c, time);
}

void Helper::DrawPointY(const glm::vec3& pos, const platform::Color& c, float time) {
  DDraw::DrawLine(pos, pos + glm::vec3(0, 100, 0), c, time);
}

}  // namespace havrik
