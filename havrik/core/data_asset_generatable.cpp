/*
 * Copies a data asset through the current engine's asset database and renames the copy, returning
 * null with a critical log entry on failure.
 */
#include "havrik/core/data_asset_generatable.h"

#include "havrik/core/dlog.h"
#include "platform/core/engine.h"

namespace havrik {

IGeneratable* DataAssetGeneratable::GetClone(const std::string& generatedName) {
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (!engine) {
    DLog::Error("Cannot clone " + Name() + ": no engine", DLog::Level::Critical, "Havrik");
    return nullptr;
  }
  platform::Asset* copy = engine->Assets().Duplicate(*this);
  // The cast also yields null for a null copy, so one check covers both failures.
  auto* gen = dynamic_cast<DataAssetGeneratable*>(copy);
  if (!gen) {
    DLog::Error("Cannot clone " + Name(), DLog::Level::Critical, this, "Havrik");
    return nullptr;
  }
  gen->SetName(Name() + " [" + generatedName + "]");
  return gen;
}

}  // namespace havrik
