// The pinata burst: 300 box bricks and 150 thin coin discs dropped onto a
// plane together and simulated for 10 s at the default fixed step, once
// through the engine's physics layer (engine frames of one fixed step) and
// once as the same world stepped directly on the library. Prints the mean
// and 99th-percentile step time of both and their ratio.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace {

constexpr int kBricks = 300;
constexpr int kCoins = 150;
constexpr float kStep = 0.02f;
constexpr int kSteps = 500;  // 10 s
const glm::vec3 kBrickSize(0.3f, 0.2f, 0.3f);
constexpr float kCoinRadius = 0.15f, kCoinThickness = 0.04f;

struct Spot {
  glm::vec3 pos;
  bool coin;
};

// A burst scatters the pieces: bricks in two loose layers over an 11 m
// square, coins in one layer above them, all clear of each other.
std::vector<Spot> Layout() {
  std::vector<Spot> spots;
  for (int i = 0; i < kBricks; ++i) {
    int x = i % 15, z = (i / 15) % 10, y = i / 150;
    spots.push_back({{(x - 7.f) * 0.75f + y * 0.3f, 2.f + y * 0.5f, (z - 4.5f) * 1.1f}, false});
  }
  for (int i = 0; i < kCoins; ++i) {
    int x = i % 15, z = i / 15;
    spots.push_back({{(x - 7.f) * 0.75f + 0.15f, 3.5f, (z - 4.5f) * 1.1f + 0.3f}, true});
  }
  return spots;
}

std::vector<glm::vec3> DiscPoints() {
  std::vector<glm::vec3> pts;
  for (int i = 0; i < 16; ++i) {
    float a = 6.2831853f * float(i) / 16.f;
    glm::vec3 rim(std::cos(a) * kCoinRadius, 0, std::sin(a) * kCoinRadius);
    pts.push_back(rim + glm::vec3(0, kCoinThickness * 0.5f, 0));
    pts.push_back(rim - glm::vec3(0, kCoinThickness * 0.5f, 0));
  }
  return pts;
}

struct Figures {
  double meanMs = 0, p99Ms = 0;
};

Figures Summarise(std::vector<double>& ms) {
  Figures f;
  for (double m : ms) f.meanMs += m;
  f.meanMs /= double(ms.size());
  std::sort(ms.begin(), ms.end());
  f.p99Ms = ms[std::min(ms.size() - 1, size_t(std::ceil(0.99 * double(ms.size()))) - 1)];
  return f;
}

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

Figures g_layer, g_direct;

Figures RunLayer() {
  platform::EngineConfig cfg;
  cfg.loadContent = false;
  platform::Engine engine(cfg);
  engine.GetTime().SetFixedDeltaTime(kStep);
  auto* ground = engine.CreateObject("Ground");
  ground->GetTransform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<platform::BoxCollider>()->SetSize({60, 1, 60});
  auto disc = DiscPoints();
  for (const Spot& s : Layout()) {
    auto* o = engine.CreateObject(s.coin ? "Coin" : "Brick");
    o->GetTransform().SetPosition(s.pos);
    if (s.coin) o->AddComponent<platform::MeshCollider>()->SetPoints(disc);
    else o->AddComponent<platform::BoxCollider>()->SetSize(kBrickSize);
    o->AddComponent<platform::Rigidbody>()->SetMass(s.coin ? 0.05f : 0.3f);
  }
  std::vector<double> ms;
  ms.reserve(kSteps);
  for (int i = 0; i < kSteps; ++i) {
    auto t0 = Clock::now();
    engine.Frame(kStep);  // exactly one fixed step
    ms.push_back(Ms(t0, Clock::now()));
  }
  return Summarise(ms);
}

// The same world without the layer: same shapes, margins, masses,
// friction, thresholds and step.
Figures RunDirect() {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, -9.81f, 0));
  world.getSolverInfo().m_restitutionVelocityThreshold = 1.0f;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  const float friction = std::sqrt(0.6f);  // the library multiplies the two
  auto add = [&](btCollisionShape* shape, float mass, const glm::vec3& p) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
    auto body = std::make_unique<btRigidBody>(info);
    body->setFriction(friction);
    body->setRestitution(0);
    if (mass > 0) {
      float f = 1.f / (1.f + 0.05f * kStep);
      body->setDamping(0, 1.f - std::pow(f, 1.f / kStep));
      body->setSleepingThresholds(0.15f, 0.2f);
    }
    world.addRigidBody(body.get());
    bodies.push_back(std::move(body));
  };
  auto* groundShape = new btBoxShape(btVector3(30, 0.5f, 30));
  shapes.emplace_back(groundShape);
  add(groundShape, 0, {0, -0.5f, 0});
  glm::vec3 half = kBrickSize * 0.5f;
  auto* brick = new btBoxShape(btVector3(half.x, half.y, half.z));
  brick->setMargin(std::min(0.04f, 0.25f * half.y));
  brick->setImplicitShapeDimensions(btVector3(half.x, half.y, half.z) - btVector3(1, 1, 1) * brick->getMargin());
  shapes.emplace_back(brick);
  auto* coin = new btConvexHullShape();
  for (auto& p : DiscPoints()) coin->addPoint(btVector3(p.x, p.y, p.z), false);
  coin->recalcLocalAabb();
  coin->setMargin(std::min(0.04f, 0.1f * kCoinThickness * 0.5f));
  shapes.emplace_back(coin);
  for (const Spot& s : Layout()) add(s.coin ? static_cast<btCollisionShape*>(coin) : brick, s.coin ? 0.05f : 0.3f, s.pos);
  std::vector<double> ms;
  ms.reserve(kSteps);
  for (int i = 0; i < kSteps; ++i) {
    auto t0 = Clock::now();
    world.stepSimulation(kStep, 0, kStep);
    ms.push_back(Ms(t0, Clock::now()));
  }
  for (auto& b : bodies) world.removeRigidBody(b.get());
  return Summarise(ms);
}

void BM_BurstThroughLayer(benchmark::State& state) {
  for (auto _ : state) g_layer = RunLayer();
  state.counters["mean_step_ms"] = g_layer.meanMs;
  state.counters["p99_step_ms"] = g_layer.p99Ms;
}

void BM_BurstDirect(benchmark::State& state) {
  for (auto _ : state) g_direct = RunDirect();
  state.counters["mean_step_ms"] = g_direct.meanMs;
  state.counters["p99_step_ms"] = g_direct.p99Ms;
  std::printf(
      "\npinata burst, %d bricks + %d coins, %d steps of %.0f ms:\n"
      "  layer : mean %.3f ms  p99 %.3f ms\n"
      "  direct: mean %.3f ms  p99 %.3f ms\n"
      "  ratio layer/direct: mean %.3f  p99 %.3f   (targets: ratio <= 1.15, p99 <= 2 ms)\n",
      kBricks, kCoins, kSteps, kStep * 1000, g_layer.meanMs, g_layer.p99Ms, g_direct.meanMs, g_direct.p99Ms,
      g_layer.meanMs / g_direct.meanMs, g_layer.p99Ms / g_direct.p99Ms);
}

BENCHMARK(BM_BurstThroughLayer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BurstDirect)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
