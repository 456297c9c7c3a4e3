// DDraw's ray casts on small real physics worlds (3D and 2D): each returns
// exactly what the physics query returns, and leaves the right shapes (line
// ends, colours, lifetimes) that become lines in the debug line store.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "havrik/blocks/ddraw.h"
#include "havrik/blocks/debug_line_store.h"
#include "havrik_fixture.h"
#include "platform/physics/collider.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_2d.h"

using havrik::DDraw;
using platform::Color;

namespace {

// The casts are static calls, yet their shapes end up in the DDraw component made here, where the
// tests read them back through Shapes. The 3D and 2D boxes share one scene but are found by
// separate physics worlds, so neither set gets in the way of the other. Shapes pile up until their
// lifetime runs out or a test clears them, which is why tests clear before counting again.
class DDrawCastTest : public havrik_test::HavrikTest {
 protected:
  DDrawCastTest() {
    ddraw_ = engine_.CreateObject("DDraw")->AddComponent<DDraw>();
    // 3D: boxes of size 1 centred at x = 5 (layer 0) and x = 8 (layer 1).
    Box3("Near", {5, 0, 0}, 0);
    // A box of size 1 begins half a unit before its centre, so rays along x meet the 3D boxes at
    // 4.5 and 7.5.
    Box3("Far", {8, 0, 0}, 1);
    // 2D: boxes of size 1 centred at x = 3 (layer 0) and x = 6 (layer 1).
    Box2("Near2D", {3, 0}, 0);
    // By the same half unit, the 2D faces lie at 2.5 and 5.5.
    Box2("Far2D", {6, 0}, 1);
  }
  // Layer and position are set before the collider is added, so it joins an object that is already
  // in its final place.
  void Box3(const char* name, const glm::vec3& at, int layer) {
    auto* o = engine_.CreateObject(name);
    o->SetLayer(layer);
    o->GetTransform().SetPosition(at);
    o->AddComponent<platform::BoxCollider>();
  }
  void Box2(const char* name, const glm::vec2& at, int layer) {
    auto* o = engine_.CreateObject(name);
    o->SetLayer(layer);
    o->GetTransform().SetPosition({at.x, at.y, 0});
    o->AddComponent<platform::BoxCollider2D>();
  }
  // The shapes DDraw holds, in the order they were made.
  std::vector<DDraw::DebugObject> Shapes() const {
    // The result is a copy that skips empty slots. It stays valid after the list is cleared or
    // frames have passed, and a test may compare old shapes with later lines.
    std::vector<DDraw::DebugObject> out;
    for (auto& s : ddraw_->objects)
      if (s) out.push_back(*s);
    return out;
  }
  // This is the lifetime expected of a shape when the caller gives none. It depends on the current
  // frame time, so it has to be read before the next frame runs.
  float OneFrame() { return engine_.GetTime().DeltaTime() * DDraw::dtRedux; }
  // The ends may be off by 0.02, since they come from physics hit points, but the colour must
  // match exactly.
  static void ExpectLine(const DDraw::DebugObject& s, const glm::vec3& from, const glm::vec3& to, const Color& c) {
    EXPECT_EQ(s.type, DDraw::DType::Line);
    EXPECT_NEAR(glm::length(s.Start() - from), 0.f, 0.02f) << s.Start().x;
    EXPECT_NEAR(glm::length(s.Finish() - to), 0.f, 0.02f) << s.Finish().x;
    EXPECT_EQ(s.color, c);
  }
  platform::PhysicsWorld& W3() { return engine_.System<platform::PhysicsWorld>(); }
  platform::PhysicsWorld2D& W2() { return engine_.System<platform::PhysicsWorld2D>(); }

  DDraw* ddraw_;
  // These are the colours a cast uses when none are given: cyan up to the hit, faint red beyond
  // it, red for a miss and magenta for a marked hit point.
  const Color cyan{0, 1, 1, 1};
  const Color red{1, 0, 0, 1};
  const Color redFaint{1, 0, 0, 0.05f};
  const Color magenta{1, 0, 1, 1};
};

}  // namespace

// The same ray is sent straight to the physics world first, and the drawn cast must agree with it
// exactly. The far box also lies within the length of 10, but a single cast stops at the near
// face, 4.5. The line is split there, and the second part runs on to the full length.
TEST_F(DDrawCastTest, HitReturnsThePhysicsResultAndDrawsHitAndAfterHitParts) {
  platform::RaycastHit direct;
  ASSERT_TRUE(W3().Raycast({0, 0, 0}, {1, 0, 0}, &direct, 10));
  platform::RaycastHit hit;
  EXPECT_TRUE(DDraw::Raycast({0, 0, 0}, {1, 0, 0}, 10, &hit));
  EXPECT_EQ(hit.collider.Get(), direct.collider.Get());
  EXPECT_FLOAT_EQ(hit.distance, direct.distance);
  EXPECT_EQ(hit.point, direct.point);
  auto shapes = Shapes();
  ASSERT_EQ(shapes.size(), 2u);
  ExpectLine(shapes[0], {0, 0, 0}, {4.5f, 0, 0}, cyan);
  ExpectLine(shapes[1], {4.5f, 0, 0}, {10, 0, 0}, redFaint);
  EXPECT_FLOAT_EQ(shapes[0].timeLeft, OneFrame());

  // The store gets the lines for one frame; the shapes are gone the frame after.
  engine_.Frame(1.f / 60);
  auto& lines = engine_.System<havrik::DebugLineStore>().Lines();
  // The size is asserted, not just expected, because the lines below index into the list.
  ASSERT_EQ(lines.size(), 2u);
  // The walk goes from the last shape to the first.
  EXPECT_EQ(lines[0].color, redFaint);
  EXPECT_EQ(lines[1].color, cyan);
  EXPECT_EQ(lines[1].to, shapes[0].Finish());
  EXPECT_NEAR(lines[1].expires - engine_.GetTime().GameTime(), 1.f / 60, 1e-4);
  // The first frame still drew the shapes, so it takes this second one to drop them.
  engine_.Frame(1.f / 60);
  EXPECT_TRUE(Shapes().empty());
}

// The boxes lie along x, so a ray along y meets nothing. With no hit to split it, the ray stays
// one line over its whole length.
TEST_F(DDrawCastTest, MissDrawsOneLineInTheMissColourOverTheFullLength) {
  platform::RaycastHit hit;
  EXPECT_FALSE(DDraw::Raycast({0, 0, 0}, {0, 1, 0}, 7, &hit));
  EXPECT_FALSE(hit.collider);
  auto shapes = Shapes();
  ASSERT_EQ(shapes.size(), 1u);
  ExpectLine(shapes[0], {0, 0, 0}, {0, 7, 0}, red);
  // An endless miss is drawn long but finite.
  EXPECT_FALSE(DDraw::Raycast({0, 0, 0}, {0, 1, 0}, std::numeric_limits<float>::infinity()));
  // The list was not cleared after the first miss, so the endless one is the last shape.
  EXPECT_TRUE(std::isfinite(Shapes().back().Finish().y));
}

// The colour rules of the short forms, on a hit and on a miss.
TEST_F(DDrawCastTest, ColourRules) {
  // The half alpha shows where alpha comes from: the derived miss colour keeps 0.5, while the part
  // beyond the hit is faint at 0.05.
  const Color green{0, 1, 0, 0.5f};
  const Color blue{0, 0, 1, 1};
  const Color yellow{1, 1, 0, 1};
  struct Case {
    const char* what;
    DDraw::CastColors colors;
    Color hit, after, miss, point;
  };
  // The colours are given in the order hit, miss, point. Without a miss colour, the hit colour is
  // reversed: green (0, 1, 0) gives (1, 0, 1), and cyan gives red, the same as the defaults. A
  // given miss colour is used unchanged for the part beyond the hit too. One sets the hit and the
  // point, but a miss is still drawn in the reverse.
  const Case cases[] = {
      {"none: defaults", {}, cyan, redFaint, red, magenta},
      {"hit only: its reverse", {green, std::nullopt, std::nullopt}, green, {1, 0, 1, 0.05f}, {1, 0, 1, 0.5f}, magenta},
      {"cyan only: red beyond the hit", {cyan, std::nullopt, std::nullopt}, cyan, redFaint, red, magenta},
      {"hit and miss", {green, blue, std::nullopt}, green, blue, blue, magenta},
      {"hit and point", {green, std::nullopt, yellow}, green, {1, 0, 1, 0.05f}, {1, 0, 1, 0.5f}, yellow},
      {"point only", {std::nullopt, std::nullopt, yellow}, cyan, redFaint, red, yellow},
      {"one colour for all", DDraw::CastColors::One(blue), blue, {1, 1, 0, 0.05f}, {1, 1, 0, 1}, blue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No frame runs in this loop, so shapes from the previous case would still be there and break
    // the counts.
    ddraw_->objects.clear();
    EXPECT_TRUE(DDraw::RaycastP({0, 0, 0}, {1, 0, 0}, 10, nullptr, DDraw::kAllLayers, c.colors));
    auto shapes = Shapes();
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[0].color, c.hit);
    EXPECT_EQ(shapes[1].color, c.after);
    EXPECT_EQ(shapes[2].type, DDraw::DType::Point);
    EXPECT_EQ(shapes[2].color, c.point);
    ddraw_->objects.clear();
    // The boxes are all at positive x, so the opposite direction gives the miss. Even the marking
    // form then leaves one line and no point.
    EXPECT_FALSE(DDraw::RaycastP({0, 0, 0}, {-1, 0, 0}, 10, nullptr, DDraw::kAllLayers, c.colors));
    shapes = Shapes();
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].color, c.miss);
  }
}

TEST_F(DDrawCastTest, AllHitsWithMasksEndPointsAndLifetimes) {
  // Bit 1 of the mask stands for layer 1. The near box on layer 0 is left out, and the first face
  // met is the one at 7.5.
  const platform::LayerMask layer1{0b10u};
  struct Case {
    const char* what;
    platform::LayerMask mask;
    size_t hits;
    float firstFace;  // x where the hit part of the ray ends
  };
  const Case cases[] = {{"every layer", DDraw::kAllLayers, 2, 4.5f}, {"layer 1", layer1, 1, 7.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ddraw_->objects.clear();
    auto direct = W3().RaycastAll({0, 0, 0}, {1, 0, 0}, 20, c.mask);
    // The end point at x = 20 describes the same ray as the direct query with direction x and
    // length 20.
    auto hits = DDraw::RaycastAllP({0, 0, 0}, DDraw::EndPoint{{20, 0, 0}}, c.mask, {}, 3.f);
    ASSERT_EQ(hits.size(), c.hits);
    ASSERT_EQ(direct.size(), c.hits);
    for (size_t i = 0; i < hits.size(); ++i) {
      EXPECT_EQ(hits[i].collider.Get(), direct[i].collider.Get());
      EXPECT_FLOAT_EQ(hits[i].distance, direct[i].distance);
    }
    auto shapes = Shapes();
    // However many boxes are hit, the line is split once, at the first. Each hit then adds one
    // point, so two hits give four shapes.
    ASSERT_EQ(shapes.size(), 2 + c.hits);
    ExpectLine(shapes[0], {0, 0, 0}, {c.firstFace, 0, 0}, cyan);
    ExpectLine(shapes[1], {c.firstFace, 0, 0}, {20, 0, 0}, redFaint);
    for (size_t i = 0; i < c.hits; ++i) {
      EXPECT_EQ(shapes[2 + i].type, DDraw::DType::Point);
      EXPECT_EQ(shapes[2 + i].Start(), hits[i].point);
    }
    // The given lifetime applies to the points as well as the lines.
    for (auto& s : shapes) EXPECT_FLOAT_EQ(s.timeLeft, 3.f);
  }
  // RaycastAll without P marks nothing.
  ddraw_->objects.clear();
  EXPECT_EQ(DDraw::RaycastAll({0, 0, 0}, {1, 0, 0}, 20).size(), 2u);
  EXPECT_EQ(Shapes().size(), 2u);
  // A shape with a lifetime keeps drawing: 3 s at 60 fps.
  ddraw_->objects.clear();
  // The ray misses and leaves one line that lasts half a second. After 20 frames, about 0.33 s, it
  // is still held; after 40, about 0.67 s, it is gone.
  DDraw::Raycast({0, 0, 0}, DDraw::EndPoint{{0, 5, 0}}, nullptr, DDraw::kAllLayers, {}, 0.5f);
  for (int i = 0; i < 20; ++i) engine_.Frame(1.f / 60);
  EXPECT_EQ(Shapes().size(), 1u);
  // The shape has been drawn many times by now, but the store must hold one line, not one for each
  // frame.
  EXPECT_EQ(engine_.System<havrik::DebugLineStore>().Lines().size(), 1u);
  for (int i = 0; i < 20; ++i) engine_.Frame(1.f / 60);
  EXPECT_TRUE(Shapes().empty());
}

TEST_F(DDrawCastTest, Casts2DMatchTheWorldAndDrawAtZeroZ) {
  const platform::LayerMask layer1{0b10u};
  platform::RaycastHit2D direct = W2().Raycast({0, 0}, {1, 0}, 10);
  ASSERT_TRUE(direct);
  platform::RaycastHit2D hit = DDraw::Raycast2DP({0, 0}, {1, 0}, 10);
  EXPECT_EQ(hit.collider.Get(), direct.collider.Get());
  EXPECT_FLOAT_EQ(hit.distance, direct.distance);
  auto shapes = Shapes();
  ASSERT_EQ(shapes.size(), 3u);
  ExpectLine(shapes[0], {0, 0, 0}, {2.5f, 0, 0}, cyan);
  ExpectLine(shapes[1], {2.5f, 0, 0}, {10, 0, 0}, redFaint);
  // The 2D hit point is placed at z = 0, in the same plane as the lines.
  EXPECT_EQ(shapes[2].Start(), glm::vec3(hit.point, 0.f));

  ddraw_->objects.clear();
  // The mask passes over the near box, so the hit part reaches to 5.5.
  platform::RaycastHit2D masked = DDraw::Raycast2D({0, 0}, DDraw::EndPoint2D{{10, 0}}, layer1);
  EXPECT_EQ(masked.object->Name(), "Far2D");
  ExpectLine(Shapes()[0], {0, 0, 0}, {5.5f, 0, 0}, cyan);

  ddraw_->objects.clear();
  auto all = DDraw::RaycastAll2DP({0, 0}, {1, 0}, 10);
  auto allDirect = W2().RaycastAll({0, 0}, {1, 0}, 10);
  ASSERT_EQ(all.size(), 2u);
  ASSERT_EQ(allDirect.size(), 2u);
  EXPECT_EQ(all[1].collider.Get(), allDirect[1].collider.Get());
  // Two line parts and two marked points make four.
  EXPECT_EQ(Shapes().size(), 4u);
  EXPECT_EQ(DDraw::RaycastAll2D({0, 0}, {1, 0}, 10).size(), 2u);

  ddraw_->objects.clear();
  EXPECT_FALSE(DDraw::Raycast2D({0, 0}, {0, -1}, 4));
  ASSERT_EQ(Shapes().size(), 1u);
  ExpectLine(Shapes()[0], {0, 0, 0}, {0, -4, 0}, red);
}

// Each public form casts as its name says: the first hit or all of them,
// the hit points marked only by the P forms, and an end point casting the
// same ray as its direction and length.
TEST_F(DDrawCastTest, EveryFormCastsAndMarksAsItsNameSays) {
  const glm::vec3 o3{0, 0, 0}, d3{1, 0, 0};
  // The end points match the directions and lengths used below, 20 in 3D and 10 in 2D, so both
  // ways of calling share their expected values.
  const DDraw::EndPoint e3{{20, 0, 0}};
  const glm::vec2 o2{0, 0}, d2{1, 0};
  const DDraw::EndPoint2D e2{{10, 0}};
  // Turning a single result into 0 or 1 lets the single and the collecting forms be checked by the
  // same count.
  auto one = [](bool hit) { return hit ? size_t{1} : size_t{0}; };
  struct Case {
    const char* form;
    // The cast is stored, not run, so that it happens inside the loop after the old shapes are
    // cleared.
    std::function<size_t()> cast;  // the number of hits it returns
    size_t hits;
    bool marks;
    bool flat;  // 2D: the ray ends at x = 10, its first hit at 2.5
  };
  const Case cases[] = {
      {"Raycast", [&] { return one(DDraw::Raycast(o3, d3, 20)); }, 1, false, false},
      {"Raycast to an end", [&] { return one(DDraw::Raycast(o3, e3)); }, 1, false, false},
      {"RaycastP", [&] { return one(DDraw::RaycastP(o3, d3, 20)); }, 1, true, false},
      {"RaycastP to an end", [&] { return one(DDraw::RaycastP(o3, e3)); }, 1, true, false},
      {"RaycastAll", [&] { return DDraw::RaycastAll(o3, d3, 20).size(); }, 2, false, false},
      {"RaycastAll to an end", [&] { return DDraw::RaycastAll(o3, e3).size(); }, 2, false, false},
      {"RaycastAllP", [&] { return DDraw::RaycastAllP(o3, d3, 20).size(); }, 2, true, false},
      {"RaycastAllP to an end", [&] { return DDraw::RaycastAllP(o3, e3).size(); }, 2, true, false},
      {"Raycast2D", [&] { return one(bool(DDraw::Raycast2D(o2, d2, 10))); }, 1, false, true},
      {"Raycast2D to an end", [&] { return one(bool(DDraw::Raycast2D(o2, e2))); }, 1, false, true},
      {"Raycast2DP", [&] { return one(bool(DDraw::Raycast2DP(o2, d2, 10))); }, 1, true, true},
      {"Raycast2DP to an end", [&] { return one(bool(DDraw::Raycast2DP(o2, e2))); }, 1, true, true},
      {"RaycastAll2D", [&] { return DDraw::RaycastAll2D(o2, d2, 10).size(); }, 2, false, true},
      {"RaycastAll2D to an end", [&] { return DDraw::RaycastAll2D(o2, e2).size(); }, 2, false, true},
      {"RaycastAll2DP", [&] { return DDraw::RaycastAll2DP(o2, d2, 10).size(); }, 2, true, true},
      {"RaycastAll2DP to an end", [&] { return DDraw::RaycastAll2DP(o2, e2).size(); }, 2, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    ddraw_->objects.clear();
    EXPECT_EQ(c.cast(), c.hits);
    auto shapes = Shapes();
    ASSERT_EQ(shapes.size(), 2 + (c.marks ? c.hits : 0));
    ExpectLine(shapes[0], {0, 0, 0}, {c.flat ? 2.5f : 4.5f, 0, 0}, cyan);
    ExpectLine(shapes[1], {c.flat ? 2.5f : 4.5f, 0, 0}, {c.flat ? 10.f : 20.f, 0, 0}, redFaint);
    // The loop starts after the two line parts and does nothing for a form that marks no points.
    for (size_t i = 2; i < shapes.size(); ++i) EXPECT_EQ(shapes[i].type, DDraw::DType::Point);
  }
}

// Bad input: the world's refusal (no hit, one error) comes back, and
// nothing unreadable is drawn.
TEST_F(DDrawCastTest, NonFiniteRayReturnsTheWorldsRefusal) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The log is emptied first so that the count covers just these two casts, one error for each.
  log_.Clear();
  EXPECT_FALSE(DDraw::Raycast({nan, 0, 0}, {1, 0, 0}, 10));
  EXPECT_FALSE(DDraw::Raycast2D({0, 0}, {nan, 0}, 10));
  EXPECT_EQ(log_.Count(platform::LogKind::Error), 2);
  // An ordinary miss would leave a red line; a refused ray must leave no shape at all.
  EXPECT_TRUE(Shapes().empty());
}
