// The two interfaces through which level generation from templates makes
// per-instance copies of shared data assets: a generatable asset gives a
// named copy of itself; a slot is a field (a variable reference) that may
// point to such an asset and can be re-pointed or given another slot's data.
#pragma once
#include <string>

namespace havrik {

class IGeneratable {
 public:
  virtual ~IGeneratable() = default;
  // A new copy of this asset named after the generator; null on failure.
  virtual IGeneratable* GetClone(const std::string& generatedName) = 0;
};

class IGeneratableSlot {
 public:
  virtual ~IGeneratableSlot() = default;
  // The slot currently uses its asset.
  virtual bool UsesRef() const = 0;
  // The asset, or null.
  virtual IGeneratable* GetRef() const = 0;
  // Points the slot to another asset (empty when it is of the wrong class).
  virtual void SetRef(IGeneratable* newRef) = 0;
  // Copies the slot's own data from another slot of the same class.
  virtual void SetData(const IGeneratableSlot& slotData) = 0;
};

}  // namespace havrik
