// Cost of a busy interface canvas per frame at 540 x 960: 60 live widgets,
// that is 20 labels refreshing every frame from variables that change every
// frame (Simple and Complex, with cut decimals, groups and big-number
// suffixes), 20 progress bars (filled and resized) following changing
// values, and a table of 20 slots, each a background image with a label of
// its own number. Targets: at most 0.2 ms of CPU per frame for the canvas,
// at most 10 draw calls.
//
// The frame runs through the counting device (no GL), so the figures are
// the program's own work:
//   widgets_ms   the frame without rendering: the widgets' refresh (labels
//                formatting, bars resizing) plus the engine's frame overhead
//   canvas_ms    the render system's canvas pass: walk, text layout, vertex
//                building, batching and handing the draws over
//   total_ms     both: the canvas's CPU cost per frame
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "game/ui/ui_dynamic_label.h"
#include "game/ui/ui_progress_bar.h"
#include "game/ui/ui_slot_var.h"
#include "game/ui/ui_table.h"
#include "havrik/blocks/float_variable.h"
#include "havrik/blocks/integer_variable.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/canvas.h"
#include "platform/render/detail/counting_device.h"
#include "platform/render/rect_transform.h"
#include "platform/render/render_system.h"
#include "platform/render/ui_image.h"
#include "platform/render/ui_text.h"

using namespace platform;

namespace {

constexpr int kWidth = 540, kHeight = 960;

struct Scene {
  std::vector<havrik::FloatVariable*> floats;
  std::vector<havrik::IntegerVariable*> ints;
};

SceneObject* Element(Engine& e, SceneObject* parent, glm::vec2 pos, glm::vec2 size) {
  SceneObject* o = e.CreateObject("w", &parent->GetTransform());
  auto* rt = o->AddComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return o;
}

Scene Build(Engine& e) {
  Scene s;
  SceneObject* cv = e.CreateObject("Canvas");
  cv->AddComponent<Canvas>()->referenceResolution = {540, 960};
  for (int i = 0; i < 20; ++i) {
    auto* f = e.Assets().Create<havrik::FloatVariable>();
    f->SetName("money" + std::to_string(i));
    s.floats.push_back(f);
    auto* n = e.Assets().Create<havrik::IntegerVariable>();
    n->SetName("level" + std::to_string(i));
    s.ints.push_back(n);
  }
  // 20 labels in two columns.
  for (int i = 0; i < 20; ++i) {
    SceneObject* o = Element(e, cv, {(i % 2) * 260.f - 130, 440 - (i / 2) * 40.f}, {250, 36});
    o->AddComponent<UIText>()->fontSize = 28;
    auto* l = o->AddComponent<game::UIDynamicLabel>();
    if (i % 2) {
      l->labelType = game::LabelType::Complex;
      l->formatString = "Lv {0:D2}  {1} ({2:N0})";
      l->dataArray = {Ref<havrik::ScriptObj_Variable>(s.ints[static_cast<size_t>(i)]),
                      Ref<havrik::ScriptObj_Variable>(s.floats[static_cast<size_t>(i)]),
                      Ref<havrik::ScriptObj_Variable>(s.ints[static_cast<size_t>(i)])};
      l->bigNumberReduction = true;
      l->steps = {1000, 1000, 1000};
      l->stepPrefixes = {"K", "M", "B"};
      l->precisionPoint = 1;
    } else {
      l->data.Reset(s.floats[static_cast<size_t>(i)]);
      l->prefix.constantValue = "$ ";
      l->precisionPoint = 2;
    }
  }
  // 20 bars.
  for (int i = 0; i < 20; ++i) {
    SceneObject* o = Element(e, cv, {(i % 2) * 260.f - 130, 20 - (i / 2) * 24.f}, {240, 18});
    auto* img = o->AddComponent<UIImage>();
    img->color = {0.2f, 0.8f, 0.3f, 1};
    if (i % 2) img->type = ImageType::Filled;
    auto* bar = o->AddComponent<game::UIProgressBar>();
    bar->current.useMode = havrik::UseMode::useVariable;
    bar->current.variable.Reset(s.floats[static_cast<size_t>(i)]);
    bar->min = havrik::NumberReference(0);
    bar->max = havrik::NumberReference(1e6f);
  }
  // A table of 20 slots: a background and a label of the slot's number.
  auto* index = e.Assets().Create<havrik::IntegerVariable>();
  index->SetName("_slotIndex");
  SceneObject* slot = Element(e, cv, {0, 0}, {120, 30});
  slot->AddComponent<UIImage>()->color = {0.1f, 0.1f, 0.3f, 0.8f};
  auto* slotVar = slot->AddComponent<game::UISlotVar>();
  slotVar->index.Reset(index);
  SceneObject* slotText = Element(e, slot, {0, 0}, {120, 30});
  slotText->AddComponent<UIText>()->fontSize = 24;
  slotText->AddComponent<game::UIDynamicLabel>()->data.Reset(index);
  slot->SetActive(false);
  SceneObject* tableObj = Element(e, cv, {-200, -260}, {0, 0});
  tableObj->SetActive(false);
  auto* table = tableObj->AddComponent<game::UITable>();
  table->placementStyle = game::UITable::PlacementStyle::Grid;
  table->width = 4;
  table->deltaV = {130, -40};
  table->slotsAmount = 20;
  table->slotTemplate.Reset(slotVar);
  tableObj->SetActive(true);
  return s;
}

void BM_GameCanvas(benchmark::State& state) {
  glm::ivec2 savedScreen = Input::Current().ScreenSize();
  Input::Current().SetScreenSize(kWidth, kHeight);
  EngineConfig cfg;
  cfg.loadContent = false;
  auto engine = std::make_unique<Engine>(cfg);
  auto& rs = engine->System<RenderSystem>();
  rs.AttachDevice(std::make_unique<gpu::CountingDevice>());
  Scene s = Build(*engine);
  for (int i = 0; i < 30; ++i) engine->Frame(1.f / 60);  // atlas bake, first layouts

  using Clock = std::chrono::steady_clock;
  double frameMs = 0, canvasMs = 0;
  float t = 0;
  for (auto _ : state) {
    t += 1;
    for (size_t i = 0; i < s.floats.size(); ++i) {
      s.floats[i]->SetValue(t * 137.5f * static_cast<float>(i + 1));
      s.ints[i]->SetValue(static_cast<int32_t>(t) + static_cast<int32_t>(i));
    }
    auto t0 = Clock::now();
    engine->Frame(1.f / 60);
    frameMs += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    canvasMs += rs.LastFrameStats().buildMs + rs.LastFrameStats().submitMs;
  }
  double n = static_cast<double>(state.iterations());
  int draws = rs.LastFrameStats().drawCalls;
  state.counters["draw_calls"] = draws;
  state.counters["widgets_ms"] = (frameMs - canvasMs) / n;
  state.counters["canvas_ms"] = canvasMs / n;
  state.counters["total_ms"] = frameMs / n;
  std::printf("game canvas, 60 live widgets: %d draw calls (target <= 10), widgets %.4f ms + canvas pass %.4f ms = "
              "%.4f ms per frame (target <= 0.2 ms)\n",
              draws, (frameMs - canvasMs) / n, canvasMs / n, frameMs / n);
  engine.reset();
  Input::Current().SetScreenSize(savedScreen.x, savedScreen.y);
}
BENCHMARK(BM_GameCanvas)->Unit(benchmark::kMillisecond)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
