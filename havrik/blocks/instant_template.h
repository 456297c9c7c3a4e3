// A computed value: a source function followed by a chain of modifiers,
// run on every read (nothing is cached). Not stored with any asset.
#pragma once
#include <vector>

#include "havrik/core/delegate.h"

namespace havrik {

// The zero value a chain starts from when there is no source.
template <class T>
T ZeroValue() {
  if constexpr (std::is_same_v<T, platform::Color>)
    return platform::Color(0, 0, 0, 0);
  else
    return T{};
}

template <class T>
class InstantTemplate {
 public:
  using ModifierFunc = Delegate<T(T)>;
  using SourceFunc = Delegate<T()>;

  // Replaces the source; an empty delegate clears it.
  void SetSource(const SourceFunc& s) { source = s; }
  void AddModFunction(const ModifierFunc& f) { _mfs.push_back(f); }
  // Removes the first modifier equal to `f`; absent ones change nothing.
  void RemoveModFunction(const ModifierFunc& f) {
    for (auto it = _mfs.begin(); it != _mfs.end(); ++it)
      if (*it == f) {
        _mfs.erase(it);
        return;
      }
  }
  bool isUsed() const { return static_cast<bool>(source) || !_mfs.empty(); }
  T GetValue() const {
    T v = source ? source() : ZeroValue<T>();
    for (const ModifierFunc& m : _mfs) v = m(v);
    return v;
  }

  std::vector<ModifierFunc> _mfs;
  SourceFunc source;
};

}  // namespace havrik
