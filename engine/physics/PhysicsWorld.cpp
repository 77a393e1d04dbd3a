/*
 * Runs the Bullet simulation behind the physics components: it mirrors colliders and bodies into
 * compound shapes, steps them and turns contacts into callbacks. Registration mostly queues work
 * or sets dirty flags, and syncIn later carries those and moved transforms into Bullet. fixedStep
 * runs sync, step, write-back, touch gathering and events in that order, while raycast,
 * overlapSphere and moveCharacter call syncIn first so that they see the current scene. User
 * pointers lead back from Bullet objects to Part and from child shapes to ColliderEntry, and the
 * filters, queries and contact code depend on them.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <unordered_map>

#include "engine/core/GuardedCall.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsInternal.h"

namespace sb {

using detail::ColliderEntry;
using detail::Group;
using detail::GroupKind;
using detail::Part;
using detail::toBt;
using detail::toGlm;

namespace {

// Solid contacts count from this separation on; triggers need a real overlap.
constexpr btScalar kContactSlop = 0.01f;
// Longest ray the simulation is asked for (float precision).
constexpr float kMaxRayLength = 1e5f;

// Null for a shape that is not a collider's child, such as a compound itself or the shape of a
// query, so callers test the result. partOf is likewise null for the temporary probe objects of
// the queries.
ColliderEntry* entryOf(const btCollisionShape* s) { return static_cast<ColliderEntry*>(s->getUserPointer()); }
Part* partOf(const btCollisionObject* o) { return static_cast<Part*>(o->getUserPointer()); }

// Per child pair of compounds: the layer matrix decides.
bool childPairFilter(const btCollisionShape* a, const btCollisionShape* b) {
    // The broadphase works on the union of a part's layers, so two parts can pair up although
    // these two children must not touch. With children on layers 0 and 3, a part pairs with
    // whatever either layer collides with, and the wrong child is rejected here.
    const ColliderEntry* ea = entryOf(a);
    const ColliderEntry* eb = entryOf(b);
    if (!ea || !eb) return true;
    return ea->world->layersCollide(ea->layer, eb->layer);
}

// Friction and bounce of the two colliders actually touching (compound children).
bool contactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                  int, int) {
    // Bullet calls this because initPart sets CF_CUSTOM_MATERIAL_CALLBACK. Without it the contact
    // would use the object-wide friction and restitution, which are not filled from the colliders
    // here.
    const ColliderEntry* e0 = entryOf(w0->getCollisionShape());
    const ColliderEntry* e1 = entryOf(w1->getCollisionShape());
    if (e0 && e1) {
        // Both values are products: two colliders of friction 0.5 give 0.25, and a bounciness of 0
        // on either side removes the bounce.
        cp.m_combinedFriction = e0->friction * e1->friction;
        cp.m_combinedRestitution = e0->bounciness * e1->bounciness;
    }
    return true;
}

// Decides which pairs of parts the broadphase keeps. Installing it replaces Bullet's default mask
// test, so that test is repeated first, and it must pass in both directions.
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) || !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
            return false;
        const Part* pa = partOf(static_cast<const btCollisionObject*>(a->m_clientObject));
        const Part* pb = partOf(static_cast<const btCollisionObject*>(b->m_clientObject));
        if (!pa || !pb) return true;
        // The solid and trigger parts of one body usually overlap; without this a body would touch
        // itself.
        if (pa->group == pb->group) return false;
        // Two static groups have no reason to pair. Kinematic against static is kept because one
        // of them may be a trigger; gatherTouches drops the solid ones.
        return pa->group->isBody() || pb->group->isBody();
    }
};

btTransform poseOf(const glm::vec3& p, const glm::quat& q) { return btTransform(toBt(q), toBt(p)); }

// Bakes the world scale into the shape's dimensions, since Bullet transforms carry no scale.
// Absolute values make mirrored objects work, and the 1e-4 floor avoids zero-sized shapes. A new
// kind needs a case here, because rebuildShape uses the result without a null check.
std::unique_ptr<btCollisionShape> makeShape(const Collider::Shape& s, const glm::vec3& scale) {
    const glm::vec3 a = glm::abs(scale);
    switch (s.kind) {
        case Collider::Shape::Box:
            return std::make_unique<btBoxShape>(toBt(glm::max(s.halfExtents * a, glm::vec3(1e-4f))));
        case Collider::Shape::Sphere:
            // A sphere cannot stretch, so the largest axis scale wins: radius 0.5 at scale (1, 2,
            // 1) becomes 1.
            return std::make_unique<btSphereShape>(std::max(s.radius * std::max({a.x, a.y, a.z}), 1e-4f));
        case Collider::Shape::Capsule: {
            const int axis = std::clamp(s.direction, 0, 2);
            // The radius follows the larger scale of the two axes across the capsule, the length
            // follows its own axis.
            const float across = axis == 0 ? std::max(a.y, a.z) : axis == 1 ? std::max(a.x, a.z) : std::max(a.x, a.y);
            const float r = std::max(s.radius * across, 1e-4f);
            // Bullet wants the length of the cylinder without the caps, while height includes
            // them. Along y with height 2, radius 0.5 and scale (1, 2, 3), r is 1.5 and cyl is 4 -
            // 3 = 1. A height below the diameter gives 0, which is a sphere.
            const float cyl = std::max(s.height * a[axis] - 2 * r, 0.0f);
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
            return std::make_unique<btCapsuleShape>(r, cyl);
        }
    }
    return nullptr;
}

// One touching pair of colliders, keyed and sorted by the two ids so that the previous and current
// lists can be merged. The manifold belongs to Bullet and is read only for pairs that have just
// begun; in a pair kept from an earlier step it may no longer exist.
struct TouchPair {
    uint64_t a = 0, b = 0;  // entry ids, a < b
    ColliderEntry* ea = nullptr;
    ColliderEntry* eb = nullptr;
    bool trigger = false;
    const btPersistentManifold* manifold = nullptr;
    bool operator<(const TouchPair& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool sameKey(const TouchPair& o) const { return a == o.a && b == o.b; }
};

}  // namespace

// ---------------------------------------------------------------------------

struct PhysicsWorld::Impl {
    explicit Impl(PhysicsWorld& o) : owner(o) {
        world.setForceUpdateAllAabbs(false);  // moved static parts are updated one by one
        // New pairs are looked for once per step over the moved set, not at every moved
        // box: a query's sync (raycast) moves every piece again and needs no pairs.
        broadphase.m_deferedcollide = true;
        // Must be in place before objects are added, because pairs are filtered when they are
        // found.
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // These hooks are global to Bullet, so another PhysicsWorld just installs the same
        // functions again. They keep no world of their own: childPairFilter takes it from the
        // entry.
        gCompoundChildShapePairCallback = childPairFilter;
        gCompoundCompoundChildShapePairCallback = childPairFilter;
        gContactAddedCallback = contactAdded;
    }
    ~Impl();

    PhysicsWorld& owner;
    // The order of these members matters: the world is built on the four objects before it and, as
    // destruction runs backwards, goes away before they do.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;

    // Owns the entries; the parts, pending and the touch lists hold raw pointers to them. The
    // order is not stable, since removeCollider fills a gap with the last entry.
    std::vector<std::unique_ptr<ColliderEntry>> entries;  // every registered collider
    std::vector<ColliderEntry*> pending;                  // registered, not yet placed in a group
    std::vector<std::unique_ptr<Group>> groups;           // in creation order
    std::unordered_map<const GameObject*, Group*> staticGroups;  // by root object
    // Decides where a collider belongs: groupFor stops at the first ancestor found here.
    // removeBody must erase an object before its group is destroyed.
    std::unordered_map<const GameObject*, Group*> bodyObjects;   // objects carrying a live body
    // Set when a body comes or goes, because a collider can then belong to another group although
    // no parent link has changed.
    bool regroupAll = false;
    bool shapesDirty = false;      // a collider's shape, centre, material or trigger flag changed
    uint64_t seenLayerChanges = 0;  // GameObject::layerChangeCount() at the last sync
    uint64_t nextId = 1;
    // Held back until a step has run with the replacements, so that nothing Bullet cached during
    // the last step refers to a freed shape.
    std::vector<std::unique_ptr<btCollisionShape>> retired;  // shapes removed since the last step
    // Touches of the last step and of the current one, each sorted and free of duplicates when
    // compared. Between steps cur is empty.
    std::vector<TouchPair> prev, cur;
    // Work lists kept as members so that their memory is reused from one sync to the next.
    std::vector<ColliderEntry*> scratch;
    std::vector<ColliderEntry*> reshape;

    // --- structure ---
    Group* groupFor(ColliderEntry& e);
    const Group* groupKeyOf(const ColliderEntry& e) const;  // the group e belongs in, nullptr if not made yet
    void place(ColliderEntry& e);
    void unplace(ColliderEntry& e);
    void computeRelative(ColliderEntry& e);
    btTransform childTransform(const ColliderEntry& e) const;
    void rebuildShape(ColliderEntry& e);
    void finishPart(Part& p);
    void removePartFromWorld(Part& p);
    void destroyGroup(Group& g);
    void applyBodySettings(Group& g);
    Group& makeBodyGroup(Component& owner, GameObject& key);
    void initPart(Group& g, Part& p, bool trigger);

    // --- per step ---
    void syncIn();
    void writeBack();
    void gatherTouches();
    void raiseEvents();
    // A static or absent group counts as standing still. For a body this is the value fixedStep
    // stored before the solver ran, as the velocity afterwards already includes the bounce.
    glm::vec3 velocityOf(const Group* g) const {
        if (!g || !g->isBody()) return glm::vec3(0.0f);
        return g->velocityBeforeStep;
    }
    void forget(ColliderEntry& e);  // drop from touch lists without callbacks
};

// Unhooks the components, which can outlive the world, and takes the objects out of Bullet. This
// must happen here, before the members go, because the groups are destroyed before the Bullet
// world that refers to their objects.
PhysicsWorld::Impl::~Impl() {
    for (auto& e : entries) {
        if (e->collider) {
            e->collider->m_physics = nullptr;
            e->collider->m_entry = nullptr;
        }
    }
    for (auto& g : groups) {
        removePartFromWorld(g->solid);
        removePartFromWorld(g->trigger);
        if (g->rb) {
            g->rb->m_physics = nullptr;
            g->rb->m_group = nullptr;
        }
        if (g->cc) g->cc->m_bodyWorld = nullptr;
    }
}

// Creates the Bullet object of one part; finishPart adds it to the world later. A body's solid
// part is a btRigidBody that starts with the empty shape, other parts are plain collision objects
// on their compound.
void PhysicsWorld::Impl::initPart(Group& g, Part& p, bool trigger) {
    p.group = &g;
    p.trigger = trigger;
    if (!trigger && g.isBody()) {
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, &g.empty);
        auto body = std::make_unique<btRigidBody>(ci);
        // Bodies are kept awake, so a change in their surroundings needs no explicit wake-up call.
        body->setActivationState(DISABLE_DEACTIVATION);
        // Keeps Bullet from giving the body the world's gravity when it is added;
        // applyBodySettings sets it per body so that m_useGravity works.
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        p.object = std::move(body);
    } else {
        p.object = std::make_unique<btCollisionObject>();
        p.object->setCollisionShape(&p.compound);
    }
    int flags = p.object->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (g.kind == GroupKind::Static) {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        // Bullet skips a pair in which both objects are inactive, so sleeping static parts cost
        // little and still meet the awake bodies.
        p.object->setActivationState(ISLAND_SLEEPING);
    } else if (trigger || g.kind == GroupKind::Kinematic) {
        // The trigger part of a dynamic body is kinematic too: the simulation does not move it,
        // syncIn places it at the body's pose.
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        p.object->setActivationState(DISABLE_DEACTIVATION);
    }
    p.object->setCollisionFlags(flags);
    p.object->setUserPointer(&p);
}

// A Rigidbody that is not kinematic gives a Dynamic group, anything else, including a
// CharacterController, a Kinematic one. The kind is set before initPart, which picks the object
// type and flags from it. The caller enters the group in bodyObjects.
Group& PhysicsWorld::Impl::makeBodyGroup(Component& bodyOwner, GameObject& key) {
    auto g = std::make_unique<Group>();
    g->key = &key;
    g->owner = &bodyOwner;
    g->rb = dynamic_cast<Rigidbody*>(&bodyOwner);
    g->cc = dynamic_cast<CharacterController*>(&bodyOwner);
    g->kind = (g->rb && !g->rb->m_isKinematic) ? GroupKind::Dynamic : GroupKind::Kinematic;
    initPart(*g, g->solid, false);
    initPart(*g, g->trigger, true);
    Group& ref = *g;
    groups.push_back(std::move(g));
    return ref;
}

// Walks up from the collider's object to the nearest object with a live body, or to the root,
// whose static group is made on demand. On the way it records the chain, which ends at the group's
// key object; computeRelative and the check in syncIn rely on that.
Group* PhysicsWorld::Impl::groupFor(ColliderEntry& e) {
    e.chain.clear();
    const Transform* t = &e.collider->gameObject().transform();
    while (true) {
        e.chain.push_back(t);
        GameObject* o = &t->gameObject();
        if (!bodyObjects.empty()) {
            auto it = bodyObjects.find(o);
            if (it != bodyObjects.end()) return it->second;
        }
        if (!t->parent()) {
            auto sit = staticGroups.find(o);
            if (sit != staticGroups.end()) return sit->second;
            auto g = std::make_unique<Group>();
            g->kind = GroupKind::Static;
            g->key = o;
            initPart(*g, g->solid, false);
            initPart(*g, g->trigger, true);
            Group* raw = g.get();
            groups.push_back(std::move(g));
            staticGroups[o] = raw;
            return raw;
        }
        t = t->parent();
    }
}

// The same walk as groupFor without side effects: it leaves the chain alone and creates nothing. A
// null result differs from the current group, so syncIn places that collider again.
const Group* PhysicsWorld::Impl::groupKeyOf(const ColliderEntry& e) const {
    const Transform* t = &e.collider->gameObject().transform();
    while (true) {
        auto it = bodyObjects.find(&t->gameObject());
        if (it != bodyObjects.end()) return it->second;
        if (!t->parent()) {
            auto sit = staticGroups.find(&t->gameObject());
            return sit == staticGroups.end() ? nullptr : sit->second;
        }
        t = t->parent();
    }
}

// Composes the local transforms from the key object down to the collider. With a key scale of 2, a
// child at x = 1 with local scale 3 lands at x = 2 with scale 6, and its own child at x = 1 lands
// at 2 + 6 = 8. Needs the chain and group to be set.
void PhysicsWorld::Impl::computeRelative(ColliderEntry& e) {
    const Transform& key = *e.chain.back();
    // A body's key may have scaled parents, so its world scale is needed; a static key is a root,
    // where the local scale is the world scale.
    glm::vec3 s = e.group->isBody() ? key.lossyScale() : key.localScale();
    glm::vec3 p(0.0f);
    glm::quat q(1, 0, 0, 0);
    // Starts below the key, whose own position and rotation are carried by the Bullet object. For
    // a collider on the key object itself the loop does not run and the relative pose stays at the
    // origin.
    for (size_t i = e.chain.size() - 1; i-- > 0;) {
        const Transform* t = e.chain[i];
        p += q * (s * t->localPosition());
        q = q * t->localRotation();
        s *= t->localScale();
    }
    e.relPos = p;
    e.relRot = q;
    e.relScale = s;
}

// Moves the shape to the collider's centre, scaled first and then rotated: relPos (2, 0, 0), no
// rotation, scale 6 and centre (0, 0.5, 0) give (2, 3, 0).
btTransform PhysicsWorld::Impl::childTransform(const ColliderEntry& e) const {
    const glm::vec3 origin = e.relPos + e.relRot * (e.relScale * e.collider->center());
    return poseOf(origin, e.relRot);
}

// Uses relScale, so computeRelative has to run first. The old shape must already be out of its
// compound, which holds raw pointers to its children.
void PhysicsWorld::Impl::rebuildShape(ColliderEntry& e) {
    if (e.shape) retired.push_back(std::move(e.shape));
    e.shape = makeShape(e.collider->shape(), e.relScale);
    // Belongs to the shape, not the entry, so it has to be set again on each new one; contacts and
    // query hits find the collider through it.
    e.shape->setUserPointer(&e);
    e.friction = e.collider->friction();
    e.bounciness = e.collider->bounciness();
    e.shapeDirty = false;
}

// Puts an entry that is in no part into its group's compound. The change counts once finishPart
// has run for the part, which syncIn sees to by placing before it walks the groups.
void PhysicsWorld::Impl::place(ColliderEntry& e) {
    Group* g = groupFor(e);
    e.group = g;
    e.trigger = e.collider->isTrigger();
    e.layer = e.collider->gameObject().layer();
    computeRelative(e);
    rebuildShape(e);
    Part& p = e.trigger ? g->trigger : g->solid;
    e.part = &p;
    // The compound and the children list grow together, so the old size is the index of the new
    // child in both.
    e.childIndex = static_cast<int>(p.children.size());
    p.compound.addChildShape(childTransform(e), e.shape.get());
    p.children.push_back(&e);
    p.membershipChanged = true;
}

// Takes an entry out of its part, and does nothing if it has none. It reorders the part's
// children, so callers collect the entries first instead of calling it while they iterate.
void PhysicsWorld::Impl::unplace(ColliderEntry& e) {
    Part* p = e.part;
    if (!p) return;
    const size_t i = static_cast<size_t>(e.childIndex);
    assert(i < p->children.size() && p->children[i] == &e &&
           p->compound.getChildShape(static_cast<int>(i)) == e.shape.get());
    p->compound.removeChildShapeByIndex(static_cast<int>(i));  // moves the last child into i
    // Repeats Bullet's swap so that both lists keep the same order: removing A from A, B, C leaves
    // C, B, and C gets index 0. For the last child this assigns it to itself.
    p->children[i] = p->children.back();
    p->children[i]->childIndex = static_cast<int>(i);
    p->children.pop_back();
    p->membershipChanged = true;
    if (e.shape) retired.push_back(std::move(e.shape));
    e.shapeDirty = true;
    e.group = nullptr;
    e.part = nullptr;
    e.childIndex = -1;
}

// Does nothing if the part is not in the world, so it can be called at any time. A rigid body has
// to leave by the call that matches how finishPart added it.
void PhysicsWorld::Impl::removePartFromWorld(Part& p) {
    if (!p.inWorld) return;
    if (auto* body = btRigidBody::upcast(p.object.get()); body && !p.trigger && p.group->isBody())
        world.removeRigidBody(body);
    else
        world.removeCollisionObject(p.object.get());
    p.inWorld = false;
}

// Carries mass, inertia, gravity and rotation lock into Bullet. It must run before the body is
// added: setMassProps marks a massless body as static, and addRigidBody reads that mark.
void PhysicsWorld::Impl::applyBodySettings(Group& g) {
    btRigidBody* body = g.body();
    if (!g.rb) {  // character controller: kinematic, no mass
        body->setMassProps(0, btVector3(0, 0, 0));
        return;
    }
    const Rigidbody& rb = *g.rb;
    if (g.kind == GroupKind::Dynamic) {
        // Bullet derives a compound's inertia from its bounds, hence the fresh local bounds in
        // finishPart. Without shapes a stand-alone value is used instead: mass 2 gives 0.2 on each
        // axis, so the body can still turn.
        btVector3 inertia(0.1f, 0.1f, 0.1f);
        if (!g.solid.children.empty()) g.solid.compound.calculateLocalInertia(rb.m_mass, inertia);
        else inertia *= rb.m_mass;
        body->setMassProps(rb.m_mass, inertia);
        // setMassProps changes the local inertia only; this brings the world-space tensor in line
        // with it.
        body->updateInertiaTensor();
        body->setGravity(rb.m_useGravity ? toBt(owner.m_gravity) : btVector3(0, 0, 0));
        body->setAngularFactor(rb.m_freezeRotation ? 0.0f : 1.0f);
    } else {
        body->setMassProps(0, btVector3(0, 0, 0));
    }
}

// Puts a part's changed membership into effect: filter, shape, mass, presence in the world.
void PhysicsWorld::Impl::finishPart(Part& p) {
    // Cheap when nothing changed, so syncIn calls it for the parts of all groups.
    if (!p.membershipChanged) return;
    p.membershipChanged = false;
    Group& g = *p.group;
    int fg = 0, fm = 0;
    for (const ColliderEntry* e : p.children) {
        // Unions over the children: layers 0 and 3 give the group bits 1 | 8 = 9, and the mask is
        // the union of their matrix rows. The broadphase test is therefore coarse, and child pairs
        // and hits are checked again by their own layer.
        fg |= static_cast<int>(1u << e->layer);
        fm |= static_cast<int>(owner.m_layerMatrix[e->layer]);
    }
    const bool isBodySolid = !p.trigger && g.isBody();
    if (isBodySolid && p.children.empty()) fg = fm = 0;  // a body without shape touches nothing
    // A body stays in the world without any collider so that it still falls and keeps its
    // velocity; other empty parts are taken out.
    const bool want = !p.children.empty() || isBodySolid;
    btCollisionShape* shape = p.children.empty() ? static_cast<btCollisionShape*>(&g.empty) : &p.compound;
    if (!p.children.empty()) p.compound.recalculateLocalAabb();
    // Bullet takes the filter bits when an object is added, so new bits mean removing and adding
    // again. If filter and shape are unchanged, refreshing the bounds is enough.
    const bool readd = p.inWorld != want || (want && (fg != p.filterGroup || fm != p.filterMask ||
                                                      p.object->getCollisionShape() != shape));
    if (isBodySolid) applyBodySettings(g);
    if (readd) {
        removePartFromWorld(p);
        p.object->setCollisionShape(shape);
        p.filterGroup = fg;
        p.filterMask = fm;
        if (want) {
            if (isBodySolid) world.addRigidBody(g.body(), fg, fm);
            else world.addCollisionObject(p.object.get(), fg, fm);
            // Adding re-sets activation of static objects; keep our choice.
            if (g.kind == GroupKind::Static) p.object->setActivationState(ISLAND_SLEEPING);
            else p.object->forceActivationState(DISABLE_DEACTIVATION);
            p.inWorld = true;
        }
    } else if (p.inWorld) {
        // The new bounds reach the broadphase when the caller handles this flag, as syncIn and
        // removeCollider do.
        p.aabbDirty = true;
    }
}

// Frees the group, so g is dangling afterwards. Its entries must have been unplaced, or they would
// point into a freed part. The key is used as a map key and not dereferenced, since the object may
// already be gone.
void PhysicsWorld::Impl::destroyGroup(Group& g) {
    removePartFromWorld(g.solid);
    removePartFromWorld(g.trigger);
    if (g.kind == GroupKind::Static) staticGroups.erase(g.key);
    auto it = std::find_if(groups.begin(), groups.end(), [&](auto& p) { return p.get() == &g; });
    groups.erase(it);
}

// Clearing prev is enough, because cur is empty outside a step and during the callbacks. A removed
// collider therefore gets no exit event, and its freed entry is not read later.
void PhysicsWorld::Impl::forget(ColliderEntry& e) {
    auto gone = [&](const TouchPair& t) { return t.ea == &e || t.eb == &e; };
    prev.erase(std::remove_if(prev.begin(), prev.end(), gone), prev.end());
}

// Carries structure changes and moved transforms into the simulation. The cost
// follows what changed: a group is looked into only when its key object (or, for a
// body, an ancestor) moved, or something below the key changed, since its last sync;
// a structure change anywhere (a body came or went, a shape or layer changed) checks all.
void PhysicsWorld::Impl::syncIn() {
    // Taken once before any transform is read and stored as the stamp of each group visited below.
    const uint64_t now = Transform::changeStampNow();
    const uint64_t layerChanges = GameObject::layerChangeCount();
    const bool layersChanged = layerChanges != seenLayerChanges;
    const bool checkAll = regroupAll || shapesDirty || layersChanged;
    seenLayerChanges = layerChanges;
    auto changedBelow = [](const Group& g) {
        const Transform& kt = g.key->transform();
        return kt.descendantChangeStamp() > g.syncStamp || kt.parentChangeStamp() > g.syncStamp;
    };

    // Colliders whose group may have changed (a body came or went, or they moved
    // to another parent) are placed again.
    scratch.clear();
    for (auto& gp : groups) {
        // A group emptied since the last step may have lost its key object with its
        // colliders (a body-less root destroyed with its children): it is dropped
        // below without being looked into.
        if (!gp->isBody() && gp->solid.children.empty() && gp->trigger.children.empty()) continue;
        if (!checkAll && !changedBelow(*gp)) continue;
        for (Part* p : {&gp->solid, &gp->trigger}) {
            for (ColliderEntry* e : p->children) {
                bool valid = true;
                const size_t n = e->chain.size();
                // The recorded chain must still match the hierarchy link by link; a static group
                // also needs its top object to be a root still. An object moved to another parent
                // breaks a link and its colliders are placed again.
                for (size_t i = 0; i + 1 < n && valid; ++i) valid = e->chain[i]->parent() == e->chain[i + 1];
                if (valid && !gp->isBody()) valid = e->chain[n - 1]->parent() == nullptr;
                // A new body can sit in the middle of a chain whose links are all intact, which
                // only the full walk finds out.
                if (valid && regroupAll) valid = groupKeyOf(*e) == gp.get();
                if (!valid || e->shapeDirty || e->trigger != e->collider->isTrigger()) scratch.push_back(e);
            }
        }
    }
    regroupAll = false;
    shapesDirty = false;
    std::sort(scratch.begin(), scratch.end(), [](auto* a, auto* b) { return a->id < b->id; });
    // Done after the scan, because unplace reorders the very lists the scan goes through.
    for (ColliderEntry* e : scratch) unplace(*e);
    if (!scratch.empty()) {
        // Entries to be moved join the newly registered ones and are sorted by id, so that the
        // order of children follows registration and not the order in which changes were found.
        scratch.insert(scratch.end(), pending.begin(), pending.end());
        pending.swap(scratch);
        std::sort(pending.begin(), pending.end(), [](auto* a, auto* b) { return a->id < b->id; });
    }
    // Comes before the walk over the groups: placing may append new static groups, and the loop
    // below then gives them a pose and adds them to the world.
    for (ColliderEntry* e : pending) place(*e);
    pending.clear();

    for (size_t gi = 0; gi < groups.size();) {
        Group& g = *groups[gi];
        // A static group lives as long as it has colliders. The index stays put after the removal,
        // since the next group has moved into this place.
        if (!g.isBody() && g.solid.children.empty() && g.trigger.children.empty()) {
            destroyGroup(g);
            continue;
        }
        ++gi;
        const Transform& kt = g.key->transform();
        const bool below = changedBelow(g);
        const bool keyChanged = !g.poseKnown || kt.worldPoseChangedSince(g.syncStamp);
        bool moved = false, rescaled = false;
        if (keyChanged) {
            const glm::vec3 pos = kt.position();
            const glm::quat rot = kt.rotation();
            // The same choice of scale as in computeRelative, so both notice the same change.
            const glm::vec3 scale = g.isBody() ? kt.lossyScale() : kt.localScale();
            // Compared exactly on purpose. writeBack stores the pose as read back from the
            // transform, so a body that the simulation moved does not count as moved here and its
            // state in Bullet is not overwritten.
            moved = !g.poseKnown || pos != g.pos || rot != g.rot;
            rescaled = g.poseKnown && scale != g.scale;
            if (moved || rescaled) {
                const btTransform t = poseOf(pos, rot);
                if (g.solid.object) {
                    g.solid.object->setWorldTransform(t);
                    // Bullet derives a kinematic body's velocity from the step between its
                    // interpolation transform and its new one, so the old value is left in place.
                    // On the first pose both are set, otherwise the body would seem to rush in
                    // from its starting pose.
                    if (g.kind != GroupKind::Kinematic || !g.poseKnown) g.solid.object->setInterpolationWorldTransform(t);
                }
                g.solid.aabbDirty = true;
                g.pos = pos;
                g.rot = rot;
                g.scale = scale;
                g.poseKnown = true;
            }
        }
        // Children that moved within the group, or whose layer changed.
        if (below || rescaled || layersChanged || checkAll) {
            for (Part* p : {&g.solid, &g.trigger}) {
                bool childMoved = false;
                for (size_t ci = 0; ci < p->children.size(); ++ci) {
                    ColliderEntry& e = *p->children[ci];
                    const int layer = e.collider->gameObject().layer();
                    if (layer != e.layer) {
                        e.layer = layer;
                        p->membershipChanged = true;
                    }
                    const glm::vec3 oldPos = e.relPos, oldScale = e.relScale;
                    const glm::quat oldRot = e.relRot;
                    computeRelative(e);
                    // Size is baked into the shape, so a new scale needs a new shape. Collected
                    // here and replaced after the loop, because unplace would reorder the children
                    // being walked.
                    if (e.relScale != oldScale || rescaled) {
                        reshape.push_back(&e);  // a new shape: placed again below
                        continue;
                    }
                    if (e.relPos != oldPos || e.relRot != oldRot) {
                        // With false Bullet leaves the compound's bounds alone, so that they are
                        // recomputed once after the loop and not per child.
                        p->compound.updateChildTransform(static_cast<int>(ci), childTransform(e), false);
                        p->aabbDirty = true;
                        childMoved = true;
                    }
                }
                // Not needed when the membership changed, as finishPart then recomputes the bounds
                // itself.
                if (childMoved && !p->membershipChanged) p->compound.recalculateLocalAabb();
            }
        }
        if (!reshape.empty()) {
            std::sort(reshape.begin(), reshape.end(), [](auto* a, auto* b) { return a->id < b->id; });
            for (ColliderEntry* e : reshape) {
                unplace(*e);
                place(*e);
            }
            reshape.clear();
        }
        // Runs after layers, shapes and poses of the children are settled, so that filter, bounds
        // and inertia are computed from the final state.
        finishPart(g.solid);
        finishPart(g.trigger);
        // A dynamic body is moved by the step without counting as moved here, so its trigger part
        // is carried along at each sync, from the pose that writeBack stored.
        if (moved || rescaled || g.kind == GroupKind::Dynamic) {
            g.trigger.object->setWorldTransform(poseOf(g.pos, g.rot));
            g.trigger.aabbDirty = true;
        }
        for (Part* p : {&g.solid, &g.trigger}) {
            // Automatic updates of all bounds are turned off in the constructor, so a moved static
            // part would stay at its old place in the broadphase without this.
            if (p->aabbDirty && p->inWorld) world.updateSingleAabb(p->object.get());
            p->aabbDirty = false;
        }
        g.syncStamp = now;
    }
}

// Copies simulated poses to the transforms of dynamic bodies. Kinematic and static groups are
// skipped, as their transforms drive the simulation and not the other way round.
void PhysicsWorld::Impl::writeBack() {
    for (auto& gp : groups) {
        Group& g = *gp;
        if (g.kind != GroupKind::Dynamic || !g.solid.inWorld) continue;
        const btTransform& t = g.body()->getWorldTransform();
        Transform& kt = g.key->transform();
        kt.setPositionAndRotation(toGlm(t.getOrigin()), toGlm(t.getRotation()));
        // Read back instead of taking Bullet's values, because converting to local space and back
        // can round. syncIn compares against exactly these numbers, so a difference would make it
        // reset the body at each sync.
        g.pos = kt.position();
        g.rot = kt.rotation();
    }
}

// Builds the sorted list of touching collider pairs from Bullet's contact manifolds after the
// step. raiseEvents compares it with the previous one.
void PhysicsWorld::Impl::gatherTouches() {
    cur.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const Part* p0 = partOf(m->getBody0());
        const Part* p1 = partOf(m->getBody1());
        if (!p0 || !p1) continue;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            ColliderEntry* e0 = p0->entryAt(pt.m_index0);
            ColliderEntry* e1 = p1->entryAt(pt.m_index1);
            if (!e0 || !e1) continue;
            const bool trigger = e0->trigger || e1->trigger;
            // Moves on to the next point, since another may be closer. At a separation of 0.005 a
            // solid pair counts as touching and a trigger pair does not.
            if (pt.getDistance() >= (trigger ? btScalar(0) : kContactSlop)) continue;
            // Kind and layers are the same for all points of the manifold, so from here on a
            // mismatch ends the loop. Solid pairs need a dynamic side, whereas triggers also
            // report kinematic against static.
            if (!trigger && e0->group->kind != GroupKind::Dynamic && e1->group->kind != GroupKind::Dynamic) break;
            if (!owner.layersCollide(e0->layer, e1->layer)) break;
            TouchPair t;
            t.trigger = trigger;
            t.manifold = m;
            // The lower id goes first, so a pair has the same key whichever way round Bullet holds
            // it.
            if (e0->id < e1->id) t.a = e0->id, t.b = e1->id, t.ea = e0, t.eb = e1;
            else t.a = e1->id, t.b = e0->id, t.ea = e1, t.eb = e0;
            cur.push_back(t);
            break;  // one manifold is one pair of colliders
        }
    }
    std::sort(cur.begin(), cur.end());
    // Several manifolds for the same two colliders collapse into one pair and so raise one event;
    // the sort above puts them next to each other.
    cur.erase(std::unique(cur.begin(), cur.end(), [](const TouchPair& x, const TouchPair& y) { return x.sameKey(y); }),
              cur.end());
}

namespace {

// An event prepared in full before any callback runs. The Refs show whether an earlier callback
// has destroyed one of the colliders, in which case the event is dropped.
struct Event {
    bool enter = false;
    bool trigger = false;
    Ref<Collider> a, b;
    Collision forA, forB;  // collision events only
};

// Calls `fn` on every component of `object` (a snapshot) while the object stays active.
template <class Fn>
void deliverTo(GameObject* object, const char* hook, Fn&& fn) {
    // The snapshot lets callbacks add or remove components without upsetting the loop: removed
    // ones come back as null and are skipped, added ones miss this event. Activity is tested again
    // for each component, as a callback may switch the object off.
    if (!object || !object->activeInHierarchy()) return;
    std::vector<Ref<Component>> snapshot;
    snapshot.reserve(object->componentCount());
    for (size_t i = 0; i < object->componentCount(); ++i) snapshot.emplace_back(object->componentAt(i));
    for (auto& ref : snapshot) {
        Component* c = ref.get();
        if (!c || !c->gameObject().activeInHierarchy()) continue;
        guardedCall(*c, hook, [&] { fn(*c); });
    }
}

// Delivers to the collider's own object and, if different, to the object of its body, so a script
// on the body hears about colliders on its children. When both are the same object the second slot
// stays null and nothing arrives twice.
void deliverSide(Collider& self, Collider& other, const Event& ev, const Collision* collision) {
    GameObject* objects[2] = {&self.gameObject(), nullptr};
    if (Rigidbody* rb = self.attachedRigidbody(); rb && &rb->gameObject() != objects[0]) objects[1] = &rb->gameObject();
    Ref<Collider> otherRef(&other);
    for (GameObject* o : objects) {
        if (!o) continue;
        if (ev.trigger) {
            deliverTo(o, ev.enter ? "onTriggerEnter" : "onTriggerExit", [&](Component& c) {
                if (Collider* oc = otherRef.get()) ev.enter ? c.onTriggerEnter(*oc) : c.onTriggerExit(*oc);
            });
        } else {
            deliverTo(o, ev.enter ? "onCollisionEnter" : "onCollisionExit", [&](Component& c) {
                ev.enter ? c.onCollisionEnter(*collision) : c.onCollisionExit(*collision);
            });
        }
    }
}

}  // namespace

// Compares the previous and current touches and raises exit and enter events. All events are built
// first and delivered afterwards, because a callback may remove colliders or run queries, which
// would invalidate the entries and manifolds read here.
void PhysicsWorld::Impl::raiseEvents() {
    std::vector<Event> events;
    size_t i = 0, j = 0;
    auto add = [&](const TouchPair& t, bool enter) {
        Event ev;
        ev.enter = enter;
        ev.trigger = t.trigger;
        ev.a = t.ea->collider;
        ev.b = t.eb->collider;
        if (!t.trigger) {
            // Each side gets the other's velocity minus its own. If a falls at (0, -5, 0) onto a
            // static b, a receives (0, 5, 0) and b receives (0, -5, 0).
            const glm::vec3 va = velocityOf(t.ea->group), vb = velocityOf(t.eb->group);
            for (auto [c, self, other, rel] :
                 {std::tuple{&ev.forA, t.ea, t.eb, vb - va}, std::tuple{&ev.forB, t.eb, t.ea, va - vb}}) {
                c->collider = other->collider;
                c->gameObject = &other->collider->gameObject();
                c->rigidbody = other->group ? other->group->rb : nullptr;
                c->relativeVelocity = rel;
                // An exit has no contact points, and its manifold may already be gone.
                if (!enter) continue;
                const btPersistentManifold* m = t.manifold;
                // Bullet's order of the two bodies is unrelated to the order of the ids, so point
                // and normal are chosen from the side that self is on.
                const bool selfIs0 = partOf(m->getBody0()) == self->part;
                for (int k = 0; k < m->getNumContacts(); ++k) {
                    const btManifoldPoint& pt = m->getContactPoint(k);
                    if (pt.getDistance() >= kContactSlop) continue;
                    ContactPoint cp;
                    cp.point = toGlm(selfIs0 ? pt.m_positionWorldOnB : pt.m_positionWorldOnA);
                    // Bullet's normal points from body 1 towards body 0.
                    cp.normal = toGlm(selfIs0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB);
                    cp.separation = pt.getDistance();
                    cp.thisCollider = self->collider;
                    cp.otherCollider = other->collider;
                    c->contacts.push_back(cp);
                }
            }
        }
        events.push_back(std::move(ev));
    };
    // Merges two sorted lists. With 1-2 and 2-3 before and 2-3 and 2-4 now, it yields an exit for
    // 1-2, nothing for 2-3 and an enter for 2-4.
    while (i < prev.size() || j < cur.size()) {
        if (j == cur.size() || (i < prev.size() && prev[i] < cur[j])) add(prev[i++], false);
        else if (i == prev.size() || cur[j] < prev[i]) add(cur[j++], true);
        else ++i, ++j;
    }
    // Done before the callbacks, so that a collider removed in one of them is dropped from the
    // list the next step compares with.
    prev.swap(cur);
    cur.clear();
    for (const Event& ev : events) {
        // The second side is looked up again after the first has been served, as its callbacks may
        // have destroyed either collider.
        if (Collider* a = ev.a.get(); a && ev.b) deliverSide(*a, *ev.b.get(), ev, &ev.forA);
        if (Collider* b = ev.b.get(); b && ev.a) deliverSide(*b, *ev.a.get(), ev, &ev.forB);
    }
}

// ---------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() {
    // Filled before any collider can register, since finishPart builds the broadphase masks from
    // these rows.
    for (auto& row : m_layerMatrix) row = kAllLayers;
    m_impl = std::make_unique<Impl>(*this);
    m_impl->world.setGravity(toBt(m_gravity));
}

// Defined here because destroying m_impl needs the complete Impl type.
PhysicsWorld::~PhysicsWorld() = default;

// The world value does not reach bodies that carry BT_DISABLE_WORLD_GRAVITY, as all bodies here
// do, so each dynamic one gets its settings again.
void PhysicsWorld::setGravity(const glm::vec3& g) {
    m_gravity = g;
    m_impl->world.setGravity(toBt(g));
    for (auto& gp : m_impl->groups)
        if (gp->kind == GroupKind::Dynamic) m_impl->applyBodySettings(*gp);
}

// Writes both rows, because layersCollide looks at one of them. Switching off 1 and 3 clears bit 3
// in row 1 and bit 1 in row 3. Layers must be 0 to 31.
void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
    assert(a >= 0 && a < 32 && b >= 0 && b < 32);
    auto set = [&](int x, int y) {
        if (collide) m_layerMatrix[x] |= (1u << y);
        else m_layerMatrix[x] &= ~(1u << y);
    };
    set(a, b);
    set(b, a);
    // The next syncIn recomputes the filters; parts whose bits come out the same are not added
    // again.
    for (auto& g : m_impl->groups) g->solid.membershipChanged = g->trigger.membershipChanged = true;
}

bool PhysicsWorld::layersCollide(int a, int b) const { return (m_layerMatrix[a] >> b) & 1u; }

// Advances the simulation by one step of dt. Transforms go in before it and come out after it, and
// callbacks come last so that they see the new poses.
void PhysicsWorld::fixedStep(double dt) {
    Impl& im = *m_impl;
    im.syncIn();
    for (auto& gp : im.groups) {
        if (!gp->isBody()) continue;
        btRigidBody* b = gp->body();
        // Stored before drag and solver change it, for the relative velocity of contacts that
        // begin in this step.
        gp->velocityBeforeStep = toGlm(b->getLinearVelocity());
        if (gp->kind != GroupKind::Dynamic || !gp->rb) continue;
        // Dividing keeps the sign for any step length, so strong drag slows a body but cannot turn
        // it round. Drag 2 at dt 0.02 divides by 1.04.
        if (gp->rb->m_drag > 0) b->setLinearVelocity(b->getLinearVelocity() / btScalar(1 + gp->rb->m_drag * dt));
        if (gp->rb->m_angularDrag > 0)
            b->setAngularVelocity(b->getAngularVelocity() / btScalar(1 + gp->rb->m_angularDrag * dt));
    }
    // With 0 as the maximum number of substeps Bullet runs a single step of exactly dt, without
    // its own accumulator or interpolation.
    im.world.stepSimulation(static_cast<btScalar>(dt), 0, static_cast<btScalar>(dt));
    ++m_steps;
    im.retired.clear();
    im.writeBack();
    im.gatherTouches();
    im.raiseEvents();
}

// --- registration ---

void PhysicsWorld::addCollider(Collider& c) {
    assert(!c.m_entry);
    auto e = std::make_unique<ColliderEntry>();
    e->collider = &c;
    e->world = this;
    e->id = m_impl->nextId++;
    e->slot = m_impl->entries.size();
    c.m_entry = e.get();
    c.m_physics = this;
    m_impl->pending.push_back(e.get());
    m_impl->entries.push_back(std::move(e));
}

// Unlike adding, this takes effect at once, because the collider may be about to be destroyed. A
// static group left empty here is dropped by the next syncIn.
void PhysicsWorld::removeCollider(Collider& c) {
    ColliderEntry* e = c.m_entry;
    if (!e) return;
    Impl& im = *m_impl;
    if (e->part) {
        Part& p = *e->part;
        im.unplace(*e);
        im.finishPart(p);
        if (p.aabbDirty && p.inWorld) im.world.updateSingleAabb(p.object.get());
        p.aabbDirty = false;
    } else {
        // An entry without a part is still waiting to be placed and must leave the queue, or
        // syncIn would use it after it is freed.
        im.pending.erase(std::remove(im.pending.begin(), im.pending.end(), e), im.pending.end());
    }
    im.forget(*e);
    // Copied out because the assignment below already frees e, unless e is itself the last entry.
    const size_t slot = e->slot;
    im.entries[slot] = std::move(im.entries.back());
    im.entries[slot]->slot = slot;
    im.entries.pop_back();  // frees e
    c.m_entry = nullptr;
    c.m_physics = nullptr;
}

// Sets flags and leaves the rebuild to the next syncIn, so several changes in a row cost one new
// shape. The world's flag is needed too: no transform moved, and the group would otherwise be
// skipped.
void PhysicsWorld::colliderChanged(Collider& c) {
    if (!c.m_entry) return;
    c.m_entry->shapeDirty = true;
    m_impl->shapesDirty = true;
}

// Creates the group and puts the body into the world at once, still without shapes. Colliders on
// this object and below it are moved over by the next syncIn, which regroupAll triggers.
void PhysicsWorld::addBody(Component& owner) {
    Impl& im = *m_impl;
    GameObject& key = owner.gameObject();
    if (im.bodyObjects.count(&key)) {
        Log::warning("physics: \"" + key.path() + "\" already has a body; its " + owner.typeInfo().name +
                     " is ignored (keep one Rigidbody or CharacterController per object)");
        return;
    }
    Group& g = im.makeBodyGroup(owner, key);
    im.bodyObjects[&key] = &g;
    if (g.rb) {
        g.rb->m_physics = this;
        g.rb->m_group = &g;
    }
    // Forces finishPart to run for the empty part, which sets the mass and adds the body.
    g.solid.membershipChanged = true;
    im.finishPart(g.solid);
    const btTransform t = poseOf(key.transform().position(), key.transform().rotation());
    // Setting both transforms makes the body start at rest here, not with a velocity derived from
    // a jump.
    g.body()->setWorldTransform(t);
    g.body()->setInterpolationWorldTransform(t);
    if (g.rb && g.kind == GroupKind::Dynamic) {
        // Restores the velocity kept in the component, which is where removeBody saves it, so a
        // body taken out and put back moves on as before.
        g.body()->setLinearVelocity(toBt(g.rb->m_velocity));
        g.body()->setAngularVelocity(toBt(g.rb->m_angularVelocity));
    }
    im.regroupAll = true;
}

// Dissolves the body's group and hands its colliders to the next syncIn, which places them under a
// body further up or in a static group.
void PhysicsWorld::removeBody(Component& owner) {
    Impl& im = *m_impl;
    auto it = im.bodyObjects.find(&owner.gameObject());
    // The owner is compared because a second body component on the same object was refused by
    // addBody; removing that one must not take the active body away.
    if (it == im.bodyObjects.end() || it->second->owner != &owner) return;
    Group& g = *it->second;
    im.bodyObjects.erase(it);
    if (g.rb) {
        g.rb->m_velocity = toGlm(g.body()->getLinearVelocity());
        g.rb->m_angularVelocity = toGlm(g.body()->getAngularVelocity());
        g.rb->m_physics = nullptr;
        g.rb->m_group = nullptr;
    }
    // Copied out first, since unplace shrinks and reorders the children lists.
    std::vector<ColliderEntry*> orphans;
    for (Part* p : {&g.solid, &g.trigger})
        for (ColliderEntry* e : p->children) orphans.push_back(e);
    std::sort(orphans.begin(), orphans.end(), [](auto* a, auto* b) { return a->id < b->id; });
    for (ColliderEntry* e : orphans) {
        im.unplace(*e);
        im.pending.push_back(e);
    }
    // Comes after the velocities were saved and the colliders unplaced, as it frees everything g
    // holds.
    im.destroyGroup(g);
    im.regroupAll = true;
}

// Applies changed settings at once. With the kind unchanged, mass, gravity and rotation lock are
// simply set again; no group means the body is not in the world and there is nothing to do.
void PhysicsWorld::bodyChanged(Rigidbody& rb) {
    Group* g = rb.m_group;
    if (!g) return;
    const GroupKind kind = rb.m_isKinematic ? GroupKind::Kinematic : GroupKind::Dynamic;
    if (kind != g->kind) {
        // Bullet fixes an object's kind when it is added: take it out and put it back.
        m_impl->removePartFromWorld(g->solid);
        m_impl->removePartFromWorld(g->trigger);
        g->kind = kind;
        auto* body = g->body();
        int flags = body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (kind == GroupKind::Kinematic) {
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            // A velocity from the dynamic phase would otherwise linger on a body that is now
            // driven by its transform.
            body->setLinearVelocity(btVector3(0, 0, 0));
            body->setAngularVelocity(btVector3(0, 0, 0));
        }
        body->setCollisionFlags(flags);
        g->solid.membershipChanged = g->trigger.membershipChanged = true;
        g->solid.filterGroup = -1;  // force re-adding
        g->trigger.filterGroup = -1;
        m_impl->finishPart(g->solid);
        m_impl->finishPart(g->trigger);
    } else {
        m_impl->applyBodySettings(*g);
    }
}

// --- queries ---

namespace {

// Keeps the nearest collider hit by a ray. Whole parts are filtered first by their combined
// layers, then the child that was hit by its own layer.
struct RayCallback final : btCollisionWorld::RayResultCallback {
    uint32_t mask;
    bool triggers;
    ColliderEntry* best = nullptr;
    btVector3 normal;
    RayCallback(uint32_t m, bool t) : mask(m), triggers(t) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // The cast to unsigned keeps layer 31, the sign bit of Bullet's int, an ordinary bit.
        if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask)) return false;
        const Part* p = partOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return p && (triggers || !p->trigger);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const Part* p = partOf(r.m_collisionObject);
        // For a compound Bullet reports the index of the child shape in this field; entryAt turns
        // it into the collider.
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* e = p ? p->entryAt(index) : nullptr;
        // Returning the unchanged fraction rejects the hit without shortening the ray, so a
        // collider behind a masked one is still found.
        if (!e || !((mask >> e->layer) & 1u)) return m_closestHitFraction;
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best = e;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return m_closestHitFraction;
    }
};

// Collects the colliders touching the query sphere. A collider can appear several times, once per
// contact point, and overlapSphere removes the repeats.
struct SphereCallback final : btCollisionWorld::ContactResultCallback {
    uint32_t mask;
    bool triggers;
    std::vector<ColliderEntry*>& found;
    SphereCallback(uint32_t m, bool t, std::vector<ColliderEntry*>& out) : mask(m), triggers(t), found(out) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask)) return false;
        const Part* p = partOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return p && (triggers || !p->trigger);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() > 0) return 0;
        // The sphere may be on either side of the pair, so both are tried; the probe has no Part
        // and drops out.
        for (auto [w, index] : {std::pair{w0, index0}, std::pair{w1, index1}}) {
            const Part* p = partOf(w->getCollisionObject());
            if (!p) continue;  // the query sphere
            ColliderEntry* e = entryOf(w->getCollisionShape());
            if (!e) e = p->entryAt(index);
            if (e && ((mask >> e->layer) & 1u)) found.push_back(e);
        }
        return 0;
    }
};

}  // namespace

// Returns the nearest hit, or nothing for a zero direction or a distance that is not positive; the
// negated comparisons reject NaN as well. The direction need not be unit length.
std::optional<RaycastHit> PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                uint32_t layerMask, QueryTriggers triggers) {
    const float len = glm::length(direction);
    if (!(len > 0) || !(maxDistance > 0)) return std::nullopt;
    m_impl->syncIn();
    const glm::vec3 dir = direction / len;
    // Also makes an infinite maxDistance usable, which would otherwise give an end point that is
    // not finite.
    const float reach = std::min(maxDistance, kMaxRayLength);
    const btVector3 from = toBt(origin), to = toBt(origin + dir * reach);
    RayCallback cb(layerMask, triggers == QueryTriggers::Collide);
    m_impl->world.rayTest(from, to, cb);
    if (!cb.best) return std::nullopt;
    RaycastHit hit;
    hit.collider = cb.best->collider;
    hit.rigidbody = cb.best->group ? cb.best->group->rb : nullptr;
    // The fraction refers to the shortened ray, so it is scaled by reach: 0.2 of a 50 unit ray is
    // a distance of 10.
    hit.distance = cb.m_closestHitFraction * reach;
    hit.point = origin + dir * hit.distance;
    hit.normal = glm::normalize(toGlm(cb.normal));
    return hit;
}

// Returns each overlapping collider once, in order of registration. A negative or NaN radius gives
// an empty list, and a radius of 0 is tested as a tiny sphere.
std::vector<Collider*> PhysicsWorld::overlapSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                                                   QueryTriggers triggers) {
    std::vector<Collider*> out;
    if (!(radius >= 0)) return out;
    m_impl->syncIn();
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    std::vector<ColliderEntry*> found;
    SphereCallback cb(layerMask, triggers == QueryTriggers::Collide, found);
    m_impl->world.contactTest(&probe, cb);
    std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->id < b->id; });
    // Ids are unique, so after sorting by id repeats of one entry are neighbours and comparing
    // pointers finds them.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    out.reserve(found.size());
    for (ColliderEntry* e : found) out.push_back(e->collider);
    return out;
}

namespace {

// Closest solid surface met by a swept capsule, ignoring the mover's own group and
// surfaces it moves away from.
struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
    const Group* self;
    uint32_t mask;
    btVector3 dir;
    ColliderEntry* best = nullptr;
    SweepCallback(const btVector3& from, const btVector3& to, const Group* s, uint32_t m)
        : ClosestConvexResultCallback(from, to), self(s), mask(m), dir((to - from).normalized()) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask)) return false;
        const Part* p = partOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return p && !p->trigger && p->group != self;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const Part* p = partOf(r.m_hitCollisionObject);
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* e = p ? p->entryAt(index) : nullptr;
        if (!e || !((mask >> e->layer) & 1u)) return m_closestHitFraction;
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Without this a capsule resting on the floor would be stopped by the floor at once and
        // could not walk along it.
        if (n.dot(dir) > -1e-4f) return m_closestHitFraction;  // moving away from it or along it
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        best = e;
        // The base class stores the normal and would rotate it into world space itself; as n
        // already is in world space it is passed with true.
        r.m_hitNormalLocal = n;
        return ClosestConvexResultCallback::addSingleResult(r, true);
    }
};

// Solid surfaces overlapping a probe (the capsule grown by the skin width): how far
// to push the probe out. (Bullet's contact test reports overlaps only.)
struct RecoverCallback final : btCollisionWorld::ContactResultCallback {
    // Needed to tell which side of a contact is the probe, since Bullet may report the two in
    // either order.
    const btCollisionObject* probe;
    const Group* self;
    uint32_t mask;
    btVector3 push{0, 0, 0};
    RecoverCallback(const btCollisionObject* p, const Group* s, uint32_t m) : probe(p), self(s), mask(m) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask)) return false;
        const Part* p = partOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return p && !p->trigger && p->group != self;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        const bool probeIs0 = w0->getCollisionObject() == probe;
        const ColliderEntry* e = entryOf((probeIs0 ? w1 : w0)->getCollisionShape());
        if (e && !((mask >> e->layer) & 1u)) return 0;
        // Measured against the grown capsule: with a skin of 0.08 and a wall 0.05 away the depth
        // is 0.03, which is the push that restores the full skin distance.
        const btScalar depth = -cp.getDistance();
        if (depth <= 0) return 0;
        // Bullet's bridged results do not say reliably which body the normal faces:
        // orient it towards the probe's centre.
        btVector3 n = cp.m_normalWorldOnB;
        const btVector3 mid = (cp.m_positionWorldOnA + cp.m_positionWorldOnB) * btScalar(0.5);
        if (n.dot(probe->getWorldTransform().getOrigin() - mid) < 0) n = -n;
        // the largest push needed along each axis, either way
        for (int i = 0; i < 3; ++i) {
            // Taking the largest push and not the sum keeps several contacts on one floor from
            // adding up: two at depth 0.02 lift the capsule by 0.02, not 0.04.
            const btScalar d = n[i] * depth;
            if (d > 0) push[i] = std::max(push[i], d);
            else if (d < 0) push[i] = std::min(push[i], d);
        }
        return 0;
    }
};

}  // namespace

// Moves the character by sweeping its capsule and sliding along what it meets, then pushes it out
// to the skin distance. The return value combines the sides that were hit. The transform is
// written once at the end, and the simulation picks it up at the next sync.
uint32_t PhysicsWorld::moveCharacter(CharacterController& cc, const glm::vec3& motion) {
    Impl& im = *m_impl;
    im.syncIn();
    Transform& t = cc.transform();
    glm::vec3 pos = t.position();
    const glm::vec3 scale = glm::abs(t.lossyScale());
    const float r = std::max(cc.radius() * std::max(scale.x, scale.z), 1e-3f);
    const float h = cc.height() * scale.y;
    // The cylinder part is the height without the two caps: height 2 and radius 0.5 leave 1. The
    // sweeps use an identity rotation, so the capsule stays upright along y however the object is
    // turned; only its centre offset rotates.
    btCapsuleShape capsule(r, std::max(h - 2 * r, 0.0f));
    const glm::vec3 offset = t.rotation() * (t.lossyScale() * cc.center());
    // The group to ignore, so that the capsule does not collide with itself. With a null group no
    // part is left out.
    const Group* self = cc.m_entry ? cc.m_entry->group : nullptr;
    const uint32_t mask = m_layerMatrix[cc.gameObject().layer()];
    const float skin = std::max(cc.skinWidth(), 1e-4f);
    uint32_t flags = CollisionNone;
    glm::vec3 remaining = motion;
    // Each round handles one surface, so a corner takes several. Four rounds bound the work, and
    // motion still left after them is dropped.
    for (int iteration = 0; iteration < 4; ++iteration) {
        const float len = glm::length(remaining);
        if (len < 1e-6f) break;
        const glm::vec3 dir = remaining / len;
        const btVector3 from = toBt(pos + offset), to = toBt(pos + offset + remaining);
        SweepCallback cb(from, to, self, mask);
        im.world.convexSweepTest(&capsule, btTransform(btQuaternion::getIdentity(), from),
                                 btTransform(btQuaternion::getIdentity(), to), cb, 0);
        if (!cb.hasHit()) {
            pos += remaining;
            break;
        }
        // Stops short of the surface by the skin width: length 1, hit at 0.3 and skin 0.08 give
        // 0.22. Already inside the skin it gives 0, so the capsule is not pulled back along its
        // path.
        const float travel = std::max(cb.m_closestHitFraction * len - skin, 0.0f);
        pos += dir * travel;
        const glm::vec3 n = glm::normalize(toGlm(cb.m_hitNormalWorld));
        // A normal with y above 0.7, a slope of up to about 45 degrees, counts as ground; below
        // -0.7 it is a ceiling. The flags add up over the rounds, so floor and wall can both be
        // reported.
        flags |= n.y > 0.7f ? CollisionBelow : n.y < -0.7f ? CollisionAbove : CollisionSides;
        const glm::vec3 rest = remaining - dir * travel;
        // Removes the part that points into the surface: a rest of (1, -2, 0) on a floor with
        // normal (0, 1, 0) becomes (1, 0, 0).
        remaining = rest - n * glm::dot(rest, n);  // slide along the surface
    }
    // Sweeps stop within a small tolerance of a surface: settle at the skin distance.
    btCapsuleShape grown(r + skin, std::max(h - 2 * r, 0.0f));
    btCollisionObject probe;
    probe.setCollisionShape(&grown);
    // Leaving one surface can push the capsule into another, so the test is repeated from the new
    // position, up to three times or until the push is negligible.
    for (int iteration = 0; iteration < 3; ++iteration) {
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(pos + offset)));
        RecoverCallback cb(&probe, self, mask);
        im.world.contactTest(&probe, cb);
        if (cb.push.length2() < 1e-10f) break;
        pos += toGlm(cb.push);
    }
    t.setPosition(pos);
    return flags;
}

// Finds the physics world for a component, or returns nullptr if its World has none, which callers
// must allow for. The static flag limits the warning to once per process, not once per World.
PhysicsWorld* physicsOf(Component& c) {
    PhysicsWorld* p = c.world().subsystem<PhysicsWorld>();
    static bool warned = false;
    if (!p && !warned) {
        warned = true;
        Log::warning("physics: the World has no PhysicsWorld, colliders and bodies are not simulated "
                     "(add one with world.addSubsystem<sb::PhysicsWorld>())");
    }
    return p;
}

}  // namespace sb
