#pragma once
// The runtime: owns the scenes and their objects, time, input, random numbers,
// stored settings, routines, delayed calls, tweens and subsystems, and runs frames.
// One World per program (tests make their own). Main thread only.
//
// THE ORDER OF ONE FRAME (World::frame), fixed here and nowhere else:
//  1. input is sampled for the frame;
//  2. fixed steps (0..n, fixedDeltaTime each, as scaled time accumulates): the
//     components' fixedUpdate, then every subsystem's fixedStep (physics step,
//     then its trigger and collision callbacks);
//  3. start for components that have not started, then update;
//  4. finished asynchronous work completes (main-thread queue, subsystems' pump);
//     routines waiting for a frame, for seconds or for a condition resume;
//     delayed calls by name that are due run;
//  5. lateUpdate; tweens advance;
//  6. subsystems render (window builds), then routines waiting for the end of the frame;
//  7. deferred destroys, then a pending scene load (the new scene's objects are all
//     created, then awake and enabled in hierarchy order, then sceneLoaded fires).
//
// Rules the game relies on:
//  - an inactive object's components get no update and no callbacks; deactivating
//    an object stops the routines of its components; disabling a component does not;
//  - destroy() is deferred to step 7; after it, every Ref to the object is empty;
//  - objects created during a frame are awake and enabled at once, start in the next
//    "start" step (step 3 of this frame if created before it, else of the next).
//  - per-frame lists are walked by index up to their length at the start of the
//    walk (components enabled during a walk wait for the next frame); entries removed
//    during a walk are skipped and compacted afterwards;
//  - subsystems are walked the same way in steps 2, 4 and 6: one added during a walk
//    (game code calling ensureSubsystem from a callback) takes part from the next
//    step on: added in a fixed step's callbacks, it takes the frame's later fixed
//    steps and pumps in step 4 of this frame.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Async.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Scene.h"
#include "engine/core/Subsystem.h"
#include "engine/core/Time.h"
#include "engine/core/Tween.h"

namespace sb {

class StoredSettings;

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- the frame ---
    // Runs one frame that lasted `unscaledDt` seconds of wall-clock time.
    void frame(double unscaledDt);
    void requestQuit() { m_quitRequested = true; }
    bool quitRequested() const { return m_quitRequested; }

    Time& time() { return m_time; }
    const Time& time() const { return m_time; }
    Input& input() { return m_input; }
    Random& random() { return m_random; }
    MainThreadQueue& mainThread() { return m_mainThread; }
    RoutineScheduler& routines() { return m_routines; }
    Tweens& tweens() { return m_tweens; }

    // Stored settings are set up by the program (they need the persistent folder).
    void setSettings(std::unique_ptr<StoredSettings> settings);
    StoredSettings& settings();  // asserts that settings were set
    bool hasSettings() const { return m_settings != nullptr; }

    // --- subsystems (owned; driven at their frame steps in the order added) ---
    // Adding is allowed at any time, also from inside a frame step (see the order above).
    template <class T, class... Args>
    T& addSubsystem(Args&&... args) {
        static_assert(std::is_base_of_v<Subsystem, T>);
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *s;
        m_subsystems.push_back({typeid(T), std::move(s)});
        return ref;
    }
    // The subsystem added as exactly T, else the first added that derives from T
    // (an interface such as Mixer); null when none.
    template <class T>
    T* subsystem() const {
        for (auto& [type, s] : m_subsystems)
            if (type == typeid(T) && s) return static_cast<T*>(s.get());
        if constexpr (!std::is_final_v<T>)
            for (auto& [type, s] : m_subsystems)
                if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }
    // subsystem<T>(), or a new Impl made from `args` when there is none. Impl names
    // the type to add when T is an interface: ensureSubsystem<Mixer, SilentMixer>(time).
    // The arguments are evaluated (and ignored) when one is found.
    template <class T, class Impl = T, class... Args>
    T& ensureSubsystem(Args&&... args) {
        static_assert(std::is_base_of_v<T, Impl>, "Impl must be a T");
        if (T* found = subsystem<T>()) return *found;
        return addSubsystem<Impl>(std::forward<Args>(args)...);
    }

    // --- objects ---
    // A new active object at the root of the active scene or under `parent`; its
    // components awake as they are added.
    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    // A deep copy of `original` (a live object or a template) with its components'
    // fields; references into the copied tree point into the copy. The copy is
    // awake and enabled before this returns. The copy's root is named like the
    // original with "(Clone)" appended, as common engines do.
    GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr);
    GameObject* instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                            GameObject* parent = nullptr);
    // Deferred to the end of the frame (step 7); with a delay, after that many seconds.
    void destroy(GameObject* object, double delaySeconds = 0);
    void destroy(Component* component);
    // Keeps a root object (or the root of the given object) across scene loads. Called
    // by a scene builder, it takes effect once that scene's objects are awake.
    void dontDestroyOnLoad(GameObject* object);

    // Active objects only; by root name or path ("Canvas/Panel").
    GameObject* find(std::string_view path) const;
    std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        for (const Scene* s : scenes())
            for (auto& r : s->m_roots)
                if (auto* t = r->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const Scene* s : scenes())
            for (auto& r : s->m_roots)
                for (T* t : r->getComponentsInChildren<T>(includeInactive)) out.push_back(t);
        return out;
    }

    // --- scenes ---
    void registerScene(int buildIndex, std::string name, SceneBuilder builder);
    // Replaces the active scene at the end of this frame (step 7). Unknown scenes
    // are an error (logged) and change nothing.
    Result<void> loadScene(int buildIndex);
    Result<void> loadScene(std::string_view name);
    // Loads at once, outside a frame (program start, tests).
    Result<void> loadSceneNow(int buildIndex);
    Result<void> loadSceneNow(std::string_view name);
    Scene& activeScene() { return *m_active; }
    const Scene& activeScene() const { return *m_active; }
    Scene& persistentScene() { return *m_persistent; }  // objects kept across loads
    std::vector<const Scene*> scenes() const { return {m_active.get(), m_persistent.get()}; }
    using SceneLoadedFn = std::function<void(Scene&)>;
    // Called after a scene's objects are awake and enabled. Returns an id for removal.
    int addSceneLoadedListener(SceneLoadedFn fn);
    void removeSceneLoadedListener(int id);

    // --- delayed calls by name (Component::invoke) ---
    // Due calls run in step 4 in order of due time, then of invoking; one made while
    // they run is due in a later frame at the earliest.
    void invoke(Component& target, std::string_view operation, double delaySeconds, std::any argument);
    // Also cancels a call due in this frame's step 4 that has not run yet.
    void cancelInvoke(const Component& target, std::optional<std::string_view> operation);
    bool isInvoking(const Component& target, std::string_view operation) const;
    size_t pendingInvokeCount() const { return m_liveCalls; }

    // --- internals used by GameObject/Component ---
    void componentBecameLive(Component& c);
    void componentStoppedLive(Component& c);
    void awakeComponent(Component& c);
    bool isBuildingScene() const { return m_building; }

private:
    struct RegisteredScene {
        std::string name;
        SceneBuilder builder;
    };
    // A delayed call keeps one slot of m_calls until it runs or is cancelled (slots are
    // reused, never shifted), and its operation is looked up once, when the call is made.
    // Due order is kept by small entries: new ones wait in m_incoming (in invoking
    // order) and are merged into the sorted m_queue at the next step 4, so a frame
    // costs what is due plus what was invoked since, not what is pending.
    struct DelayedCall {
        Ref<Component> target;
        const OperationInfo* op = nullptr;  // null: a free slot or a delayed destroy
        std::any argument;
        Ref<GameObject> destroyTarget;
        uint64_t order = 0;                 // which call holds the slot (slots are reused)
        bool live = false;
        bool destroyCall = false;           // destroy(object, delay) rather than an operation
    };
    struct DueEntry {
        double dueAt;
        uint64_t order;
        uint32_t slot;
    };
    struct DueEarlier {
        bool operator()(const DueEntry& a, const DueEntry& b) const {
            return a.dueAt != b.dueAt ? a.dueAt < b.dueAt : a.order < b.order;
        }
    };
    enum UpdateList { FixedList = 0, UpdateListIdx = 1, LateList = 2 };

    void runFixedSteps();
    void runStarts();
    void runList(int list, void (Component::*hook)());
    void runDelayedCalls();
    void scheduleCall(DelayedCall call, double dueAt);
    void freeCall(uint32_t slot);
    void mergeIncomingCalls();
    void runDestroys();
    void performSceneLoad(int buildIndex);
    void destroyNow(GameObject& object);
    void destroyComponentNow(Component& c);
    void tearDownSubtree(GameObject& object);  // disable + destroy hooks, stop routines, tweens
    void bringToLife(GameObject& object);      // awake + enable, hierarchy order
    void listAdd(int list, Component& c);
    void listRemove(int list, Component& c);
    void compactLists();
    std::unique_ptr<GameObject> detachFromOwner(GameObject& object);
    GameObject* cloneTree(const GameObject& original, GameObject* parent, CloneMap& map);
    GameObject* instantiateImpl(const GameObject& original, GameObject* parent,
                                const std::pair<glm::vec3, glm::quat>* worldPose);

    Time m_time;
    double m_fixedAccumulator = 0;
    bool m_quitRequested = false;
    bool m_building = false;
    std::vector<Ref<GameObject>> m_keptWhileBuilding;  // dontDestroyOnLoad from a builder, applied after wake-up
    Input m_input;
    Random m_random;
    MainThreadQueue m_mainThread;
    RoutineScheduler m_routines{m_time};  // outlives subsystems and objects below
    Tweens m_tweens{m_time};
    std::unique_ptr<StoredSettings> m_settings;
    std::vector<std::pair<std::type_index, std::unique_ptr<Subsystem>>> m_subsystems;

    std::map<int, RegisteredScene> m_registry;
    std::optional<int> m_pendingLoad;
    std::unique_ptr<Scene> m_persistent;
    std::unique_ptr<Scene> m_active;
    std::vector<std::pair<int, SceneLoadedFn>> m_sceneLoaded;
    int m_nextListenerId = 1;

    std::vector<Component*> m_lists[3];  // fixed, update, late (null = removed)
    bool m_listsDirty = false;
    int m_walking = 0;
    std::vector<Ref<Component>> m_startQueue;
    std::vector<Ref<GameObject>> m_destroyQueue;
    std::vector<Ref<Component>> m_componentDestroyQueue;
    std::vector<Ref<Component>> m_startBatch;  // reused by runStarts
    std::vector<DelayedCall> m_calls;          // slots; see DelayedCall
    std::vector<uint32_t> m_freeCalls;
    std::vector<DueEntry> m_incoming;          // made since the last step 4, in invoking order
    std::vector<DueEntry> m_queue;             // sorted by DueEarlier; [m_queueHead, end) pending
    std::vector<DueEntry> m_mergeScratch;
    size_t m_queueHead = 0;
    size_t m_liveCalls = 0;                    // operation calls pending (not destroys)
    uint64_t m_invokeOrder = 0;
};

}  // namespace sb
