// Loading and keeping data assets. Two passes per batch: create every asset
// (so ids exist), then fill fields and resolve asset references, then
// OnEnable. A file that fails leaves no half-made assets behind.
#include "platform/scene/asset_database.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "platform/base/content_file.h"
#include "platform/scene/project_settings.h"
#include "platform/scene/json_fields.h"
#include "platform/base/log.h"

namespace platform {
using nlohmann::json;

// Clearing here, not in the members' own destructors, lets each OnDisable run while the database
// can still answer lookups.
AssetDatabase::~AssetDatabase() { Clear(); }

Asset* AssetDatabase::Find(std::string_view id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second.get();
}

bool AssetDatabase::LoadFolder(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // The error_code forms report a missing or unreadable folder through `ec` instead of throwing.
  // Listing finishes before any file is loaded, so a listing error loads nothing.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (std::error_code typeError; it->is_regular_file(typeError) && it->path().extension() == ".json")
      files.push_back(it->path());
  if (ec) {
    Log::Error(folder + ": cannot list asset folder: " + ec.message());
    return false;
  }
  // The order also decides which files may refer to which: a reference finds only assets of its
  // own document or ones already stored, so b.json can name an asset of a.json but not the
  // reverse.
  std::sort(files.begin(), files.end());  // same order on every machine
  bool ok = true;
  for (auto& path : files) {
    std::string text, error;
    if (!ReadContentFile(path.string(), text, error)) {
      Log::Error(error);
      ok = false;
      continue;
    }
    // LoadDocument stands left of && so that it still runs after an earlier file has failed.
    ok = LoadDocument(text, path.string()) && ok;
  }
  return ok;
}

// Everything is built and checked in locals first; byId_ and order_ change only after the last
// check has passed, so any earlier return drops the whole document's assets.
bool AssetDatabase::LoadDocument(const std::string& text, const std::string& file) {
  json doc;
  std::string error;
  if (!ParseContentJson(text, file, doc, error)) {
    Log::Error(error);
    return false;
  }
  // These pointers, and Made::fields below, point into `doc`, which must stay unmodified until the
  // fields have been read.
  std::vector<const json*> entries;
  if (doc.is_object() && doc.contains("assets")) {
    if (!doc["assets"].is_array()) {
      Log::Error(file + ": field 'assets': expected an array");
      return false;
    }
    for (auto& a : doc["assets"]) entries.push_back(&a);
  } else {
    entries.push_back(&doc);
  }

  struct Made {
    std::unique_ptr<Asset> asset;
    const json* fields;
    std::string where;
  };
  std::vector<Made> made;
  std::unordered_map<std::string, Asset*> madeById;  // this file's assets: a linear duplicate check
  auto fail = [&](const std::string& msg) {
    Log::Error(msg);
    return false;
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    const json& e = *entries[i];
    std::string where = file + ": asset #" + std::to_string(i);
    if (!e.is_object()) return fail(where + ": expected an object");
    // A misspelt key such as "field" is an error here, not a silently ignored setting.
    for (auto it = e.begin(); it != e.end(); ++it)
      if (it.key() != "id" && it.key() != "class" && it.key() != "name" && it.key() != "fields")
        return fail(where + ": unknown key '" + it.key() + "'");
    if (!e.contains("id") || !e["id"].is_string() || e["id"].get<std::string>().empty())
      return fail(where + ": field 'id': expected a non-empty string");
    std::string id = e["id"];
    where = file + ": asset '" + id + "'";
    if (Find(id)) return fail(where + ": id already used by another asset");
    if (madeById.count(id)) return fail(where + ": id used twice in this file");
    if (!e.contains("class") || !e["class"].is_string()) return fail(where + ": field 'class': expected a class name");
    const TypeInfo* type = TypeRegistry::Find(e["class"].get<std::string>());
    if (!type) return fail(where + ": field 'class': unknown class '" + e["class"].get<std::string>() + "'");
    // This check is what makes the static_cast to Asset below valid; a type without a `create`
    // function cannot be instantiated.
    if (!type->IsA(Asset::StaticType()) || !type->create)
      return fail(where + ": field 'class': '" + type->name + "' is not a concrete asset class");
    std::unique_ptr<Asset> asset(static_cast<Asset*>(type->create()));
    asset->id_ = id;
    if (e.contains("name") && !e["name"].is_string()) return fail(where + ": field 'name': expected a string");
    asset->SetName(e.contains("name") ? e["name"].get<std::string>() : id);
    madeById.emplace(id, asset.get());
    made.push_back({std::move(asset), e.contains("fields") ? &e["fields"] : nullptr, where});
  }

  static const ProjectSettings defaults;
  JsonFieldReader reader(settings_ ? *settings_ : defaults);
  for (auto& m : made)
    if (m.fields && !reader.ReadFields(*m.fields, *m.asset, m.where)) return fail(reader.Error());
  // References were set aside while reading because their targets may come later in the same
  // document.
  for (auto& p : reader.Pending()) {
    const json& v = p.value;
    if (!v.contains("asset") || v.size() != 1 || !v["asset"].is_string())
      return fail(p.where + ": an asset can refer only to assets ({\"asset\": id})");
    std::string id = v["asset"];
    auto inFile = madeById.find(id);
    // This document's assets are not in byId_ yet, so they are looked up in madeById first.
    Asset* target = inFile != madeById.end() ? inFile->second : Find(id);
    if (!target) return fail(p.where + ": no asset with id '" + id + "'");
    if (!target->IsA(*p.type))
      return fail(p.where + ": asset '" + id + "' is a " + target->Type().name + ", expected " + p.type->name);
    p.slot->Reset(target);
  }
  // Runs after references are resolved, so a rule may look at them, and before anything is stored.
  for (auto& m : made)
    if (std::string problem = m.asset->CheckFields(); !problem.empty()) return fail(m.where + ": " + problem);
  std::vector<Asset*> added;
  for (auto& m : made) {
    Asset* raw = m.asset.get();
    order_.push_back(raw);
    byId_.emplace(raw->Id(), std::move(m.asset));
    added.push_back(raw);
  }
  // A separate loop, so that an OnEnable can already find every asset of its document. It walks
  // `added` because an OnEnable that adds assets would grow order_ during the loop.
  for (Asset* a : added) a->OnEnable();
  return true;
}

// Takes ownership even on failure: with a used id the asset is destroyed on return and the caller
// gets null.
Asset* AssetDatabase::Add(std::unique_ptr<Asset> asset, std::string id) {
  if (!asset) return nullptr;
  if (id.empty()) {
    // The first unnamed FloatVariable becomes "~FloatVariable#1". The counter is shared by all
    // classes and not reset by Clear; the loop skips ids already taken.
    do id = "~" + asset->Type().name + "#" + std::to_string(++generated_);
    while (Find(id));
  }
  if (Find(id)) {
    Log::Error("asset id '" + id + "' already used; asset not added");
    return nullptr;
  }
  asset->id_ = id;
  if (asset->Name().empty()) asset->SetName(id);
  Asset* raw = asset.get();
  order_.push_back(raw);
  byId_.emplace(id, std::move(asset));
  raw->OnEnable();
  return raw;
}

Asset* AssetDatabase::Duplicate(const Asset& original, std::string newId) {
  if (!original.Type().create) return nullptr;
  std::unique_ptr<Asset> copy(static_cast<Asset*>(original.Type().create()));
  // Fields are copied before Add, so OnEnable sees them filled. Setting the name first keeps Add
  // from replacing a non-empty one with the new id.
  CopyFields(const_cast<Asset&>(original), *copy);
  copy->SetName(original.Name());
  return Add(std::move(copy), std::move(newId));
}

void AssetDatabase::Remove(Asset* asset) {
  if (!asset) return;
  auto it = byId_.find(asset->Id());
  // Comparing the pointer as well as the id leaves the stored asset alone when another object with
  // the same id is passed in.
  if (it == byId_.end() || it->second.get() != asset) return;
  asset->OnDisable();
  std::erase(order_, asset);
  // Frees the asset, so it comes last, after OnDisable and after its pointer has left order_.
  byId_.erase(it);
}

void AssetDatabase::Clear() {
  // Every asset is disabled, in the order it was added, before any is freed, so an OnDisable may
  // still use other assets.
  for (Asset* a : order_) a->OnDisable();
  order_.clear();
  byId_.clear();
}

}  // namespace platform
