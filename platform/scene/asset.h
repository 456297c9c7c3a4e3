// Data assets: shared, designer-authored objects outside any scene
// (variables, triggers, curves, materials, colour schemes ...). Each has a
// stable id; they are loaded once per engine from content/assets, shared by
// every reference, outlive scenes, and get OnEnable once their fields are
// loaded (OnDisable when the engine shuts down).
#pragma once
#include <string>

#include "platform/object/object.h"
#include "platform/object/type_info.h"

namespace platform {

class Asset : public EngineObject {
  RS_OBJECT(Asset, EngineObject)

 public:
  const std::string& Id() const { return id_; }
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  // After live reload has read changed fields into this asset in place
  // (OnEnable does not run again: it may reset run-time state).
  virtual void OnReloaded() {}
  // Rules over the loaded fields that a field's type cannot say (a range, an
  // order between entries): the first broken one as "field 'f': ...", or
  // empty. A file with such a problem is refused, at load and at live
  // reload alike.
  virtual std::string CheckFields() const { return {}; }

 private:
  friend class AssetDatabase;
  std::string id_;
};

}  // namespace platform
