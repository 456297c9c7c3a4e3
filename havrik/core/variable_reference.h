// Base of the reference records that components embed instead of holding a
// shared value: a use mode saying whether the record uses its own constant
// or a variable asset. Every reference is a generation slot.
#pragma once
#include <cstdint>
#include <typeinfo>

#include "havrik/core/generatable.h"
#include "platform/object/fields.h"

namespace havrik {

enum class UseMode : int32_t { useConstant = 0, useVariable = 1, monitorVariable = 2 };

class VariableReference : public IGeneratableSlot {
 public:
  UseMode useMode = UseMode::useConstant;

  bool UseConstant() const { return useMode == UseMode::useConstant; }
  // Variable and monitor modes both use the asset.
  bool UsesRef() const override { return useMode != UseMode::useConstant; }

  void VisitFields(platform::FieldVisitor& v) { v.Field("useMode", useMode); }
  // Lets field walkers (generation) find the slot in a record field.
  void* AsInterface(const std::type_info& t) {
    return t == typeid(IGeneratableSlot) ? static_cast<IGeneratableSlot*>(this) : nullptr;
  }

 protected:
  // Logs, once per record, that a variable mode has no variable.
  void ReportMissingVariable() const;

 private:
  mutable bool reportedMissing_ = false;
};

}  // namespace havrik

RS_ENUM_NAMES(havrik::UseMode, {"useConstant", 0}, {"useVariable", 1}, {"monitorVariable", 2});
