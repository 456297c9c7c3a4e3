// Procedural meshes: shape vertex and index counts, winding, the progress
// ring's angles and its rebuild rule.
#include <algorithm>
#include <cmath>
#include <memory>
#include <functional>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "game/content/geometry_generator.h"
#include "game/content/progress_bar_mesh.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/render/camera.h"
#include "platform/render/detail/counting_device.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_system.h"
#include "platform/object/scene_object.h"

using namespace game;

namespace {

// Builds whatever shape the test asks for.
class ShapeProbe : public GeometryGenerator {
  RS_OBJECT(ShapeProbe, GeometryGenerator)
 public:
  // Assign this before GenerateMesh reaches ConstructMesh: calling an empty std::function throws
  // std::bad_function_call.
  std::function<void(ShapeProbe&)> shape;
  void Circle(float R, int n) { GenerateCircle(R, n); }
  void Sector(float R, float a, float b, int n) { GenerateCircleSector(R, a, b, n); }
  void Ring(float R0, float R1, int n) { GenerateRing(R0, R1, n); }
  void RingSector(float R0, float R1, float a, float b, int n) { GenerateRingSector(R0, R1, a, b, n); }
  int Capacity() const { return maxVertices; }

 protected:
  void ConstructMesh() override { shape(*this); }
};
RS_REGISTER(ShapeProbe);

class MeshTest : public ::testing::Test {
 protected:
  // Config can be called here, before the members exist, because it is static and reads none of
  // them.
  MeshTest() : engine_(Config()) {}
  static platform::EngineConfig Config() {
    platform::EngineConfig c;
    c.loadContent = false;
    return c;
  }
  // Adds the MeshRenderer before T, since a generator without one reports an error and builds
  // nothing, then runs one frame so the component has lived through an update before the test
  // touches it.
  template <class T>
  T* Make() {
    platform::SceneObject* o = engine_.CreateObject("shape");
    o->AddComponent<platform::MeshRenderer>()->primitive = platform::PrimitiveType::Quad;
    T* g = o->AddComponent<T>();
    engine_.Frame(0.02f);
    return g;
  }
  // Sign of the z of the first triangle's normal: + for counter-clockwise.
  static float FirstWinding(const platform::Mesh& m) {
    // Reads the first three indices unchecked, so the mesh needs at least one triangle. The points
    // (0,0), (1,0), (0,1) give z = +1; swapping the last two gives -1.
    const auto& v = m.Vertices();
    const auto& t = m.Triangles();
    return glm::cross(v[t[1]] - v[t[0]], v[t[2]] - v[t[0]]).z;
  }
  // Declared before engine_ so that it is constructed first and destroyed last: log lines from the
  // engine's own start and shutdown fall within its lifetime.
  platform::LogCapture log_;
  platform::Engine engine_;
};

struct ShapeCase {
  const char* name;
  std::function<void(ShapeProbe&)> shape;
  int vertices, indices, capacity;
};

class ShapeCounts : public MeshTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeCounts, VerticesIndicesAndCapacity) {
  auto* g = Make<ShapeProbe>();
  g->shape = GetParam().shape;
  g->GenerateMesh();
  platform::Mesh* m = g->GeneratedMesh();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->VertexCount(), GetParam().vertices);
  EXPECT_EQ(static_cast<int>(m->Triangles().size()), GetParam().indices);
  EXPECT_EQ(g->Capacity(), GetParam().capacity);
  EXPECT_TRUE(m->Valid());
  // A shape with no triangles has no winding, and FirstWinding would index an empty list.
  if (GetParam().indices > 0) {
    EXPECT_GT(FirstWinding(*m), 0.f);
  }
}

// With n points, a disc or sector has n + 1 vertices and n - 1 triangles, and a ring has four
// vertices and six indices for each of its n - 1 segments: 64 points give 4 × 63 = 252 and 6 × 63
// = 378. Capacity follows n rather than the segments, 3n + 1 for discs and 4n + 1 for rings, so
// the ring with one point is empty yet has capacity 5.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeCounts,
    ::testing::Values(ShapeCase{"Disc", [](ShapeProbe& s) { s.Circle(1, 9); }, 10, 24, 28},
                      ShapeCase{"DiscSector", [](ShapeProbe& s) { s.Sector(1, 0, 90, 5); }, 6, 12, 16},
                      ShapeCase{"Ring", [](ShapeProbe& s) { s.Ring(0.5f, 1, 9); }, 32, 48, 37},
                      ShapeCase{"RingSector64", [](ShapeProbe& s) { s.RingSector(0.5f, 1, -90, 0, 64); }, 252, 378,
                                257},
                      ShapeCase{"TooFewSides", [](ShapeProbe& s) { s.Ring(0.5f, 1, 1); }, 0, 0, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshTest, InnerRadiusBeyondOuterFlipsTheWinding) {
  auto* g = Make<ShapeProbe>();
  // The radii are used in the order given, not sorted: 2 as the inner and 1 as the outer turns
  // each quad over, so the normal points to -z.
  g->shape = [](ShapeProbe& s) { s.RingSector(2, 1, 0, 90, 4); };
  g->GenerateMesh();
  EXPECT_LT(FirstWinding(*g->GeneratedMesh()), 0.f);
}

TEST_F(MeshTest, ProgressRingEndsAtPlusXAndRebuildsOnlyOnRealChange) {
  auto* bar = Make<ProgressBarMesh>();
  bar->R0 = 0.5f;
  bar->R1 = 1;
  platform::Mesh* m = bar->GeneratedMesh();
  ASSERT_NE(m, nullptr);
  // Changing R0 and R1 does not rebuild by itself; the count taken here must survive a frame while
  // the value is still 0.
  const int authored = m->VertexCount();
  engine_.Frame(0.02f);
  EXPECT_EQ(m->VertexCount(), authored) << "value 0 keeps the authored mesh";

  // The ring sweeps 360 × 0.25 = 90 degrees and ends on +x, so it starts at -90. The counts are
  // those of the 64-point ring sector in the table above.
  bar->value.constantValue = 0.25f;
  engine_.Frame(0.02f);
  ASSERT_EQ(m->VertexCount(), 252);
  EXPECT_EQ(m->Triangles().size(), 378u);
  const auto& v = m->Vertices();
  EXPECT_NEAR(v[0].x, 0, 1e-5f);  // inner point at -90 degrees: straight down
  EXPECT_NEAR(v[0].y, -0.5f, 1e-5f);
  EXPECT_NEAR(v[251].x, 0.5f, 1e-5f);  // last inner point on +x
  EXPECT_NEAR(v[251].y, 0, 1e-5f);

  struct Step { float value; bool rebuilds; };
  // The change is measured from the value last built, not from the last frame: 0.506 is just 0.002
  // past the ignored 0.504 but 0.006 past the built 0.5, so slow drift still gets through. 0.5085
  // is then 0.0025 from 0.506 and is ignored.
  for (Step s : {Step{0.5f, true}, Step{0.504f, false}, Step{0.506f, true}, Step{0.5085f, false}}) {
    const uint64_t before = m->Version();
    bar->value.constantValue = s.value;
    engine_.Frame(0.02f);
    EXPECT_EQ(m->Version() != before, s.rebuilds) << "value " << s.value;
  }

  // A full sweep starts at -360 degrees, which is +x again. Vertices 1 and 250 are the first and
  // last outer points, hence x = R1 = 1.
  bar->value.constantValue = 1;
  engine_.Frame(0.02f);
  const auto& full = m->Vertices();
  EXPECT_NEAR(full[1].x, 1, 1e-5f) << "a full ring starts on +x";
  EXPECT_NEAR(full[1].y, 0, 1e-4f);
  EXPECT_NEAR(full[250].x, 1, 1e-5f) << "and ends there";
}

TEST_F(MeshTest, RebuiltRingIsUploadedAgainThroughTheRenderer) {
  auto owned = std::make_unique<platform::gpu::CountingDevice>();
  // The render system takes ownership of the device, so a raw pointer is kept to read its counters
  // afterwards.
  platform::gpu::CountingDevice* device = owned.get();
  engine_.System<platform::RenderSystem>().AttachDevice(std::move(owned));
  platform::SceneObject* cam = engine_.CreateObject("Camera");
  cam->SetTag("MainCamera");
  cam->GetTransform().SetPosition({0, 0, -5});
  cam->AddComponent<platform::Camera>();
  auto* bar = Make<ProgressBarMesh>();
  bar->Object().GetComponent<platform::MeshRenderer>()->SetSharedMaterial(
      engine_.Assets().Create<platform::Material>());
  bar->R0 = 0.5f;
  auto meshDraws = [&] {
    return std::count_if(device->Draws().begin(), device->Draws().end(),
                         [](const platform::gpu::RecordedDraw& d) { return d.mesh != 0; });
  };
  bar->value.constantValue = 0.25f;
  engine_.Frame(0.02f);
  EXPECT_EQ(meshDraws(), 1);
  // Creations and updates are summed, so the test holds whether a rebuilt mesh is uploaded into
  // its old buffer or into a new one.
  const int uploads = device->Totals().meshesCreated + device->Totals().meshUpdates;
  engine_.Frame(0.02f);
  EXPECT_EQ(device->Totals().meshesCreated + device->Totals().meshUpdates, uploads) << "unchanged: no upload";
  bar->value.constantValue = 0.75f;
  engine_.Frame(0.02f);
  EXPECT_EQ(device->Totals().meshesCreated + device->Totals().meshUpdates, uploads + 1);
  EXPECT_EQ(meshDraws(), 1);
}

TEST_F(MeshTest, NoMeshRendererIsReportedAndNothingBuilt) {
  auto* g = engine_.CreateObject("bare")->AddComponent<ShapeProbe>();
  g->shape = [](ShapeProbe& s) { s.Circle(1, 8); };
  engine_.Frame(0.02f);
  g->GenerateMesh();
  EXPECT_EQ(g->GeneratedMesh(), nullptr);
  EXPECT_TRUE(log_.Contains("no MeshRenderer"));
}

}  // namespace
