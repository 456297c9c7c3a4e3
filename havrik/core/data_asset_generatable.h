// Base of data assets that generation may copy per instance. The copy is
// made by the engine's asset database (all declared fields copied) and is
// named "<source name> [<generatedName>]".
#pragma once
#include <string>

#include "havrik/core/generatable.h"
#include "platform/scene/asset.h"

namespace havrik {

class DataAssetGeneratable : public platform::Asset, public IGeneratable {
  RS_OBJECT(DataAssetGeneratable, platform::Asset)

 public:
  IGeneratable* GetClone(const std::string& generatedName) override;
};

}  // namespace havrik
