// Particle effects on real pixels of an offscreen GL ES context: a burst
// shows its colour around the emitter, world-space particles stay where
// they were emitted while local ones ride with a moving emitter, particles
// vanish when their lifetime ends or the effect is stopped with clearing,
// colour over lifetime and the material tint the dots, a prewarmed loop
// starts with its whole stream drawn, each particle takes one colour of a
// list, rotation turns a dot in the screen plane, and an effect on an
// inactive object draws nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "offscreen_render_fixture.h"
#include "platform/render/material.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_system.h"
#include "platform/render/texture.h"
#include "platform/object/scene_object.h"

using namespace platform;

namespace {

class RenderParticles : public testing_support::OffscreenRender {
 protected:
  void SetUp() override {
    OffscreenRender::SetUp();
    if (!engine_) return;
    emitter = engine_->CreateObject("Emitter");
    emitter->GetTransform().SetPosition({0, 0, 10});
    fx = emitter->AddComponent<ParticleSystem>();
    fx->playOnAwake = false;
    fx->looping = false;
    fx->rateOverTime = 0;
    fx->shape = ParticleShape::Point;
    fx->startSpeed = 0;
    fx->startSize = 1.5f;
    fx->startLifetime = 1;
    fx->startColor = Color(1, 0, 0);
    fx->simulationSpace = ParticleSpace::World;
    fx->Stop(true);  // it started playing when added, with the defaults
  }
  // Lit pixels (any channel above 40) of the frame, with their mean position.
  struct Lit {
    int count = 0;
    float x = 0, y = 0;
    float r = 0, g = 0, b = 0;
  };
  Lit Scan() {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    Lit out;
    EXPECT_TRUE(rs_->ReadFrame(px, w, h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &px[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
        if (std::max({p[0], p[1], p[2]}) <= 40) continue;
        ++out.count;
        out.x += static_cast<float>(x);
        out.y += static_cast<float>(y);
        out.r += p[0] / 255.f;
        out.g += p[1] / 255.f;
        out.b += p[2] / 255.f;
      }
    if (out.count) {
      const float n = static_cast<float>(out.count);
      out.x /= n, out.y /= n, out.r /= n, out.g /= n, out.b /= n;
    }
    return out;
  }
  float ScreenX(glm::vec3 world) { return cam_->WorldToScreenPoint(world).x; }

  SceneObject* emitter = nullptr;
  ParticleSystem* fx = nullptr;
};

TEST_F(RenderParticles, BurstShowsItsColourAroundTheEmitterOnly) {
  fx->Emit(3);
  Frame();
  Lit lit = Scan();
  ASSERT_GT(lit.count, 30) << "a burst of particles draws nothing";
  EXPECT_GT(lit.r, 0.5f);
  EXPECT_LT(lit.g + lit.b, 0.1f);
  glm::vec3 centre = cam_->WorldToScreenPoint({0, 0, 10});
  EXPECT_NEAR(lit.x, centre.x, 3);
  EXPECT_NEAR(lit.y, centre.y, 3);
  // 1.5 units at depth 10 is about 26 pixels: the dot stays within it.
  EXPECT_LT(lit.count, 30 * 30);
}

TEST_F(RenderParticles, WorldSpaceParticlesStayBehindAMovingEmitterAndLocalOnesRideAlong) {
  struct Case {
    const char* name;
    ParticleSpace space;
    float expectedX;  // world x where the dot should be seen
  };
  for (const Case c : {Case{"world", ParticleSpace::World, -2}, Case{"local", ParticleSpace::Local, 2}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    fx->simulationSpace = c.space;
    emitter->GetTransform().SetPosition({-2, 0, 10});
    fx->Emit(1);
    Frame();
    emitter->GetTransform().SetPosition({2, 0, 10});
    Frame();
    Lit lit = Scan();
    ASSERT_GT(lit.count, 20);
    EXPECT_NEAR(lit.x, ScreenX({c.expectedX, 0, 10}), 4);
    TearDown();
  }
}

TEST_F(RenderParticles, ParticlesVanishAtTheEndOfTheirLifetimeOrWhenClearedAtOnce) {
  struct Case {
    const char* name;
    bool clearOnStop;
    int framesAfter;
  };
  for (const Case c : {Case{"lifetime runs out", false, 70}, Case{"stopped and cleared", true, 1}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    fx->bursts = {ParticleBurst{0, 4}};
    fx->duration = 0.5f;  // one cycle, shorter than the particles' lifetime
    fx->Play();
    Frame();
    EXPECT_GT(Scan().count, 30);
    if (c.clearOnStop) fx->Stop(true);
    for (int i = 0; i < c.framesAfter; ++i) Frame();
    EXPECT_EQ(Scan().count, 0);
    EXPECT_FALSE(fx->IsAlive());
    TearDown();
  }
}

TEST_F(RenderParticles, ColourOverLifetimeAndTheMaterialTintTheDots) {
  // Green start colour under a colour over lifetime that stays white but
  // for a blue tint of the material: the dot shows the product.
  fx->startColor = Color(0, 1, 1);
  fx->colorOverLifetime = Gradient::TwoColor(Color(1, 1, 0), Color(1, 1, 0));
  Frame();
  fx->Emit(2);
  Frame();
  Lit lit = Scan();
  ASSERT_GT(lit.count, 20);
  EXPECT_GT(lit.g, 0.5f);
  EXPECT_LT(lit.b, 0.1f) << "colour over lifetime does not multiply the start colour";

  auto* mat = engine_->Assets().Create<Material>("sparkMat");
  mat->shader = "particle";
  mat->SetMainColor(Color(0, 0, 1));
  fx->startColor = Color::White();
  fx->colorOverLifetime = Gradient::Solid(Color::White());
  fx->Clear();
  fx->SetSharedMaterial(mat);
  fx->Emit(2);
  Frame();
  lit = Scan();
  ASSERT_GT(lit.count, 20);
  EXPECT_GT(lit.b, 0.5f);
  EXPECT_LT(lit.r + lit.g, 0.1f) << "the particle material does not tint";
}

TEST_F(RenderParticles, APrewarmedLoopStartsWithItsWholeStreamOnScreen) {
  // A stream from the left edge to the right edge: 2 s of flight at 3 u/s.
  emitter->GetTransform().SetPosition({-3, 0, 10});
  emitter->GetTransform().SetRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0)));
  fx->looping = true;
  fx->duration = 2;
  fx->startLifetime = 2;
  fx->startSpeed = 3;
  fx->startSize = 0.4f;
  fx->rateOverTime = 10;
  for (bool prewarm : {false, true}) {
    SCOPED_TRACE(prewarm ? "prewarmed" : "cold");
    fx->Stop(true);
    fx->prewarm = prewarm;
    fx->Play();
    Frame();
    Lit lit = Scan();
    if (prewarm) {
      EXPECT_GE(fx->ParticleCount(), 18);
      EXPECT_NEAR(lit.x, ScreenX({0, 0, 10}), 8) << "the stream is not spread over its path";
    } else {
      EXPECT_LE(fx->ParticleCount(), 2);
    }
  }
}

TEST_F(RenderParticles, EachParticleTakesOneOfTheStartColours) {
  // Three dots side by side in a row; with three pure colours to pick
  // from, every dot is one of them and not all are the same.
  fx->startColors = {Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1)};
  fx->startSize = 0.8f;
  int seen[3] = {0, 0, 0};
  for (int i = 0; i < 12; ++i) {
    emitter->GetTransform().SetPosition({-2.5f + 0.45f * static_cast<float>(i), 0, 10});
    fx->Emit(1);
  }
  Frame();
  for (int i = 0; i < 12; ++i) {
    Color c = At({-2.5f + 0.45f * static_cast<float>(i), 0, 10});
    const float top = std::max({c.r, c.g, c.b});
    ASSERT_GT(top, 0.3f) << "dot " << i << " not drawn";
    const int which = c.r == top ? 0 : c.g == top ? 1 : 2;
    const float others = c.r + c.g + c.b - top;
    EXPECT_LT(others, 0.1f * top + 0.05f) << "dot " << i << " mixes colours";
    ++seen[which];
  }
  EXPECT_GE((seen[0] > 0) + (seen[1] > 0) + (seen[2] > 0), 2) << "every dot took the same colour";
}

TEST_F(RenderParticles, RotationTurnsASquareDotInTheScreenPlane) {
  // A hard-edged square texture: unturned, the dot fills its corners;
  // turned 45 degrees, the corners are empty and the sides reach further.
  auto* tex = engine_->Assets().Create<Texture>("square");
  tex->SetPixels(4, 4, std::vector<uint8_t>(4 * 4 * 4, 255));
  auto* mat = engine_->Assets().Create<Material>("squareMat");
  mat->shader = "particle";
  mat->SetTexture("_MainTex", tex);
  fx->SetSharedMaterial(mat);
  fx->startSize = 4;
  fx->startColor = Color::White();
  const glm::vec3 corner{1.8f, 1.8f, 10}, side{2.6f, 0, 10};
  for (float turn : {0.f, 45.f}) {
    SCOPED_TRACE(turn);
    fx->Clear();
    fx->startRotation = 0;
    fx->Emit(1);
    const_cast<ParticleSystem::Particle&>(fx->Particles()[0]).rotation = turn;
    Frame();
    if (turn == 0) {
      EXPECT_GT(At(corner).r, 0.8f);
      EXPECT_LT(At(side).r, 0.1f);
    } else {
      EXPECT_LT(At(corner).r, 0.1f);
      EXPECT_GT(At(side).r, 0.8f);
    }
  }
  // Spinning particles turn as they age.
  fx->Clear();
  fx->startRotation = 0;
  fx->rotationSpeed = 90;
  fx->Emit(1);
  const float spin = fx->Particles()[0].spin;
  EXPECT_NE(spin, 0.f);
  Frame();
  EXPECT_NEAR(fx->Particles()[0].rotation, spin / 60.f, 1e-3f);
}

TEST_F(RenderParticles, AnEffectOnAnInactiveObjectDrawsNothing) {
  fx->Emit(3);
  Frame();
  ASSERT_GT(Scan().count, 30);
  emitter->SetActive(false);
  Frame();
  EXPECT_EQ(Scan().count, 0);
}

}  // namespace
