// Data assets of the renderer: textures, sprites, materials, the shader
// catalogue, render settings and animation clips. Pixel decoding goes
// through stb_image; nothing here touches the GPU.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#include <stb_image.h>
#include <stb_image_write.h>

#include "platform/base/content_file.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/render/animation_clip.h"
#include "platform/render/content_path.h"
#include "platform/render/material.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_system.h"
#include "platform/render/shader_set.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"
#include "platform/object/scene_object.h"

namespace platform {

RS_REGISTER(Texture);
RS_REGISTER(Sprite);
RS_REGISTER(Material);
RS_REGISTER(AnimationClip);

// An absolute path comes back unchanged; a relative one is joined to the current engine's content
// root. With no engine the root is "content", so "ui/a.png" becomes "content/ui/a.png".
std::string ResolveContentPath(const std::string& path) {
  std::filesystem::path p(path);
  if (p.is_absolute()) return path;
  Engine* e = Engine::CurrentOrNull();
  std::string root = e ? e->Config().contentRoot : std::string("content");
  return (std::filesystem::path(root) / p).string();
}

// --- Texture -------------------------------------------------------------------

void Texture::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  // Only the description of the picture passes through here; the pixels are not a field and come
  // later, from EnsureLoaded or SetPixels.
  v.Field("path", path);
  v.Field("filter", filter);
  v.Field("wrap", wrap);
}

namespace {
// The PNG decoder hands a chunk of image data of no bytes to a null buffer;
// no picture needs one, so such a file is refused before decoding.
bool PngChunksSound(const unsigned char* bytes, size_t size, std::string& error) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size < 8 || std::memcmp(bytes, kSignature, 8) != 0) return true;  // not a PNG: the decoder says what it is
  for (size_t at = 8; at + 8 <= size;) {
    // PNG lengths are big-endian, so the bytes are put together by hand, whatever the byte order
    // of the machine.
    const uint32_t length = (uint32_t(bytes[at]) << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
    const bool idat = std::memcmp(bytes + at + 4, "IDAT", 4) == 0;
    if (idat && length == 0) return error = "an empty image data chunk", false;
    // Nothing after IEND matters, and a length that runs past the end of the data leaves no next
    // header to find. The check subtracts from size, so a huge length cannot wrap the sum.
    if (std::memcmp(bytes + at + 4, "IEND", 4) == 0 || length > size - at - 8) break;
    // The 12 bytes are length, type and checksum, which the length does not count. A header chunk
    // at 8 with 13 bytes of data puts the next chunk at 8 + 12 + 13 = 33.
    at += 12 + static_cast<size_t>(length);
  }
  return true;
}
}  // namespace

// Checks run from cheap to costly: byte count, PNG chunks, header size, then the full decode. On
// failure error is set and rgba is left as it was, but width and height may already hold the
// header's values, so use them only after true.
bool Texture::DecodeMemory(const unsigned char* bytes, size_t size, int maxSide, int& width, int& height,
                           std::vector<uint8_t>& rgba, std::string& error) {
  // stb_image takes the length as an int, so larger sizes must be turned away before the cast
  // below.
  if (size == 0 || size > static_cast<size_t>(std::numeric_limits<int>::max())) {
    error = size == 0 ? "empty file" : "file too large";
    return false;
  }
  const int length = static_cast<int>(size);
  if (!PngChunksSound(bytes, size, error)) return false;
  // The header's size is checked before anything is decoded: a small file
  // may claim a picture of gigabytes.
  int channels = 0;
  if (!stbi_info_from_memory(bytes, length, &width, &height, &channels)) {
    const char* why = stbi_failure_reason();
    error = why && *why ? why : "not an image";
    return false;
  }
  if (width <= 0 || height <= 0 || width > maxSide || height > maxSide) {
    error = "image of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels is larger than the limit of " + std::to_string(maxSide) + " (maxTextureSize)";
    return false;
  }
  // The final 4 makes stb_image deliver RGBA whatever the file holds; channels still reports the
  // file's own count. The size of rgba and SetPixels both rely on four bytes per pixel.
  stbi_uc* data = stbi_load_from_memory(bytes, length, &width, &height, &channels, 4);
  if (!data) {
    const char* why = stbi_failure_reason();
    error = why && *why ? why : "unreadable";
    return false;
  }
  // The cast makes the whole product size_t: 30000 x 30000 x 4 is 3.6 billion, too much for an
  // int. The pixels are copied out because the buffer belongs to stb_image and is freed next.
  rgba.assign(data, data + static_cast<size_t>(width) * height * 4);
  stbi_image_free(data);
  return true;
}

// The byte limit is applied while reading the file, and maxSide to the picture's sides afterwards,
// so both a big file and a small file with a big picture are refused.
bool Texture::DecodeFile(const std::string& file, int& width, int& height, std::vector<uint8_t>& rgba,
                         std::string& error, int maxSide) {
  std::vector<unsigned char> bytes;
  if (!ReadContentBytes(file, bytes, error, kMaxImageFileBytes)) return false;
  return DecodeMemory(bytes.data(), bytes.size(), maxSide, width, height, rgba, error);
}

// png is emptied first, so a refused size leaves it empty. rgba must hold exactly width * height *
// 4 bytes, in rows without padding.
bool Texture::EncodePng(int width, int height, const std::vector<uint8_t>& rgba, std::string& png) {
  png.clear();
  if (width < 1 || height < 1 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    return false;
  // The encoder hands its output to this callback, which appends, so the result is right even if
  // it arrives in several pieces.
  auto append = [](void* out, void* data, int size) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  return stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4) != 0;
}

// A value that is missing, not an integer or out of range gives the default rather than the
// nearest allowed value: 0 means kDefaultMaxTextureSize, not 1. ReadRenderSettings refuses the
// same range with an error instead.
int Texture::SizeLimit(const ProjectSettings& settings) {
  const nlohmann::json& render = settings.Section("render");
  auto it = render.find("maxTextureSize");
  if (it == render.end() || !it->is_number_integer()) return kDefaultMaxTextureSize;
  const int64_t v = it->get<int64_t>();
  return v < 1 || v > kLargestTextureSize ? kDefaultMaxTextureSize : static_cast<int>(v);
}

// Loads on first use. Pixels already present, also those given through SetPixels, count as loaded,
// and the file is then not read.
bool Texture::EnsureLoaded() {
  if (!pixels_.empty()) return true;
  if (triedLoad_ || path.empty()) return false;
  // Set before the attempt, so a file that cannot be read is tried and logged once, not on every
  // call. An empty path returns earlier and leaves the flag alone, so a path filled in later can
  // still load.
  triedLoad_ = true;
  std::string file = ResolveContentPath(path);
  std::string error;
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  Engine* engine = Engine::CurrentOrNull();
  const int limit = engine ? SizeLimit(engine->Settings()) : kDefaultMaxTextureSize;
  if (!DecodeFile(file, w, h, rgba, error, limit)) {
    Log::Error("Texture '" + Id() + "': cannot read '" + file + "' (" + error + ")", this);
    return false;
  }
  SetPixels(w, h, std::move(rgba));
  return true;
}

// Takes over a whole RGBA picture. Data of the wrong size is logged and refused, with the old
// picture and version_ kept; accepted data raises version_, by which a copy made earlier can be
// seen to be out of date.
void Texture::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
    Log::Error("Texture '" + Id() + "': pixel data does not match its size", this);
    return;
  }
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  ++version_;
}

// --- Sprite --------------------------------------------------------------------

void Sprite::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("texture", texture);
  v.Field("rect", rect);
  v.Field("pivot", pivot);
  v.Field("pixelsPerUnit", pixelsPerUnit);
}

// The rect is x, y, width, height in pixels, with y counted from the top row. One without a
// positive width and height stands for the whole texture, which is why the texture is loaded
// before its size is asked for.
glm::vec4 Sprite::PixelRect() const {
  Texture* t = texture.Get();
  if (t) t->EnsureLoaded();
  float tw = t ? static_cast<float>(t->Width()) : 0.f, th = t ? static_cast<float>(t->Height()) : 0.f;
  if (rect.z <= 0 || rect.w <= 0) return {0, 0, tw, th};
  return rect;
}

// Gives left, bottom, right, top. Without a usable texture it is the full 0 to 1 range, which also
// keeps the divisions below from dividing by zero.
glm::vec4 Sprite::UvRect() const {
  Texture* t = texture.Get();
  if (!t || !t->EnsureLoaded() || t->Width() == 0 || t->Height() == 0) return {0, 0, 1, 1};
  glm::vec4 r = PixelRect();
  float tw = static_cast<float>(t->Width()), th = static_cast<float>(t->Height());
  // Pixel rows are top first while v = 0 is the bottom row on the GPU (the
  // device flips rows on upload), so the rect's bottom edge is 1 - (y + h).
  return {r.x / tw, 1.f - (r.y + r.w) / th, (r.x + r.z) / tw, 1.f - r.y / th};
}

// A rect of 200 x 50 pixels at 100 pixels per unit is 2 x 0.5 units. A pixelsPerUnit that is not
// positive counts as 100, and a sprite without any pixels measures 1 x 1.
glm::vec2 Sprite::WorldSize() const {
  glm::vec4 r = PixelRect();
  float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100.f;
  if (r.z <= 0 || r.w <= 0) return {1, 1};
  return {r.z / ppu, r.w / ppu};
}

// --- Shaders -------------------------------------------------------------------

namespace {
// Indexed by the value of ShaderKind, so the order must follow the enum and each kind before Count
// needs an entry; with fewer, Find and Name would read past the end. AllNames repeats the list by
// hand and must be changed along with it.
const char* const kShaderNames[] = {"lit", "unlit", "backdrop", "sprite", "ui", "particle", "trail"};
}

// The match is exact, including case. On a miss out is left untouched, which Material::Kind relies
// on for its fallback.
bool ShaderSet::Find(std::string_view name, ShaderKind& out) {
  for (int i = 0; i < static_cast<int>(ShaderKind::Count); ++i)
    if (name == kShaderNames[i]) {
      out = static_cast<ShaderKind>(i);
      return true;
    }
  return false;
}

const char* ShaderSet::Name(ShaderKind kind) {
  int i = static_cast<int>(kind);
  return i >= 0 && i < static_cast<int>(ShaderKind::Count) ? kShaderNames[i] : "";
}

BlendMode ShaderSet::DefaultBlend(ShaderKind kind) {
  switch (kind) {
    case ShaderKind::Lit:
    case ShaderKind::Unlit:
      return BlendMode::Opaque;
    // A kind added later lands here and blends by alpha unless it is given a case above.
    default:
      return BlendMode::Alpha;
  }
}

const char* ShaderSet::AllNames() { return "lit, unlit, backdrop, sprite, ui, particle, trail"; }

// --- Material ------------------------------------------------------------------

void Material::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("shader", shader);
  v.Field("blend", blend);
  v.Field("renderQueue", renderQueue);
  v.Field("colors", colors);
  v.Field("floats", floats);
  v.Field("ints", ints);
  v.Field("textures", textures);
}

// Only reports the bad name and leaves the field as it is; the fallback to 'lit' happens in Kind
// each time it is asked.
void Material::OnEnable() {
  ShaderKind k;
  if (!ShaderSet::Find(shader, k))
    Log::Error("Material '" + Id() + "', field 'shader': unknown shader '" + shader + "' (known: " +
                   ShaderSet::AllNames() + "); drawing it as 'lit'",
               this);
}

namespace {
// The first entry of a name wins, for reading and writing alike, so a later duplicate from the
// data is never reached. The pointer is into the vector and does not outlive a push_back; it is
// const when the list is.
template <class List>
auto* FindProp(List& list, std::string_view name) {
  for (auto& p : list)
    if (p.name == name) return &p;
  // The cast gives both returns the same type, as auto needs. The list[0] inside decltype is not
  // evaluated, so an empty list is fine.
  return static_cast<decltype(&list[0])>(nullptr);
}
}  // namespace

// The four lists are separate, so one name may stand in several of them with different kinds of
// value.
bool Material::HasProperty(std::string_view name) const {
  return FindProp(colors, name) || FindProp(floats, name) || FindProp(ints, name) || FindProp(textures, name);
}
bool Material::HasColor(std::string_view name) const { return FindProp(colors, name) != nullptr; }

// A missing colour reads as white, while missing floats and ints read as 0 and textures as null.
// HasColor tells a missing colour from one that is really white.
Color Material::GetColor(std::string_view name) const {
  auto* p = FindProp(colors, name);
  return p ? p->value : Color::White();
}
// Changes the entry or adds it. As in the other setters, version_ rises even when the value is the
// same as before.
void Material::SetColor(std::string_view name, const Color& value) {
  if (auto* p = FindProp(colors, name)) p->value = value;
  else colors.push_back({std::string(name), value});
  ++version_;
}
float Material::GetFloat(std::string_view name) const {
  auto* p = FindProp(floats, name);
  return p ? p->value : 0.f;
}
void Material::SetFloat(std::string_view name, float value) {
  if (auto* p = FindProp(floats, name)) p->value = value;
  else floats.push_back({std::string(name), value});
  ++version_;
}
int32_t Material::GetInt(std::string_view name) const {
  auto* p = FindProp(ints, name);
  return p ? p->value : 0;
}
void Material::SetInt(std::string_view name, int32_t value) {
  if (auto* p = FindProp(ints, name)) p->value = value;
  else ints.push_back({std::string(name), value});
  ++version_;
}
Texture* Material::GetTexture(std::string_view name) const {
  auto* p = FindProp(textures, name);
  return p ? p->value.Get() : nullptr;
}
void Material::SetTexture(std::string_view name, Texture* value) {
  if (auto* p = FindProp(textures, name)) p->value = value;
  else textures.push_back({std::string(name), Ref<Texture>(value)});
  ++version_;
}

// Takes over the same fields that VisitFields lists, so a new one belongs in both. version_ is
// raised, not copied: the other material's number might equal this one's and hide the change.
// Copying onto itself changes nothing.
void Material::CopyPropertiesFrom(const Material& other) {
  if (&other == this) return;
  shader = other.shader;
  blend = other.blend;
  renderQueue = other.renderQueue;
  colors = other.colors;
  floats = other.floats;
  ints = other.ints;
  textures = other.textures;
  ++version_;
}

ShaderKind Material::Kind() const {
  // Find leaves k alone for an unknown name, so such a material counts as Lit.
  ShaderKind k = ShaderKind::Lit;
  ShaderSet::Find(shader, k);
  return k;
}

// A blend set on the material wins; Default asks the shader. With Default, "sprite" gives Alpha,
// and an unknown shader gives Opaque because Kind turns it into Lit.
BlendMode Material::EffectiveBlend() const {
  return blend == BlendMode::Default ? ShaderSet::DefaultBlend(Kind()) : blend;
}

// --- Render settings -------------------------------------------------------------

void RenderSettings::VisitFields(FieldVisitor& v) {
  v.Field("fog", fog);
  v.Field("fogColor", fogColor);
  v.Field("fogDensity", fogDensity);
  v.Field("ambientSkyColor", ambientSkyColor);
  v.Field("ambientEquatorColor", ambientEquatorColor);
  v.Field("ambientGroundColor", ambientGroundColor);
  v.Field("lightDirection", lightDirection);
  v.Field("lightColor", lightColor);
  v.Field("lightIntensity", lightIntensity);
  v.Field("debugLines", debugLines);
  // Texture::SizeLimit looks this name up directly in the project's "render" section, so renaming
  // it here means renaming it there.
  v.Field("maxTextureSize", maxTextureSize);
}

RenderSettings& RenderSettings::Of(Engine& engine) { return engine.System<RenderSystem>().Settings(); }
// Uses Engine::Current, not CurrentOrNull as the texture code does, so there is no fallback here
// for having no engine.
RenderSettings& RenderSettings::Current() { return Of(Engine::Current()); }

// --- Animation clips -------------------------------------------------------------

namespace {
// Each X, Y, Z group must stay together and in this order: Apply subtracts the group's first value
// to get the axis index, so ScaleZ - ScaleX = 2 picks the z component.
enum class AnimProp { PosX, PosY, PosZ, ScaleX, ScaleY, ScaleZ, RotX, RotY, RotZ, Active, Unknown };
AnimProp ParseAnimProp(std::string_view p) {
  static const std::pair<const char*, AnimProp> table[] = {
      {"localPosition.x", AnimProp::PosX},    {"localPosition.y", AnimProp::PosY},
      {"localPosition.z", AnimProp::PosZ},    {"localScale.x", AnimProp::ScaleX},
      {"localScale.y", AnimProp::ScaleY},     {"localScale.z", AnimProp::ScaleZ},
      {"localEulerAngles.x", AnimProp::RotX}, {"localEulerAngles.y", AnimProp::RotY},
      {"localEulerAngles.z", AnimProp::RotZ}, {"active", AnimProp::Active}};
  for (auto& [name, prop] : table)
    if (p == name) return prop;
  return AnimProp::Unknown;
}
}  // namespace

void AnimationClip::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("length", length);
  v.Field("loop", loop);
  v.Field("curves", curves);
}

// Names the bad curves but keeps them in the list; Apply passes over them.
void AnimationClip::OnEnable() {
  for (size_t i = 0; i < curves.size(); ++i)
    if (ParseAnimProp(curves[i].property) == AnimProp::Unknown)
      Log::Error("AnimationClip '" + Id() + "', curves[" + std::to_string(i) + "].property: unknown '" +
                     curves[i].property + "'",
                 this);
}

// time goes to the curves as given; length and loop are not looked at here, so wrapping or
// stopping is up to the caller. Curves run in list order, so the later of two on the same property
// wins. Empty curves and paths without a child are skipped without a message.
void AnimationClip::Apply(SceneObject& root, float time, EulerHints* hints) const {
  for (const AnimationCurveBinding& b : curves) {
    if (b.curve.Empty()) continue;
    SceneObject* target = b.path.empty() ? &root : root.FindChild(b.path);
    if (!target) continue;
    float value = b.curve.Evaluate(time);
    Transform& t = target->GetTransform();
    AnimProp prop = ParseAnimProp(b.property);
    switch (prop) {
      case AnimProp::PosX: case AnimProp::PosY: case AnimProp::PosZ: {
        // Reading the whole vector and writing one component back leaves the other two axes as
        // they were, so each axis can have its own curve or none.
        glm::vec3 p = t.LocalPosition();
        p[static_cast<int>(prop) - static_cast<int>(AnimProp::PosX)] = value;
        t.SetLocalPosition(p);
        break;
      }
      case AnimProp::ScaleX: case AnimProp::ScaleY: case AnimProp::ScaleZ: {
        glm::vec3 s = t.LocalScale();
        s[static_cast<int>(prop) - static_cast<int>(AnimProp::ScaleX)] = value;
        t.SetLocalScale(s);
        break;
      }
      case AnimProp::RotX: case AnimProp::RotY: case AnimProp::RotZ: {
        // A first visit creates an entry with zero angles and the identity rotation. It then
        // counts as kept only if the transform is unturned, where zero angles are right; otherwise
        // the angles are read from the transform.
        EulerHint* hint = hints ? &(*hints)[target->InstanceId()] : nullptr;
        // For unit quaternions the dot product is the cosine of half the angle between them, so
        // this limit lets about 0.16 degrees pass as unchanged. Any larger turn by other code
        // drops the kept angles.
        bool kept = hint && glm::dot(hint->written, t.LocalRotation()) > 1.f - 1e-6f;
        glm::vec3 e = kept ? hint->degrees : t.LocalEulerAngles();
        // With {100, 0, 0} kept, a y curve at 30 gives {100, 30, 0}. Put into another triple for
        // the same rotation, the 30 would give a different pose.
        e[static_cast<int>(prop) - static_cast<int>(AnimProp::RotX)] = value;
        t.SetLocalEulerAngles(e);
        // The rotation is read back from the transform, so the next comparison is with what it
        // really holds. Later curves on the same object in this pass also start from this entry.
        if (hint) *hint = {e, t.LocalRotation()};
        break;
      }
      case AnimProp::Active:
        // The root itself is never switched, so an "active" curve with an empty path has no
        // effect. Hiding the root would disable an Animator on it, which starts over when shown
        // again.
        if (target != &root) target->SetActive(value >= 0.5f);
        break;
      case AnimProp::Unknown:
        break;
    }
  }
}

}  // namespace platform

#include "platform/scene/json_fields.h"
#include "platform/render/json_settings.h"

namespace platform {

// Works on a copy, so out changes only when both the reading and the range check succeed; on
// failure error is set and the settings in use stay whole.
bool ReadRenderSettings(const nlohmann::json& section, const ProjectSettings& project, RenderSettings& out,
                        std::string& error) {
  JsonFieldReader reader(project);
  // Starting from the present settings rather than defaults means a field the reader does not
  // write keeps its current value.
  RenderSettings copy = out;
  if (!reader.ReadValue(section, MakeFieldRef(copy), "render")) {
    error = reader.Error();
    return false;
  }
  // A size of 0 is an error here and refuses the whole section, including its valid fields.
  if (copy.maxTextureSize < 1 || copy.maxTextureSize > Texture::kLargestTextureSize) {
    error = "render: field 'maxTextureSize': " + std::to_string(copy.maxTextureSize) + " is outside 1 to " +
            std::to_string(Texture::kLargestTextureSize);
    return false;
  }
  out = copy;
  return true;
}

}  // namespace platform
