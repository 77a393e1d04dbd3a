#pragma once
// A scene object: name, tag, layer, active flag, one Transform, its components and
// its children. The scene owns root objects, a parent owns its children, an object
// owns its components. Created through World (createObject, instantiate) or, for
// templates that never run (prefab assets), through GameObject::makeTemplate().

#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace sb {

class Scene;
class World;

class GameObject final : public Trackable {
public:
    ~GameObject() override;

    // An inert object tree: components are attached but never awake or updated.
    // Content loading builds prefab templates this way; World::instantiate copies them.
    static std::unique_ptr<GameObject> makeTemplate(std::string name);
    // A child of a template object (templates only).
    GameObject* addTemplateChild(std::string name);

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void setTag(std::string tag) { m_tag = std::move(tag); }
    bool compareTag(std::string_view tag) const { return m_tag == tag; }
    int layer() const { return m_layer; }  // 0..31
    void setLayer(int layer);
    // How many times any object's layer has changed: readers that cache layers (physics)
    // look again only when it moved. Main thread only.
    static uint64_t layerChangeCount() { return s_layerChanges; }

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    // Runs onEnable/onDisable of the subtree's components at once, in hierarchy order.
    void setActive(bool active);

    Transform& transform() { return m_transform; }
    const Transform& transform() const { return m_transform; }
    GameObject* parent() const { return m_parent; }
    size_t childCount() const { return m_children.size(); }
    GameObject* child(size_t i) const { return m_children.at(i).get(); }
    // Descendant by relative path ("Panel/ConfirmButton").
    GameObject* find(std::string_view path) const;
    std::string path() const;  // from the scene root, "Canvas/Panel/Button"

    World* world() const { return m_world; }
    Scene* scene() const { return m_scene; }
    bool isTemplate() const { return m_template; }
    bool isDestroyed() const { return m_destroyed; }  // marked; gone at the end of the frame

    // --- components ---
    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        return static_cast<T*>(attach(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    // By registered type (prefabs); nullptr if the type cannot be created.
    Component* addComponent(const TypeInfo& type);
    Component* attach(std::unique_ptr<Component> component);
    size_t componentCount() const { return m_components.size(); }
    Component* componentAt(size_t i) const { return m_components.at(i).get(); }

    template <class T>
    T* getComponent() const {
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first, this object first; inactive objects only with includeInactive.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !m_activeInHierarchy && !m_template) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto& ch : m_children)
            if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    // This object first, then its ancestors.
    template <class T>
    T* getComponentInParent() const {
        for (const GameObject* o = this; o; o = o->m_parent)
            if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }

    // Calls the named operation on every component of this object that offers it
    // (registered with TypeBuilder::operation), with at most one argument.
    // A missing receiver is silent; an argument that does not fit is logged.
    void sendMessage(std::string_view operation, const std::any& argument = {});
    // The same on this object and then every descendant (active ones only).
    void broadcastMessage(std::string_view operation, const std::any& argument = {});

private:
    friend class World;
    friend class Scene;
    friend class Transform;
    friend class Component;
    GameObject(std::string name, World* world, Scene* scene, bool isTemplate);

    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !m_activeInHierarchy && !m_template) return;
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : m_children) ch->collectInChildren<T>(out, includeInactive);
    }
    // Recomputes active-in-hierarchy below a change and runs enable/disable hooks.
    void refreshActive(bool parentActive);
    void setSceneRecursive(Scene* scene);
    void reparent(GameObject* parent, bool worldPositionStays);

    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    inline static uint64_t s_layerChanges = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false;  // becomes true when the World brings it to life
    bool m_template = false;
    bool m_destroyed = false;
    bool m_alive = false;  // lifecycle started (awake ran for active objects)
    World* m_world = nullptr;
    Scene* m_scene = nullptr;
    GameObject* m_parent = nullptr;
    Transform m_transform{*this};
    std::vector<std::unique_ptr<Component>> m_components;
    std::vector<std::unique_ptr<GameObject>> m_children;
};

template <class T>
T* Component::getComponent() const {
    return m_object->getComponent<T>();
}

template <class T>
Json FieldTraits<Ref<T>>::toJson(const Ref<T>& v, const FieldWriter& w) {
    T* target = v.get();
    if (!target) return nullptr;
    if constexpr (std::is_base_of_v<GameObject, T>) {
        return detail::pathOf(target, w);
    } else {
        Json j = detail::pathOf(&target->gameObject(), w);
        if (j.is_null()) return j;
        j["component"] = std::string(detail::componentTypeName(*target));
        return j;
    }
}

template <class T>
Result<void> FieldTraits<Ref<T>>::fromJson(const Json& j, Ref<T>& v, FieldReader& r) {
    v.reset();
    if (j.is_null()) return {};
    auto path = j.is_object() ? j.find("path") : j.end();
    auto component = j.is_object() ? j.find("component") : j.end();
    if (path == j.end() || !path->is_string() || (component != j.end() && !component->is_string()))
        return Error{"expected null or a reference {\"path\": \"Child/Name\"}"};
    return refer(path->template get<std::string>(), component == j.end() ? std::string() : component->template get<std::string>(), v,
                 r);
}

template <class T>
Result<void> FieldTraits<Ref<T>>::fromPacked(const Packed& p, Ref<T>& v, FieldReader& r) {
    v.reset();
    if (p.kind() == Packed::Kind::Null) return {};
    const Packed path = p.find("path"), component = p.find("component");
    if (!path.isString() || (component.found() && !component.isString()))
        return Error{"expected null or a reference {\"path\": \"Child/Name\"}"};
    return refer(std::string(path.string()), std::string(component.found() ? component.string() : std::string_view()), v, r);
}

template <class T>
Result<void> FieldTraits<Ref<T>>::refer(std::string path, std::string component, Ref<T>& v, FieldReader& r) {
    Ref<T>* slot = &v;
    GameObject* root = r.root;
    std::string where = r.where;
    r.fixups.push_back([slot, root, path = std::move(path), component = std::move(component), where]() -> Result<void> {
        auto obj = detail::resolvePath(root, path, where);
        if (!obj) return obj.error();
        if constexpr (std::is_base_of_v<GameObject, T>) {
            *slot = static_cast<T*>(obj.value());
        } else {
            Component* c = component.empty() ? obj.value()->template getComponent<T>()
                                             : detail::componentOfType(obj.value(), component);
            T* typed = dynamic_cast<T*>(c);
            if (!typed)
                return Error{where + ": no component " + (component.empty() ? "of the field's type" : component) +
                             " on \"" + path + "\""};
            *slot = typed;
        }
        return {};
    });
    return {};
}

}  // namespace sb
