// Test components shared by the engine tests: a recorder that writes every
// callback it receives to one shared journal, and a holder of references
// for clone and load tests.
#pragma once
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace testing_support {

inline std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

class Recorder : public platform::Component {
  RS_OBJECT(Recorder, platform::Component)

 public:
  std::string label;
  bool recordTicks = true;
  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("label", label);
  }
  std::string Tag() const { return label.empty() ? Object().Name() : label; }
  void Note(const char* what) { Journal().push_back(Tag() + "." + what); }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override {
    if (recordTicks) Note("FixedUpdate");
  }
  void Update() override {
    if (recordTicks) Note("Update");
  }
  void LateUpdate() override {
    if (recordTicks) Note("LateUpdate");
  }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
};

// Holds references of every kind, for clone remapping and loading.
class Holder : public platform::Component {
  RS_OBJECT(Holder, platform::Component)

 public:
  platform::Ref<platform::SceneObject> target;
  platform::Ref<Recorder> recorder;
  std::vector<platform::Ref<platform::SceneObject>> list;
  float speed = 1;
  int count = 0;
  std::string text;
  platform::Color tint;
  platform::Curve curve;
  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("target", target);
    v.Field("recorder", recorder);
    v.Field("list", list);
    v.Field("speed", speed);
    v.Field("count", count);
    v.Field("text", text);
    v.Field("tint", tint);
    v.Field("curve", curve);
  }
};

// A data asset with a colour and a reference to another asset.
class TestColorAsset : public platform::Asset {
  RS_OBJECT(TestColorAsset, platform::Asset)

 public:
  platform::Color color;
  platform::Ref<TestColorAsset> other;
  int enabledCount = 0;
  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("color", color);
    v.Field("other", other);
  }
  void OnEnable() override { ++enabledCount; }
};

}  // namespace testing_support
