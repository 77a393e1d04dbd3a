/*
 * Keeps a tree of objects in which each parent owns its children, while names, layers, active
 * flags and messages work on top of that tree. A parent link exists twice, in the object and in
 * its transform, and code that moves or adds a child must change both. Active state flows
 * downwards: setActive and reparent hand the parent's state to refreshActive, which wakes or stops
 * components and recurses. Until m_alive is set, changes are only recorded and no hooks run from
 * here, which is how templates stay inert.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace sb {

// Stores its arguments and nothing more: the caller must put the object into an owner's list.
GameObject::GameObject(std::string name, World* world, Scene* scene, bool isTemplate)
    : m_name(std::move(name)), m_template(isTemplate), m_world(world), m_scene(scene) {}

GameObject::~GameObject() {
    // Children first, then components (the World has run their hooks already).
    m_children.clear();
    // Clearing in the destructor body means the name, transform and world pointer still exist
    // while components are destroyed.
    m_components.clear();
}

std::unique_ptr<GameObject> GameObject::makeTemplate(std::string name) {
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<GameObject>(new GameObject(std::move(name), nullptr, nullptr, true));
}

GameObject* GameObject::addTemplateChild(std::string name) {
    assert(m_template && "addTemplateChild is for templates; live objects use World::createObject");
    auto child = std::unique_ptr<GameObject>(new GameObject(std::move(name), nullptr, nullptr, true));
    child->m_parent = this;
    child->m_transform.m_parent = &m_transform;
    m_children.push_back(std::move(child));
    // The pointer stays valid when m_children grows, because the vector moves the owning pointers
    // and not the objects.
    return m_children.back().get();
}

void GameObject::setLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::error("layer " + std::to_string(layer) + " of \"" + m_name + "\" is outside 0..31; kept " +
                   std::to_string(m_layer));
        return;
    }
    // Setting the same layer again leaves the counter alone, so readers that cache layers do no
    // needless work.
    if (layer != m_layer) ++s_layerChanges;
    m_layer = layer;
}

void GameObject::setActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    // A root counts as having an active parent. Under an inactive parent, setActive(true) changes
    // just the flag: false && true is still false, so no hook runs until the parent is activated.
    if (m_alive) refreshActive(m_parent ? m_parent->m_activeInHierarchy : true);
}

void GameObject::refreshActive(bool parentActive) {
    const bool now = parentActive && m_activeSelf && !m_destroyed;
    if (now != m_activeInHierarchy) {
        // Stored before any hook runs, so a hook that calls setActive compares against the new
        // state and not the old one.
        m_activeInHierarchy = now;
        // Index walks: hooks may add components or children; the guards below make
        // every step idempotent.
        for (size_t i = 0; i < m_components.size(); ++i) {
            // The component lives on the heap, so this reference survives m_components growing
            // inside a hook.
            Component& c = *m_components[i];
            if (now) {
                m_world->awakeComponent(c);
            } else {
                if (c.m_live) m_world->componentStoppedLive(c);
                c.stopAllRoutines();  // deactivation ends the routines, disabling alone does not
            }
            // Example: onEnable of component 0 calls setActive(false). The nested call stops the
            // components and updates the children, and this outer loop must not go on to awake
            // component 1.
            if (m_activeInHierarchy != now) return;  // a hook flipped us back; that call finished the job
        }
    }
    // Runs even when this object's state did not change; children already in the right state just
    // pass the call on. The member is read again for each child, so a change made by a hook
    // reaches the remaining ones.
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->refreshActive(m_activeInHierarchy);
}

void GameObject::setSceneRecursive(Scene* scene) {
    m_scene = scene;
    for (auto& c : m_children) c->setSceneRecursive(scene);
}

// An empty path returns this object, and inactive children are found too. Among siblings of the
// same name the first wins. "Panel/ConfirmButton" looks for "Panel" here, then for "ConfirmButton"
// among its children; a part without a match ends the walk with nullptr.
GameObject* GameObject::find(std::string_view path) const {
    const GameObject* o = this;
    while (!path.empty() && o) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto& c : o->m_children)
            if (c->m_name == part) {
                next = c.get();
                break;
            }
        o = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(o);
}

// Starts with the root's own name, while find() starts below the object it is called on, so the
// root cannot find its descendants by this string unchanged.
std::string GameObject::path() const {
    return m_parent ? m_parent->path() + "/" + m_name : m_name;
}

Component* GameObject::addComponent(const TypeInfo& type) {
    if (!type.create) {
        Log::error("component type " + type.name + " cannot be created (abstract or not default-constructible)");
        return nullptr;
    }
    return attach(type.create());
}

Component* GameObject::attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->m_object = this;
    m_components.push_back(std::move(component));
    // m_object is set by now, so hooks can reach their object. On an inactive object the component
    // waits until refreshActive awakes it.
    if (m_alive && m_activeInHierarchy && m_world) m_world->awakeComponent(*c);
    return c;
}

void GameObject::sendMessage(std::string_view operation, const std::any& argument) {
    // Templates are not alive, so this test lets calls on them through.
    if (m_alive && !m_activeInHierarchy) return;  // inactive objects get no calls
    for (size_t i = 0; i < m_components.size(); ++i) {
        Component* c = m_components[i].get();
        const OperationInfo* op = c->typeInfo().operation(operation);
        if (!op) continue;
        // Turns an exception into the same kind of error as a failed call, so both are logged
        // below and the next components still get the message.
        Result<void> r = [&]() -> Result<void> {
            try {
                return op->call(*c, argument);
            } catch (const std::exception& e) {
                return Error{std::string("threw: ") + e.what()};
            }
        }();
        if (!r)
            Log::error("call of " + std::string(operation) + " on " + c->typeInfo().name + " of \"" + path() +
                       "\" failed: " + r.error().message);
    }
}

void GameObject::broadcastMessage(std::string_view operation, const std::any& argument) {
    if (m_alive && !m_activeInHierarchy) return;
    sendMessage(operation, argument);
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->broadcastMessage(operation, argument);
}

void GameObject::reparent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == m_parent) return;
    // Walks up from the new parent; meeting this object on the way means the move would close a
    // cycle and cut the subtree off from its owner.
    for (GameObject* p = newParent; p; p = p->m_parent)
        if (p == this) {
            Log::error("cannot move \"" + m_name + "\" under itself or one of its children");
            return;
        }
    if (m_template != (newParent ? newParent->m_template : m_template)) {
        Log::error("cannot mix template and live objects in one tree (\"" + m_name + "\")");
        return;
    }
    // World values depend on the ancestors, so they must be read before the parent links change.
    const glm::vec3 worldPos = m_transform.position();
    const glm::quat worldRot = m_transform.rotation();
    const glm::vec3 worldScale = m_transform.lossyScale();

    // Take ownership out of the old owner.
    std::unique_ptr<GameObject> self;
    // Between the two lists, self is the sole owner and keeps the object alive; the erase removes
    // just the emptied slot.
    auto take = [&](std::vector<std::unique_ptr<GameObject>>& list) {
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == this; });
        assert(it != list.end());
        self = std::move(*it);
        list.erase(it);
    };
    if (m_parent) take(m_parent->m_children);
    else if (m_scene) take(m_scene->m_roots);
    else {
        Log::error("\"" + m_name + "\" is a template root; copy it with World::instantiate instead");
        return;
    }

    m_transform.noteParentChange();  // the old ancestors lose a descendant
    m_parent = newParent;
    m_transform.m_parent = newParent ? &newParent->m_transform : nullptr;
    m_transform.noteParentChange();  // the new ones gain one
    if (newParent) {
        newParent->m_children.push_back(std::move(self));
        // A move to the root level needs no such call, since the object then stays in its current
        // scene.
        setSceneRecursive(newParent->m_scene);
    } else {
        m_scene->m_roots.push_back(std::move(self));
    }
    if (worldPositionStays) {
        const glm::vec3 parentScale = newParent ? newParent->m_transform.lossyScale() : glm::vec3(1);
        glm::vec3 localScale = worldScale;
        // Divides out the parent's scale per axis: world scale 2 under a parent of scale 4 gives
        // local 0.5. A zero parent axis gives 0 instead of a division by zero.
        for (int i = 0; i < 3; ++i) localScale[i] = parentScale[i] != 0 ? worldScale[i] / parentScale[i] : 0;
        const glm::vec3 localPos = newParent ? newParent->m_transform.inverseTransformPoint(worldPos) : worldPos;
        const glm::quat localRot = newParent ? glm::inverse(newParent->m_transform.rotation()) * worldRot : worldRot;
        m_transform.m_localPosition = localPos;
        m_transform.m_localRotation = glm::normalize(localRot);
        m_transform.m_localScale = localScale;
    }
    // Needed even when the local values were kept, because the same local values under another
    // parent give another world position.
    m_transform.markDirty();
    // Comes last because hooks may run here and must see the finished tree and transform.
    if (m_alive) refreshActive(newParent ? newParent->m_activeInHierarchy : true);
}

}  // namespace sb
