// Cost of one rendered frame of a piñata-like scene: 300 bricks, 150 coins,
// a road of 50 pieces, 2 particle effects, a trail and a 20-element canvas,
// at 540 x 960. Targets: at most 40 draw calls, at most 1 ms of CPU for
// building and submitting a frame.
//
// Two runs of the same scene:
//   BM_RenderFrameCpu   draws through the counting device (no GL at all), so
//                       `cpu_build_submit_ms` is the render system's own
//                       work: scene walk, batching, vertex building and
//                       handing the draws over, with no driver underneath.
//                       Run without and with 500 debug lines (the argument),
//                       which add one line draw per camera.
//   BM_RenderFrameGl    draws through the GL ES device on the offscreen
//                       context. Here the driver is a software rasteriser
//                       whose draw calls shade vertices and bin triangles
//                       on the calling thread, so these figures are only
//                       informative: `build_ms` / `submit_ms` are the CPU
//                       split as the render system sees it (submit includes
//                       that driver work), `llvmpipe_frame_ms` the whole
//                       frame including waiting for rasterisation (glFinish).
// Both print `draw_calls` per frame; they must agree.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "platform/core/debug_lines.h"
#include "platform/render/display.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/canvas.h"
#include "platform/render/detail/counting_device.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/rect_transform.h"
#include "platform/render/render_system.h"
#include "platform/render/trail_renderer.h"
#include "platform/render/ui_image.h"
#include "platform/render/ui_text.h"

using namespace platform;

namespace {

constexpr int kWidth = 540, kHeight = 960;

// The scene; `ball` carries the trail and moves every frame.
SceneObject* BuildScene(Engine& engine) {
  auto& rs = engine.System<RenderSystem>();
  rs.Settings().fog = true;
  rs.Settings().fogDensity = 0.01f;
  SceneObject* camObj = engine.CreateObject("Camera");
  camObj->SetTag("MainCamera");
  camObj->GetTransform().SetPosition({0, 6, -14});
  camObj->GetTransform().SetEulerAngles({15, 0, 0});
  camObj->AddComponent<Camera>();
  auto mat = [&](const char* shader, Color c) {
    auto* m = engine.Assets().Create<Material>();
    m->shader = shader;
    m->SetMainColor(c);
    return m;
  };
  Material* brick = mat("lit", {0.8f, 0.3f, 0.2f});
  Material* coinA = mat("lit", {1, 0.8f, 0.1f});
  Material* coinB = mat("lit", {0.9f, 0.9f, 0.9f});
  Material* road = mat("lit", {0.4f, 0.4f, 0.45f});
  auto add = [&](glm::vec3 p, PrimitiveType prim, Material* m, glm::vec3 s) {
    SceneObject* ob = engine.CreateObject("o");
    ob->GetTransform().SetPosition(p);
    ob->GetTransform().SetLocalScale(s);
    auto* r = ob->AddComponent<MeshRenderer>();
    r->primitive = prim;
    r->SetSharedMaterial(m);
    return ob;
  };
  for (int i = 0; i < 300; ++i)
    add({(i % 15) * 0.6f - 4.5f, 4 + (i / 15) * 0.4f, 20 + (i % 3)}, PrimitiveType::Cube, brick, {0.5f, 0.3f, 0.5f});
  for (int i = 0; i < 150; ++i)
    add({(i % 10) * 0.5f - 2.5f, 5 + (i / 10) * 0.3f, 21}, PrimitiveType::Cylinder, i % 2 ? coinA : coinB,
        {0.3f, 0.05f, 0.3f});
  for (int i = 0; i < 50; ++i) add({0, -0.5f, i * 4.f}, PrimitiveType::Cube, road, {6, 1, 4});
  for (int i = 0; i < 2; ++i) {
    SceneObject* fx = engine.CreateObject("fx");
    fx->GetTransform().SetPosition({i * 4.f - 2, 1, 10});
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->rateOverTime = 60;
    ps->startLifetime = 2;
    ps->startSize = 0.2f;
  }
  SceneObject* ball = add({0, 0.5f, 0}, PrimitiveType::Sphere, coinB, {1, 1, 1});
  auto* trail = ball->AddComponent<TrailRenderer>();
  trail->startWidth = 0.8f;
  SceneObject* cv = engine.CreateObject("Canvas");
  cv->AddComponent<Canvas>();
  for (int i = 0; i < 20; ++i) {
    SceneObject* e = engine.CreateObject("ui", &cv->GetTransform());
    auto* rt = e->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.5f, 0.9f};
    rt->anchoredPosition = {(i % 5) * 180.f - 360, -(i / 5) * 120.f};
    rt->sizeDelta = {160, 100};
    if (i % 2) e->AddComponent<UIText>()->text = "Money 1234";
    else e->AddComponent<UIImage>()->color = {0.2f, 0.6f, 1, 0.8f};
  }
  // Uploads, particles reaching their steady count, the trail filling up.
  for (int i = 0; i < 120; ++i) engine.Frame(1.f / 60);
  return ball;
}

std::unique_ptr<Engine> NewEngine() {
  EngineConfig cfg;
  cfg.loadContent = false;
  return std::make_unique<Engine>(cfg);
}

int g_cpuDrawCalls = -1;

void BM_RenderFrameCpu(benchmark::State& state) {
  glm::ivec2 savedScreen = Input::Current().ScreenSize();
  Input::Current().SetScreenSize(kWidth, kHeight);
  auto engine = NewEngine();
  auto& rs = engine->System<RenderSystem>();
  auto owned = std::make_unique<gpu::CountingDevice>();
  gpu::CountingDevice* device = owned.get();
  rs.AttachDevice(std::move(owned));
  SceneObject* ball = BuildScene(*engine);
  const int lineCount = static_cast<int>(state.range(0));
  if (lineCount > 0) {
    auto& lines = engine->System<DebugLines>();
    for (int i = 0; i < lineCount; ++i)
      lines.Add({i * 0.02f - 5, 0, 5}, {i * 0.02f - 5, 5, 25}, Color(0, 1, 1, 0.5f), 1e6f);
  }
  int uploadsBefore = device->Totals().meshUpdates + device->Totals().meshesCreated +
                      device->Totals().textureUpdates + device->Totals().texturesCreated;

  double build = 0, submit = 0, instanceBytes = 0, vertexBytes = 0;
  uint64_t inst0 = device->Totals().instanceBytes, vert0 = device->Totals().vertexBytes;
  float z = 0;
  for (auto _ : state) {
    ball->GetTransform().SetPosition({0, 0.5f, z += 0.1f});
    engine->Frame(1.f / 60);
    build += rs.LastFrameStats().buildMs;
    submit += rs.LastFrameStats().submitMs;
  }
  double n = static_cast<double>(state.iterations());
  instanceBytes = static_cast<double>(device->Totals().instanceBytes - inst0) / n;
  vertexBytes = static_cast<double>(device->Totals().vertexBytes - vert0) / n;
  int uploadsAfter = device->Totals().meshUpdates + device->Totals().meshesCreated +
                     device->Totals().textureUpdates + device->Totals().texturesCreated;
  if (lineCount == 0) g_cpuDrawCalls = rs.LastFrameStats().drawCalls;
  state.counters["draw_calls"] = rs.LastFrameStats().drawCalls;
  state.counters["build_ms"] = build / n;
  state.counters["submit_ms"] = submit / n;
  state.counters["cpu_build_submit_ms"] = (build + submit) / n;
  state.counters["uploads_per_frame"] = (uploadsAfter - uploadsBefore) / n;  // static meshes and textures
  state.counters["dyn_kB_per_frame"] = vertexBytes / 1024;
  state.counters["inst_kB_per_frame"] = instanceBytes / 1024;
  std::printf("render frame, CPU only (counting device), %d debug lines: %d draw calls, build %.3f ms + submit %.3f ms "
              "= %.3f ms\n",
              lineCount, rs.LastFrameStats().drawCalls, build / n, submit / n, (build + submit) / n);
  engine.reset();
  Input::Current().SetScreenSize(savedScreen.x, savedScreen.y);
}
BENCHMARK(BM_RenderFrameCpu)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1000);

void BM_RenderFrameGl(benchmark::State& state) {
  DisplayOptions o;
  o.width = kWidth;
  o.height = kHeight;
  o.visible = false;
  o.vsync = false;
  auto display = Display::Open(o);
  if (!display) {
    state.SkipWithError("no offscreen GL ES context");
    return;
  }
  auto engine = NewEngine();
  auto& rs = engine->System<RenderSystem>();
  rs.AttachDisplay(display.get());
  SceneObject* ball = BuildScene(*engine);
  rs.FinishGpu();

  using Clock = std::chrono::steady_clock;
  double build = 0, submit = 0, frame = 0;
  float z = 0;
  for (auto _ : state) {
    ball->GetTransform().SetPosition({0, 0.5f, z += 0.1f});
    auto t0 = Clock::now();
    engine->Frame(1.f / 60);
    rs.FinishGpu();
    frame += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    build += rs.LastFrameStats().buildMs;
    submit += rs.LastFrameStats().submitMs;
    state.PauseTiming();
    display->Present();
    state.ResumeTiming();
  }
  double n = static_cast<double>(state.iterations());
  int draws = rs.LastFrameStats().drawCalls;
  state.counters["draw_calls"] = draws;
  state.counters["build_ms"] = build / n;
  state.counters["submit_ms"] = submit / n;
  state.counters["llvmpipe_frame_ms"] = frame / n;
  std::printf("render frame, llvmpipe (informative): %d draw calls, build %.3f ms, submit incl. driver %.3f ms, "
              "whole frame incl. rasterising %.3f ms\n",
              draws, build / n, submit / n, frame / n);
  if (g_cpuDrawCalls >= 0 && g_cpuDrawCalls != draws)
    std::printf("warning: the counting device saw %d draw calls, GL %d\n", g_cpuDrawCalls, draws);
  engine.reset();
}
BENCHMARK(BM_RenderFrameGl)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
