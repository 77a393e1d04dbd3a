/*
 * Resolves an object path against a scene's roots, trying each root that bears the path's first
 * name.
 */
#include "engine/core/Scene.h"

#include "engine/core/GameObject.h"

namespace sb {

// Defined here because destroying the roots needs the complete GameObject.
Scene::~Scene() = default;

GameObject* Scene::find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& r : m_roots) {
        if (r->name() != first) continue;
        if (slash == std::string_view::npos) return r.get();
        if (GameObject* o = r->find(path.substr(slash + 1))) return o;
    }
    return nullptr;
}

}  // namespace sb
