// Shared fixture of the interface widget tests: an empty engine (no content,
// a 540 x 960 screen, preferences in a scratch file), a captured log, DLog at its defaults, and helpers to
// make variables, triggers and canvas elements.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "havrik/blocks/float_variable.h"
#include "havrik/blocks/integer_variable.h"
#include "havrik/blocks/simple_trigger.h"
#include "havrik/blocks/typed_variables.h"
#include "havrik/core/dlog.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/base/log.h"
#include "platform/render/canvas.h"
#include "platform/render/rect_transform.h"
#include "platform/object/scene_object.h"

namespace ui_test {

// Counts the raises of a trigger it is subscribed to (a trigger calls only
// callbacks whose owner is a live, enabled component).
class RaiseCounter : public platform::Component {
  RS_OBJECT(RaiseCounter, platform::Component)
 public:
  int n = 0;
  void Hit() { ++n; }
};

class UiTest : public ::testing::Test {
 protected:
  UiTest() : engine_(MakeConfig()) {
    havrik::DLog::currentLevel = havrik::DLog::Level::Normal;
    havrik::DLog::ignoreFilter.reset();
    platform::Input::Current().Reset();
    platform::Input::Current().SetScreenSize(540, 960);
  }
  ~UiTest() override {
    std::filesystem::remove(engine_.Config().preferencesPath);
    havrik::DLog::currentLevel = havrik::DLog::Level::Normal;
    havrik::DLog::ignoreFilter.reset();
    platform::Input::Current().Reset();
  }
  static platform::EngineConfig MakeConfig() {
    platform::EngineConfig cfg;
    cfg.loadContent = false;
    // Saves go to a scratch file, never to the user's data folder.
    cfg.preferencesPath = (std::filesystem::temp_directory_path() / ("ui_test_prefs_" + std::to_string(::getpid()) + ".json")).string();
    return cfg;
  }
  void Frame() { engine_.Frame(1.f / 60); }

  template <class T>
  T* Var(const std::string& name) {
    T* v = engine_.Assets().Create<T>(name);
    v->SetName(name);
    return v;
  }
  havrik::FloatVariable* Float(const std::string& name, float value) {
    auto* v = Var<havrik::FloatVariable>(name);
    v->SetValue(value);
    return v;
  }
  havrik::IntegerVariable* Int(const std::string& name, int32_t value) {
    auto* v = Var<havrik::IntegerVariable>(name);
    v->SetValue(value);
    return v;
  }
  havrik::SimpleTrigger* Trig(const std::string& name) { return Var<havrik::SimpleTrigger>(name); }
  RaiseCounter* CountRaises(havrik::SimpleTrigger* t) {
    auto* c = Obj("RaiseCounter")->AddComponent<RaiseCounter>();
    t->AddCallback(c, havrik::Action::Bind<&RaiseCounter::Hit>(c));
    return c;
  }

  platform::SceneObject* Obj(const std::string& name, platform::SceneObject* parent = nullptr) {
    return engine_.CreateObject(name, parent ? &parent->GetTransform() : nullptr);
  }
  // A canvas of 540 x 960 reference units on the 540 x 960 screen (scale 1).
  platform::SceneObject* MakeCanvas() {
    platform::SceneObject* o = Obj("Canvas");
    auto* c = o->AddComponent<platform::Canvas>();
    c->referenceResolution = {540, 960};
    return o;
  }
  // An element anchored at the parent's centre.
  platform::RectTransform* Rect(platform::SceneObject* o, glm::vec2 pos, glm::vec2 size) {
    auto* rt = o->GetComponent<platform::RectTransform>();
    if (!rt) rt = o->AddComponent<platform::RectTransform>();
    rt->SetAnchoredRect({0.5f, 0.5f}, pos, size);
    return rt;
  }

  platform::LogCapture log_;
  platform::Engine engine_;
};

}  // namespace ui_test
