// SingletonHost: the scene object on which per-scene services are created
// when the scene holds none, and the carrier of the log's ignore filter
// (copied into DLog when the host wakes and every frame after).
// The host never creates itself; a missing host is a logged error.
#pragma once
#include <string>
#include <vector>

#include "platform/object/component.h"
#include "platform/object/object.h"

namespace havrik {

class SingletonHost : public platform::Component {
  RS_OBJECT(SingletonHost, platform::Component)

 public:
  // Services this host created (entries stay after they are destroyed).
  std::vector<platform::Ref<platform::Component>> singletons;
  std::vector<std::string> ignoreFilter;

  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("singletons", singletons);
    v.Field("ignoreFilter", ignoreFilter);
  }

  // The scene's host, or null (logged). Cached per engine.
  static SingletonHost* Instance();

  void Awake() override { CopyFilter(); }
  void Update() override { CopyFilter(); }

 private:
  void CopyFilter();
};

}  // namespace havrik
