// The data assets of one engine, by stable id. Loaded from JSON files under
// content/assets (recursively): each file holds one asset object or
// {"assets": [...]}. An asset object is
//   {"id": "money", "class": "FloatVariable", "name": "money", "fields": {...}}
// ("name" defaults to the id). Loading creates every asset first and fills
// fields second, so assets may refer to each other in any order; OnEnable
// runs for each once all are filled.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/asset.h"

namespace platform {

struct ProjectSettings;

class AssetDatabase {
 public:
  AssetDatabase() = default;
  ~AssetDatabase();
  AssetDatabase(const AssetDatabase&) = delete;
  AssetDatabase& operator=(const AssetDatabase&) = delete;

  // Loads every *.json under `folder`. Returns false when any file failed;
  // each failure is logged with its file, asset and field. Good assets of
  // other files still load.
  bool LoadFolder(const std::string& folder);
  // Loads the assets of one JSON document (`file` names it in errors).
  bool LoadDocument(const std::string& text, const std::string& file);

  Asset* Find(std::string_view id) const;
  template <class T>
  T* Find(std::string_view id) const {
    Asset* a = Find(id);
    return a && a->IsA(T::StaticType()) ? static_cast<T*>(a) : nullptr;
  }
  // Adds an asset made by code. The id must be new (an empty id gets a
  // generated one). Calls OnEnable.
  Asset* Add(std::unique_ptr<Asset> asset, std::string id = {});
  template <class T>
  T* Create(std::string id = {}) {
    return static_cast<T*>(Add(std::make_unique<T>(), std::move(id)));
  }
  // A new asset of the same class with copied fields (per-instance copies).
  Asset* Duplicate(const Asset& original, std::string newId = {});
  const std::vector<Asset*>& All() const { return order_; }
  // OnDisable and free one asset (made by code or loaded).
  void Remove(Asset* asset);
  // OnDisable and free every asset (engine shutdown).
  void Clear();
  // Layer names and the like that fields read while loading (the owning
  // engine's); none: the defaults.
  void UseSettings(const ProjectSettings* settings) { settings_ = settings; }

 private:
  const ProjectSettings* settings_ = nullptr;
  std::map<std::string, std::unique_ptr<Asset>, std::less<>> byId_;
  std::vector<Asset*> order_;
  int generated_ = 0;
};

}  // namespace platform
