#pragma once
// A loaded scene: its name, build index and root objects (which it owns).
// Scenes are built by code: a SceneBuilder registered with the World under a
// build index and a name creates the objects and sets their references and values.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sb {

class GameObject;
class World;

class Scene {
public:
    Scene(std::string name, int buildIndex) : m_name(std::move(name)), m_buildIndex(buildIndex) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    const std::string& name() const { return m_name; }
    int buildIndex() const { return m_buildIndex; }
    size_t rootCount() const { return m_roots.size(); }
    GameObject* root(size_t i) const { return m_roots.at(i).get(); }
    // Root object by name, or a path from a root ("Canvas/Panel").
    GameObject* find(std::string_view path) const;

private:
    friend class World;
    friend class GameObject;
    friend class Transform;
    std::string m_name;
    int m_buildIndex;
    std::vector<std::unique_ptr<GameObject>> m_roots;
};

// Creates a scene's objects inside World::loadScene; the new scene is active then.
using SceneBuilder = std::function<void(World&)>;

}  // namespace sb
