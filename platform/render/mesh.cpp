// Mesh geometry: editing, normals, bounds, the built-in primitives and glTF
// loading (tinygltf, images not decoded: materials are the engine's own).
#include "platform/render/mesh.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/base/content_file.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/render/content_path.h"

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

namespace platform {

// Fills a mesh's arrays from one of three sources: its fields, a glTF model or a built-in shape.
// OnEnable() picks the source, and both the shape builder and the model loader collect their
// geometry in a Builder and then move it into the mesh in one go. Normals, texture coordinates and
// triangle indices all refer to positions by index, so the arrays have to be changed together.
// Changes to the arrays raise version_, which marks the data as new. Model files are read through
// callbacks that check where a file lies and how big it is, and their offsets, counts and indices
// are checked before use.
RS_REGISTER(Mesh);

namespace {
// The JSON loader writes vertices and triangles straight into these fields;
// the visitor view of them goes through these records.
}

// The version rises on a visit that only reads too, since the visitor does not say which it did.
// Colours have no field here; SetColors() supplies them.
void Mesh::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("primitive", primitive);
  v.Field("model", model);
  v.Field("vertices", vertices_);
  v.Field("normals", normals_);
  v.Field("uv", uvs_);
  v.Field("triangles", triangles_);
  ++version_;  // fields may be written through the view just handed out
}

// Vertices already present win, so enabling again does not rebuild. A model comes before a
// primitive, and if the model fails to load the mesh stays empty: the primitive is not a fallback.
void Mesh::OnEnable() {
  if (!vertices_.empty()) return;
  if (!model.empty()) LoadGltf(ResolveContentPath(model));
  else if (primitive != PrimitiveType::None) BuildPrimitive(primitive);
}

// The setters replace one array each and do not compare it with the others. Between two calls the
// indices may therefore point past the vertices; Valid() tells whether they do.
void Mesh::SetVertices(std::vector<glm::vec3> vertices) { vertices_ = std::move(vertices); ++version_; }
void Mesh::SetNormals(std::vector<glm::vec3> normals) { normals_ = std::move(normals); ++version_; }
void Mesh::SetUvs(std::vector<glm::vec2> uvs) { uvs_ = std::move(uvs); ++version_; }
void Mesh::SetColors(std::vector<Color> colors) { colors_ = std::move(colors); ++version_; }
void Mesh::SetTriangles(std::vector<int32_t> triangles) { triangles_ = std::move(triangles); ++version_; }
// Leaves `model` and `primitive` alone, so a later OnEnable() finds no vertices and builds the
// mesh from them again.
void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uvs_.clear();
  colors_.clear();
  triangles_.clear();
  ++version_;
}

// Covers the triangle list only: whole triples, with each index inside the vertex array. An empty
// list passes, and the lengths of normals, texture coordinates and colours are not looked at.
bool Mesh::Valid() const {
  if (triangles_.size() % 3 != 0) return false;
  for (int32_t i : triangles_)
    if (i < 0 || i >= static_cast<int32_t>(vertices_.size())) return false;
  return true;
}

// Smooth normals: a vertex gets the normalised sum of the normals of the triangles that use it.
// Vertices at the same place but with different indices are not joined, so an edge between them
// stays hard.
void Mesh::RecalculateNormals() {
  normals_.assign(vertices_.size(), glm::vec3(0.f));
  // The loop indexes vertices_ unchecked, so a bad triangle list is skipped whole and each normal
  // ends as the fallback below.
  if (Valid()) {
    for (size_t t = 0; t + 2 < triangles_.size(); t += 3) {
      int a = triangles_[t], b = triangles_[t + 1], c = triangles_[t + 2];
      // Left at its full length, which is twice the triangle's area, so large triangles weigh
      // more: one of area 2 adds a vector of length 4, one of area 0.5 a vector of length 1.
      glm::vec3 n = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
      normals_[a] += n;
      normals_[b] += n;
      normals_[c] += n;
    }
  }
  for (glm::vec3& n : normals_) {
    float len = glm::length(n);
    // Vertices in no triangle, or whose sum cancels out, would divide by zero; they get -Z
    // instead.
    n = len > 1e-12f ? n / len : glm::vec3(0, 0, -1);
  }
  ++version_;
}

// Walks all vertices on each call. An empty mesh gives the origin for both corners, a box of no
// size.
glm::vec3 Mesh::BoundsMin() const {
  glm::vec3 m(0.f);
  // Starting from a real vertex keeps the origin out of the box: vertices at x = 3 and x = 5 give
  // a minimum of 3, not 0.
  if (!vertices_.empty()) m = vertices_[0];
  for (auto& v : vertices_) m = glm::min(m, v);
  return m;
}
glm::vec3 Mesh::BoundsMax() const {
  glm::vec3 m(0.f);
  if (!vertices_.empty()) m = vertices_[0];
  for (auto& v : vertices_) m = glm::max(m, v);
  return m;
}

// --- primitives ------------------------------------------------------------------
// Triangles wind clockwise seen from outside (the left-handed convention of
// the engine); the renderer draws both sides, so winding only matters for
// normals, which are given explicitly.

namespace {
// Geometry under construction. Add() keeps v, n and uv the same length and returns the new
// vertex's index, which is what t stores.
struct Builder {
  std::vector<glm::vec3> v, n;
  std::vector<glm::vec2> uv;
  std::vector<int32_t> t;
  int Add(glm::vec3 p, glm::vec3 normal, glm::vec2 tex) {
    v.push_back(p);
    n.push_back(normal);
    uv.push_back(tex);
    return static_cast<int>(v.size()) - 1;
  }
  // Corners go round the edge in order; the two triangles share the diagonal from a to c.
  void Quad(int a, int b, int c, int d) { t.insert(t.end(), {a, b, c, a, c, d}); }
};

// A flat rectangle around `center`, where u and w are half its sides. It faces cross(w, u), so
// swapping the two or negating one turns it round. Its four vertices are its own, which gives a
// cube sharp edges.
void AddFace(Builder& b, glm::vec3 center, glm::vec3 u, glm::vec3 w) {
  glm::vec3 n = glm::normalize(glm::cross(w, u));
  int a = b.Add(center - u - w, n, {0, 0});
  int c = b.Add(center - u + w, n, {0, 1});
  int d = b.Add(center + u + w, n, {1, 1});
  int e = b.Add(center + u - w, n, {1, 0});
  b.Quad(a, c, d, e);
}

// Revolved profile around Y: rings of (radius, y, normal) from bottom to top.
void Revolve(Builder& b, const std::vector<glm::vec3>& profile, const std::vector<glm::vec2>& normals, int segments) {
  // Indices count from here, so the surface can be added to a builder that already holds vertices.
  int start = static_cast<int>(b.v.size());
  for (size_t r = 0; r < profile.size(); ++r) {
    // The first column is repeated at the end, with u = 1 instead of 0; otherwise the last strip
    // would run the texture backwards. 24 segments make 25 vertices per ring.
    for (int s = 0; s <= segments; ++s) {
      float a = glm::two_pi<float>() * s / segments;
      float ca = std::cos(a), sa = std::sin(a);
      glm::vec3 p(profile[r].x * ca, profile[r].y, profile[r].x * sa);
      glm::vec3 n(normals[r].x * ca, normals[r].y, normals[r].x * sa);
      float len = glm::length(n);
      // The profile's z is not a position but the ring's v texture coordinate.
      b.Add(p, len > 0 ? n / len : glm::vec3(0, 1, 0), {static_cast<float>(s) / segments, profile[r].z});
    }
  }
  int stride = segments + 1;
  for (size_t r = 0; r + 1 < profile.size(); ++r)
    for (int s = 0; s < segments; ++s) {
      int a = start + static_cast<int>(r) * stride + s;
      // From ring r up to ring r + 1 and back, which winds the triangles to agree with the outward
      // normals when the profile runs from bottom to top.
      b.Quad(a, a + stride, a + stride + 1, a + 1);
    }
}

// A disc closing a cylinder's end. It has its own rim vertices, because the side's vertices at the
// same places carry sideways normals.
void Cap(Builder& b, float y, float radius, bool up, int segments) {
  glm::vec3 n(0, up ? 1.f : -1.f, 0);
  int c = b.Add({0, y, 0}, n, {0.5f, 0.5f});
  int first = static_cast<int>(b.v.size());
  for (int s = 0; s <= segments; ++s) {
    float a = glm::two_pi<float>() * s / segments;
    b.Add({radius * std::cos(a), y, radius * std::sin(a)}, n, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  for (int s = 0; s < segments; ++s) {
    // The rim runs from +X towards +Z, so the upper and lower discs need opposite orders for their
    // winding to agree with their normals.
    if (up) b.t.insert(b.t.end(), {c, first + s + 1, first + s});
    else b.t.insert(b.t.end(), {c, first + s, first + s + 1});
  }
}
}  // namespace

// Replaces all geometry; None leaves the mesh empty. Cube and Quad have sides of 1, the sphere a
// diameter of 1, the cylinder and capsule a height of 2 and a diameter of 1, and the plane
// measures 10 by 10 in XZ.
void Mesh::BuildPrimitive(PrimitiveType type) {
  Builder b;
  const int seg = 24;
  switch (type) {
    case PrimitiveType::None:
      break;
    case PrimitiveType::Cube:
      AddFace(b, {0, 0, -0.5f}, {0.5f, 0, 0}, {0, 0.5f, 0});
      AddFace(b, {0, 0, 0.5f}, {-0.5f, 0, 0}, {0, 0.5f, 0});
      AddFace(b, {0.5f, 0, 0}, {0, 0, 0.5f}, {0, 0.5f, 0});
      AddFace(b, {-0.5f, 0, 0}, {0, 0, -0.5f}, {0, 0.5f, 0});
      AddFace(b, {0, 0.5f, 0}, {0.5f, 0, 0}, {0, 0, 0.5f});
      AddFace(b, {0, -0.5f, 0}, {0.5f, 0, 0}, {0, 0, -0.5f});
      break;
    case PrimitiveType::Sphere: {
      std::vector<glm::vec3> prof;
      std::vector<glm::vec2> nor;
      const int rings = 16;
      for (int r = 0; r <= rings; ++r) {
        // From -90 to +90 degrees, pole to pole. A pole is a full ring of radius about zero, so
        // its vertices coincide but keep their own u.
        float phi = glm::pi<float>() * (static_cast<float>(r) / rings - 0.5f);
        prof.push_back({0.5f * std::cos(phi), 0.5f * std::sin(phi), static_cast<float>(r) / rings});
        nor.push_back({std::cos(phi), std::sin(phi)});
      }
      Revolve(b, prof, nor, seg);
      break;
    }
    case PrimitiveType::Cylinder:
      Revolve(b, {{0.5f, -1, 0}, {0.5f, 1, 1}}, {{1, 0}, {1, 0}}, seg);
      Cap(b, 1, 0.5f, true, seg);
      Cap(b, -1, 0.5f, false, seg);
      break;
    case PrimitiveType::Capsule: {
      std::vector<glm::vec3> prof;
      std::vector<glm::vec2> nor;
      const int half = 8;
      for (int r = 0; r <= half; ++r) {  // lower hemisphere
        float phi = glm::half_pi<float>() * (static_cast<float>(r) / half - 1.f);
        prof.push_back({0.5f * std::cos(phi), -0.5f + 0.5f * std::sin(phi), static_cast<float>(r) / (2 * half + 1)});
        nor.push_back({std::cos(phi), std::sin(phi)});
      }
      // The equator is added a second time, at y = 0.5 instead of -0.5; Revolve() joins the two
      // rings into the straight middle. The 18 rings take v = 0/17 to 8/17 below and 9/17 to 17/17
      // above.
      for (int r = 0; r <= half; ++r) {  // upper hemisphere
        float phi = glm::half_pi<float>() * (static_cast<float>(r) / half);
        prof.push_back({0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi), static_cast<float>(r + half + 1) / (2 * half + 1)});
        nor.push_back({std::cos(phi), std::sin(phi)});
      }
      Revolve(b, prof, nor, seg);
      break;
    }
    case PrimitiveType::Plane: {
      const int cells = 10;
      for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
          b.Add({-5.f + x, 0, -5.f + z}, {0, 1, 0}, {static_cast<float>(x) / cells, static_cast<float>(z) / cells});
      for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
          // Rows hold 11 vertices for 10 cells. The cell at x = 2, z = 1 has a = 13, with 24 and
          // 25 in the next row and 14 beside it.
          int a = z * (cells + 1) + x;
          b.Quad(a, a + cells + 1, a + cells + 2, a + 1);
        }
      break;
    }
    case PrimitiveType::Quad:
      AddFace(b, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0});
      break;
  }
  vertices_ = std::move(b.v);
  normals_ = std::move(b.n);
  uvs_ = std::move(b.uv);
  // Old colours belonged to the old vertices and would not match the new count.
  colors_.clear();
  triangles_ = std::move(b.t);
  ++version_;
}

// Built on first request and kept until the program ends. Callers share the one mesh per type, so
// an edit through this reference shows everywhere it is used.
Mesh& Mesh::Builtin(PrimitiveType type) {
  static std::map<PrimitiveType, std::unique_ptr<Mesh>> cache;
  auto& slot = cache[type];
  if (!slot) {
    slot = std::make_unique<Mesh>();
    slot->SetName(std::string("builtin ") + std::to_string(static_cast<int>(type)));
    slot->BuildPrimitive(type);
  }
  return *slot;
}

// --- glTF --------------------------------------------------------------------------

namespace {
// True when `count` elements of `size` bytes, `stride` apart, from byte
// `viewOffset + offset` lie inside a buffer of `bufferSize` bytes. Written
// without sums or products that could wrap: a file's counts and offsets are
// anything up to 2^64.
bool ElementsFit(size_t viewOffset, size_t offset, size_t stride, size_t size, size_t count, size_t bufferSize) {
  if (count == 0) return true;
  // The order matters: the first test keeps the subtraction in the second from wrapping.
  if (viewOffset > bufferSize || offset > bufferSize - viewOffset) return false;
  size_t room = bufferSize - viewOffset - offset;  // bytes from the first element on
  if (size > room) return false;
  // The last element needs only `size` bytes, not a whole stride. With 80 bytes of room and
  // 12-byte elements packed tightly, 68 / 12 = 5, so up to 6 fit. `stride` must not be zero; the
  // callers see to that.
  return count - 1 <= (room - size) / stride;
}

// Copies float vectors out of a buffer. T must be exactly `components` packed floats, as glm::vec2
// and glm::vec3 are. After a false return `out` may already be resized, so its contents must not
// be used.
template <class T>
bool ReadAccessor(const tinygltf::Model& m, int index, int components, std::vector<T>& out) {
  if (index < 0 || index >= static_cast<int>(m.accessors.size())) return false;
  const tinygltf::Accessor& acc = m.accessors[index];
  if (acc.bufferView < 0 || acc.bufferView >= static_cast<int>(m.bufferViews.size())) return false;
  const tinygltf::BufferView& view = m.bufferViews[acc.bufferView];
  if (view.buffer < 0 || view.buffer >= static_cast<int>(m.buffers.size())) return false;
  const auto& data = m.buffers[view.buffer].data;
  int compSize = tinygltf::GetComponentSizeInBytes(acc.componentType);
  int nComp = tinygltf::GetNumComponentsInType(acc.type);
  if (compSize <= 0 || nComp != components) return false;
  // A stride of zero means tightly packed in glTF.
  size_t stride = view.byteStride ? view.byteStride : static_cast<size_t>(compSize * nComp);
  if (!ElementsFit(view.byteOffset, acc.byteOffset, stride, static_cast<size_t>(compSize * nComp), acc.count, data.size()))
    return false;
  size_t base = view.byteOffset + acc.byteOffset;
  out.resize(acc.count);
  for (size_t i = 0; i < acc.count; ++i) {
    const unsigned char* p = data.data() + base + stride * i;
    float* dst = reinterpret_cast<float*>(&out[i]);
    for (int c = 0; c < nComp; ++c) {
      if (acc.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) return false;
      std::memcpy(&dst[c], p + c * 4, 4);
    }
  }
  return true;
}

// Widens 1-, 2- or 4-byte indices to 32 bits. It does not compare them with the vertex count;
// LoadGltf() does.
bool ReadIndices(const tinygltf::Model& m, int index, std::vector<int32_t>& out) {
  if (index < 0 || index >= static_cast<int>(m.accessors.size())) return false;
  const tinygltf::Accessor& acc = m.accessors[index];
  if (acc.bufferView < 0 || acc.bufferView >= static_cast<int>(m.bufferViews.size())) return false;
  const tinygltf::BufferView& view = m.bufferViews[acc.bufferView];
  if (view.buffer < 0 || view.buffer >= static_cast<int>(m.buffers.size())) return false;
  const auto& data = m.buffers[view.buffer].data;
  int size = tinygltf::GetComponentSizeInBytes(acc.componentType);
  if (size != 1 && size != 2 && size != 4) return false;
  size_t stride = view.byteStride ? view.byteStride : static_cast<size_t>(size);
  if (!ElementsFit(view.byteOffset, acc.byteOffset, stride, static_cast<size_t>(size), acc.count, data.size()))
    return false;
  size_t base = view.byteOffset + acc.byteOffset;
  out.resize(acc.count);
  for (size_t i = 0; i < acc.count; ++i) {
    const unsigned char* p = data.data() + base + stride * i;
    uint32_t v = 0;
    if (size == 1) v = p[0];
    else if (size == 2) { uint16_t s; std::memcpy(&s, p, 2); v = s; }
    else std::memcpy(&v, p, 4);
    // Values from 2^31 up turn negative here and are caught by the caller's unsigned comparison.
    out[i] = static_cast<int32_t>(v);
  }
  return true;
}
}  // namespace

namespace {
// The model file and the content folder its buffers must stay inside.
struct GltfFiles {
  std::string model;
  std::filesystem::path root;
};

constexpr std::uintmax_t kMaxModelFileBytes = 256ull * 1024 * 1024;

// Makes a path absolute and resolves "." and ".." in its text, so that differently spelled paths
// can be compared.
std::filesystem::path Normal(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(p, ec);
  return (ec ? p : absolute).lexically_normal();
}

bool InsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const std::filesystem::path rel = Normal(path).lexically_relative(Normal(folder));
  // For the folder "content", "content/a/../b.bin" gives "b.bin" and passes, while
  // "content/../b.bin" gives "../b.bin" and does not. An empty result means that no relative path
  // exists.
  return !rel.empty() && *rel.begin() != "..";
}

// Every file the loader reads goes through the engine's reader (regular
// files only, a size limit); a buffer's URI may not lead out of the content
// folder.
bool ReadGltfFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  const GltfFiles& files = *static_cast<const GltfFiles*>(user);
  // The model file itself may lie anywhere, since `model` can name it directly; the folder rule is
  // for the files it refers to.
  if (path != files.model && !InsideFolder(path, files.root)) {
    if (err) *err += "'" + path + "' lies outside the content folder " + files.root.string() + "\n";
    return false;
  }
  std::string error;
  if (!ReadContentBytes(path, *out, error, kMaxModelFileBytes)) {
    if (err) *err += error + "\n";
    return false;
  }
  return true;
}

tinygltf::FsCallbacks GltfCallbacks(GltfFiles& files) {
  tinygltf::FsCallbacks cb{};
  // Found or not is for the reader to say, with the reason.
  cb.FileExists = [](const std::string& path, void*) {
    std::error_code ec;
    // Only a definite "not found" counts as missing. Other failures go on to the reader, which can
    // report the cause.
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
  };
  // The library's own expansion runs the shell's word expansion on the URI.
  cb.ExpandFilePath = [](const std::string& path, void*) { return path; };
  cb.ReadWholeFile = ReadGltfFile;
  cb.WriteWholeFile = [](std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "models are never written\n";
    return false;
  };
  // Only a pointer is kept, so `files` must outlive the loading.
  cb.user_data = &files;
  return cb;
}
}  // namespace

// Merges the triangle primitives of the file's first mesh into this one. The members are assigned
// only after all checks pass, so a failed load leaves the old geometry in place.
bool Mesh::LoadGltf(const std::string& file) {
  tinygltf::Model model;
  tinygltf::TinyGLTF loader;
  std::string err, warn;
  Engine* engine = Engine::CurrentOrNull();
  GltfFiles files{file, engine ? engine->Config().contentRoot : std::string("content")};
  loader.SetFsCallbacks(GltfCallbacks(files));
  bool binary = file.size() > 4 && file.substr(file.size() - 4) == ".glb";
  bool ok = binary ? loader.LoadBinaryFromFile(&model, &err, &warn, file)
                   : loader.LoadASCIIFromFile(&model, &err, &warn, file);
  if (!ok || model.meshes.empty()) {
    Log::Error("Mesh '" + Id() + "': cannot load model '" + file + "'" + (err.empty() ? "" : " (" + err + ")"), this);
    return false;
  }
  Builder b;
  for (const tinygltf::Primitive& prim : model.meshes[0].primitives) {
    // A mode of -1 is one the file did not set, and glTF's default is triangles.
    if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) continue;
    auto pos = prim.attributes.find("POSITION");
    if (pos == prim.attributes.end()) continue;
    std::vector<glm::vec3> p, n;
    std::vector<glm::vec2> uv;
    std::vector<int32_t> idx;
    if (!ReadAccessor(model, pos->second, 3, p)) {
      Log::Error("Mesh '" + Id() + "': malformed positions in '" + file + "'", this);
      return false;
    }
    auto nit = prim.attributes.find("NORMAL");
    // Unreadable normals or texture coordinates do not fail the load: normals are then computed
    // and texture coordinates become zero. Unreadable positions or indices do fail it.
    if (nit != prim.attributes.end() && !ReadAccessor(model, nit->second, 3, n)) n.clear();
    auto tit = prim.attributes.find("TEXCOORD_0");
    if (tit != prim.attributes.end() && !ReadAccessor(model, tit->second, 2, uv)) uv.clear();
    if (prim.indices >= 0) {
      if (!ReadIndices(model, prim.indices, idx)) {
        Log::Error("Mesh '" + Id() + "': malformed indices in '" + file + "'", this);
        return false;
      }
    } else {
      // Without indices, each three vertices in turn form a triangle.
      for (size_t i = 0; i < p.size(); ++i) idx.push_back(static_cast<int32_t>(i));
    }
    // A primitive's indices start at 0, so they are shifted past the vertices of the primitives
    // before it.
    int base = static_cast<int>(b.v.size());
    for (size_t i = 0; i < p.size(); ++i) {
      // glTF is right-handed; mirror X into the engine's left-handed space.
      glm::vec3 normal = i < n.size() ? glm::vec3(-n[i].x, n[i].y, n[i].z) : glm::vec3(0.f);
      b.Add({-p[i].x, p[i].y, p[i].z}, normal, i < uv.size() ? uv[i] : glm::vec2(0.f));
    }
    for (int32_t i : idx)
      if (static_cast<uint32_t>(i) >= p.size()) {  // unsigned: indices past 2^31 read as negative
        Log::Error("Mesh '" + Id() + "': index " + std::to_string(static_cast<uint32_t>(i)) + " past the " +
                       std::to_string(p.size()) + " vertices in '" + file + "'",
                   this);
        return false;
      }
    // One or two indices left over at the end are dropped, so the list stays in whole triples.
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
      // The mirror flips the winding back.
      b.t.insert(b.t.end(), {base + idx[i], base + idx[i + 2], base + idx[i + 1]});
    }
    // A normal list of the wrong length is discarded whole; the zeros mark the vertices for the
    // recalculation below.
    if (n.size() != p.size()) {
      for (size_t i = 0; i < p.size(); ++i) b.n[base + i] = glm::vec3(0.f);
    }
  }
  if (b.t.empty()) {
    Log::Error("Mesh '" + Id() + "': no triangles in '" + file +
                   "' (the first mesh needs a triangle primitive with positions)",
               this);
    return false;
  }
  vertices_ = std::move(b.v);
  normals_ = std::move(b.n);
  uvs_ = std::move(b.uv);
  triangles_ = std::move(b.t);
  bool anyZero = false;
  for (auto& nn : normals_) anyZero |= glm::dot(nn, nn) < 1e-12f;
  // One zero normal is enough to recompute them all, including those the file supplied. This has
  // to come after the moves, as it works on the members.
  if (anyZero) RecalculateNormals();
  ++version_;
  return true;
}

}  // namespace platform
