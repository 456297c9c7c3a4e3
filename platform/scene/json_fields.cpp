// Reading and writing declared fields as JSON. Every failure names where it
// happened; nothing here throws to the caller.
#include "platform/scene/json_fields.h"

#include <cmath>
#include <limits>

#include "platform/scene/asset.h"
#include "platform/object/component.h"
#include "platform/object/scene_object.h"

namespace platform {
using nlohmann::json;

// Turns JSON into the declared fields of engine objects and back. Each object or record lists its
// fields through a visitor into a FieldCollector, and ReadValue or WriteValue then switches on the
// field's kind to reach the memory behind its pointer, recursing for records and lists. A failing
// read stores one message in error_ and returns false up the call chain. References are the
// exception to immediate reading: a non-null one is only queued in pending_ with its slot, so the
// objects being read must stay where they are until the queue is resolved.
bool ParseHexColor(std::string_view text, Color& out) {
  if (text.size() != 7 && text.size() != 9) return false;
  if (text[0] != '#') return false;
  float ch[4] = {0, 0, 0, 1};
  // "#FF8000" has 7 characters, so 3 pairs are read: FF is 15 * 16 + 15 = 255, giving 1.0, 80
  // gives 128 / 255, about 0.502, and 00 gives 0. Alpha keeps its preset 1 unless a fourth pair is
  // present.
  for (size_t i = 0; i < (text.size() - 1) / 2; ++i) {
    int v = 0;
    for (int k = 0; k < 2; ++k) {
      char c = text[1 + i * 2 + k];
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    ch[i] = v / 255.f;
  }
  // Written only once every digit has parsed, so malformed text leaves the caller's colour as it
  // was.
  out = Color(ch[0], ch[1], ch[2], ch[3]);
  return true;
}

// Returns false in every case so that callers can write "return Fail(...)". The message replaces
// the previous one and is not cleared by a later success, so it means something only after a read
// has failed.
bool JsonFieldReader::Fail(const std::string& where, const std::string& what) {
  error_ = where + ": " + what;
  return false;
}

// Looks up each JSON member by name among the fields the target declares; fields the JSON does not
// mention keep their present values. Without keepGoing_ the first failure ends the loop, and the
// fields read before it stay written.
bool JsonFieldReader::ReadFields(const json& fields, EngineObject& target, const std::string& where,
                                 const std::string& pointer) {
  if (!fields.is_object()) {
    Fail(where, "'fields' must be an object");
    if (keepGoing_) problems_.push_back({pointer, error_});
    return false;
  }
  FieldCollector c;
  target.VisitFields(c);
  bool ok = true;
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    // Set before the value is read because ReadValue copies pointer_ into any reference it queues.
    // A reference deep inside a list or record therefore carries the pointer of the top-level
    // field that holds it.
    pointer_ = pointer + "/" + it.key();
    const FieldRef* field = nullptr;
    for (auto& e : c.entries)
      if (e.name == it.key()) field = &e.field;
    // An unknown name goes through the same failure path as a bad value, so a reader that keeps
    // going lists both kinds.
    const bool read = field ? ReadValue(it.value(), *field, where + ": field '" + it.key() + "'")
                            : Fail(where, "unknown field '" + it.key() + "' for class " + target.Type().name);
    if (read) continue;
    ok = false;
    if (!keepGoing_) break;
    // One entry per top-level field: a list or record stops at its own first failure, so two bad
    // elements in one list give a single problem.
    problems_.push_back({pointer_, error_});
  }
  // Cleared so that a later direct call to ReadValue does not queue references under the last
  // field's pointer.
  pointer_.clear();
  return ok;
}

// The visitor function lists the fields of the record at ptr, and each value goes back through
// ReadValue, so records may nest. The path in messages grows by one name per level, as in
// "stats.speed". The first failure ends the record, even in a reader that keeps going.
bool JsonFieldReader::ReadRecord(const json& fields, void (*visit)(void*, FieldVisitor&), void* ptr,
                                 const std::string& where) {
  if (!fields.is_object()) return Fail(where, "expected an object of fields");
  FieldCollector c;
  visit(ptr, c);
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const FieldRef* field = nullptr;
    for (auto& e : c.entries)
      if (e.name == it.key()) field = &e.field;
    if (!field) return Fail(where, "unknown field '" + it.key() + "'");
    if (!ReadValue(it.value(), *field, where + "." + it.key())) return false;
  }
  return true;
}

namespace {
// A JSON number as a float; false when it is not a number or lies beyond
// float range (the check is on the double: 1e39 would become infinity).
bool ReadFloat(const json& v, float& out) {
  if (!v.is_number()) return false;
  double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(d);
  return true;
}

// Demands exactly n numbers and stores them as it goes: for [1, "a"] the first slot is already
// overwritten when the second fails.
bool ReadFloats(const json& v, float* out, size_t n) {
  if (!v.is_array() || v.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!ReadFloat(v[i], out[i])) return false;
  return true;
}

// An integer JSON number in [lo, hi]; unsigned numbers past int64 range
// are out of range, not wrapped.
bool ReadInteger(const json& v, int64_t lo, int64_t hi, int64_t& out) {
  if (!v.is_number_integer()) return false;
  // nlohmann stores large positive integers as unsigned. Without this test 18446744073709551615
  // would convert to -1 and could pass a range that admits negatives.
  if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return false;
  out = v.get<int64_t>();
  return out >= lo && out <= hi;
}

// Takes the hex string or an array of 3 or 4 numbers, alpha being 1 when left out. Array
// components are not clamped, so [2, 0, 0] is kept as given. Nothing is written on failure, which
// lets the gradient case try a colour first.
bool ReadColor(const json& v, Color& out) {
  if (v.is_string()) return ParseHexColor(v.get<std::string>(), out);
  float c[4] = {0, 0, 0, 1};
  if (v.is_array() && v.size() == 3 && ReadFloats(v, c, 3)) {
    out = Color(c[0], c[1], c[2], 1);
    return true;
  }
  if (v.is_array() && v.size() == 4 && ReadFloats(v, c, 4)) {
    out = Color(c[0], c[1], c[2], c[3]);
    return true;
  }
  return false;
}

// An absent key counts as success and leaves the default in place. A caller that requires the key
// has to check for it beforehand.
bool ReadNumberField(const json& o, const char* key, float& out) {
  auto it = o.find(key);
  if (it == o.end()) return true;
  return ReadFloat(*it, out);
}

bool ReadKey(const json& k, Keyframe& key) {
  if (k.is_array()) {
    // The zeros serve as tangents for the short form: [0.5, 1] becomes time 0.5, value 1 and both
    // tangents 0.
    float f[4] = {0, 0, 0, 0};
    if (k.size() != 2 && k.size() != 4) return false;
    if (!ReadFloats(k, f, k.size())) return false;
    key = {f[0], f[1], f[2], f[3]};
    return true;
  }
  // Both names are checked here because ReadNumberField would accept their absence. The tangents
  // are optional and keep the Keyframe defaults.
  if (!k.is_object() || !k.contains("time") || !k.contains("value")) return false;
  for (auto it = k.begin(); it != k.end(); ++it)
    if (it.key() != "time" && it.key() != "value" && it.key() != "inTangent" && it.key() != "outTangent") return false;
  return ReadNumberField(k, "time", key.time) && ReadNumberField(k, "value", key.value) &&
         ReadNumberField(k, "inTangent", key.inTangent) && ReadNumberField(k, "outTangent", key.outTangent);
}
}  // namespace

// Picks the expected JSON shape by the field's kind and casts f.ptr to the matching type, so kind
// and pointer must agree. Nothing is converted between JSON types: a string "3" does not read as
// an integer, nor does 3.0.
bool JsonFieldReader::ReadValue(const json& v, const FieldRef& f, const std::string& where) {
  switch (f.kind) {
    case FieldKind::Bool:
      if (!v.is_boolean()) return Fail(where, "expected true or false");
      *static_cast<bool*>(f.ptr) = v.get<bool>();
      return true;
    case FieldKind::Int: {
      // Tested apart from the range so that 1.5 and 3000000000 get different messages.
      if (!v.is_number_integer()) return Fail(where, "expected an integer");
      int64_t n = 0;
      if (!ReadInteger(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), n))
        return Fail(where, "integer out of 32-bit range");
      *static_cast<int32_t*>(f.ptr) = static_cast<int32_t>(n);
      return true;
    }
    case FieldKind::UInt: {
      int64_t n = 0;
      if (!ReadInteger(v, 0, 0xffffffffll, n)) return Fail(where, "expected a non-negative 32-bit integer");
      *static_cast<uint32_t*>(f.ptr) = static_cast<uint32_t>(n);
      return true;
    }
    case FieldKind::Float:
      if (!v.is_number()) return Fail(where, "expected a number");
      if (!ReadFloat(v, *static_cast<float*>(f.ptr))) return Fail(where, "number out of range " + v.dump());
      return true;
    case FieldKind::Double:
      if (!v.is_number() || !std::isfinite(v.get<double>())) return Fail(where, "expected a number");
      *static_cast<double*>(f.ptr) = v.get<double>();
      return true;
    case FieldKind::String:
      if (!v.is_string()) return Fail(where, "expected a string");
      *static_cast<std::string*>(f.ptr) = v.get<std::string>();
      return true;
    case FieldKind::Vec2:
      if (!ReadFloats(v, &(*static_cast<glm::vec2*>(f.ptr))[0], 2)) return Fail(where, "expected [x, y]");
      return true;
    case FieldKind::Vec3:
      if (!ReadFloats(v, &(*static_cast<glm::vec3*>(f.ptr))[0], 3)) return Fail(where, "expected [x, y, z]");
      return true;
    case FieldKind::Vec4:
      if (!ReadFloats(v, &(*static_cast<glm::vec4*>(f.ptr))[0], 4)) return Fail(where, "expected [x, y, z, w]");
      return true;
    case FieldKind::Quat: {
      float q[4];
      auto& out = *static_cast<glm::quat*>(f.ptr);
      // The file order is x, y, z, w while the glm constructor takes w first, hence q[3] in front.
      if (v.is_array() && v.size() == 4 && ReadFloats(v, q, 4)) {
        // The length in double: in float, components near 1e38 square to
        // infinity and the rotation would silently turn into the identity.
        glm::dquat r(q[3], q[0], q[1], q[2]);
        double length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
        // Normalizing divides by the length, so a near-zero one has no usable direction. Other
        // lengths up to 1e6 are accepted and scaled to 1: [0, 0, 0, 2] becomes the identity.
        if (length < 1e-6) return Fail(where, "rotation quaternion has zero length");
        if (length > 1e6) return Fail(where, "rotation quaternion is far from unit length (" + v.dump() + ")");
        out = glm::quat(glm::normalize(r));
        return true;
      }
      if (v.is_array() && v.size() == 3 && ReadFloats(v, q, 3)) {
        glm::vec3 rad = glm::radians(glm::vec3(q[0], q[1], q[2]));
        // The product turns about z first, then x, then y. Changing the order of the factors
        // changes the rotation whenever more than one angle is non-zero.
        out = glm::quat(glm::vec3(0, rad.y, 0)) * glm::quat(glm::vec3(rad.x, 0, 0)) * glm::quat(glm::vec3(0, 0, rad.z));
        return true;
      }
      return Fail(where, "expected [x, y, z, w] or Euler degrees [x, y, z]");
    }
    case FieldKind::Color:
      if (!ReadColor(v, *static_cast<Color*>(f.ptr))) return Fail(where, "expected [r, g, b(, a)] or \"#RRGGBB(AA)\"");
      return true;
    case FieldKind::Curve: {
      // The contains test must come first, since indexing a const nlohmann object with a missing
      // key is undefined.
      const json& keys = v.is_object() && v.contains("keys") ? v["keys"] : v;
      if (!keys.is_array()) return Fail(where, "expected an array of curve keys");
      // Keys gather in a local vector, so a bad key leaves the field's old curve intact.
      std::vector<Keyframe> out;
      for (size_t i = 0; i < keys.size(); ++i) {
        Keyframe k;
        if (!ReadKey(keys[i], k))
          return Fail(where, "key " + std::to_string(i) + ": expected [time, value(, in, out)] or {time, value, inTangent, outTangent}");
        out.push_back(k);
      }
      *static_cast<Curve*>(f.ptr) = Curve(std::move(out));
      return true;
    }
    case FieldKind::Gradient: {
      Color solid;
      // A plain colour stands for a gradient of that one colour. A malformed colour string falls
      // through to the object check and fails there.
      if (ReadColor(v, solid)) {
        *static_cast<Gradient*>(f.ptr) = Gradient::Solid(solid);
        return true;
      }
      if (!v.is_object()) return Fail(where, "expected {\"colors\": [...], \"alphas\": [...]} or a colour");
      std::vector<GradientColorKey> colors;
      std::vector<GradientAlphaKey> alphas;
      for (auto it = v.begin(); it != v.end(); ++it)
        if (it.key() != "colors" && it.key() != "alphas") return Fail(where, "unknown gradient field '" + it.key() + "'");
      if (auto it = v.find("colors"); it != v.end()) {
        if (!it->is_array()) return Fail(where + ".colors", "expected an array");
        for (auto& k : *it) {
          GradientColorKey key;
          // The colour is required but the time is not; a key without one keeps the default of
          // GradientColorKey.
          if (!k.is_object() || !k.contains("color") || !ReadColor(k["color"], key.color) || !ReadNumberField(k, "time", key.time))
            return Fail(where + ".colors", "expected {\"time\": t, \"color\": c}");
          colors.push_back(key);
        }
      }
      if (auto it = v.find("alphas"); it != v.end()) {
        if (!it->is_array()) return Fail(where + ".alphas", "expected an array");
        for (auto& k : *it) {
          GradientAlphaKey key;
          if (!k.is_object() || !k.contains("alpha") || !ReadNumberField(k, "alpha", key.alpha) || !ReadNumberField(k, "time", key.time))
            return Fail(where + ".alphas", "expected {\"time\": t, \"alpha\": a}");
          alphas.push_back(key);
        }
      }
      *static_cast<Gradient*>(f.ptr) = Gradient(std::move(colors), std::move(alphas));
      return true;
    }
    case FieldKind::LayerMask: {
      auto& mask = *static_cast<LayerMask*>(f.ptr);
      if (v.is_number_integer()) {
        int64_t n = 0;
        // The range spans signed and unsigned spellings of 32 bits, so -1 and 4294967295 both give
        // a mask with every bit set.
        if (!ReadInteger(v, std::numeric_limits<int32_t>::min(), 0xffffffffll, n)) return Fail(where, "layer mask out of range");
        mask.value = static_cast<uint32_t>(n);
        return true;
      }
      if (v.is_string() && (v == "Everything" || v == "Nothing")) {
        mask.value = v == "Everything" ? 0xffffffffu : 0u;
        return true;
      }
      if (!v.is_array()) return Fail(where, "expected a list of layer names or an integer mask");
      uint32_t bits = 0;
      for (auto& n : v) {
        int idx = n.is_string() ? settings_.LayerIndex(n.get<std::string>()) : -1;
        if (idx < 0) return Fail(where, "unknown layer " + n.dump());
        // Layers 0 and 3 give 1 | 8 = 9. LayerIndex returns at most 31, which keeps the shift
        // within the 32 bits, and an empty list gives 0, the same as "Nothing".
        bits |= 1u << idx;
      }
      mask.value = bits;
      return true;
    }
    case FieldKind::Enum: {
      const EnumOps& ops = *f.enumOps;
      if (v.is_number_integer()) {
        int64_t n = 0;
        bool inRange = ReadInteger(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), n);
        // An enum without name information accepts any 32-bit integer; one with it accepts only
        // values that have a name.
        if (inRange && ops.info && !ops.info->NameOf(static_cast<int>(n))) inRange = false;
        if (!inRange) return Fail(where, "enum value " + v.dump() + " is not one of its values");
        ops.set(f.ptr, static_cast<int>(n));
        return true;
      }
      if (v.is_string() && ops.info) {
        if (const int* val = ops.info->ValueOf(v.get<std::string>())) {
          ops.set(f.ptr, *val);
          return true;
        }
        std::string names;
        for (auto& [n, _] : ops.info->names) names += (names.empty() ? "" : ", ") + n;
        return Fail(where, "unknown value " + v.dump() + " (one of: " + names + ")");
      }
      return Fail(where, "expected an enum name or integer");
    }
    case FieldKind::Ref: {
      auto* slot = static_cast<RefBase*>(f.ptr);
      if (v.is_null()) {
        slot->Reset();
        return true;
      }
      if (!v.is_object() || !(v.contains("asset") || v.contains("object") || v.contains("component")))
        return Fail(where, "expected null, {\"asset\": id}, {\"object\": id} or {\"component\": id}");
      // The target may not exist yet, so the slot is left untouched here. The JSON value, message
      // prefix and pointer are copied for a later error to name the field, but the slot is a raw
      // pointer into the object.
      pending_.push_back({slot, f.refType, v, where, pointer_});
      return true;
    }
    case FieldKind::Record:
      return ReadRecord(v, f.visitRecord, f.ptr, where);
    case FieldKind::List: {
      if (!v.is_array()) return Fail(where, "expected an array");
      // Pending references point into the elements, so the list must not
      // move after this: resize once, then fill. The list holds the file's
      // elements alone, each from its defaults: a live reload that drops a
      // field of a record keeps none of the old element's value.
      f.list->resize(f.ptr, 0);
      // Both calls are needed: shrinking to 0 drops the old elements, and growing again makes new
      // ones before any reference takes an address inside them.
      f.list->resize(f.ptr, v.size());
      for (size_t i = 0; i < v.size(); ++i)
        if (!ReadValue(v[i], f.list->element(f.ptr, i), where + "[" + std::to_string(i) + "]")) return false;
      return true;
    }
  }
  return Fail(where, "unsupported field kind");
}

// Produces forms that mostly mirror ReadValue, in one fixed spelling: colours as four numbers,
// curve keys as four, layer masks as an integer. Records and lists recurse.
json WriteValue(const FieldRef& f) {
  switch (f.kind) {
    case FieldKind::Bool: return *static_cast<bool*>(f.ptr);
    case FieldKind::Int: return *static_cast<int32_t*>(f.ptr);
    case FieldKind::UInt: return *static_cast<uint32_t*>(f.ptr);
    case FieldKind::Float: return *static_cast<float*>(f.ptr);
    case FieldKind::Double: return *static_cast<double*>(f.ptr);
    case FieldKind::String: return *static_cast<std::string*>(f.ptr);
    case FieldKind::Vec2: { auto& x = *static_cast<glm::vec2*>(f.ptr); return json::array({x.x, x.y}); }
    case FieldKind::Vec3: { auto& x = *static_cast<glm::vec3*>(f.ptr); return json::array({x.x, x.y, x.z}); }
    case FieldKind::Vec4: { auto& x = *static_cast<glm::vec4*>(f.ptr); return json::array({x.x, x.y, x.z, x.w}); }
    case FieldKind::Quat: { auto& q = *static_cast<glm::quat*>(f.ptr); return json::array({q.x, q.y, q.z, q.w}); }
    case FieldKind::Color: { auto& c = *static_cast<Color*>(f.ptr); return json::array({c.r, c.g, c.b, c.a}); }
    case FieldKind::Curve: {
      json keys = json::array();
      for (auto& k : static_cast<Curve*>(f.ptr)->Keys()) keys.push_back({k.time, k.value, k.inTangent, k.outTangent});
      return keys;
    }
    case FieldKind::Gradient: {
      auto& g = *static_cast<Gradient*>(f.ptr);
      json colors = json::array(), alphas = json::array();
      for (auto& k : g.ColorKeys()) colors.push_back({{"time", k.time}, {"color", {k.color.r, k.color.g, k.color.b, k.color.a}}});
      for (auto& k : g.AlphaKeys()) alphas.push_back({{"time", k.time}, {"alpha", k.alpha}});
      return {{"colors", colors}, {"alphas", alphas}};
    }
    case FieldKind::LayerMask: return static_cast<LayerMask*>(f.ptr)->value;
    case FieldKind::Enum: {
      int v = f.enumOps->get(f.ptr);
      // A value without a name, or an enum without name information, is written as its integer.
      if (f.enumOps->info)
        if (const std::string* n = f.enumOps->info->NameOf(v)) return *n;
      return v;
    }
    case FieldKind::Ref: {
      EngineObject* t = static_cast<RefBase*>(f.ptr)->GetObject();
      // An empty reference becomes JSON null, which ReadValue turns back into a reset slot.
      if (!t) return nullptr;
      if (auto* a = dynamic_cast<Asset*>(t)) return {{"asset", a->Id()}};
      // Must precede the general case below, which would write the component as a plain object and
      // lose its class.
      if (auto* c = dynamic_cast<Component*>(t)) return {{"object", c->Object().Name()}, {"class", c->Type().name}};
      return {{"object", t->Name()}};
    }
    case FieldKind::Record: {
      FieldCollector c;
      f.visitRecord(f.ptr, c);
      json out = json::object();
      for (auto& e : c.entries) out[std::string(e.name)] = WriteValue(e.field);
      return out;
    }
    case FieldKind::List: {
      json out = json::array();
      size_t n = f.list->size(f.ptr);
      for (size_t i = 0; i < n; ++i) out.push_back(WriteValue(f.list->element(f.ptr, i)));
      return out;
    }
  }
  return nullptr;
}

// Uses the same VisitFields listing as ReadFields, so a field declared once is both read and
// written under one name.
json WriteFields(EngineObject& object) {
  FieldCollector c;
  object.VisitFields(c);
  json out = json::object();
  for (auto& e : c.entries) out[std::string(e.name)] = WriteValue(e.field);
  return out;
}

}  // namespace platform
