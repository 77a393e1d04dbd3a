#include "engine/core/World.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <iterator>

#include "engine/core/GuardedCall.h"
#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"

namespace sb {

namespace {

// By index up to the count at the start: game code inside a hook may add a
// subsystem (a lazy ensureSubsystem), which grows the vector under the walk; the
// newcomer takes part from the next step on.
template <class Subsystems, class Hook>
void forEachSubsystem(Subsystems& subsystems, Hook&& hook) {
    const size_t n = subsystems.size();
    for (size_t i = 0; i < n; ++i) hook(*subsystems[i].second);
}

// Objects and components of a tree, so that lists about it are sized once.
void countTree(const GameObject& o, size_t& objects, size_t& components) {
    ++objects;
    components += o.componentCount();
    for (size_t i = 0; i < o.childCount(); ++i) countTree(*o.child(i), objects, components);
}

void collectTree(GameObject& o, std::vector<GameObject*>& out) {
    out.push_back(&o);
    for (size_t i = 0; i < o.childCount(); ++i) collectTree(*o.child(i), out);
}
}  // namespace

World::World()
    : m_persistent(std::make_unique<Scene>("DontDestroyOnLoad", -1)), m_active(std::make_unique<Scene>("", -1)) {}

World::~World() {
    // Objects go first (their routines stop, their hooks run), then subsystems, which
    // may still complete pending work with errors: routines are gone by then.
    m_pendingLoad.reset();
    for (Scene* s : {m_active.get(), m_persistent.get()}) {
        while (!s->m_roots.empty()) destroyNow(*s->m_roots.back());
    }
    runDestroys();
    m_calls.clear();
    m_incoming.clear();
    m_queue.clear();
    m_freeCalls.clear();
    m_liveCalls = 0;
    m_tweens.cancelAll();
    // In the order added, by index: a destructor may complete work whose callbacks
    // look subsystems up (the ones gone read as absent) or add one (destroyed in turn).
    for (size_t i = 0; i < m_subsystems.size(); ++i) m_subsystems[i].second.reset();
    m_subsystems.clear();
}

void World::setSettings(std::unique_ptr<StoredSettings> settings) { m_settings = std::move(settings); }

StoredSettings& World::settings() {
    assert(m_settings && "the program sets stored settings up (World::setSettings)");
    return *m_settings;
}

// ---------------------------------------------------------------- the frame

void World::frame(double unscaledDt) {
    unscaledDt = std::max(0.0, unscaledDt);
    ++m_time.frameCount;
    m_time.unscaledDeltaTime = unscaledDt;
    m_time.unscaledTime += unscaledDt;
    m_time.realtimeSinceStartup += unscaledDt;
    m_time.deltaTime = std::min(unscaledDt, m_time.maximumDeltaTime) * m_time.timeScale;
    m_time.time += m_time.deltaTime;

    // 1. input
    m_input.sampleFrame(unscaledDt);
    // 2. fixed steps
    runFixedSteps();
    // 3. start, update
    runStarts();
    runList(UpdateListIdx, &Component::update);
    // 4. asynchronous completions, waiting routines, delayed calls
    m_mainThread.drain();
    forEachSubsystem(m_subsystems, [](Subsystem& s) { s.pump(); });
    m_routines.resumeFrameWaits();
    runDelayedCalls();
    // 5. late update, tweens
    runList(LateList, &Component::lateUpdate);
    m_tweens.advance();
    // 6. rendering, end of frame
    forEachSubsystem(m_subsystems, [](Subsystem& s) { s.render(); });
    m_routines.resumeEndOfFrame();
    // 7. destroys, scene load
    runDestroys();
    if (m_pendingLoad) {
        int index = *m_pendingLoad;
        m_pendingLoad.reset();
        performSceneLoad(index);
    }
}

void World::runFixedSteps() {
    const double step = m_time.fixedDeltaTime;
    if (step <= 0) return;
    m_fixedAccumulator += m_time.deltaTime;
    const double frameDelta = m_time.deltaTime;
    while (m_fixedAccumulator + kTimeEpsilon >= step) {
        m_fixedAccumulator -= step;
        m_time.fixedTime += step;
        m_time.deltaTime = step;
        m_time.inFixedStep = true;
        runList(FixedList, &Component::fixedUpdate);
        forEachSubsystem(m_subsystems, [step](Subsystem& s) { s.fixedStep(step); });
        m_time.inFixedStep = false;
    }
    m_time.deltaTime = frameDelta;
}

void World::runStarts() {
    // Components queued during this walk (enabled by a start) start next frame. One
    // disabled before it started leaves the queue; enabling it queues it again.
    m_startBatch.swap(m_startQueue);
    for (auto& ref : m_startBatch) {
        Component* c = ref.get();
        if (!c || c->m_started) continue;
        c->m_startQueued = false;
        if (!c->m_live) continue;
        c->m_started = true;
        guardedCall(*c, "start", [&] { c->start(); });
    }
    m_startBatch.clear();
}

void World::runList(int list, void (Component::*hook)()) {
    ++m_walking;
    auto& v = m_lists[list];
    const size_t n = v.size();
    const char* name = list == FixedList ? "fixedUpdate" : list == LateList ? "lateUpdate" : "update";
    for (size_t i = 0; i < n; ++i) {
        Component* c = v[i];
        if (!c || !c->m_started || !c->m_live) continue;
        guardedCall(*c, name, [&] { (c->*hook)(); });
    }
    --m_walking;
    if (m_walking == 0 && m_listsDirty) compactLists();
}

void World::listAdd(int list, Component& c) {
    if (c.m_slots[list] >= 0) return;
    c.m_slots[list] = static_cast<int>(m_lists[list].size());
    m_lists[list].push_back(&c);
}

void World::listRemove(int list, Component& c) {
    int slot = c.m_slots[list];
    if (slot < 0) return;
    m_lists[list][static_cast<size_t>(slot)] = nullptr;
    c.m_slots[list] = -1;
    m_listsDirty = true;
}

void World::compactLists() {
    for (int l = 0; l < 3; ++l) {
        auto& v = m_lists[l];
        size_t out = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i]) continue;
            v[i]->m_slots[l] = static_cast<int>(out);
            v[out++] = v[i];
        }
        v.resize(out);
    }
    m_listsDirty = false;
}

// ---------------------------------------------------------------- lifecycle

void World::awakeComponent(Component& c) {
    if (c.m_destroyed) return;
    if (!c.m_awoken) {
        c.m_awoken = true;
        guardedCall(c, "awake", [&] { c.awake(); });
    }
    if (c.m_enabled && !c.m_live && c.m_object->m_activeInHierarchy) componentBecameLive(c);
}

void World::componentBecameLive(Component& c) {
    if (c.m_live || c.m_destroyed) return;
    c.m_live = true;
    const TypeInfo& t = c.typeInfo();
    if (t.hasFixedUpdate) listAdd(FixedList, c);
    if (t.hasUpdate) listAdd(UpdateListIdx, c);
    if (t.hasLateUpdate) listAdd(LateList, c);
    if (!c.m_started && !c.m_startQueued) {
        c.m_startQueued = true;
        m_startQueue.push_back(&c);
    }
    guardedCall(c, "onEnable", [&] { c.onEnable(); });
}

void World::componentStoppedLive(Component& c) {
    if (!c.m_live) return;
    c.m_live = false;
    for (int l = 0; l < 3; ++l) listRemove(l, c);
    guardedCall(c, "onDisable", [&] { c.onDisable(); });
}

void World::bringToLife(GameObject& o) {
    o.m_alive = true;
    o.m_activeInHierarchy = o.m_activeSelf && !o.m_destroyed && (o.m_parent ? o.m_parent->m_activeInHierarchy : true);
    if (o.m_activeInHierarchy)
        for (size_t i = 0; i < o.m_components.size(); ++i) awakeComponent(*o.m_components[i]);
    // A snapshot: an awake hook may move a child elsewhere (or keep it across loads).
    // A few children fit on the stack; more take the heap.
    const size_t n = o.m_children.size();
    std::array<Ref<GameObject>, 8> few;
    std::vector<Ref<GameObject>> many(n > few.size() ? n : 0);
    Ref<GameObject>* children = n > few.size() ? many.data() : few.data();
    for (size_t i = 0; i < n; ++i) children[i] = o.m_children[i].get();
    for (size_t i = 0; i < n; ++i)
        if (GameObject* c = children[i].get(); c && !c->m_alive) bringToLife(*c);
}

GameObject* World::createObject(std::string name, GameObject* parent) {
    if (parent && parent->m_template) {
        Log::error("createObject: \"" + parent->name() + "\" is a template; use addTemplateChild");
        return nullptr;
    }
    Scene* scene = parent ? parent->m_scene : m_active.get();
    auto obj = std::unique_ptr<GameObject>(new GameObject(std::move(name), this, scene, false));
    GameObject* raw = obj.get();
    if (parent) {
        raw->m_parent = parent;
        raw->m_transform.m_parent = &parent->m_transform;
        parent->m_children.push_back(std::move(obj));
    } else {
        scene->m_roots.push_back(std::move(obj));
    }
    // While a scene is built, life begins once the builder is done (references set first).
    const bool building = m_building && scene == m_active.get();
    if (!building && (!parent || parent->m_alive)) bringToLife(*raw);
    return raw;
}

GameObject* World::cloneTree(const GameObject& original, GameObject* parent, CloneMap& map) {
    Scene* scene = parent ? parent->m_scene : m_active.get();
    auto obj = std::unique_ptr<GameObject>(new GameObject(original.m_name, this, scene, false));
    GameObject* copy = obj.get();
    copy->m_tag = original.m_tag;
    copy->m_layer = original.m_layer;
    copy->m_activeSelf = original.m_activeSelf;
    copy->m_transform.m_localPosition = original.m_transform.m_localPosition;
    copy->m_transform.m_localRotation = original.m_transform.m_localRotation;
    copy->m_transform.m_localScale = original.m_transform.m_localScale;
    if (parent) {
        copy->m_parent = parent;
        copy->m_transform.m_parent = &parent->m_transform;
        parent->m_children.push_back(std::move(obj));
    } else {
        scene->m_roots.push_back(std::move(obj));
    }
    map.objects.emplace_back(&original, copy);
    copy->m_components.reserve(original.m_components.size());
    copy->m_children.reserve(original.m_children.size());
    for (auto& c : original.m_components) {
        const TypeInfo& type = c->typeInfo();
        if (!type.create) {
            Log::error("instantiate: component " + type.name + " of \"" + original.path() + "\" cannot be copied");
            continue;
        }
        std::unique_ptr<Component> cc = type.create();
        cc->m_enabled = c->m_enabled;
        Component* raw = cc.get();
        raw->m_object = copy;
        copy->m_components.push_back(std::move(cc));
        map.components.emplace_back(c.get(), raw);
    }
    for (auto& ch : original.m_children) cloneTree(*ch, copy, map);
    return copy;
}

GameObject* World::instantiate(const GameObject& original, GameObject* parent) {
    return instantiateImpl(original, parent, nullptr);
}

GameObject* World::instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                               GameObject* parent) {
    const std::pair<glm::vec3, glm::quat> pose{position, rotation};
    return instantiateImpl(original, parent, &pose);
}

GameObject* World::instantiateImpl(const GameObject& original, GameObject* parent,
                                   const std::pair<glm::vec3, glm::quat>* worldPose) {
    if (parent && parent->m_template) {
        Log::error("instantiate: the parent \"" + parent->name() + "\" is a template");
        return nullptr;
    }
    CloneMap map;
    size_t objects = 0, components = 0;
    countTree(original, objects, components);
    map.objects.reserve(objects);
    map.components.reserve(components);
    GameObject* copy = cloneTree(original, parent, map);
    copy->m_name += "(Clone)";
    map.sort();
    for (auto& [src, dst] : map.components)
        for (const FieldInfo& f : src->typeInfo().fields) f.copy(*src, *dst, map);
    if (worldPose) copy->m_transform.setPositionAndRotation(worldPose->first, worldPose->second);  // before awake
    else copy->m_transform.markDirty();
    // Inside a scene builder, life begins with the rest of the scene.
    const bool building = m_building && copy->m_scene == m_active.get();
    if (!building && (!parent || parent->m_alive)) bringToLife(*copy);
    return copy;
}

void World::destroy(GameObject* object, double delaySeconds) {
    if (!object) return;
    if (object->m_template) {
        Log::error("destroy: \"" + object->name() + "\" is a template; its owner releases it");
        return;
    }
    if (delaySeconds > 0) {
        DelayedCall call;
        call.destroyCall = true;
        call.destroyTarget = object;
        scheduleCall(std::move(call), m_time.time + delaySeconds);
        return;
    }
    if (object->m_destroyed) return;
    object->m_destroyed = true;
    m_destroyQueue.push_back(object);
}

void World::destroy(Component* component) {
    if (!component || component->m_destroyed) return;
    component->m_destroyed = true;
    m_componentDestroyQueue.push_back(component);
}

void World::tearDownSubtree(GameObject& root) {
    // Disable everything first (hierarchy order), then the destroy hooks.
    size_t objects = 0, components = 0;
    countTree(root, objects, components);
    std::vector<GameObject*> order;
    order.reserve(objects);
    collectTree(root, order);
    for (GameObject* o : order) {
        o->m_destroyed = true;
        for (size_t i = 0; i < o->m_components.size(); ++i) {
            Component& c = *o->m_components[i];
            c.m_destroyed = true;
            if (c.m_live) componentStoppedLive(c);
            m_routines.stopAllOf(c);
            cancelInvoke(c, std::nullopt);
        }
        o->m_activeInHierarchy = false;
        m_tweens.cancel(o);
    }
    for (GameObject* o : order)
        for (size_t i = 0; i < o->m_components.size(); ++i) {
            Component& c = *o->m_components[i];
            if (c.m_awoken) guardedCall(c, "onDestroy", [&] { c.onDestroy(); });
        }
}

std::unique_ptr<GameObject> World::detachFromOwner(GameObject& object) {
    auto& list = object.m_parent ? object.m_parent->m_children : object.m_scene->m_roots;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &object; });
    assert(it != list.end());
    std::unique_ptr<GameObject> owned = std::move(*it);
    list.erase(it);
    return owned;
}

void World::destroyNow(GameObject& object) {
    tearDownSubtree(object);
    std::unique_ptr<GameObject> owned = detachFromOwner(object);
    owned.reset();  // every Ref to the subtree reads empty from here on
}

void World::destroyComponentNow(Component& c) {
    if (c.m_live) componentStoppedLive(c);
    m_routines.stopAllOf(c);
    cancelInvoke(c, std::nullopt);
    if (c.m_awoken) guardedCall(c, "onDestroy", [&] { c.onDestroy(); });
    auto& list = c.m_object->m_components;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
    if (it != list.end()) list.erase(it);
}

void World::runDestroys() {
    // Destroy hooks may destroy more; those go in the same step.
    while (!m_destroyQueue.empty() || !m_componentDestroyQueue.empty()) {
        std::vector<Ref<Component>> comps;
        comps.swap(m_componentDestroyQueue);
        for (auto& ref : comps)
            if (Component* c = ref.get()) destroyComponentNow(*c);
        std::vector<Ref<GameObject>> objs;
        objs.swap(m_destroyQueue);
        for (auto& ref : objs)
            if (GameObject* o = ref.get()) destroyNow(*o);
    }
    if (m_walking == 0 && m_listsDirty) compactLists();
}

void World::dontDestroyOnLoad(GameObject* object) {
    if (!object || object->m_template) return;
    if (m_building && object->m_scene == m_active.get()) {
        // Kept by a scene builder: it wakes with its scene, in hierarchy order, and
        // moves to the kept objects once the scene has woken.
        m_keptWhileBuilding.emplace_back(object);
        return;
    }
    GameObject* root = object;
    while (root->m_parent) root = root->m_parent;
    if (root->m_scene == m_persistent.get()) return;
    auto& list = root->m_scene->m_roots;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == root; });
    if (it == list.end()) return;
    std::unique_ptr<GameObject> owned = std::move(*it);
    list.erase(it);
    m_persistent->m_roots.push_back(std::move(owned));
    root->setSceneRecursive(m_persistent.get());
}

GameObject* World::find(std::string_view path) const {
    for (const Scene* s : scenes()) {
        GameObject* o = s->find(path);
        if (o && o->activeInHierarchy()) return o;
    }
    return nullptr;
}

std::vector<GameObject*> World::findGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    std::vector<GameObject*> stack;
    for (const Scene* s : scenes())
        for (auto it = s->m_roots.rbegin(); it != s->m_roots.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (!o->activeInHierarchy()) continue;
        if (o->tag() == tag) out.push_back(o);
        for (auto it = o->m_children.rbegin(); it != o->m_children.rend(); ++it) stack.push_back(it->get());
    }
    return out;
}

// ---------------------------------------------------------------- scenes

void World::registerScene(int buildIndex, std::string name, SceneBuilder builder) {
    m_registry[buildIndex] = RegisteredScene{std::move(name), std::move(builder)};
}

Result<void> World::loadScene(int buildIndex) {
    if (!m_registry.count(buildIndex)) {
        Error e{"no scene with build index " + std::to_string(buildIndex) + " is registered"};
        Log::error(e.message);
        return e;
    }
    m_pendingLoad = buildIndex;
    return {};
}

Result<void> World::loadScene(std::string_view name) {
    for (auto& [index, s] : m_registry)
        if (s.name == name) return loadScene(index);
    Error e{"no scene named \"" + std::string(name) + "\" is registered"};
    Log::error(e.message);
    return e;
}

Result<void> World::loadSceneNow(int buildIndex) {
    if (auto r = loadScene(buildIndex); !r) return r;
    m_pendingLoad.reset();
    performSceneLoad(buildIndex);
    return {};
}

Result<void> World::loadSceneNow(std::string_view name) {
    for (auto& [index, s] : m_registry)
        if (s.name == name) return loadSceneNow(index);
    return loadScene(name);  // logs and returns the error
}

void World::performSceneLoad(int buildIndex) {
    const RegisteredScene& reg = m_registry.at(buildIndex);
    while (!m_active->m_roots.empty()) destroyNow(*m_active->m_roots.front());
    runDestroys();
    m_active = std::make_unique<Scene>(reg.name, buildIndex);
    m_building = true;
    try {
        reg.builder(*this);
    } catch (const std::exception& e) {
        Log::error("building scene \"" + reg.name + "\" threw: " + e.what());
    }
    m_building = false;
    // A snapshot of the roots: an awake hook may keep its object across loads
    // (moving it to the persistent scene) or create more roots, which wake at once.
    std::vector<Ref<GameObject>> roots;
    for (auto& r : m_active->m_roots) roots.emplace_back(r.get());
    for (auto& root : roots)
        if (GameObject* r = root.get(); r && !r->m_alive) bringToLife(*r);
    auto kept = std::move(m_keptWhileBuilding);
    m_keptWhileBuilding.clear();
    for (auto& object : kept)
        if (object) dontDestroyOnLoad(object.get());
    auto listeners = m_sceneLoaded;  // snapshot: listeners may add or remove listeners
    for (auto& [id, fn] : listeners) fn(*m_active);
}

int World::addSceneLoadedListener(SceneLoadedFn fn) {
    int id = m_nextListenerId++;
    m_sceneLoaded.emplace_back(id, std::move(fn));
    return id;
}

void World::removeSceneLoadedListener(int id) {
    std::erase_if(m_sceneLoaded, [id](const auto& p) { return p.first == id; });
}

// ---------------------------------------------------------------- delayed calls

void World::invoke(Component& target, std::string_view operation, double delaySeconds, std::any argument) {
    const OperationInfo* op = target.typeInfo().operation(operation);
    if (!op) {
        Log::error("invoke: " + target.typeInfo().name + " has no operation \"" + std::string(operation) +
                   "\" (declare it in describe())");
        return;
    }
    DelayedCall call;
    call.target = &target;
    call.op = op;
    call.argument = std::move(argument);
    ++target.m_pendingCalls;
    scheduleCall(std::move(call), m_time.time + std::max(0.0, delaySeconds));
}

void World::scheduleCall(DelayedCall call, double dueAt) {
    uint32_t slot;
    if (!m_freeCalls.empty()) {
        slot = m_freeCalls.back();
        m_freeCalls.pop_back();
    } else {
        slot = static_cast<uint32_t>(m_calls.size());
        m_calls.emplace_back();
    }
    call.order = m_invokeOrder++;
    call.live = true;
    m_calls[slot] = std::move(call);
    ++m_liveCalls;
    m_incoming.push_back(DueEntry{dueAt, m_calls[slot].order, slot});
}

// The slot's queue entry stays behind; its order no longer matches and it is skipped.
void World::freeCall(uint32_t slot) {
    DelayedCall& d = m_calls[slot];
    if (!d.live) return;
    if (!d.destroyCall)
        if (Component* c = d.target.get()) --c->m_pendingCalls;
    d.live = false;
    d.target.reset();
    d.destroyTarget.reset();
    d.argument.reset();
    d.op = nullptr;
    --m_liveCalls;
    m_freeCalls.push_back(slot);
}

void World::cancelInvoke(const Component& target, std::optional<std::string_view> operation) {
    if (target.m_pendingCalls == 0) return;
    // Calls due in this frame that have not run yet are pending too: they are cancelled alike.
    for (uint32_t slot = 0; slot < m_calls.size() && target.m_pendingCalls > 0; ++slot) {
        const DelayedCall& d = m_calls[slot];
        if (d.live && !d.destroyCall && d.target.get() == &target && (!operation || d.op->name == *operation))
            freeCall(slot);
    }
}

bool World::isInvoking(const Component& target, std::string_view operation) const {
    if (target.m_pendingCalls == 0) return false;
    return std::any_of(m_calls.begin(), m_calls.end(), [&](const DelayedCall& d) {
        return d.live && !d.destroyCall && d.target.get() == &target && d.op->name == operation;
    });
}

void World::mergeIncomingCalls() {
    if (m_incoming.empty()) return;
    // Calls made together mostly share a delay: already in order, and after the rest.
    if (!std::is_sorted(m_incoming.begin(), m_incoming.end(), DueEarlier{}))
        std::sort(m_incoming.begin(), m_incoming.end(), DueEarlier{});
    if (m_queueHead == m_queue.size()) {
        m_queue.clear();
        m_queueHead = 0;
    }
    if (m_queue.empty() || !DueEarlier{}(m_incoming.front(), m_queue.back())) {
        m_queue.insert(m_queue.end(), m_incoming.begin(), m_incoming.end());
    } else {
        m_mergeScratch.clear();
        std::merge(m_queue.begin() + std::ptrdiff_t(m_queueHead), m_queue.end(), m_incoming.begin(),
                   m_incoming.end(), std::back_inserter(m_mergeScratch), DueEarlier{});
        m_queue.swap(m_mergeScratch);
        m_queueHead = 0;
    }
    m_incoming.clear();
}

void World::runDelayedCalls() {
    mergeIncomingCalls();
    const double now = m_time.time + kTimeEpsilon;
    // The batch is fixed first: calls made while it runs go to m_incoming and are due
    // in a later frame at the earliest; a call of the batch may still cancel a later one.
    size_t end = m_queueHead;
    while (end < m_queue.size() && m_queue[end].dueAt <= now) ++end;
    for (size_t i = m_queueHead; i < end; ++i) {
        const DueEntry entry = m_queue[i];
        DelayedCall& d = m_calls[entry.slot];
        if (!d.live || d.order != entry.order) continue;  // cancelled
        if (d.destroyCall) {
            GameObject* o = d.destroyTarget.get();
            freeCall(entry.slot);
            destroy(o);
            continue;
        }
        Component* c = d.target.get();
        const OperationInfo* op = d.op;
        std::any argument = std::move(d.argument);
        freeCall(entry.slot);  // before the call: it no longer counts as pending
        if (!c || c->m_destroyed) continue;
        Result<void> r{};
        guardedCall(*c, op->name.c_str(), [&] { r = op->call(*c, argument); });
        if (!r)
            Log::error("delayed call of " + op->name + " on \"" + c->gameObject().path() +
                       "\" failed: " + r.error().message);
    }
    m_queueHead = end;
    if (m_queueHead == m_queue.size()) {
        m_queue.clear();
        m_queueHead = 0;
    } else if (m_queueHead > m_queue.size() / 2) {  // keep the dead front small
        m_queue.erase(m_queue.begin(), m_queue.begin() + std::ptrdiff_t(m_queueHead));
        m_queueHead = 0;
    }
}

}  // namespace sb
