// Renderer assets read from files and data, with no GPU: glTF meshes, PNG
// textures and sprites, animation clips played through an animator, and
// the errors bad data must give (one logged error naming the asset and the
// file or field, and no crash). Fixtures are written into a fresh temporary
// content folder by each test: tiny PNGs through stb_image_write and glTF
// files with their buffer embedded as base64 or beside them as a .bin.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <stb/stb_image_write.h>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/scene/project_settings.h"
#include "platform/render/animation_clip.h"
#include "platform/render/animator.h"
#include "platform/render/json_settings.h"
#include "platform/render/mesh.h"
#include "platform/render/render_settings.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"
#include "platform/object/scene_object.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int k = 3; k >= 0; --k) out += kAlphabet[(n >> (6 * k)) & 63];
  }
  if (size_t rest = bytes.size() - i) {
    uint32_t n = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

template <class T>
void Append(std::vector<uint8_t>& buf, const std::vector<T>& values) {
  size_t at = buf.size();
  buf.resize(at + values.size() * sizeof(T));
  if (!values.empty()) std::memcpy(buf.data() + at, values.data(), values.size() * sizeof(T));
}

constexpr int kFloat = 5126, kUShort = 5123, kUInt = 5125;

// One primitive: float positions and optional indices, written as a .gltf
// whose fields a case may then break.
struct GltfFixture {
  std::vector<float> positions;  // x, y, z per vertex
  std::vector<uint32_t> indices;
  int indexType = kUShort;
  int mode = 4;  // triangles
  bool external = false;  // buffer in a .bin beside the file instead of a data URI

  nlohmann::json Build(std::vector<uint8_t>& buffer) const {
    buffer.clear();
    Append(buffer, positions);
    size_t posBytes = buffer.size();
    if (indexType == kUShort) {
      std::vector<uint16_t> s(indices.begin(), indices.end());
      Append(buffer, s);
    } else {
      Append(buffer, indices);
    }
    nlohmann::json doc = {{"asset", {{"version", "2.0"}}}};
    doc["buffers"] = {{{"byteLength", buffer.size()}}};
    doc["bufferViews"] = {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", posBytes}}};
    doc["accessors"] = {{{"bufferView", 0}, {"componentType", kFloat}, {"count", positions.size() / 3}, {"type", "VEC3"}}};
    nlohmann::json prim = {{"attributes", {{"POSITION", 0}}}, {"mode", mode}};
    if (!indices.empty()) {
      doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", posBytes}, {"byteLength", buffer.size() - posBytes}});
      doc["accessors"].push_back({{"bufferView", 1}, {"componentType", indexType}, {"count", indices.size()}, {"type", "SCALAR"}});
      prim["indices"] = 1;
    }
    doc["meshes"] = {{{"primitives", {prim}}}};
    return doc;
  }
};

GltfFixture Triangle() { return {{0, 0, 0, 1, 0, 0, 0, 2, 0.5f}, {0, 1, 2}}; }
GltfFixture Square() { return {{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 3}}; }

class RenderAssets : public ::testing::Test {
 public:  // the fixture writers are used by the case tables' lambdas
  RenderAssets() {
    root_ = fs::temp_directory_path() /
            ("render_assets_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "models");
    fs::create_directories(root_ / "textures");
    EngineConfig cfg;
    cfg.loadContent = false;
    cfg.contentRoot = root_.string();
    engine_ = std::make_unique<Engine>(cfg);
  }
  ~RenderAssets() override {
    engine_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  void WriteFile(const std::string& rel, const std::string& bytes) {
    std::ofstream f(root_ / rel, std::ios::binary);
    f << bytes;
  }
  // Writes the fixture as models/<name>.gltf (and .bin when external).
  void WriteGltf(const std::string& name, const GltfFixture& fixture, const std::function<void(nlohmann::json&)>& edit = {}) {
    std::vector<uint8_t> buffer;
    nlohmann::json doc = fixture.Build(buffer);
    if (fixture.external) {
      doc["buffers"][0]["uri"] = name + ".bin";
      WriteFile("models/" + name + ".bin", std::string(buffer.begin(), buffer.end()));
    } else {
      doc["buffers"][0]["uri"] = "data:application/octet-stream;base64," + Base64(buffer);
    }
    if (edit) edit(doc);
    WriteFile("models/" + name + ".gltf", doc.dump());
  }
  // RGBA8 pixels, top row first, as textures/<name>.png.
  void WritePng(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba) {
    std::string file = (root_ / "textures" / (name + ".png")).string();
    ASSERT_NE(stbi_write_png(file.c_str(), w, h, 4, rgba.data(), w * 4), 0);
  }
  std::string ReadFile(const std::string& rel) {
    std::ifstream f(root_ / rel, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }
  Mesh* LoadMesh(const std::string& id, const std::string& model) {
    nlohmann::json doc = {{"assets", {{{"id", id}, {"class", "Mesh"}, {"fields", {{"model", model}}}}}}};
    engine_->Assets().LoadDocument(doc.dump(), "meshes.json");
    return engine_->Assets().Find<Mesh>(id);
  }
  static int Errors(const LogCapture& log) { return log.Count(LogKind::Error); }
  static std::string Messages(const LogCapture& log) {
    std::string all;
    for (const LogEntry& e : log.Entries()) all += e.message + "\n";
    return all;
  }

  fs::path root_;
  std::unique_ptr<Engine> engine_;
};

// --- glTF ------------------------------------------------------------------------

TEST_F(RenderAssets, GltfModelLoadsItsTrianglesMirroredIntoTheEngineHandedness) {
  struct Case {
    const char* name;
    GltfFixture fixture;
    int vertices, triangles;
    glm::vec3 min, max;
  };
  GltfFixture externalSquare = Square();
  externalSquare.external = true;
  GltfFixture wideIndices = Triangle();
  wideIndices.indexType = kUInt;
  GltfFixture unindexed = Triangle();
  unindexed.indices.clear();
  const Case cases[] = {
      {"tri", Triangle(), 3, 1, {-1, 0, 0}, {0, 2, 0.5f}},
      {"square", externalSquare, 4, 2, {-1, 0, 0}, {0, 1, 0}},
      {"wide", wideIndices, 3, 1, {-1, 0, 0}, {0, 2, 0.5f}},
      {"flat", unindexed, 3, 1, {-1, 0, 0}, {0, 2, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteGltf(c.name, c.fixture);
    LogCapture log;
    Mesh* mesh = LoadMesh(std::string(c.name) + "Mesh", std::string("models/") + c.name + ".gltf");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(Errors(log), 0) << Messages(log);
    EXPECT_EQ(mesh->VertexCount(), c.vertices);
    EXPECT_EQ(mesh->Triangles().size(), static_cast<size_t>(c.triangles * 3));
    EXPECT_TRUE(mesh->Valid());
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(mesh->BoundsMin()[k], c.min[k], 1e-6f) << k;
      EXPECT_NEAR(mesh->BoundsMax()[k], c.max[k], 1e-6f) << k;
    }
    // No normals in the file: computed, unit length, and facing the same way
    // as the mirrored winding (the triangles lie in the z = 0 plane or tilt
    // from it, so every normal is along z mostly).
    ASSERT_EQ(mesh->Normals().size(), static_cast<size_t>(c.vertices));
    for (const glm::vec3& n : mesh->Normals()) EXPECT_NEAR(glm::length(n), 1.f, 1e-4f);
  }
}

TEST_F(RenderAssets, GltfNormalsFollowTheMirroredWinding) {
  // A square in z = 0 wound counter-clockwise seen from +Z in glTF faces +Z
  // there; mirrored into the engine, its computed normal still points to +Z
  // or to -Z consistently with the triangles, which is what lighting uses.
  WriteGltf("sq", Square());
  Mesh* mesh = LoadMesh("sq", "models/sq.gltf");
  ASSERT_NE(mesh, nullptr);
  const auto& v = mesh->Vertices();
  const auto& t = mesh->Triangles();
  ASSERT_EQ(t.size(), 6u);
  glm::vec3 face = glm::normalize(glm::cross(v[t[1]] - v[t[0]], v[t[2]] - v[t[0]]));
  for (const glm::vec3& n : mesh->Normals()) EXPECT_GT(glm::dot(n, face), 0.99f);
}

TEST_F(RenderAssets, BadGltfGivesOneErrorNamingTheMeshAndFileAndLeavesItEmpty) {
  struct Case {
    const char* name;
    std::function<void(RenderAssets&)> write;  // writes models/<name>.gltf (or not)
  };
  const Case cases[] = {
      {"missing", [](RenderAssets&) {}},
      {"notjson", [](RenderAssets& t) { t.WriteFile("models/notjson.gltf", "{ \"asset\": [1, 2"); }},
      {"nomesh", [](RenderAssets& t) { t.WriteFile("models/nomesh.gltf", R"({"asset": {"version": "2.0"}})"); }},
      {"nobin",
       [](RenderAssets& t) {
         GltfFixture s = Triangle();
         s.external = true;
         t.WriteGltf("nobin", s);
         fs::remove(t.root_ / "models/nobin.bin");
       }},
      {"shortbuffer",
       [](RenderAssets& t) {
         t.WriteGltf("shortbuffer", Triangle(), [](nlohmann::json& d) { d["accessors"][0]["count"] = 300; });
       }},
      // Counts whose byte span wraps around 2^64 back into the buffer.
      {"hugecount",
       [](RenderAssets& t) {
         t.WriteGltf("hugecount", Triangle(), [](nlohmann::json& d) { d["accessors"][0]["count"] = 4611686018427387904ull; });
       }},
      {"hugeindexcount",
       [](RenderAssets& t) {
         t.WriteGltf("hugeindexcount", Triangle(), [](nlohmann::json& d) { d["accessors"][1]["count"] = 9223372036854775808ull; });
       }},
      {"hugeoffset",
       [](RenderAssets& t) {
         t.WriteGltf("hugeoffset", Triangle(), [](nlohmann::json& d) { d["accessors"][0]["byteOffset"] = 18446744073709551604ull; });
       }},
      {"intpositions",
       [](RenderAssets& t) {
         t.WriteGltf("intpositions", Triangle(), [](nlohmann::json& d) { d["accessors"][0]["componentType"] = 5126 - 3; });
       }},
      {"indexpastend", [](RenderAssets& t) { t.WriteGltf("indexpastend", {{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 7}}); }},
      {"negativeindex",
       [](RenderAssets& t) {
         GltfFixture s{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 0xFFFFFFFFu}};
         s.indexType = kUInt;
         t.WriteGltf("negativeindex", s);
       }},
      {"points",
       [](RenderAssets& t) {
         GltfFixture s = Triangle();
         s.mode = 0;
         t.WriteGltf("points", s);
       }},
      {"nopositions",
       [](RenderAssets& t) {
         t.WriteGltf("nopositions", Triangle(), [](nlohmann::json& d) {
           d["meshes"][0]["primitives"][0]["attributes"] = {{"NORMAL", 0}};
         });
       }},
      // A buffer that is there and whole, but beside the content folder.
      {"outside",
       [](RenderAssets& t) {
         GltfFixture s = Triangle();
         s.external = true;
         const std::string beside = t.root_.filename().string() + "_outside.bin";
         t.WriteGltf("outside", s, [&](nlohmann::json& d) { d["buffers"][0]["uri"] = "../../" + beside; });
         fs::rename(t.root_ / "models/outside.bin", t.root_.parent_path() / beside);
       }},
      // Buffers that are not files: never waited on, never read without end.
      {"fifobin",
       [](RenderAssets& t) {
         GltfFixture s = Triangle();
         s.external = true;
         t.WriteGltf("fifobin", s);
         fs::remove(t.root_ / "models/fifobin.bin");
         ASSERT_EQ(::mkfifo((t.root_ / "models/fifobin.bin").c_str(), 0600), 0);
       }},
      {"dirbin",
       [](RenderAssets& t) {
         GltfFixture s = Triangle();
         s.external = true;
         t.WriteGltf("dirbin", s);
         fs::remove(t.root_ / "models/dirbin.bin");
         fs::create_directories(t.root_ / "models/dirbin.bin");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.write(*this);
    LogCapture log;
    std::string id = std::string(c.name) + "Model";
    Mesh* mesh = LoadMesh(id, std::string("models/") + c.name + ".gltf");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(Errors(log), 1) << Messages(log);
    EXPECT_TRUE(log.Contains("'" + id + "'")) << Messages(log);
    EXPECT_TRUE(log.Contains(std::string(c.name) + ".gltf")) << Messages(log);
    EXPECT_TRUE(mesh->Triangles().empty());
    EXPECT_TRUE(mesh->Valid());
  }
  std::error_code ec;
  fs::remove(root_.parent_path() / (root_.filename().string() + "_outside.bin"), ec);
}

// --- textures and sprites -----------------------------------------------------------

TEST_F(RenderAssets, PngTextureDecodesTopRowFirstAtItsSize) {
  // 3 x 2: red green blue / white black half-transparent grey.
  const std::vector<uint8_t> px = {255, 0, 0, 255,   0, 255, 0, 255,   0, 0, 255, 255,
                                   255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 128};
  WritePng("tiny", 3, 2, px);
  engine_->Assets().LoadDocument(
      R"({"assets": [{"id": "tinyTex", "class": "Texture", "fields": {"path": "textures/tiny.png", "filter": "Point"}}]})",
      "tex.json");
  auto* tex = engine_->Assets().Find<Texture>("tinyTex");
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->filter, TextureFilter::Point);
  uint64_t before = tex->Version();
  ASSERT_TRUE(tex->EnsureLoaded());
  EXPECT_NE(tex->Version(), before);  // the render system re-uploads on a new version
  EXPECT_EQ(tex->Width(), 3);
  EXPECT_EQ(tex->Height(), 2);
  EXPECT_EQ(tex->Pixels(), px);
  EXPECT_TRUE(tex->EnsureLoaded());  // loaded once, kept
}

TEST_F(RenderAssets, BadPngGivesOneErrorNamingTheTextureAndFileAndNoMore) {
  const std::vector<uint8_t> px(4 * 4 * 4, 200);
  WritePng("good", 4, 4, px);
  std::string good = ReadFile("textures/good.png");
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file
    bool write;
  };
  const Case cases[] = {
      {"missing", "", false},
      {"empty", "", true},
      {"text", "this is not an image at all", true},
      {"truncated", good.substr(0, good.size() / 2), true},
      {"badheader", "\x89PNG\r\n\x1a\n" + std::string(40, '\xff'), true},
      // A small file whose header claims 16,000 x 16,000 pixels: refused
      // from the header, never decoded.
      {"huge", [&] {
         std::string b = good;
         for (int at : {16, 20}) b.replace(at, 4, std::string("\x00\x00\x3e\x80", 4));
         return b;
       }(), true},
      // An image data chunk of no bytes before the real one.
      {"emptyidat", [&] {
         std::string b = good;
         b.insert(b.find("IDAT") - 4, std::string("\0\0\0\0IDAT\0\0\0\0", 12));
         return b;
       }(), true},
      {"directory", "", false},
      {"fifo", "", false},
  };
  fs::create_directories(root_ / "textures/directory.png");
  ASSERT_EQ(::mkfifo((root_ / "textures/fifo.png").c_str(), 0600), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.write) WriteFile(std::string("textures/") + c.name + ".png", c.bytes);
    auto* tex = engine_->Assets().Create<Texture>(std::string(c.name) + "Tex");
    tex->path = std::string("textures/") + c.name + ".png";
    auto* sprite = engine_->Assets().Create<Sprite>(std::string(c.name) + "Sprite");
    sprite->texture = tex;
    LogCapture log;
    EXPECT_FALSE(tex->EnsureLoaded());
    EXPECT_FALSE(tex->EnsureLoaded());
    // A sprite on the failed texture keeps working with neutral values.
    EXPECT_EQ(sprite->UvRect(), glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(sprite->WorldSize(), glm::vec2(1, 1));
    EXPECT_EQ(Errors(log), 1) << Messages(log);
    EXPECT_TRUE(log.Contains("'" + std::string(c.name) + "Tex'")) << Messages(log);
    EXPECT_TRUE(log.Contains(std::string(c.name) + ".png")) << Messages(log);
    EXPECT_EQ(tex->Width(), 0);
  }
}

TEST_F(RenderAssets, TheTextureSizeLimitComesFromTheProjectAndIsCheckedBeforeDecoding) {
  WritePng("wide", 64, 8, std::vector<uint8_t>(64 * 8 * 4, 90));
  const std::string file = (root_ / "textures/wide.png").string();
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  std::string error;
  EXPECT_TRUE(Texture::DecodeFile(file, w, h, rgba, error, 64)) << error;
  EXPECT_FALSE(Texture::DecodeFile(file, w, h, rgba, error, 63));
  EXPECT_NE(error.find("64 x 8"), std::string::npos) << error;
  EXPECT_TRUE(rgba.size() == 64u * 8 * 4);  // the refused call left the earlier pixels alone

  struct Case {
    nlohmann::json render;
    int limit;
  } cases[] = {
      {nlohmann::json::object(), Texture::kDefaultMaxTextureSize},
      {{{"maxTextureSize", 32}}, 32},
      {{{"maxTextureSize", 0}}, Texture::kDefaultMaxTextureSize},  // refused by the render section's reader
      {{{"maxTextureSize", 1e12}}, Texture::kDefaultMaxTextureSize},
  };
  for (const Case& c : cases) {
    ProjectSettings settings;
    settings.raw["render"] = c.render;
    EXPECT_EQ(Texture::SizeLimit(settings), c.limit) << c.render.dump();
  }
  RenderSettings out;
  ProjectSettings settings;
  EXPECT_FALSE(ReadRenderSettings({{"maxTextureSize", 0}}, settings, out, error));
  EXPECT_NE(error.find("maxTextureSize"), std::string::npos) << error;
}

TEST_F(RenderAssets, SpriteRectMapsToTextureCoordinatesAndWorldSize) {
  WritePng("sheet", 8, 4, std::vector<uint8_t>(8 * 4 * 4, 255));
  auto* tex = engine_->Assets().Create<Texture>("sheet");
  tex->path = "textures/sheet.png";
  struct Case {
    const char* name;
    glm::vec4 rect;
    float ppu;
    glm::vec4 uv;
    glm::vec2 size;
  };
  const Case cases[] = {
      {"whole", {0, 0, 0, 0}, 4, {0, 0, 1, 1}, {2, 1}},
      // Top-left 4 x 2 pixels: the upper half of v (v = 0 is the bottom row).
      {"top left", {0, 0, 4, 2}, 2, {0, 0.5f, 0.5f, 1}, {2, 1}},
      {"bottom right", {4, 2, 4, 2}, 100, {0.5f, 0, 1, 0.5f}, {0.04f, 0.02f}},
      {"zero density uses 100", {0, 0, 8, 4}, 0, {0, 0, 1, 1}, {0.08f, 0.04f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* sp = engine_->Assets().Create<Sprite>();
    sp->texture = tex;
    sp->rect = c.rect;
    sp->pixelsPerUnit = c.ppu;
    glm::vec4 uv = sp->UvRect();
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(uv[k], c.uv[k], 1e-6f) << k;
    EXPECT_NEAR(sp->WorldSize().x, c.size.x, 1e-6f);
    EXPECT_NEAR(sp->WorldSize().y, c.size.y, 1e-6f);
  }
}

// --- animation -------------------------------------------------------------------------

class RenderAnimation : public RenderAssets {
 protected:
  RenderAnimation() {
    root = engine_->CreateObject("Title");
    shadow = engine_->CreateObject("Shadow", &root->GetTransform());
    badge = engine_->CreateObject("Badge", &root->GetTransform());
    // Pop: scale 0 -> 2 over 2 s, the shadow rises from -1 to 1, the badge
    // shows from half-way.
    pop = engine_->Assets().Create<AnimationClip>("pop");
    pop->length = 2;
    pop->curves = {{"", "localScale.x", Curve::Linear(0, 0, 2, 2)},
                   {"Shadow", "localPosition.y", Curve::Linear(0, -1, 2, 1)},
                   {"Badge", "active", Curve({{0, 0, 0, 0}, {0.99f, 0, 0, 0}, {1, 1, 0, 0}, {2, 1, 0, 0}})}};
    spin = engine_->Assets().Create<AnimationClip>("spin");
    spin->length = 1;
    spin->loop = true;
    spin->curves = {{"", "localEulerAngles.x", Curve::Linear(0, 0, 1, 160)},
                    {"", "localEulerAngles.y", Curve::Linear(0, 0, 1, 40)}};
    animator = root->AddComponent<Animator>();
    animator->states = {{"Idle", {}, 1}, {"Pop", pop, 1}, {"Spin", spin, 2}};
  }
  float ScaleX() const { return root->GetTransform().LocalScale().x; }
  float ShadowY() const { return shadow->GetTransform().LocalPosition().y; }

  SceneObject* root = nullptr;
  SceneObject* shadow = nullptr;
  SceneObject* badge = nullptr;
  AnimationClip* pop = nullptr;
  AnimationClip* spin = nullptr;
  Animator* animator = nullptr;
};

TEST_F(RenderAnimation, PlayJumpsToTheStateAtANormalisedTimeAndAppliesThePoseAtOnce) {
  struct Case {
    float normalized;
    float scale, shadowY;
    bool badge;
  };
  const Case cases[] = {
      {0, 0, -1, false},  {0.25f, 0.5f, -0.5f, false}, {0.5f, 1, 0, true},
      {1, 2, 1, true},    {1.5f, 2, 1, true},          {-1, 0, -1, false},  // a clip that does not loop holds its ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.normalized);
    animator->Play("Pop", -1, c.normalized);
    EXPECT_EQ(animator->CurrentState(), "Pop");
    EXPECT_NEAR(ScaleX(), c.scale, 1e-5f);
    EXPECT_NEAR(ShadowY(), c.shadowY, 1e-5f);
    EXPECT_EQ(badge->ActiveSelf(), c.badge);
    // Only the animated channels move.
    EXPECT_EQ(root->GetTransform().LocalScale().y, 1.f);
    EXPECT_EQ(shadow->GetTransform().LocalPosition().x, 0.f);
  }
}

TEST_F(RenderAnimation, StatesAdvanceWithGameTimeAndLoopingClipsWrap) {
  animator->Play("Pop", -1, 0);
  for (int i = 0; i < 30; ++i) engine_->Frame(1.f / 60);
  // Half a second of a 2 s clip.
  EXPECT_NEAR(animator->NormalizedTime(), 0.25f, 0.02f);
  EXPECT_NEAR(ScaleX(), 0.5f, 0.04f);
  for (int i = 0; i < 240; ++i) engine_->Frame(1.f / 60);
  EXPECT_NEAR(ScaleX(), 2.f, 1e-5f);  // held at the end
  EXPECT_TRUE(badge->ActiveSelf());

  // The spin state plays at twice its speed and wraps: 0.6 s plays it 1.2
  // times, and shows it at 0.2.
  animator->Play("Spin", -1, 0);
  for (int i = 0; i < 36; ++i) engine_->Frame(1.f / 60);
  EXPECT_NEAR(animator->NormalizedTime(), 1.2f, 0.05f);
  float n = std::fmod(animator->NormalizedTime(), 1.f);
  glm::quat expected = glm::angleAxis(glm::radians(n * 40), glm::vec3(0, 1, 0)) *
                       glm::angleAxis(glm::radians(n * 160), glm::vec3(1, 0, 0));
  EXPECT_GT(std::abs(glm::dot(root->GetTransform().LocalRotation(), expected)), 0.999f);
}

TEST_F(RenderAnimation, ShownAgainTheDefaultStatePlaysFromItsStart) {
  // A title that played its entrance, was hidden and is shown again plays
  // the entrance again (not its end pose, where it stopped).
  animator->defaultState = "Pop";
  animator->Play("Pop", -1, 1);
  ASSERT_NEAR(ScaleX(), 2.f, 1e-5f);
  root->SetActive(false);
  root->SetActive(true);
  EXPECT_EQ(animator->CurrentState(), "Pop");
  EXPECT_NEAR(animator->NormalizedTime(), 0.f, 1e-6f);
  for (int i = 0; i < 30; ++i) engine_->Frame(1.f / 60);
  EXPECT_NEAR(ScaleX(), 0.5f, 0.04f) << "a quarter into the clip again";
  // A jump right after showing still wins: the start-up pose of a title.
  root->SetActive(false);
  root->SetActive(true);
  animator->Play("Pop", -1, 0.99f);
  engine_->Frame(1.f / 60);
  EXPECT_GT(ScaleX(), 1.97f);
}

TEST_F(RenderAnimation, EulerChannelsPastNinetyDegreesKeepTheirAnglesFromFrameToFrame) {
  // Each frame writes x and y; reading the angles back from a rotation past
  // 90 degrees about x gives another triple for the same rotation, which must
  // not leak into the next frame's pose.
  for (float n : {0.7f, 0.8f, 0.9f, 0.95f}) {
    SCOPED_TRACE(n);
    animator->Play("Spin", -1, n);
    glm::quat expected = glm::angleAxis(glm::radians(n * 40), glm::vec3(0, 1, 0)) *
                         glm::angleAxis(glm::radians(n * 160), glm::vec3(1, 0, 0));
    EXPECT_GT(std::abs(glm::dot(root->GetTransform().LocalRotation(), expected)), 0.9999f);
  }
}

TEST_F(RenderAnimation, UnknownStateIsOneErrorAndChangesNothing) {
  animator->Play("Pop", -1, 0.5f);
  LogCapture log;
  animator->Play("Explode", -1, 0);
  EXPECT_EQ(Errors(log), 1) << Messages(log);
  EXPECT_TRUE(log.Contains("Explode"));
  EXPECT_TRUE(log.Contains("Title"));
  EXPECT_EQ(animator->CurrentState(), "Pop");
  EXPECT_NEAR(ScaleX(), 1.f, 1e-5f);
  EXPECT_FALSE(animator->HasState("Explode"));
  EXPECT_TRUE(animator->HasState("Spin"));
}

TEST_F(RenderAnimation, DefaultStateStartsWhenEnabledAndAnUnknownOneIsReported) {
  struct Case {
    const char* defaultState;
    const char* expected;
    int errors;
  };
  const Case cases[] = {{"Spin", "Spin", 0}, {"", "Idle", 0}, {"Spinn", "Idle", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaultState);
    SceneObject* o = engine_->CreateObject("Logo");
    o->SetActive(false);
    auto* a = o->AddComponent<Animator>();
    a->states = animator->states;
    a->defaultState = c.defaultState;
    LogCapture log;
    o->SetActive(true);
    EXPECT_EQ(a->CurrentState(), c.expected);
    EXPECT_EQ(Errors(log), c.errors) << Messages(log);
    if (c.errors) {
      EXPECT_TRUE(log.Contains("defaultState"));
      EXPECT_TRUE(log.Contains("Spinn"));
    }
  }
}

TEST_F(RenderAnimation, ClipFromDataReportsEachBadPropertyByIndex) {
  LogCapture log;
  engine_->Assets().LoadDocument(R"({"assets": [{"id": "wobble", "class": "AnimationClip", "fields": {
      "length": 1, "curves": [
        {"path": "", "property": "localScale.y", "curve": [[0, 1], [1, 3]]},
        {"path": "", "property": "localScale.w", "curve": [[0, 0], [1, 1]]},
        {"path": "Shadow", "property": "position.y", "curve": [[0, 0], [1, 1]]}]}}]})",
                                 "clips.json");
  auto* clip = engine_->Assets().Find<AnimationClip>("wobble");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(Errors(log), 2) << Messages(log);
  EXPECT_TRUE(log.Contains("'wobble'"));
  EXPECT_TRUE(log.Contains("curves[1]"));
  EXPECT_TRUE(log.Contains("localScale.w"));
  EXPECT_TRUE(log.Contains("curves[2]"));
  EXPECT_TRUE(log.Contains("position.y"));
  // The good channel still plays; the bad ones touch nothing.
  log.Clear();
  animator->states.push_back({"Wobble", clip, 1});
  animator->Play("Wobble", -1, 1);
  EXPECT_NEAR(root->GetTransform().LocalScale().y, 3.f, 1e-4f);
  EXPECT_EQ(root->GetTransform().LocalScale().x, 1.f);
  EXPECT_EQ(shadow->GetTransform().LocalPosition(), glm::vec3(0.f));
  EXPECT_EQ(Errors(log), 0) << Messages(log);
}

}  // namespace
