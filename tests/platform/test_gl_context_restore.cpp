// The GL device across a lost and restored context (as a browser takes a
// WebGL context away and gives it back), on a real offscreen GL ES
// context: while lost nothing is drawn or read and new meshes and textures
// are only recorded; once restored, the next frame draws every mesh and
// texture again, those made before the loss and those made during it.
#include <gtest/gtest.h>

#include "offscreen_render_fixture.h"
#include "platform/backend/gl_context.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture.h"
#include "platform/render/detail/render_device.h"

using namespace platform;

namespace {

class GlContextRestore : public testing_support::OffscreenRender {
 protected:
  void Configure(EngineConfig&) override { gpu::KeepSourcesForRestore(true); }
  void TearDown() override {
    OffscreenRender::TearDown();
    gpu::KeepSourcesForRestore(false);
  }

  // An unlit object at `pos`, coloured by a texture of one colour.
  void Textured(PrimitiveType shape, glm::vec3 pos, uint8_t r, uint8_t g, uint8_t b) {
    auto* tex = engine_->Assets().Create<Texture>();
    tex->SetPixels(2, 2, {r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b, 255});
    auto* m = engine_->Assets().Create<Material>();
    m->shader = "unlit";
    m->SetTexture("_MainTex", tex);
    SceneObject* o = engine_->CreateObject("shape");
    o->GetTransform().SetPosition(pos);
    auto* renderer = o->AddComponent<MeshRenderer>();
    renderer->primitive = shape;
    renderer->SetSharedMaterial(m);
  }
};

TEST_F(GlContextRestore, DrawsWhatWasMadeBeforeAndDuringTheLossOnceTheContextIsBack) {
  const glm::vec3 left{-1.5f, 0, 8}, right{1.5f, 0, 8};
  Textured(PrimitiveType::Cube, left, 255, 0, 0);
  Frame();
  ASSERT_GT(At(left).r, 0.9f);

  gpu::NotifyContextLost();
  Textured(PrimitiveType::Sphere, right, 0, 255, 0);  // a new mesh and texture while lost
  Frame();
  Color c;
  EXPECT_FALSE(rs_->ReadPixel(kW / 2, kH / 2, c)) << "a lost context has no frame to read";

  gpu::NotifyContextRestored();
  Frame();
  const Color l = At(left), r = At(right);
  EXPECT_GT(l.r, 0.9f);
  EXPECT_LT(l.g, 0.1f);
  EXPECT_GT(r.g, 0.9f);
  EXPECT_LT(r.r, 0.1f);

  // A second loss and return work the same.
  gpu::NotifyContextLost();
  Frame();
  gpu::NotifyContextRestored();
  Frame();
  EXPECT_GT(At(left).r, 0.9f);
  EXPECT_GT(At(right).g, 0.9f);
}

TEST_F(GlContextRestore, AContextLostForGoodDrawsNothingAndShutsDownCleanly) {
  const glm::vec3 centre{0, 0, 8};
  Textured(PrimitiveType::Cube, centre, 0, 0, 255);
  Frame();
  ASSERT_GT(At(centre).b, 0.9f);
  gpu::NotifyContextLost();
  for (int i = 0; i < 3; ++i) Frame();
  Color c;
  EXPECT_FALSE(rs_->ReadPixel(kW / 2, kH / 2, c));
  engine_.reset();  // the device lets go of its handles without GL calls
}

}  // namespace
