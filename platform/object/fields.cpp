// Field copying and lookup over the visitor declarations.
#include "platform/object/fields.h"

namespace platform {

namespace {
// Copies and looks up fields through the type-erased FieldRefs that VisitFields hands to a
// collector. CopyFields pairs the entries of two objects by position and passes each pair to
// CopyField, which assigns plain values and recurses into lists and records; FindField walks a
// dotted path one record at a time. The casts hold only while `ptr` addresses the type that `kind`
// stands for, as MakeFieldRef sets it up.
template <class T>
void Assign(const FieldRef& from, const FieldRef& to) {
  *static_cast<T*>(to.ptr) = *static_cast<const T*>(from.ptr);
}
}  // namespace

void CopyField(const FieldRef& from, const FieldRef& to, const RefRemap* remap) {
  if (from.kind != to.kind) return;
  switch (from.kind) {
    case FieldKind::Bool: Assign<bool>(from, to); break;
    case FieldKind::Int: Assign<int32_t>(from, to); break;
    case FieldKind::UInt: Assign<uint32_t>(from, to); break;
    case FieldKind::Float: Assign<float>(from, to); break;
    case FieldKind::Double: Assign<double>(from, to); break;
    case FieldKind::String: Assign<std::string>(from, to); break;
    case FieldKind::Vec2: Assign<glm::vec2>(from, to); break;
    case FieldKind::Vec3: Assign<glm::vec3>(from, to); break;
    case FieldKind::Vec4: Assign<glm::vec4>(from, to); break;
    case FieldKind::Quat: Assign<glm::quat>(from, to); break;
    case FieldKind::Color: Assign<Color>(from, to); break;
    case FieldKind::Curve: Assign<Curve>(from, to); break;
    case FieldKind::Gradient: Assign<Gradient>(from, to); break;
    case FieldKind::LayerMask: Assign<LayerMask>(from, to); break;
    case FieldKind::Enum: to.enumOps->set(to.ptr, from.enumOps->get(from.ptr)); break;
    // Goes through the live target, so a handle to a destroyed object is copied as none, not as
    // its dead token.
    case FieldKind::Ref: {
      EngineObject* target = static_cast<const RefBase*>(from.ptr)->GetObject();
      if (target && remap) target = remap->Map(target);
      static_cast<RefBase*>(to.ptr)->Reset(target);
      break;
    }
    case FieldKind::List: {
      size_t n = from.list->size(from.ptr);
      // Resized before any element is taken: resizing may move the storage that element pointers
      // lead into.
      to.list->resize(to.ptr, n);
      for (size_t i = 0; i < n; ++i) CopyField(from.list->element(from.ptr, i), to.list->element(to.ptr, i), remap);
      break;
    }
    case FieldKind::Record: {
      FieldCollector a, b;
      from.visitRecord(from.ptr, a);
      to.visitRecord(to.ptr, b);
      for (size_t i = 0; i < a.entries.size() && i < b.entries.size(); ++i)
        CopyField(a.entries[i].field, b.entries[i].field, remap);
      break;
    }
  }
}

void CopyFields(EngineObject& from, EngineObject& to, const RefRemap* remap) {
  // Reused between calls: cloning a large template copies thousands of
  // components, and the lists would otherwise be allocated for each.
  static thread_local FieldCollector a, b;
  // Clearing keeps the capacity. Nested records use CopyField's local collectors, so these lists
  // survive the loop; a remap calling CopyFields on this thread would empty them midway.
  a.entries.clear();
  b.entries.clear();
  from.VisitFields(a);
  to.VisitFields(b);
  for (size_t i = 0; i < a.entries.size() && i < b.entries.size(); ++i)
    CopyField(a.entries[i].field, b.entries[i].field, remap);
}

FieldRef FindField(EngineObject& object, std::string_view path) {
  FieldCollector c;
  object.VisitFields(c);
  while (true) {
    // For "a.b" the head is "a", then "b" on the next round; without a dot, substr takes the whole
    // rest.
    size_t dot = path.find('.');
    std::string_view head = path.substr(0, dot);
    const FieldRef* found = nullptr;
    // Runs to the end, so the last entry of a repeated name wins.
    for (auto& e : c.entries)
      if (e.name == head) found = &e.field;
    if (!found) return {};
    if (dot == std::string_view::npos) return *found;
    if (found->kind != FieldKind::Record) return {};
    // A separate list, because `found` points into c.entries.
    FieldCollector next;
    found->visitRecord(found->ptr, next);
    c = std::move(next);
    path = path.substr(dot + 1);
  }
}

}  // namespace platform
