#include "engine/core/Reflection.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace sb {

GameObject* CloneMap::map(GameObject* original) const {
    if (!original) return nullptr;
    auto it = objects.find(original);
    return it == objects.end() ? original : it->second;
}

Component* CloneMap::map(Component* original) const {
    if (!original) return nullptr;
    auto it = components.find(original);
    return it == components.end() ? original : it->second;
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::operation(std::string_view n) const {
    for (const auto& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

namespace {
struct Registry {
    std::mutex mutex;  // static initialisers of several libraries may register
    std::map<std::string, const TypeInfo*, std::less<>> byName;
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

bool TypeRegistry::add(const TypeInfo& info) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.byName.emplace(info.name, &info);
    return true;
}

const TypeInfo* TypeRegistry::find(std::string_view name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<const TypeInfo*> out;
    for (auto& [name, info] : r.byName) out.push_back(info);
    return out;
}

namespace detail {

Result<GameObject*> resolvePath(GameObject* root, const std::string& path, const std::string& where) {
    if (!root) return Error{where + ": reference \"" + path + "\" has no tree to resolve in"};
    if (path.empty()) return root;
    GameObject* o = root->find(path);
    if (!o) return Error{where + ": reference to \"" + path + "\", which is not in this tree"};
    return o;
}

Json pathOf(const GameObject* target, const FieldWriter& w) {
    if (w.absolutePaths) return Json{{"path", target->path()}};
    // Relative to the root; objects outside the tree are not written.
    std::vector<const std::string*> parts;
    const GameObject* o = target;
    while (o && o != w.root) {
        parts.push_back(&o->name());
        o = o->parent();
    }
    if (o != w.root) return nullptr;
    std::string path;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += **it;
    }
    return Json{{"path", path}};
}

Component* componentOfType(GameObject* obj, std::string_view typeName) {
    for (size_t i = 0; i < obj->componentCount(); ++i)
        if (obj->componentAt(i)->typeInfo().name == typeName) return obj->componentAt(i);
    return nullptr;
}

std::string_view componentTypeName(const Component& c) { return c.typeInfo().name; }

}  // namespace detail
}  // namespace sb
