// GenerateMe: gives a cloned template its own copies of the per-instance
// data assets, those whose names begin with "_".
//
// Placed on the root of a template, it walks the clone's hierarchy when the
// clone wakes: every component, every declared field whose declared type is
// a generatable asset (Ref to a DataAssetGeneratable class) or a generation
// slot (a variable reference record), or a list of either, in declaration
// order. Each underscore asset met gets one copy per generator, named
// "<name> [<generator object name>]", and every field of the walk that
// pointed to it points to that copy; other assets stay shared. A slot in
// constant mode is left alone. Generators may be joined
// (AddAsExternalConnection) so that another hierarchy shares this one's
// copies.
//
// The same walk also serves PropagateData (copy one slot's data into every
// slot of the walk on the same asset) and FindTrend (find such a slot).
#pragma once
#include <string>
#include <vector>

#include "havrik/core/generatable.h"
#include "platform/scene/asset.h"
#include "platform/object/component.h"

namespace game {

class GenerateMe : public platform::Component {
  RS_OBJECT(GenerateMe, platform::Component)

 public:
  // What a walk does with each generatable asset / slot it meets; a
  // returned item replaces the one found.
  using TransformIGen = void (GenerateMe::*)(havrik::IGeneratable* igenIn, havrik::IGeneratable*& igenOut);
  using TransformIGenSlot = void (GenerateMe::*)(havrik::IGeneratableSlot* igenSlotIn,
                                                 havrik::IGeneratableSlot*& igenSlotOut);

  std::vector<platform::Ref<GenerateMe>> externalConnections;
  bool external = false;

  void VisitFields(platform::FieldVisitor& v) override;
  void Awake() override;

  void RunThroughAll();
  void RunThroughThis(platform::SceneObject& t);
  void AddAsExternalConnection(GenerateMe* gm);
  // The copy made for `original` by this generator, or null.
  havrik::IGeneratable* GetClone(const havrik::IGeneratable* original) const;
  void PropagateData(havrik::IGeneratableSlot* igs);
  havrik::IGeneratableSlot* FindTrend(havrik::IGeneratableSlot* igs);

  void CreateCloneForIGen(havrik::IGeneratable* igenIn, havrik::IGeneratable*& igenOut);
  void CreateCloneForIGenSlot(havrik::IGeneratableSlot* igenSlotIn, havrik::IGeneratableSlot*& igenSlotOut);
  void PropagateDataForIGenSlot(havrik::IGeneratableSlot* igenSlotIn, havrik::IGeneratableSlot*& igenSlotOut);
  void FindTrendDataForIGenSlot(havrik::IGeneratableSlot* igenSlotIn, havrik::IGeneratableSlot*& igenSlotOut);
  void CheckComponents(platform::SceneObject& t);
  havrik::IGeneratable* CloneIfNeeded(havrik::IGeneratable* igen, bool& needed);

  // The copy table, for inspection: clones()[k] was made for gens()[k].
  size_t CopyCount() const { return gens_.size(); }

 private:
  void VisitField(const platform::FieldRef& field, const std::string& base);
  void ApplyToAsset(const platform::FieldRef& refField);
  void ApplyToSlot(havrik::IGeneratableSlot* slot);
  bool SameAsset(havrik::IGeneratableSlot* slot) const;

  havrik::IGeneratableSlot* mySlot_ = nullptr;
  havrik::IGeneratableSlot* resSlot_ = nullptr;
  platform::Ref<platform::SceneObject> context_;
  std::string addr0_;
  std::vector<platform::Ref<platform::Asset>> gens_;
  std::vector<platform::Ref<platform::Asset>> clones_;
  TransformIGen transformIGen_ = nullptr;
  TransformIGenSlot transformIGenSlot_ = nullptr;
};

}  // namespace game
