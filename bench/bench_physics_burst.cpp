// The pinata burst: 300 box bricks and 150 thin coin discs dropped onto a
// plane together and simulated for 10 s at the default fixed step, through
// the engine's physics layer (engine frames of one fixed step) and as the
// same world stepped directly on the library, in lockstep. Prints the mean
// and 99th-percentile step time of both and their ratio, and checks that
// both simulated the same thing: the bodies awake at the end, the end
// positions, and the first step at which any piece stands elsewhere in the
// two worlds (none: they are configured alike and match exactly, so the
// ratio compares equal work).
// Each piece gets its body before its collider. A collider that comes first
// joins the library's world at once as a static collider of its own and
// leaves it again when the body comes; that history of the broadphase
// makes it report overlapping pairs in another order, the solver then works
// the contacts in another order, and its rounding parts the worlds: from
// step 48 of the burst by 1e-8 m, grown by the end to 0.18 m, with 102
// pieces awake in the layer against 133 in the library (and the quiet
// scene then put different end states to sleep).
// The same is printed for the burst once everything is asleep (a quiet
// level), for the burst with continuous collision on the coins, and for a
// scene of 2,000 bodies spread out over a wide ground (scale).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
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

// What one benchmark runs: the pieces, whether coins sweep (continuous
// collision), how many steps are timed, and whether the timed steps start
// once every piece has been put to sleep after the untimed burst.
struct Scene {
  const char* name;
  std::vector<Spot> spots;
  bool ccdCoins = false;
  bool asleep = false;
  int steps = kSteps;
  float groundHalf = 30;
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

// 2,000 pieces over a 90 m square, each in its own cell: they land, few
// touch one another, and the broadphase and per-body work dominate.
std::vector<Spot> SpreadLayout() {
  std::vector<Spot> spots;
  for (int i = 0; i < 2000; ++i) {
    int x = i % 45, z = i / 45;
    spots.push_back({{(x - 22.f) * 2.f, 0.6f + float(i % 3) * 0.3f, (z - 22.f) * 2.f}, i % 3 == 0});
  }
  return spots;
}

// The CCD settings the layer derives for a coin (kept in step with the
// layer's rule so that both worlds sweep alike).
void CoinCcd(btRigidBody& body) {
  btVector3 lo, hi;
  body.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
  btVector3 ext = hi - lo;
  float m = std::max(std::min({ext.x(), ext.y(), ext.z()}), 0.001f);
  body.setCcdMotionThreshold(m * 0.5f);
  body.setCcdSweptSphereRadius(m * 0.4f);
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

Figures Summarise(std::vector<double> ms) {
  Figures f;
  for (double m : ms) f.meanMs += m;
  f.meanMs /= double(ms.size());
  std::sort(ms.begin(), ms.end());
  f.p99Ms = ms[std::min(ms.size() - 1, size_t(std::ceil(0.99 * double(ms.size()))) - 1)];
  return f;
}

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Where the pieces ended (layout order) and how many are still awake, to
// check that both worlds simulated the same thing.
struct Outcome {
  std::vector<glm::vec3> finalPos;
  int awake = 0;
};

// The burst through the engine: engine frames of exactly one fixed step.
class LayerBurst {
 public:
  explicit LayerBurst(const Scene& scene) : engine_(Config()) {
    engine_.GetTime().SetFixedDeltaTime(kStep);
    auto* ground = engine_.CreateObject("Ground");
    ground->GetTransform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<platform::BoxCollider>()->SetSize({scene.groundHalf * 2, 1, scene.groundHalf * 2});
    auto disc = DiscPoints();
    for (const Spot& s : scene.spots) {
      auto* o = engine_.CreateObject(s.coin ? "Coin" : "Brick");
      o->GetTransform().SetPosition(s.pos);
      auto* body = o->AddComponent<platform::Rigidbody>();  // first: see the top
      if (s.coin) o->AddComponent<platform::MeshCollider>()->SetPoints(disc);
      else o->AddComponent<platform::BoxCollider>()->SetSize(kBrickSize);
      body->SetMass(s.coin ? 0.05f : 0.3f);
      if (s.coin && scene.ccdCoins) body->SetCollisionDetection(platform::CollisionDetectionMode::Continuous);
      pieces_.push_back(body);
    }
  }
  void Step() { engine_.Frame(kStep); }
  void SleepAll() {
    for (platform::Rigidbody* b : pieces_) b->Sleep();
  }
  glm::vec3 Position(size_t i) const { return pieces_[i]->GetTransform().Position(); }
  size_t Count() const { return pieces_.size(); }
  Outcome End() const {
    Outcome out;
    for (platform::Rigidbody* b : pieces_) {
      out.finalPos.push_back(b->GetTransform().Position());
      out.awake += b->IsSleeping() ? 0 : 1;
    }
    return out;
  }

 private:
  static platform::EngineConfig Config() {
    platform::EngineConfig cfg;
    cfg.loadContent = false;
    return cfg;
  }
  platform::Engine engine_;
  std::vector<platform::Rigidbody*> pieces_;
};

// The friction the library multiplies per pair: the layer combines two
// default materials (0.6 each) to exactly 0.6, so each side gets a value
// whose square is 0.6 in float.
float SideFriction(float combined) {
  float f = std::sqrt(combined);
  for (int i = 0; i < 64 && f * f != combined; ++i) f = std::nextafter(f, f * f < combined ? 2.f : 0.f);
  return f;
}

// The same world without the layer, configured as the layer configures
// its world: default broadphase and solver, one shape object per collider
// with the layer's margins, the same masses, inertia, damping (drag 0,
// angular drag 0.05 turned into the library's damping the way the layer
// does), combined friction and bounce, sleeping thresholds and time, solver
// tolerance, bounce threshold and step, bodies added in the same order.
class DirectBurst {
 public:
  explicit DirectBurst(const Scene& scene) {
    world_.setGravity(btVector3(0, -9.81f, 0));
    world_.getSolverInfo().m_restitutionVelocityThreshold = 1.0f;
    // The layer's solver tolerance (1 mm/s, squared as the library wants it)
    // and time to sleep.
    world_.getSolverInfo().m_leastSquaresResidualThreshold = 1e-6f;
    Add(Box({scene.groundHalf, 0.5f, scene.groundHalf}), 0, {0, -0.5f, 0});
    // The layer's continuous sweeps stop short of deep penetration. Its
    // sweep filter groups steer only the sweeps: pairs pass its own filter
    // (here every pair may touch).
    world_.getDispatchInfo().m_allowedCcdPenetration = 0.005f;
    if (scene.ccdCoins) world_.getPairCache()->setOverlapFilterCallback(&allPairs_);
    for (const Spot& s : scene.spots)
      Add(s.coin ? static_cast<btCollisionShape*>(Coin()) : Box(kBrickSize * 0.5f), s.coin ? 0.05f : 0.3f, s.pos,
          s.coin && scene.ccdCoins);
  }
  ~DirectBurst() {
    for (auto& b : bodies_) world_.removeRigidBody(b.get());
  }
  void Step() {
    gDeactivationTime = 1.f;  // a global of the library, set before each step as the layer does
    world_.stepSimulation(kStep, 0, kStep);
  }
  void SleepAll() {
    for (size_t i = 1; i < bodies_.size(); ++i) {
      bodies_[i]->setLinearVelocity(btVector3(0, 0, 0));
      bodies_[i]->setAngularVelocity(btVector3(0, 0, 0));
      bodies_[i]->setActivationState(ISLAND_SLEEPING);
    }
  }
  int Awake() const {
    int n = 0;
    for (size_t i = 1; i < bodies_.size(); ++i) n += bodies_[i]->isActive() ? 1 : 0;
    return n;
  }
  int Contacts() const {
    int n = 0;
    for (int i = 0; i < dispatcher_.getNumManifolds(); ++i) n += dispatcher_.getManifoldByIndexInternal(i)->getNumContacts();
    return n;
  }
  glm::vec3 Position(size_t i) const {
    const btVector3& o = bodies_[i + 1]->getWorldTransform().getOrigin();
    return {o.x(), o.y(), o.z()};
  }
  Outcome End() const {
    Outcome out;
    for (size_t i = 1; i < bodies_.size(); ++i) {
      const btVector3& o = bodies_[i]->getWorldTransform().getOrigin();
      out.finalPos.emplace_back(o.x(), o.y(), o.z());
      out.awake += bodies_[i]->isActive() ? 1 : 0;
    }
    return out;
  }

 private:
  void Add(btCollisionShape* shape, float mass, const glm::vec3& p, bool ccd = false) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
    auto body = std::make_unique<btRigidBody>(info);
    body->setFriction(friction_);
    body->setRestitution(0);
    if (mass > 0) {
      float f = 1.f / (1.f + 0.05f * kStep);
      body->setDamping(0, std::clamp(1.f - std::pow(f, 1.f / kStep), 0.f, 1.f));
      body->setSleepingThresholds(0.15f, 0.5f);
    }
    if (ccd) {
      // Continuous: swept against static colliders only, as the layer does.
      CoinCcd(*body);
      world_.addRigidBody(body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::StaticFilter);
    } else {
      world_.addRigidBody(body.get());
    }
    bodies_.push_back(std::move(body));
  }
  btBoxShape* Box(const glm::vec3& half) {
    auto* b = new btBoxShape(btVector3(half.x, half.y, half.z));
    b->setMargin(std::min(0.04f, 0.25f * std::min({half.x, half.y, half.z})));
    b->setImplicitShapeDimensions(btVector3(half.x, half.y, half.z) - btVector3(1, 1, 1) * b->getMargin());
    shapes_.emplace_back(b);
    return b;
  }
  btConvexHullShape* Coin() {
    auto* hull = new btConvexHullShape();
    for (auto& p : DiscPoints()) hull->addPoint(btVector3(p.x, p.y, p.z), false);
    hull->recalcLocalAabb();
    hull->setMargin(std::min(0.04f, 0.1f * (kCoinThickness * 0.5f)));
    shapes_.emplace_back(hull);
    return hull;
  }

  struct AllPairs : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy*, btBroadphaseProxy*) const override { return true; }
  } allPairs_;
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
  const float friction_ = SideFriction(0.6f);
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
};

template <class World>
void TimedStep(World& w, std::vector<double>& ms) {
  auto t0 = Clock::now();
  w.Step();
  ms.push_back(Ms(t0, Clock::now()));
}

// The two worlds advance in lockstep, taking turns at going first, so that
// load from other work on the machine falls on both alike.
// BURST_ONLY=layer or =direct runs one world alone (for profiling);
// BURST_TRACE=1 prints every step's times, awake bodies and contact points.
void RunScene(benchmark::State& state, const Scene& scene) {
  const char* only = std::getenv("BURST_ONLY");
  bool runLayer = !only || std::string(only) != "direct";
  bool runDirect = !only || std::string(only) != "layer";
  bool trace = std::getenv("BURST_TRACE") != nullptr;
  std::vector<double> layerMs, directMs;
  Outcome layer, direct;
  // The first step (counted from the start of a run, untimed ones
  // included) after which a piece stands elsewhere in the two worlds, the
  // piece and by how much.
  struct Parted {
    int step = -1;
    size_t piece = 0;
    float by = 0;
  } parted;
  for (auto _ : state) {
    std::unique_ptr<LayerBurst> l = runLayer ? std::make_unique<LayerBurst>(scene) : nullptr;
    std::unique_ptr<DirectBurst> d = runDirect ? std::make_unique<DirectBurst>(scene) : nullptr;
    int stepped = 0;
    const auto checkParted = [&] {
      if (l && d && parted.step < 0)
        for (size_t k = 0; k < l->Count(); ++k) {
          const float apart = glm::length(l->Position(k) - d->Position(k));
          if (apart > 0 && parted.step < 0) parted = {stepped, k, apart};
        }
      ++stepped;
    };
    if (scene.asleep) {
      // The burst itself, untimed, then everything put to sleep.
      for (int i = 0; i < kSteps; ++i) {
        if (l) l->Step();
        if (d) d->Step();
        checkParted();
      }
      if (l) l->SleepAll();
      if (d) d->SleepAll();
    }
    for (int i = 0; i < scene.steps; ++i) {
      if (l && i % 2 == 0) TimedStep(*l, layerMs);
      if (d) TimedStep(*d, directMs);
      if (l && i % 2 == 1) TimedStep(*l, layerMs);
      checkParted();
      if (trace && d)
        std::printf("step %3d  layer %.3f  direct %.3f ms  awake %3d  contacts %4d\n", i, l ? layerMs.back() : 0.,
                    directMs.back(), d->Awake(), d->Contacts());
    }
    if (l) layer = l->End();
    if (d) direct = d->End();
  }
  if (layerMs.empty() || directMs.empty()) return;
  Figures l = Summarise(layerMs), d = Summarise(directMs);
  // Both worlds are in the same state at the same step, so the ratio of
  // each step pair, and its median, shrugs off a busy machine best.
  std::vector<double> stepRatios;
  for (size_t i = 0; i < layerMs.size() && i < directMs.size(); ++i) stepRatios.push_back(layerMs[i] / directMs[i]);
  std::sort(stepRatios.begin(), stepRatios.end());
  double medianRatio = stepRatios[stepRatios.size() / 2];
  float drift = 0;
  for (size_t i = 0; i < layer.finalPos.size() && i < direct.finalPos.size(); ++i)
    drift = std::max(drift, glm::length(layer.finalPos[i] - direct.finalPos[i]));
  state.counters["layer_mean_ms"] = l.meanMs;
  state.counters["layer_p99_ms"] = l.p99Ms;
  state.counters["direct_mean_ms"] = d.meanMs;
  state.counters["direct_p99_ms"] = d.p99Ms;
  state.counters["ratio_mean"] = l.meanMs / d.meanMs;
  state.counters["ratio_median_step"] = medianRatio;
  std::printf(
      "\n%s, %zu bodies, %d steps of %.0f ms, %d runs:\n"
      "  layer : mean %.3f ms  p99 %.3f ms  awake at end %d\n"
      "  direct: mean %.3f ms  p99 %.3f ms  awake at end %d\n"
      "  ratio layer/direct: mean %.3f  p99 %.3f  median of step pairs %.3f   (target: <= 1.05)\n"
      "  largest end-position difference between the two worlds: %.6f m\n",
      scene.name, scene.spots.size(), scene.steps, kStep * 1000, int(state.iterations()), l.meanMs, l.p99Ms,
      layer.awake, d.meanMs, d.p99Ms, direct.awake, l.meanMs / d.meanMs, l.p99Ms / d.p99Ms, medianRatio, drift);
  if (parted.step < 0)
    std::printf("  the worlds match at every step: the ratio compares the same simulation\n");
  else
    std::printf("  NOT LIKE FOR LIKE: the worlds part after step %d (%s %zu, by %.3g m); the ratio compares different "
                "simulations\n",
                parted.step, scene.spots[parted.piece].coin ? "coin" : "brick", parted.piece, double(parted.by));
}

void BM_Burst(benchmark::State& state) { RunScene(state, Scene{"pinata burst (300 bricks, 150 coins)", Layout()}); }

void BM_BurstAsleep(benchmark::State& state) {
  Scene scene{"pinata burst, everything asleep", Layout()};
  scene.asleep = true;
  scene.steps = 200;
  RunScene(state, scene);
}

void BM_BurstCcd(benchmark::State& state) {
  Scene scene{"pinata burst, continuous collision on the coins", Layout()};
  scene.ccdCoins = true;
  RunScene(state, scene);
}

void BM_Spread(benchmark::State& state) {
  Scene scene{"2,000 bodies spread out", SpreadLayout()};
  scene.steps = 250;
  scene.groundHalf = 60;
  RunScene(state, scene);
}

BENCHMARK(BM_Burst)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BurstAsleep)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BurstCcd)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Spread)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
