#pragma once
// Behaviour attached to a scene object. A GameObject owns its components; others
// hold Ref<T>. The World calls the hooks below; the order within a frame and the
// lifecycle rules are written once in World.h.
//
// Lifecycle of one component:
//   awake        once, when its object is first active in the hierarchy
//   onEnable     each time it becomes enabled and active in the hierarchy
//   start        once, in the frame step "start", before its first update
//   fixedUpdate / update / lateUpdate   while enabled and active, after start;
//                only the hooks a type overrides are called at all
//   onDisable    each time it stops being enabled and active
//   onDestroy    once, when destroyed (deferred to the end of the frame), if it was awake
// Deactivating its object stops the routines it started; disabling it alone does not.

#include <any>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace sb {

class GameObject;
class Transform;
class World;
class Collider;  // engine/physics
struct Collision;

class Component : public Trackable {
public:
    Component() = default;
    ~Component() override;

    virtual const TypeInfo& typeInfo() const = 0;  // declared by SB_COMPONENT

    GameObject& gameObject() const { return *m_object; }
    Transform& transform() const;
    World& world() const;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;  // enabled and its object active in the hierarchy

    template <class T>
    T* getComponent() const;

    // --- routines (see Routine.h); they belong to this component ---
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle handle);
    void stopAllRoutines();

    // --- calls by name on this component after a delay in scaled time ---
    // The call happens even if the object is inactive by then; it is dropped when
    // the component is destroyed or the call is cancelled.
    void invoke(std::string_view operation, double delaySeconds, std::any argument = {});
    void cancelInvoke(std::string_view operation);
    void cancelInvoke();  // all of this component's pending calls
    bool isInvoking(std::string_view operation) const;

    // --- hooks ---
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    // Physics contacts (engine/physics raises them for both objects).
    virtual void onTriggerEnter(Collider& other) { (void)other; }
    virtual void onTriggerExit(Collider& other) { (void)other; }
    virtual void onCollisionEnter(const Collision& collision) { (void)collision; }
    virtual void onCollisionExit(const Collision& collision) { (void)collision; }

private:
    friend class GameObject;
    friend class World;
    friend class RoutineScheduler;

    GameObject* m_object = nullptr;  // owner, set when attached
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_live = false;         // enabled and active in the hierarchy (between onEnable and onDisable)
    bool m_startQueued = false;
    bool m_destroyed = false;    // marked for destruction
    int m_slots[3] = {-1, -1, -1};  // places in the World's fixed/update/late lists
    uint32_t m_pendingCalls = 0;    // delayed calls by name not yet run (World): most have none
    std::vector<uint32_t> m_routines;  // slot indexes of running routines (RoutineScheduler)
};

namespace detail {
template <class T>
TypeInfo makeTypeInfo(std::string_view name) {
    TypeInfo info;
    info.name = std::string(name);
    info.type = typeid(T);
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info.create = [] { return std::unique_ptr<Component>(new T()); };
    info.hasUpdate = !std::is_same_v<decltype(&T::update), decltype(&Component::update)>;
    info.hasFixedUpdate = !std::is_same_v<decltype(&T::fixedUpdate), decltype(&Component::fixedUpdate)>;
    info.hasLateUpdate = !std::is_same_v<decltype(&T::lateUpdate), decltype(&Component::lateUpdate)>;
    if constexpr (Describable<T>) {
        TypeBuilder<T> builder(info);
        T::describe(builder);
    }
    return info;
}
}  // namespace detail

}  // namespace sb
