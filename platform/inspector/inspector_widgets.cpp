// Each widget reads the live value, and only a change the designer made
// goes to the session as JSON of the scene format. A drag folds its frames
// into one edit (merge while the widget stays active), so undo takes back
// the whole drag.
#include "platform/inspector/inspector_widgets.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "platform/core/engine.h"
#include "platform/inspector/inspector_session.h"
#include "platform/object/scene_object.h"
#include "platform/scene/asset.h"
#include "platform/scene/json_fields.h"

namespace platform {
namespace {

using nlohmann::json;

// True on every frame of a gesture after its first: the edit merges.
bool Continuing() { return ImGui::IsItemActive() && !ImGui::IsItemActivated(); }

// A drag moves the value by about one percent of its size per pixel, but at least by 0.01: 250
// moves in steps of 2.5, while 0.5 or 0 moves in steps of 0.01 and so never sticks at zero.
float DragSpeed(float v) { return std::max(0.01f, std::abs(v) * 0.01f); }

// JSON holds each float widened to a double, so 0.1f becomes 0.10000000149...; ShortestFloats in
// json_text_edit.cpp shortens it again when text is written.
json Floats(const float* v, int n) {
  json a = json::array();
  for (int i = 0; i < n; ++i) a.push_back(v[i]);
  return a;
}

// The pick list of a reference: the objects of a fitting class, filtered
// by name (a scene may hold thousands).
void DrawReference(InspectorSession& s, EngineObject& target, const std::string& path, const char* label,
                   const FieldRef& f) {
  EngineObject* now = static_cast<RefBase*>(f.ptr)->GetObject();
  std::string shown = now ? now->Name() + " (" + now->Type().name + ")" : "none";
  // One search text serves every reference field. It is cleared on the first frame of a newly
  // opened list, so a search never carries over from one field to the next.
  static std::string filter;
  if (!ImGui::BeginCombo(label, shown.c_str())) return;
  if (ImGui::IsWindowAppearing()) filter.clear();
  ImGui::InputTextWithHint("##find", "search", &filter);
  if (ImGui::Selectable("none", now == nullptr)) s.SetReference(target, path, nullptr);
  Engine& engine = s.GetEngine();
  int listed = 0;
  // Adds one row unless the list is full. Only rows that pass the search count towards the 200, so
  // typing a name brings up objects that the limit had cut off. The match is case-sensitive and
  // covers the whole shown text, class name included where there is one.
  auto offer = [&](EngineObject* o, const std::string& text) {
    if (listed >= 200) return;
    if (!filter.empty() && text.find(filter) == std::string::npos) return;
    ++listed;
    // Objects may share a name, so the pointer keeps their rows apart for ImGui.
    ImGui::PushID(o);
    if (ImGui::Selectable(text.c_str(), o == now)) s.SetReference(target, path, o);
    ImGui::PopID();
  };
  const TypeInfo& type = *f.refType;
  // IsA is asked both ways: a field typed as some asset class passes the first test, one typed as
  // a base of Asset passes the second. The check on each asset then drops those of a class that
  // does not fit. A field of a common base thus gets both assets and scene objects.
  if (type.IsA(Asset::StaticType()) || Asset::StaticType().IsA(type)) {
    for (Asset* a : engine.Assets().All())
      if (a->Type().IsA(type)) offer(a, a->Id() + " (" + a->Type().name + ")");
  }
  if (type.IsA(SceneObject::StaticType()) || SceneObject::StaticType().IsA(type)) {
    for (auto& scene : engine.LoadedScenes())
      for (SceneObject* r : scene->Roots()) r->ForEachInSubtree([&](SceneObject& o) { offer(&o, o.Name()); });
  } else if (type.IsA(Component::StaticType())) {
    for (Component* c : engine.FindComponents(type, true))
      offer(c, c->Object().Name() + " (" + c->Type().name + ")");
  }
  if (listed >= 200) ImGui::TextDisabled("(more: search by name)");
  ImGui::EndCombo();
}

// Keys as rows of time, value and tangents, a plot of the curve over its
// keys, and buttons to add or drop a key.
void DrawCurve(InspectorSession& s, EngineObject& target, const std::string& path, const char* label,
               const FieldRef& f) {
  const Curve& curve = *static_cast<Curve*>(f.ptr);
  const auto& keys = curve.Keys();
  // The label alone is the node's identity, so the node stays open when the key count in its title
  // changes.
  if (!ImGui::TreeNode(label, "%s (%zu keys)", label, keys.size())) return;
  if (!keys.empty()) {
    float samples[64];
    const float t0 = keys.front().time, t1 = keys.back().time;
    // Dividing by 63 puts the first sample on the first key and the last on the last key: with
    // keys from 1 to 3, sample 0 is at 1 and sample 63 at 3.
    for (int i = 0; i < 64; ++i) samples[i] = curve.Evaluate(t0 + (t1 - t0) * static_cast<float>(i) / 63.f);
    ImGui::PlotLines("##plot", samples, 64, 0, nullptr, FLT_MAX, FLT_MAX, ImVec2(0, 60));
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    float k[4] = {keys[i].time, keys[i].value, keys[i].inTangent, keys[i].outTangent};
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::DragFloat4("time value in out", k, 0.01f)) {
      // A curve is set as one value: the whole list is fetched, the row's key replaced as time,
      // value, in and out tangent, and the list sent back. Continuing() asks about the last widget
      // drawn, so it has to run before another one is submitted.
      json all = s.GetValue(target, path);
      all[i] = Floats(k, 4);
      s.SetValue(target, path, all, Continuing());
    }
    ImGui::PopID();
  }
  if (ImGui::SmallButton("+ key")) {
    json all = s.GetValue(target, path);
    // The new key goes one time unit after the last, at the same value with flat tangents: after a
    // last key at time 2 with value 5 comes [3, 5, 0, 0]. An empty curve starts with all zeros.
    const float t = keys.empty() ? 0.f : keys.back().time + 1.f;
    all.push_back(json::array({t, keys.empty() ? 0.f : keys.back().value, 0, 0}));
    s.SetValue(target, path, all);
  }
  ImGui::SameLine();
  if (!keys.empty() && ImGui::SmallButton("- key")) {
    json all = s.GetValue(target, path);
    all.erase(all.size() - 1);
    s.SetValue(target, path, all);
  }
  ImGui::TreePop();
}

}  // namespace

// Each simple case copies the field into a local, lets the widget change the copy and passes the
// result to SetValue, so a refused value never reaches the field. Records and lists call this
// method again for their parts with a longer path.
void DrawFieldEditor(InspectorSession& s, EngineObject& target, const std::string& path, const char* label,
                     const FieldRef& f) {
  // The path tells apart equal labels in different records or list elements. Every case must leave
  // by break, not return, or the PopID at the end is skipped.
  ImGui::PushID(path.c_str());
  switch (f.kind) {
    case FieldKind::Bool: {
      bool v = *static_cast<bool*>(f.ptr);
      if (ImGui::Checkbox(label, &v)) s.SetValue(target, path, v);
      break;
    }
    case FieldKind::Int: {
      int v = *static_cast<int32_t*>(f.ptr);
      if (ImGui::DragInt(label, &v, 0.2f)) s.SetValue(target, path, v, Continuing());
      break;
    }
    case FieldKind::UInt: {
      uint32_t v = *static_cast<uint32_t*>(f.ptr);
      if (ImGui::DragScalar(label, ImGuiDataType_U32, &v, 0.2f)) s.SetValue(target, path, v, Continuing());
      break;
    }
    case FieldKind::Float: {
      float v = *static_cast<float*>(f.ptr);
      // Equal minimum and maximum mean no limits to ImGui; ranges are left to the checks in
      // SetValue.
      if (ImGui::DragFloat(label, &v, DragSpeed(v), 0, 0, "%.4g")) s.SetValue(target, path, v, Continuing());
      break;
    }
    case FieldKind::Double: {
      double v = *static_cast<double*>(f.ptr);
      if (ImGui::DragScalar(label, ImGuiDataType_Double, &v, DragSpeed(static_cast<float>(v)), nullptr, nullptr, "%.6g"))
        s.SetValue(target, path, v, Continuing());
      break;
    }
    case FieldKind::String: {
      std::string v = *static_cast<std::string*>(f.ptr);
      // Reports a change only on Enter, so half-typed text makes no edits. ImGui keeps its own
      // buffer while the box is active, which is why reloading v each frame does not wipe the
      // typing.
      if (ImGui::InputText(label, &v, ImGuiInputTextFlags_EnterReturnsTrue)) s.SetValue(target, path, v);
      break;
    }
    case FieldKind::Vec2: case FieldKind::Vec3: case FieldKind::Vec4: {
      const int n = f.kind == FieldKind::Vec2 ? 2 : f.kind == FieldKind::Vec3 ? 3 : 4;
      float v[4];
      std::copy_n(static_cast<float*>(f.ptr), n, v);
      const bool changed = n == 2 ? ImGui::DragFloat2(label, v, 0.01f) : n == 3 ? ImGui::DragFloat3(label, v, 0.01f)
                                                                               : ImGui::DragFloat4(label, v, 0.01f);
      if (changed) s.SetValue(target, path, Floats(v, n), Continuing());
      break;
    }
    case FieldKind::Quat: {
      // Shown and edited as Euler degrees, as the scene format writes rotations.
      glm::vec3 e = glm::degrees(glm::eulerAngles(*static_cast<glm::quat*>(f.ptr)));
      if (ImGui::DragFloat3(label, &e.x, 0.5f)) s.SetValue(target, path, Floats(&e.x, 3), Continuing());
      break;
    }
    case FieldKind::Color: {
      Color c = *static_cast<Color*>(f.ptr);
      float v[4] = {c.r, c.g, c.b, c.a};
      if (ImGui::ColorEdit4(label, v, ImGuiColorEditFlags_Float | ImGuiColorEditFlags_AlphaBar))
        s.SetValue(target, path, Floats(v, 4), Continuing());
      break;
    }
    case FieldKind::Curve: DrawCurve(s, target, path, label, f); break;
    case FieldKind::Gradient: {
      const Gradient& g = *static_cast<Gradient*>(f.ptr);
      if (ImGui::TreeNode(label, "%s (%zu colours)", label, g.ColorKeys().size())) {
        for (size_t i = 0; i < g.ColorKeys().size(); ++i) {
          const auto& k = g.ColorKeys()[i];
          float v[3] = {k.color.r, k.color.g, k.color.b};
          ImGui::PushID(static_cast<int>(i));
          char name[48];
          std::snprintf(name, sizeof name, "at %.2f", static_cast<double>(k.time));
          if (ImGui::ColorEdit3(name, v, ImGuiColorEditFlags_Float)) {
            json all = s.GetValue(target, path);
            // Only the colour of entry i is replaced; its time and the gradient's other data go
            // back as GetValue gave them.
            if (all.contains("colors") && all["colors"].size() > i) {
              all["colors"][i]["color"] = Floats(v, 3);
              s.SetValue(target, path, all, Continuing());
            }
          }
          ImGui::PopID();
        }
        ImGui::TreePop();
      }
      break;
    }
    case FieldKind::LayerMask: {
      uint32_t v = static_cast<LayerMask*>(f.ptr)->value;
      if (ImGui::InputScalar(label, ImGuiDataType_U32, &v, nullptr, nullptr, "%08X", ImGuiInputTextFlags_CharsHexadecimal))
        s.SetValue(target, path, v);
      break;
    }
    case FieldKind::Enum: {
      const EnumOps& ops = *f.enumOps;
      const int v = ops.get(f.ptr);
      // Without a table of names the enum can only be edited as its number.
      if (!ops.info) {
        int n = v;
        if (ImGui::InputInt(label, &n)) s.SetValue(target, path, n);
        break;
      }
      const std::string* name = ops.info->NameOf(v);
      if (ImGui::BeginCombo(label, name ? name->c_str() : "?")) {
        // The chosen name is sent, not its number; a current value that has no name shows as "?".
        for (auto& [n, value] : ops.info->names)
          if (ImGui::Selectable(n.c_str(), value == v)) s.SetValue(target, path, n);
        ImGui::EndCombo();
      }
      break;
    }
    case FieldKind::Ref: DrawReference(s, target, path, label, f); break;
    case FieldKind::Record: {
      if (ImGui::TreeNode(label)) {
        FieldCollector c;
        f.visitRecord(f.ptr, c);
        for (auto& e : c.entries) {
          std::string name(e.name);
          DrawFieldEditor(s, target, path + "/" + name, name.c_str(), e.field);
        }
        ImGui::TreePop();
      }
      break;
    }
    case FieldKind::List: {
      const size_t n = f.list->size(f.ptr);
      // Kept in a variable because the + and - buttons are drawn whether the list is open or
      // closed, and the elements come after them.
      const bool open = ImGui::TreeNode(label, "%s [%zu]", label, n);
      ImGui::SameLine();
      if (ImGui::SmallButton("+")) {
        json all = s.GetValue(target, path);
        // A new element starts as a copy of the last: [1, 2] becomes [1, 2, 2]. An empty list gets
        // a null, which the next test sends to the fallback without trying SetValue.
        all.push_back(all.empty() ? json() : all.back());
        if (all.back().is_null() || !s.SetValue(target, path, all)) {
          // A list of values with no null form grows by its element's default.
          f.list->resize(f.ptr, n + 1);
          // The live list is grown just long enough to write out its default element, then cut
          // back to n. SetValue thus still finds the old list in place and makes the growth
          // itself, as an edit that can be undone.
          json grown = WriteValue(f);
          f.list->resize(f.ptr, n);
          s.SetValue(target, path, grown);
        }
      }
      ImGui::SameLine();
      if (n > 0 && ImGui::SmallButton("-")) {
        json all = s.GetValue(target, path);
        all.erase(all.size() - 1);
        s.SetValue(target, path, all);
      }
      if (open) {
        // The size is read afresh on each pass, since a button above or an edit inside an element
        // may have changed the list since n was taken.
        for (size_t i = 0; i < f.list->size(f.ptr); ++i) {
          const std::string index = std::to_string(i);
          DrawFieldEditor(s, target, path + "/" + index, index.c_str(), f.list->element(f.ptr, i));
        }
        ImGui::TreePop();
      }
      break;
    }
  }
  ImGui::PopID();
}

// At the top level a field's name is both its path and its label; deeper paths are built up in
// DrawFieldEditor.
void DrawFieldEditors(InspectorSession& s, EngineObject& target) {
  FieldCollector c;
  target.VisitFields(c);
  for (auto& e : c.entries) {
    std::string name(e.name);
    DrawFieldEditor(s, target, name, name.c_str(), e.field);
  }
}

}  // namespace platform
