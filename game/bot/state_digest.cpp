#include "game/bot/state_digest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/flow/gameplay_manager.h"
#include "havrik/core/script_obj_variable.h"
#include "platform/core/engine.h"
#include "platform/scene/json_fields.h"
#include "platform/physics/rigidbody.h"

namespace game {
namespace {

// Exact text of a float: its bits, with the two zeros made one.
std::string Bits(float v) {
  // -0 compares equal to 0, so this turns its bits 80000000 into 00000000; 1.0 gives 3f800000.
  if (v == 0) v = 0;
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  char buf[12];
  std::snprintf(buf, sizeof buf, "%08x", b);
  return buf;
}

std::string Vec(const glm::vec3& v) { return Bits(v.x) + ' ' + Bits(v.y) + ' ' + Bits(v.z); }

std::string PathOf(const platform::Transform& t) {
  std::string path = t.Object().Name();
  // Climbs to the root, putting each parent in front: a body C under B under A gives A/B/C.
  for (const platform::Transform* p = t.Parent(); p; p = p->Parent()) path = p->Object().Name() + '/' + path;
  return path;
}

}  // namespace

std::string StateDigest::Describe(platform::Engine& engine) {
  std::vector<std::string> bodies;
  for (auto* body : engine.FindObjectsOfType<platform::Rigidbody>(true)) {
    const platform::Transform& t = body->GetTransform();
    glm::quat q = t.Rotation();
    bodies.push_back("body " + PathOf(t) + ": " + Vec(t.Position()) + " | " + Bits(q.x) + ' ' + Bits(q.y) + ' ' +
                     Bits(q.z) + ' ' + Bits(q.w) + " | " + Vec(body->Velocity()) + " | " + Vec(body->AngularVelocity()));
  }
  // Bodies sharing a path keep their engine order, which a replay repeats.
  std::stable_sort(bodies.begin(), bodies.end());
  std::string text;
  for (auto& b : bodies) text += b + '\n';
  for (platform::Asset* a : engine.Assets().All())
    if (a->IsA<havrik::ScriptObj_Variable>()) text += "var " + a->Name() + ": " + platform::WriteFields(*a).dump() + '\n';
  // Without a manager the level line is left out, and the digest covers bodies and variables
  // alone.
  if (GameplayManager* gm = GameplayManager::Existing()) {
    text += "level " + std::to_string(gm->levelN.Value()) + " try " + std::to_string(gm->levelTry.Value()) + " money " +
            std::to_string(gm->money.Value()) + " played " + std::to_string(gm->playedLvlN) + " ended " +
            std::to_string(gm->ended) + " lost " + std::to_string(gm->endedLost) + " flying " +
            std::to_string(gm->flying) + '\n';
  }
  return text;
}

std::string StateDigest::Compute(platform::Engine& engine) {
  std::string text = Describe(engine);
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  // Each byte is mixed in turn, so the order of lines matters; the unsigned product wraps at 64
  // bits by design.
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

}  // namespace game
