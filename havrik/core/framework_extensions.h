// FrameworkExtensions: stateless helpers shared by the whole program —
// weighted and uniform random picks, growing and shrinking fixed-size
// arrays (every length change returns a new array), angle and number
// utilities, component-wise vector edits, colour edits and hierarchy walks.
//
// Weighted picks use one shared generator (`_r`, seeded from the system at
// first use; tests may seed it); uniform picks use the engine's global
// random generator. An "empty slot" of an array is a null pointer or handle.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <random>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "havrik/core/vector2z.h"
#include "platform/base/color.h"
#include "platform/object/component.h"
#include "platform/object/object.h"
#include "platform/base/random.h"
#include "platform/object/scene_object.h"

namespace havrik {

// An item of a weighted pick.
class IRandom {
 public:
  virtual ~IRandom() = default;
  virtual float ReturnChance() const = 0;
};

class FrameworkExtensions {
 public:
  template <class T>
  using RefAction = std::function<void(T&)>;

  static std::mt19937& Generator();
  static void SeedRandom(uint32_t seed) { Generator().seed(seed); }
  // Uniform in [0, 1) as a 32-bit float, from the shared generator.
  static float NextUnit();

  // --- weighted picks ------------------------------------------------------------
  // Index chosen by the weights; -1 when nothing was picked.
  static int WeightedIndex(const float* weights, size_t n);
  template <class T>
  static T* GetRandom(const std::vector<T*>& list) {
    int i;
    return GetRandom(list, i);
  }
  template <class T>
  static T* GetRandom(const std::vector<T*>& array, int& index) {
    index = -1;
    if (array.empty()) return nullptr;
    std::vector<float> w;
    w.reserve(array.size());
    for (T* item : array) w.push_back(item ? item->ReturnChance() : 0.f);
    index = WeightedIndex(w.data(), w.size());
    return index >= 0 ? array[static_cast<size_t>(index)] : array.front();
  }
  // array[i] with weight probs[i]; weights past the array's end never win.
  template <class T>
  static T GetRandom(const std::vector<T>& array, const std::vector<float>& probs) {
    if (array.empty()) return T{};
    const size_t n = std::min(array.size(), probs.size());
    int i = WeightedIndex(probs.data(), n);
    return i >= 0 ? array[static_cast<size_t>(i)] : array.front();
  }
  static int GetRandom(const std::vector<float>& weights);
  static float GetRandomArg(const std::vector<float>& weights);

  // --- uniform picks -------------------------------------------------------------
  template <class T>
  static T Random(const std::vector<T>& array) {
    if (array.empty()) return T{};
    return array[static_cast<size_t>(platform::Random::Global().Range(0, static_cast<int>(array.size())))];
  }
  template <class T>
  static T ReturnRandom(const std::vector<T>& list) { return Random(list); }
  // Draws until an element outside `itemsToExclude` comes up; none when
  // every element is excluded.
  template <class T>
  static T ReturnRandom(const std::vector<T>& list, const std::vector<T>& itemsToExclude) {
    bool any = false;
    for (const T& e : list)
      if (IndexOf(itemsToExclude, e) < 0) any = true;
    if (!any) return T{};
    for (;;) {
      T pick = Random(list);
      if (IndexOf(itemsToExclude, pick) < 0) return pick;
    }
  }
  static float GetRandom(const glm::vec2& v) { return platform::Random::Global().Range(v.x, v.y); }
  static float GetRandomChoice(const glm::vec2& v) { return platform::Random::Global().Value() >= 0.5f ? v.x : v.y; }
  static glm::vec3 MixRandom(const glm::vec3& me, const glm::vec3& v1, const glm::vec3& v2);

  // --- fixed-size arrays ---------------------------------------------------------
  template <class T>
  static bool IsEmptySlot(const T& v) {
    if constexpr (std::is_pointer_v<T> || std::is_same_v<T, std::nullptr_t>)
      return v == nullptr;
    else if constexpr (std::is_base_of_v<platform::RefBase, T>)
      return !v;
    else if constexpr (IsOptional<T>::value)
      return !v.has_value();
    else
      return false;
  }
  // Index of the first empty slot, or -1.
  template <class T>
  static int FirstEmptySlot(const std::vector<T>& array) {
    for (size_t i = 0; i < array.size(); ++i)
      if (IsEmptySlot(array[i])) return static_cast<int>(i);
    return -1;
  }
  // The working form of AddOrPopulate for a list the caller owns: `val`
  // goes into the first empty slot, or the list grows by `increaseN` (at
  // least 1) and `val` takes the first new slot. Returns where it went.
  template <class T>
  static size_t PopulateOrGrow(std::vector<T>& array, T val, size_t increaseN = 10) {
    const int hole = FirstEmptySlot(array);
    const size_t at = hole >= 0 ? static_cast<size_t>(hole) : array.size();
    if (hole < 0) array.resize(at + (increaseN == 0 ? 1 : increaseN));
    array[at] = std::move(val);
    return at;
  }
  template <class T>
  static std::vector<T> Increase(const std::vector<T>& values, size_t increment) {
    std::vector<T> out(values);
    out.resize(values.size() + increment);
    return out;
  }
  // A decrement beyond the length gives an empty array.
  template <class T>
  static std::vector<T> Decrease(const std::vector<T>& values, size_t decrement) {
    return std::vector<T>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(decrement >= values.size() ? 0 : values.size() - decrement));
  }
  template <class T>
  static std::vector<T> Add(const std::vector<T>& array, T val) {
    std::vector<T> out = Increase(array, 1);
    out.back() = std::move(val);
    return out;
  }
  // With an empty slot, `val` goes into the caller's own array, which is
  // returned (as a copy: arrays are values here). Without one, the caller's
  // array is left as it was and a copy longer by `increaseN` holding `val`
  // in its first new slot is returned.
  template <class T>
  static std::vector<T> AddOrPopulate(std::vector<T>& array, T val, size_t increaseN = 10) {
    if (const int hole = FirstEmptySlot(array); hole >= 0) {
      array[static_cast<size_t>(hole)] = std::move(val);
      return array;
    }
    std::vector<T> grown(array);
    PopulateOrGrow(grown, std::move(val), increaseN);
    return grown;
  }
  // `val` lands after index n; with n outside the array the new last slot
  // stays empty.
  template <class T>
  static std::vector<T> AddAt(const std::vector<T>& array, T val, int n) {
    std::vector<T> out;
    out.reserve(array.size() + 1);
    const bool inside = n >= 0 && static_cast<size_t>(n) < array.size();
    for (size_t i = 0; i < array.size(); ++i) {
      out.push_back(array[i]);
      if (inside && i == static_cast<size_t>(n)) out.push_back(val);
    }
    if (!inside) out.emplace_back();
    return out;
  }
  template <class T>
  static std::vector<T> Remove(const std::vector<T>& source, const T& obj) {
    int i = IndexOf(source, obj);
    return i < 0 ? source : RemoveAt(source, i);
  }
  // An index outside the array returns an unchanged copy.
  template <class T>
  static std::vector<T> RemoveAt(const std::vector<T>& source, int index) {
    std::vector<T> out(source);
    if (index >= 0 && static_cast<size_t>(index) < out.size()) out.erase(out.begin() + index);
    return out;
  }
  template <class T>
  static int IndexOf(const std::vector<T>& source, const T& obj) {
    for (size_t i = 0; i < source.size(); ++i)
      if (!IsEmptySlot(source[i]) && source[i] == obj) return static_cast<int>(i);
    return -1;
  }
  template <class T>
  static T FirstOrDefault(const std::vector<T>& source) { return source.empty() ? T{} : source.front(); }
  template <class T, class F>
  static int Find(const std::vector<T>& arr, F funcX_Best) {
    size_t best = 0;
    for (size_t i = 0; i < arr.size(); ++i)
      if (funcX_Best(arr[i], arr[best])) best = i;
    return static_cast<int>(best);
  }
  template <class T>
  static void Run(const std::vector<T>& arr, const std::function<void(int)>& func) {
    for (size_t i = 0; i < arr.size(); ++i) func(static_cast<int>(i));
  }
  template <class T>
  static std::vector<T>& Run(std::vector<T>& arr, const RefAction<T>& func) {
    for (T& e : arr) func(e);
    return arr;
  }

  // --- numbers and angles (degrees) ----------------------------------------------
  static float Fraction(float f) { return f - std::trunc(f); }
  static float Whole(float f) { return std::trunc(f); }
  static bool InBetween(float f, float a, float b) { return a <= b ? (f >= a && f <= b) : (f >= b && f <= a); }
  // Into [-180, 180); exactly 180 (and anything that reduces to it) gives -180.
  static float To180Deg(float ang);
  // Into [0, 360].
  static float To360Deg(float ang);
  static float ClampAngle(float angle, float min, float max);
  // Shortest signed difference from `current` to `target`, in [-180, 180].
  static float DeltaAngle(float current, float target);
  static int ReturnNearestIndex(const std::vector<glm::vec3>& nodes, const glm::vec3& destination);

  // --- vector edits --------------------------------------------------------------
  static glm::vec3 Set(const glm::vec3& obj, const glm::vec2& v) { return {v.x, v.y, obj.z}; }
  static glm::vec3 Set(const glm::vec3& obj, const Vector2z& v) { return {v.x, obj.y, v.z}; }
  static glm::vec3 Set(const glm::vec3&, const glm::vec2& v, float z) { return {v.x, v.y, z}; }
  static glm::vec2 SetX(glm::vec2 v, float x) { v.x = x; return v; }
  static glm::vec2 SetY(glm::vec2 v, float y) { v.y = y; return v; }
  static glm::vec3 SetX(glm::vec3 v, float x) { v.x = x; return v; }
  static glm::vec3 SetY(glm::vec3 v, float y) { v.y = y; return v; }
  static glm::vec3 SetZ(glm::vec3 v, float z) { v.z = z; return v; }
  static glm::vec3 SetZ(const glm::vec2& obj, float zVal) { return {obj.x, obj.y, zVal}; }
  static glm::vec2 IncX(glm::vec2 v, float d) { v.x += d; return v; }
  static glm::vec2 IncY(glm::vec2 v, float d) { v.y += d; return v; }
  static glm::vec3 IncX(glm::vec3 v, float d) { v.x += d; return v; }
  static glm::vec3 IncY(glm::vec3 v, float d) { v.y += d; return v; }
  static glm::vec3 IncZ(glm::vec3 v, float d) { v.z += d; return v; }
  static glm::vec3 MultX(glm::vec3 v, float m) { v.x *= m; return v; }
  static glm::vec3 MultY(glm::vec3 v, float m) { v.y *= m; return v; }
  static glm::vec3 MultZ(glm::vec3 v, float m) { v.z *= m; return v; }
  static glm::vec2 SetLength(const glm::vec2& v, float L);
  static glm::vec3 SetLength(const glm::vec3& v, float L);
  static glm::vec2 IncLength(const glm::vec2& v, float dL);
  static glm::vec3 IncLength(const glm::vec3& v, float dL);
  static glm::vec2 ToVector2(const Vector2z& v) { return {v.x, v.z}; }
  static glm::vec2 ToXZ(const glm::vec3& v) { return {v.x, v.z}; }

  // --- colours -------------------------------------------------------------------
  static platform::Color SetAlpha(const platform::Color& c, float alpha) { return {c.r, c.g, c.b, alpha}; }
  static platform::Color Reverse(const platform::Color& c) { return {1 - c.r, 1 - c.g, 1 - c.b, c.a}; }
  static std::string ToHex(const platform::Color& c);
  static std::string ByteToHexString(uint8_t b);

  // --- hierarchy -----------------------------------------------------------------
  static std::string GetPath(const platform::SceneObject& current);
  static platform::SceneObject* FindDeep(platform::SceneObject& obj, std::string_view id);
  template <class T>
  static std::vector<T*> GetAll(const platform::SceneObject& obj) { return obj.GetComponentsInChildren<T>(true); }
  template <class T>
  static T* AddOrGetComponent(platform::SceneObject& go) {
    if (T* c = go.GetComponent<T>()) return c;
    return go.AddComponent<T>();
  }
  // Clones `source` inactive, lets `callback` prepare the clone before its
  // creation-time code runs, then gives it the source's active flag. A
  // failed clone is logged and gives null.
  static platform::SceneObject* Instantiate(platform::SceneObject& source,
                                            const std::function<void(platform::SceneObject&)>& callback = {});
  // The same for a component: its whole object is cloned, and the callback
  // and the result get the clone's counterpart of `source`.
  template <class T>
    requires std::is_base_of_v<platform::Component, T>
  static T* Instantiate(T& source, const std::function<void(std::type_identity_t<T>&)>& callback = {}) {
    const size_t index = ComponentIndex(source);
    T* counterpart = nullptr;
    Instantiate(source.Object(), [&](platform::SceneObject& clone) {
      counterpart = index < clone.Components().size() ? dynamic_cast<T*>(clone.Components()[index]) : nullptr;
      if (counterpart && callback) callback(*counterpart);
    });
    return counterpart;
  }

 private:
  template <class T>
  struct IsOptional : std::false_type {};
  template <class T>
  struct IsOptional<std::optional<T>> : std::true_type {};
  static size_t ComponentIndex(const platform::Component& c);
};

}  // namespace havrik
