// The 2D world's own layer matrix ("physics2d.ignoreLayerPairs" in the
// project file): ignored layer pairs pass through each other, a layer change
// at run time re-filters, and bad entries are reported and skipped.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics_world_2d.h"
#include "platform/physics/rigidbody2d.h"

using namespace platform;

namespace {

// Runs an engine on a small project written to disk in which layer 1 (Ghost) ignores layer 0
// (Default), and judges the filter by where balls end up. SetUp writes the project file, then
// starts the log capture, then builds the engine, so that loading sees the file and its errors are
// captured. The tests place a Ground and Balls and advance them with Run.
struct Layers2DTest : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("rs_layers2d_" + std::to_string(::getpid()));
  std::unique_ptr<LogCapture> log;
  std::unique_ptr<Engine> engine;

  void SetUp() override {
    // The name depends only on the process id, so tests in one process share it and each starts by
    // clearing it.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "project.json") << R"({
      "layers": ["Default", "Ghost"],
      "physics2d": {"ignoreLayerPairs": [["Ghost", "Default"], ["Ghost", "Nowhere"]]}
    })";
    log = std::make_unique<LogCapture>();
    EngineConfig c;
    c.contentRoot = dir.string();
    engine = std::make_unique<Engine>(c);
  }
  void TearDown() override {
    // The engine goes first, while its content directory still exists.
    engine.reset();
    std::filesystem::remove_all(dir);
  }
  SceneObject* Ground() {
    auto* g = engine->CreateObject("Ground");
    // Half the height of 1 puts the top at y = 0, so a ball of radius 0.5 rests at y = 0.5.
    g->GetTransform().SetPosition({0, -0.5f, 0});
    g->AddComponent<BoxCollider2D>()->SetSize({40, 1});
    return g;
  }
  SceneObject* Ball(int layer) {
    auto* o = engine->CreateObject("Ball");
    o->SetLayer(layer);
    o->GetTransform().SetPosition({0, 2, 0});
    o->AddComponent<CircleCollider2D>()->SetRadius(0.5f);
    o->AddComponent<Rigidbody2D>();
    return o;
  }
  void Run(float seconds) {
    for (int i = 0; i < int(seconds / 0.02f); ++i) engine->Frame(0.02f);
  }
};

TEST_F(Layers2DTest, IgnoredPairsPassThroughAndOthersCollide) {
  Ground();
  SceneObject* solid = Ball(0);
  SceneObject* ghost = Ball(1);
  ghost->GetTransform().SetPosition({5, 2, 0});
  Run(2);
  EXPECT_NEAR(solid->GetTransform().Position().y, 0.5f, 0.05f) << "rests on the ground";
  EXPECT_LT(ghost->GetTransform().Position().y, -2.f) << "falls through it";
  ASSERT_EQ(log->Count(LogKind::Error), 1) << "the pair naming an unknown layer";
  EXPECT_TRUE(log->Contains("physics2d.ignoreLayerPairs[1]: unknown layer \"Nowhere\""));
}

TEST_F(Layers2DTest, ALayerChangeAtRunTimeRefilters) {
  Ground();
  SceneObject* ball = Ball(0);
  Run(1.5f);
  // Resting here first proves that layer 0 collides, so the later fall comes from the layer
  // change.
  ASSERT_NEAR(ball->GetTransform().Position().y, 0.5f, 0.05f);
  ball->SetLayer(1);
  // A ball at rest may have fallen asleep, and a sleeping body does not move until woken.
  ball->GetComponent<Rigidbody2D>()->WakeUp();
  Run(1.5f);
  EXPECT_LT(ball->GetTransform().Position().y, -1.f);
}

}  // namespace
