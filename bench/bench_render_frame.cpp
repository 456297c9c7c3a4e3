// Cost of one rendered frame of a piñata-like scene: 300 bricks, 150 coins,
// a road of 50 pieces, 2 particle effects, a trail and a 20-element canvas,
// offscreen. Reports draw calls per frame and the CPU time of building and
// submitting the frame, apart from the time the (software) GPU takes.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/display.h"
#include "platform/engine.h"
#include "platform/render/camera.h"
#include "platform/render/canvas.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/rect_transform.h"
#include "platform/render/render_system.h"
#include "platform/render/trail_renderer.h"
#include "platform/render/ui_image.h"
#include "platform/render/ui_text.h"

using namespace platform;

static void BM_RenderFrame(benchmark::State& state) {
  DisplayOptions o;
  o.visible = false;
  o.vsync = false;
  auto display = Display::Open(o);
  if (!display) {
    state.SkipWithError("no offscreen GL ES context");
    return;
  }
  EngineConfig cfg;
  cfg.loadContent = false;
  auto engine = std::make_unique<Engine>(cfg);
  auto& rs = engine->System<RenderSystem>();
  rs.AttachDisplay(display.get());
  rs.Settings().fog = true;
  rs.Settings().fogDensity = 0.01f;
  SceneObject* camObj = engine->CreateObject("Camera");
  camObj->SetTag("MainCamera");
  camObj->GetTransform().SetPosition({0, 6, -14});
  camObj->GetTransform().SetEulerAngles({15, 0, 0});
  camObj->AddComponent<Camera>();
  auto mat = [&](const char* shader, Color c) {
    auto* m = engine->Assets().Create<Material>();
    m->shader = shader;
    m->SetMainColor(c);
    return m;
  };
  Material* brick = mat("lit", {0.8f, 0.3f, 0.2f});
  Material* coinA = mat("lit", {1, 0.8f, 0.1f});
  Material* coinB = mat("lit", {0.9f, 0.9f, 0.9f});
  Material* road = mat("lit", {0.4f, 0.4f, 0.45f});
  auto add = [&](glm::vec3 p, PrimitiveType prim, Material* m, glm::vec3 s) {
    SceneObject* ob = engine->CreateObject("o");
    ob->GetTransform().SetPosition(p);
    ob->GetTransform().SetLocalScale(s);
    auto* r = ob->AddComponent<MeshRenderer>();
    r->primitive = prim;
    r->SetSharedMaterial(m);
    return ob;
  };
  for (int i = 0; i < 300; ++i) add({(i % 15) * 0.6f - 4.5f, 4 + (i / 15) * 0.4f, 20 + (i % 3)}, PrimitiveType::Cube, brick, {0.5f, 0.3f, 0.5f});
  for (int i = 0; i < 150; ++i) add({(i % 10) * 0.5f - 2.5f, 5 + (i / 10) * 0.3f, 21}, PrimitiveType::Cylinder, i % 2 ? coinA : coinB, {0.3f, 0.05f, 0.3f});
  for (int i = 0; i < 50; ++i) add({0, -0.5f, i * 4.f}, PrimitiveType::Cube, road, {6, 1, 4});
  for (int i = 0; i < 2; ++i) {
    SceneObject* fx = engine->CreateObject("fx");
    fx->GetTransform().SetPosition({i * 4.f - 2, 1, 10});
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->rateOverTime = 60;
    ps->startLifetime = 2;
    ps->startSize = 0.2f;
  }
  SceneObject* ball = add({0, 0.5f, 0}, PrimitiveType::Sphere, coinB, {1, 1, 1});
  auto* trail = ball->AddComponent<TrailRenderer>();
  trail->startWidth = 0.8f;
  SceneObject* cv = engine->CreateObject("Canvas");
  cv->AddComponent<Canvas>();
  for (int i = 0; i < 20; ++i) {
    SceneObject* e = engine->CreateObject("ui", &cv->GetTransform());
    auto* rt = e->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.5f, 0.9f};
    rt->anchoredPosition = {(i % 5) * 180.f - 360, -(i / 5) * 120.f};
    rt->sizeDelta = {160, 100};
    if (i % 2) e->AddComponent<UIText>()->text = "Money 1234";
    else e->AddComponent<UIImage>()->color = {0.2f, 0.6f, 1, 0.8f};
  }
  for (int i = 0; i < 5; ++i) engine->Frame(1.f / 60);  // uploads and warm-up

  double build = 0, submit = 0;
  int draws = 0;
  float z = 0;
  for (auto _ : state) {
    ball->GetTransform().SetPosition({0, 0.5f, z += 0.1f});
    engine->Frame(1.f / 60);
    build += rs.LastFrameStats().buildMs;
    submit += rs.LastFrameStats().submitMs;
    draws = rs.LastFrameStats().drawCalls;
    state.PauseTiming();
    rs.FinishGpu();  // GPU time stays out of the measured frame
    display->Present();
    state.ResumeTiming();
  }
  double n = static_cast<double>(state.iterations());
  state.counters["draw_calls"] = draws;
  state.counters["build_ms"] = build / n;
  state.counters["submit_ms"] = submit / n;
  state.counters["build_plus_submit_ms"] = (build + submit) / n;
  engine.reset();
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->Iterations(200);

BENCHMARK_MAIN();
