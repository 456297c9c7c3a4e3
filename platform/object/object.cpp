// Life tokens and the class registry.
#include "platform/object/object.h"

#include <map>

#include "platform/object/type_info.h"

namespace platform {
namespace {
// Numbers objects from 1 upwards, ends their life tokens and keeps classes by name.
uint64_t g_nextInstanceId = 1;
}

EngineObject::EngineObject() : id_(g_nextInstanceId++), token_(new LifeToken{this, 1}) {}

EngineObject::~EngineObject() {
  // Cleared before the object gives up its own share of the count: remaining handles then read
  // null, and the last one to go frees the token.
  token_->object = nullptr;
  ReleaseToken(token_);
}

const TypeInfo& EngineObject::StaticType() {
  static const TypeInfo info{"Object", nullptr, nullptr};
  return info;
}

bool EngineObject::IsA(const TypeInfo& type) const { return Type().IsA(type); }

void ReleaseToken(LifeToken* token) {
  if (token && --token->handles == 0) delete token;
}

namespace {
struct Registry {
  std::map<std::string, const TypeInfo*, std::less<>> byName;
  std::vector<const TypeInfo*> all;
};
Registry& GetRegistry() {
  // Built on first use, so Add works during static initialisation in whatever order that runs.
  static Registry registry;
  return registry;
}
}  // namespace

void TypeRegistry::Add(const TypeInfo& type) {
  Registry& r = GetRegistry();
  // The first class under a name stays; a later one of that name enters neither container.
  if (r.byName.emplace(type.name, &type).second) r.all.push_back(&type);
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
  Registry& r = GetRegistry();
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : it->second;
}

const std::vector<const TypeInfo*>& TypeRegistry::All() { return GetRegistry().all; }

uint64_t EngineObject::NextInstanceId() { return g_nextInstanceId; }

}  // namespace platform
