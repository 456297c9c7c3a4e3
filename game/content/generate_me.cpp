/*
 * Walks the components under a generator and applies the current pair of transforms to each
 * generatable reference and slot found in their fields. RunThroughAll covers the generator's own
 * hierarchy and then those of its direct connections; CheckComponents collects the fields and
 * VisitField sorts them by kind. The transforms are members set before a walk: cloning fills the
 * parallel tables gens_ and clones_, while PropagateData and FindTrend work from mySlot_. They
 * stay set afterwards, so each entry point that starts a new job sets its own.
 */
#include "game/content/generate_me.h"

#include "havrik/core/data_asset_generatable.h"
#include "havrik/core/dlog.h"
#include "platform/object/scene_object.h"

namespace game {

RS_REGISTER(GenerateMe);

using havrik::DLog;
using havrik::IGeneratable;
using havrik::IGeneratableSlot;

namespace {

constexpr DLog::Level kTrace = DLog::Level::UltraVerbose;

// The declared type of a reference field is generatable.
bool IsGeneratableRef(const platform::FieldRef& f) {
  return f.kind == platform::FieldKind::Ref && f.refType &&
         f.refType->IsA(havrik::DataAssetGeneratable::StaticType());
}

IGeneratableSlot* AsSlot(const platform::FieldRef& f) {
  if (f.kind != platform::FieldKind::Record || !f.recordInterface) return nullptr;
  // A static_cast from an untyped pointer adjusts nothing, so the record must hand back the
  // address of its IGeneratableSlot part.
  return static_cast<IGeneratableSlot*>(f.recordInterface(f.ptr, typeid(IGeneratableSlot)));
}

IGeneratable* AsGeneratable(platform::EngineObject* o) { return dynamic_cast<IGeneratable*>(o); }
platform::Asset* AsAsset(IGeneratable* g) { return dynamic_cast<platform::Asset*>(g); }

}  // namespace

void GenerateMe::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("externalConnections", externalConnections);
  v.Field("external", external);
}

void GenerateMe::Awake() {
  DLog::Log("GenerateMe started for " + Object().Name(), kTrace, &Object());
  // An external generator leaves its hierarchy to the generator that joined it.
  if (external) return;
  transformIGen_ = &GenerateMe::CreateCloneForIGen;
  transformIGenSlot_ = &GenerateMe::CreateCloneForIGenSlot;
  RunThroughAll();
}

void GenerateMe::RunThroughAll() {
  RunThroughThis(Object());
  // A copy: a walk never edits the list, but a component it reaches might.
  const std::vector<platform::Ref<GenerateMe>> joined = externalConnections;
  for (const auto& gm : joined)
    if (gm) RunThroughThis(gm->Object());
}

void GenerateMe::RunThroughThis(platform::SceneObject& t) {
  t.ForEachInSubtree([this](platform::SceneObject& o) { CheckComponents(o); });
}

void GenerateMe::CheckComponents(platform::SceneObject& t) {
  const std::string prefix = Object().Name() + "." + t.Name();
  DLog::Log("Entering the " + prefix, kTrace, &t);
  context_.Reset(&t);
  // The list is copied, so components added to this object during the walk are not visited.
  const std::vector<platform::Component*> components = t.Components();
  for (platform::Component* c : components) {
    platform::FieldCollector fields;
    c->VisitFields(fields);
    const std::string base = prefix + "." + c->Type().name;
    for (const auto& entry : fields.entries) VisitField(entry.field, base);
  }
}

void GenerateMe::VisitField(const platform::FieldRef& field, const std::string& base) {
  addr0_ = base;
  if (field.kind == platform::FieldKind::List) {
    const size_t n = field.list->size(field.ptr);
    for (size_t i = 0; i < n; ++i) {
      const platform::FieldRef element = field.list->element(field.ptr, i);
      if (IsGeneratableRef(element)) {
        addr0_ = base + " [" + std::to_string(i) + "]";
        ApplyToAsset(element);
      } else if (IGeneratableSlot* slot = AsSlot(element)) {
        ApplyToSlot(slot);
      }
    }
    return;
  }
  if (IsGeneratableRef(field)) {
    ApplyToAsset(field);
  } else if (IGeneratableSlot* slot = AsSlot(field)) {
    ApplyToSlot(slot);
  }
}

void GenerateMe::ApplyToAsset(const platform::FieldRef& refField) {
  // PropagateData and FindTrend clear this transform, so their walks leave plain asset fields
  // untouched.
  if (!transformIGen_) return;
  auto* ref = static_cast<platform::RefBase*>(refField.ptr);
  IGeneratable* out = nullptr;
  (this->*transformIGen_)(AsGeneratable(ref->GetObject()), out);
  platform::Asset* replacement = AsAsset(out);
  // Only a replacement of the declared class may go into the field.
  if (replacement && replacement->IsA(*refField.refType)) ref->Reset(replacement);
}

void GenerateMe::ApplyToSlot(IGeneratableSlot* slot) {
  if (!transformIGenSlot_) return;
  IGeneratableSlot* out = nullptr;
  (this->*transformIGenSlot_)(slot, out);
  if (out && out != slot) {
    slot->SetRef(out->GetRef());
    slot->SetData(*out);
  }
}

// Null, unnamed and non-underscore assets give null with `needed` false. If three fields share
// "_speed", the first makes the copy and the other two find it in gens_, so they still share one
// asset and CopyCount() rises by 1.
IGeneratable* GenerateMe::CloneIfNeeded(IGeneratable* igen, bool& needed) {
  needed = false;
  platform::Asset* asset = AsAsset(igen);
  if (!asset || asset->Name().empty() || asset->Name()[0] != '_') return nullptr;
  for (size_t k = 0; k < gens_.size(); ++k) {
    if (gens_[k].Get() != asset) continue;
    DLog::Log(addr0_ + " gets existing clone reference", kTrace, context_.Get());
    needed = true;
    return AsGeneratable(clones_[k].Get());
  }
  IGeneratable* copy = igen->GetClone(Object().Name());
  if (!copy) return nullptr;  // the asset logged why
  // Both tables grow together, and only after a successful copy, to keep index k matching in each.
  clones_.emplace_back(AsAsset(copy));
  gens_.emplace_back(asset);
  DLog::Log(addr0_ + " gets new clone!", kTrace, context_.Get());
  needed = true;
  return copy;
}

void GenerateMe::CreateCloneForIGen(IGeneratable* igenIn, IGeneratable*& igenOut) {
  bool needed = false;
  IGeneratable* copy = CloneIfNeeded(igenIn, needed);
  igenOut = needed ? copy : nullptr;
}

// The slot is changed in place and the output stays null, so ApplyToSlot has nothing more to copy.
void GenerateMe::CreateCloneForIGenSlot(IGeneratableSlot* igenSlotIn, IGeneratableSlot*& igenSlotOut) {
  igenSlotOut = nullptr;
  if (!igenSlotIn->UsesRef()) return;
  bool needed = false;
  IGeneratable* copy = CloneIfNeeded(igenSlotIn->GetRef(), needed);
  if (needed) igenSlotIn->SetRef(copy);
}

// The source slot itself is excluded, so data is never copied onto itself and FindTrend cannot
// return its own argument.
bool GenerateMe::SameAsset(IGeneratableSlot* slot) const {
  return mySlot_ && slot != mySlot_ && slot->UsesRef() && slot->GetRef() == mySlot_->GetRef();
}

void GenerateMe::PropagateDataForIGenSlot(IGeneratableSlot* igenSlotIn, IGeneratableSlot*& igenSlotOut) {
  igenSlotOut = nullptr;
  if (SameAsset(igenSlotIn)) igenSlotIn->SetData(*mySlot_);
}

void GenerateMe::FindTrendDataForIGenSlot(IGeneratableSlot* igenSlotIn, IGeneratableSlot*& igenSlotOut) {
  igenSlotOut = nullptr;
  // The walk does not stop at a match, so the last one visited is the result.
  if (SameAsset(igenSlotIn)) resSlot_ = igenSlotIn;
}

// Links both generators and walks only the joined hierarchy, using this generator's tables so that
// assets already copied are reused. The transforms are set again because an earlier PropagateData
// or FindTrend would have left others in place.
void GenerateMe::AddAsExternalConnection(GenerateMe* gm) {
  if (!gm) return;
  externalConnections.emplace_back(gm);
  gm->externalConnections.emplace_back(this);
  gm->external = true;
  transformIGen_ = &GenerateMe::CreateCloneForIGen;
  transformIGenSlot_ = &GenerateMe::CreateCloneForIGenSlot;
  RunThroughThis(gm->Object());
  // The tables are handed over after the walk, so gm->GetClone also knows the copies just made.
  // This is a snapshot: later additions on either side are not shared.
  gm->gens_ = gens_;
  gm->clones_ = clones_;
}

// Entries whose original was destroyed are skipped, so a null `original` matches nothing.
IGeneratable* GenerateMe::GetClone(const IGeneratable* original) const {
  for (size_t k = 0; k < gens_.size(); ++k)
    if (gens_[k].Get() && AsGeneratable(gens_[k].Get()) == original) return AsGeneratable(clones_[k].Get());
  return nullptr;
}

// `igs` is kept as a raw pointer and read throughout the walk, so it must stay alive until the
// walk ends.
void GenerateMe::PropagateData(IGeneratableSlot* igs) {
  mySlot_ = igs;
  transformIGen_ = nullptr;
  transformIGenSlot_ = &GenerateMe::PropagateDataForIGenSlot;
  RunThroughAll();
}

IGeneratableSlot* GenerateMe::FindTrend(IGeneratableSlot* igs) {
  mySlot_ = igs;
  // Cleared first, so a search without a match returns null rather than the previous result.
  resSlot_ = nullptr;
  transformIGen_ = nullptr;
  transformIGenSlot_ = &GenerateMe::FindTrendDataForIGenSlot;
  RunThroughAll();
  return resSlot_;
}

}  // namespace game
