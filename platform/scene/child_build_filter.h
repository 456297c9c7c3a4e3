// ChildBuildFilter: a component that tells the scene loader, as its object
// is built from a file, which of the object's children are worth building
// in full. A child it passes over is made bare: the object with its name,
// id, tag, layer, active state and place from the file, but without its
// components, children or template file. An object holding several
// alternatives of which a run keeps one (difficulty groups) so spares the
// parsing and building of the others.
//
// The loader asks the first such component of an object, once per child,
// after the object's own components are read (their fields hold, their
// references do not resolve yet). A loader collecting problems (a checker)
// builds everything regardless. References into a bare child's descendants
// name nothing, and fail the build as any unknown object does.
#pragma once
#include <cstddef>

namespace platform {

class ChildBuildFilter {
 public:
  virtual ~ChildBuildFilter() = default;
  // True to build child `index` (of `count`, in file order) in full.
  virtual bool BuildsChild(size_t index, size_t count) const = 0;
};

}  // namespace platform
