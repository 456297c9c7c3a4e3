// Scene components of the renderer: cameras and their conversions, lights,
// renderers (material sharing and private copies), trails, world texts and
// animators. They register with the render system while active and enabled.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/render/trail_renderer.h"
#include "platform/object/scene_object.h"

namespace platform {

// Connects scene components to the render system and holds their own logic. Cameras convert points
// between pixels, viewport and world from their transform and lens fields. Renderers use a shared
// material or mesh until a caller asks for a private copy, which the renderer then owns and
// removes from the asset store when it is replaced through the setter or destroyed. Trails and
// animators do not read a clock: Sample() and Advance() are given the time and update the recorded
// points or the pose.
RS_REGISTER(Camera);
RS_REGISTER(Light);
RS_REGISTER(Renderer);
RS_REGISTER(MeshRenderer);
RS_REGISTER(SpriteRenderer);
RS_REGISTER(TrailRenderer);
RS_REGISTER(TextMesh);
RS_REGISTER(Animator);

namespace {
void Enlist(Component* c) { c->GetEngine().System<RenderSystem>().Register(c); }
// Looks the system up with FindSystem, so disabling a component when there is no render system
// does nothing.
void Delist(Component* c) {
  if (RenderSystem* rs = c->GetEngine().FindSystem<RenderSystem>()) rs->Unregister(c);
}
}  // namespace

// --- Camera ----------------------------------------------------------------------

void Camera::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("fieldOfView", fieldOfView);
  v.Field("nearClipPlane", nearClipPlane);
  v.Field("farClipPlane", farClipPlane);
  v.Field("orthographic", orthographic);
  v.Field("orthographicSize", orthographicSize);
  v.Field("backgroundColor", backgroundColor);
  v.Field("clearFlags", clearFlags);
  v.Field("depth", depth);
  v.Field("cullingMask", cullingMask);
  v.Field("viewportRect", viewportRect);
}
void Camera::OnEnable() { Enlist(this); }
void Camera::OnDisable() { Delist(this); }

// Gives null both without a current engine and without a render system, so callers must check the
// result.
Camera* Camera::Main() {
  Engine* e = Engine::CurrentOrNull();
  if (!e) return nullptr;
  RenderSystem* rs = e->FindSystem<RenderSystem>();
  return rs ? rs->MainCamera() : nullptr;
}

int Camera::PixelWidth() const {
  // The size is at least one pixel, even for a viewport rectangle of zero width. Aspect() and the
  // screen conversions divide by these sizes and depend on that.
  return std::max(1, static_cast<int>(std::lround(GetEngine().System<RenderSystem>().ScreenSize().x * viewportRect.z)));
}
int Camera::PixelHeight() const {
  return std::max(1, static_cast<int>(std::lround(GetEngine().System<RenderSystem>().ScreenSize().y * viewportRect.w)));
}
float Camera::Aspect() const { return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight()); }

glm::mat4 Camera::ViewMatrix() const {
  const Transform& t = GetTransform();
  // Built from position and rotation alone, so a scaled camera object does not stretch the view.
  // The point conversions below leave scale out in the same way.
  glm::mat4 world = glm::translate(glm::mat4(1.f), t.Position()) * glm::mat4_cast(t.Rotation());
  return glm::inverse(world);
}

glm::mat4 Camera::ProjectionMatrix() const {
  // Keeps the near plane above zero and the far plane beyond it, since the projection divides by
  // their distance. With both fields at 0 the planes become 0.0001 and 0.0011.
  float n = std::max(nearClipPlane, 1e-4f), f = std::max(farClipPlane, n + 1e-3f);
  if (orthographic) {
    // The height is fixed and the width follows the aspect: size 5 at 2:1 shows 20 by 10 units.
    float h = orthographicSize, w = h * Aspect();
    return glm::orthoLH_NO(-w, w, -h, h, n, f);
  }
  // Left-handed to match +Z forward, with clip depth from -1 to 1. The angle is kept below 180
  // degrees, where the tangent has no finite value.
  return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 0.01f, 179.f)), Aspect(), n, f);
}

glm::vec3 Camera::ScreenToViewportPoint(const glm::vec3& s) const {
  glm::ivec2 screen = GetEngine().System<RenderSystem>().ScreenSize();
  // The camera's rectangle may start away from the screen corner. On a screen 1000 pixels wide
  // with rectangle x 0.5 and width 0.5, pixel 750 gives (750 - 500) / 500 = 0.5. Pixels outside
  // the rectangle give values below 0 or above 1.
  float x0 = viewportRect.x * screen.x, y0 = viewportRect.y * screen.y;
  return {(s.x - x0) / PixelWidth(), (s.y - y0) / PixelHeight(), s.z};
}

glm::vec3 Camera::ViewportToScreenPoint(const glm::vec3& v) const {
  glm::ivec2 screen = GetEngine().System<RenderSystem>().ScreenSize();
  // Uses the same offset and rounded pixel sizes as ScreenToViewportPoint(), so the two undo each
  // other.
  float x0 = viewportRect.x * screen.x, y0 = viewportRect.y * screen.y;
  return {x0 + v.x * PixelWidth(), y0 + v.y * PixelHeight(), v.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& v) const {
  float ndcX = v.x * 2.f - 1.f, ndcY = v.y * 2.f - 1.f;
  glm::vec3 local;
  if (orthographic) {
    // Without perspective, the sideways offset does not depend on depth.
    local = {ndcX * orthographicSize * Aspect(), ndcY * orthographicSize, v.z};
  } else {
    // Half the view height grows with depth as tan(fov / 2) * depth. At 90 degrees and depth 10,
    // the top edge (v.y = 1) lies 10 units above the axis. At depth 0 every viewport point falls
    // on the camera position.
    float th = std::tan(glm::radians(fieldOfView) * 0.5f);
    local = {ndcX * th * Aspect() * v.z, ndcY * th * v.z, v.z};
  }
  const Transform& t = GetTransform();
  return t.Position() + t.Rotation() * local;
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& w) const {
  const Transform& t = GetTransform();
  // Undoes ViewportToWorldPoint(): first into camera space, then divided by the half extents of
  // the view at that depth.
  glm::vec3 local = glm::inverse(t.Rotation()) * (w - t.Position());
  if (orthographic)
    return {(local.x / (orthographicSize * Aspect()) + 1.f) * 0.5f, (local.y / orthographicSize + 1.f) * 0.5f, local.z};
  float th = std::tan(glm::radians(fieldOfView) * 0.5f);
  // Avoids dividing by zero for points level with the camera; the returned depth is still the real
  // one. Behind the camera the negative depth mirrors x and y, so callers must check that z is
  // positive before trusting them.
  float z = std::abs(local.z) > 1e-6f ? local.z : 1e-6f;
  return {(local.x / (z * th * Aspect()) + 1.f) * 0.5f, (local.y / (z * th) + 1.f) * 0.5f, local.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& w) const { return ViewportToScreenPoint(WorldToViewportPoint(w)); }

Ray Camera::ViewportPointToRay(const glm::vec3& v) const {
  // The same lower limit as in ProjectionMatrix(). It also keeps the near point off the camera
  // position, from which the perspective direction is measured. The z of the argument is ignored.
  float n = std::max(nearClipPlane, 1e-4f);
  glm::vec3 nearPoint = ViewportToWorldPoint({v.x, v.y, n});
  // Orthographic rays run parallel along the view direction, while perspective rays fan out from
  // the camera position.
  glm::vec3 dir = orthographic ? GetTransform().Forward() : nearPoint - GetTransform().Position();
  float len = glm::length(dir);
  return {nearPoint, len > 0 ? dir / len : GetTransform().Forward()};
}

Ray Camera::ScreenPointToRay(const glm::vec3& s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

// --- Light -----------------------------------------------------------------------

void Light::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("color", color);
  v.Field("intensity", intensity);
}
void Light::OnEnable() { Enlist(this); }
void Light::OnDisable() { Delist(this); }

// --- Renderer --------------------------------------------------------------------

void Renderer::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("material", material);
}
void Renderer::OnEnable() { Enlist(this); }
void Renderer::OnDisable() { Delist(this); }
void Renderer::OnDestroy() {
  // Only the private copy is removed; a shared material may be in use by other renderers.
  if (Material* own = ownCopy_.Get()) GetEngine().Assets().Remove(own);
}

void Renderer::SetSharedMaterial(Material* m) {
  // Any argument other than the private copy, null included, discards that copy. Passing the copy
  // itself back keeps it alive.
  if (Material* own = ownCopy_.Get(); own && own != m) GetEngine().Assets().Remove(own);
  if (ownCopy_.Get() != m) ownCopy_.Reset();
  material = m;
}

Material* Renderer::GetMaterial() {
  // The copy is reused while it is still the material in place, so repeated calls return the same
  // object and keep earlier edits.
  if (Material* own = ownCopy_.Get(); own && material.Get() == own) return own;
  Material* shared = material.Get();
  if (!shared) return nullptr;
  auto* copy = static_cast<Material*>(GetEngine().Assets().Duplicate(*shared));
  // If no copy could be made, the caller receives the shared material, and changes to it affect
  // its other users.
  if (!copy) return shared;
  copy->SetName(shared->Name() + " (Instance)");
  // Both handles must point to the copy: one marks it as owned, the other puts it into use, and
  // the test at the top compares them.
  ownCopy_ = copy;
  material = copy;
  return copy;
}

// --- MeshRenderer ----------------------------------------------------------------

void MeshRenderer::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("mesh", mesh);
  v.Field("primitive", primitive);
}

Mesh* MeshRenderer::SharedMesh() const {
  // An assigned mesh takes precedence over the primitive. Clearing it with SetSharedMesh(nullptr)
  // brings the primitive back.
  if (Mesh* m = mesh.Get()) return m;
  return primitive == PrimitiveType::None ? nullptr : &Mesh::Builtin(primitive);
}

void MeshRenderer::SetSharedMesh(Mesh* m) {
  if (Mesh* own = ownCopy_.Get(); own && own != m) GetEngine().Assets().Remove(own);
  if (ownCopy_.Get() != m) ownCopy_.Reset();
  mesh = m;
}

Mesh* MeshRenderer::GetMesh() {
  if (Mesh* own = ownCopy_.Get(); own && mesh.Get() == own) return own;
  Mesh* copy = GetEngine().Assets().Create<Mesh>();
  // Has to be read before `mesh` is set to the copy, or SharedMesh() would return the new empty
  // mesh. Built-in primitives are copied as well, so edits do not reach the shared one. With no
  // source, the result is an empty mesh to fill.
  if (Mesh* shared = SharedMesh()) {
    copy->SetVertices(shared->Vertices());
    copy->SetNormals(shared->Normals());
    copy->SetUvs(shared->Uvs());
    copy->SetColors(shared->Colors());
    copy->SetTriangles(shared->Triangles());
    copy->SetName(shared->Name() + " (Instance)");
  } else {
    copy->SetName(Object().Name() + " mesh");
  }
  ownCopy_ = copy;
  mesh = copy;
  return copy;
}

void MeshRenderer::OnDestroy() {
  // The base class removes the private material copy; the ownCopy_ below is a separate handle for
  // the mesh.
  Super::OnDestroy();
  if (Mesh* own = ownCopy_.Get()) GetEngine().Assets().Remove(own);
}

// --- SpriteRenderer ----------------------------------------------------------------

void SpriteRenderer::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("sprite", sprite);
  v.Field("color", color);
  v.Field("flipX", flipX);
  v.Field("flipY", flipY);
  v.Field("sortingOrder", sortingOrder);
}

// --- TrailRenderer -----------------------------------------------------------------

void TrailRenderer::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("time", time);
  v.Field("startWidth", startWidth);
  v.Field("endWidth", endWidth);
  v.Field("minVertexDistance", minVertexDistance);
  v.Field("colorGradient", colorGradient);
  v.Field("emitting", emitting);
}

void TrailRenderer::OnEnable() {
  Super::OnEnable();
  // Old points are dropped so that an object moved while disabled does not draw a streak from its
  // former place.
  points_.clear();
}

// Points are stored oldest first, so the scan for expired ones can stop at the first that is still
// alive; `now` must not run backwards between calls. With time 2 and now 4, a point born at 1 goes
// and one born at 3.5 stays.
void TrailRenderer::Sample(double now) {
  double life = std::max(time, 0.f);
  size_t dead = 0;
  while (dead < points_.size() && now - points_[dead].born > life) ++dead;
  if (dead) points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(dead));
  // Comes after the expiry, so a trail that stops emitting still shrinks away.
  if (!emitting) return;
  glm::vec3 p = GetTransform().Position();
  // The lower limit keeps an object at rest from adding a point per call when minVertexDistance is
  // 0.
  if (points_.empty() || glm::distance(points_.back().position, p) >= std::max(minVertexDistance, 1e-4f))
    points_.push_back({p, now});
}

// --- TextMesh ------------------------------------------------------------------------

void TextMesh::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("text", text);
  v.Field("font", font);
  v.Field("fontSize", fontSize);
  v.Field("characterSize", characterSize);
  v.Field("lineSpacing", lineSpacing);
  v.Field("anchor", anchor);
  v.Field("color", color);
}

// --- Animator ------------------------------------------------------------------------

void Animator::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("states", states);
  v.Field("defaultState", defaultState);
  v.Field("speed", speed);
}

// Every enabling starts the default state afresh, so a title shown again
// plays its entrance again; Play after the enabling still picks the pose.
void Animator::OnEnable() {
  Enlist(this);
  if (!states.empty()) {
    const AnimatorState* s = Find(defaultState);
    // An empty defaultState quietly means the first state. A name that matches nothing also starts
    // the first state, but is logged.
    if (!s && !defaultState.empty())
      Log::Error("Animator on '" + Object().Name() + "', field 'defaultState': no state named '" + defaultState +
                     "'; starting '" + states.front().name + "'",
                 this);
    current_ = s ? s->name : states.front().name;
    time_ = 0;
  }
}
void Animator::OnDisable() { Delist(this); }

// The first match wins, so a later state with the same name cannot be reached. The pointer refers
// into `states` and is valid only until that list changes.
const AnimatorState* Animator::Find(std::string_view name) const {
  for (const AnimatorState& s : states)
    if (s.name == name) return &s;
  return nullptr;
}

bool Animator::HasState(std::string_view state) const { return Find(state) != nullptr; }

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
  (void)layer;
  const AnimatorState* s = Find(state);
  // An unknown name leaves the current state and its time as they were.
  if (!s) {
    Log::Error("Animator on '" + Object().Name() + "': no state named '" + std::string(state) + "'", this);
    return;
  }
  current_ = s->name;
  // The lower limit keeps the division and fmod elsewhere from meeting a zero length; a state
  // without a clip counts as one second long.
  float length = s->clip ? std::max(s->clip->length, 1e-6f) : 1.f;
  // The start is a fraction of the clip: 0.5 in a clip of length 2 starts at 1. A value that is
  // not finite starts at the beginning.
  time_ = std::isfinite(normalizedTime) ? normalizedTime * length : 0.f;
  // The pose is applied at once rather than at the next Advance().
  if (s->clip)
    s->clip->Apply(Object(), s->clip->loop ? std::fmod(std::max(time_, 0.f), length) : std::clamp(time_, 0.f, length),
                   &eulerHints_);
}

float Animator::NormalizedTime() const {
  const AnimatorState* s = Find(current_);
  if (!s || !s->clip) return 0;
  // Not wrapped for looping clips: time 5 in a clip of length 2 gives 2.5, so the whole part
  // counts finished passes.
  return time_ / std::max(s->clip->length, 1e-6f);
}

void Animator::Advance(float dt) {
  const AnimatorState* s = Find(current_);
  if (!s || !s->clip) return;
  float length = std::max(s->clip->length, 1e-6f);
  // The running time is stored without limits and fitted to the clip only for sampling. At time 5
  // and length 2, a looping clip samples 1 and any other holds its end at 2. Negative times, from
  // a negative speed, sample the start.
  time_ += dt * speed * s->speed;
  float t = s->clip->loop ? std::fmod(std::max(time_, 0.f), length) : std::clamp(time_, 0.f, length);
  s->clip->Apply(Object(), t, &eulerHints_);
}

}  // namespace platform
