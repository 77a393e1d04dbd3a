// The runner scene written directly on Bullet (btDiscreteDynamicsWorld, btDbvtBroadphase),
// the peer of the engine's loop: per piece one kinematic rigid body with a compound of
// ground and walls, and one kinematic no-response object with a compound of its 51
// triggers. A snack that is taken leaves its compound until its piece is recycled,
// as a disabled collider leaves the engine's. Overlaps are read from the manifolds
// after each step; a contact's child index names the trigger.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <limits>
#include <memory>

#include "bench/physics/RunnerScene.h"

namespace runner {
namespace {

// Collision filter bits. A pair is tested only if each side's mask includes the other's group, so
// pieces never meet one another, only the player.
enum Layer { kTrack = 1, kPlayer = 2, kTrigger = 4 };
enum class Kind { Obstacle, Snack, End };

// One trigger volume. The shape is borrowed from the locals of runDirectBullet and shared between
// triggers; the local pose is relative to the piece.
struct Trigger {
    btCollisionShape* shape;
    btTransform local;
    Kind kind;
    int piece;
    bool inCompound = true;
    // Starts at -2 because frame 0 compares it with f - 1 = -1, and an overlap in that frame must
    // count as an entry.
    int seenFrame = -2;  // last frame it overlapped the player
};

// Held by unique_ptr, since the trigger object keeps a raw pointer to triggerShape and the piece
// must not move in memory.
struct Piece {
    std::unique_ptr<btRigidBody> solid;
    std::unique_ptr<btCollisionObject> triggers;
    btCompoundShape triggerShape{true, 0};
    std::vector<int> childTrigger;  // trigger id of each child of triggerShape, in child order
    double z = 0;
};

btTransform at(const btVector3& p) { return btTransform(btQuaternion::getIdentity(), p); }

}  // namespace

// Plays kFrames fixed steps with the player near z = 0 while the pieces slide towards negative z.
// Each frame moves the pieces, steps the world, turns new overlaps into counts, then removes the
// snacks taken.
RunResult runDirectBullet() {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.8f, 0));

    btBoxShape ground(btVector3(6, 0.5f, 30)), wall(btVector3(0.5f, 2, 30));
    btBoxShape obstacle(btVector3(0.5f, 0.75f, 0.5f)), end(btVector3(6, 2, 0.5f));
    btSphereShape snack(0.4f);
    btCapsuleShape capsule(0.5f, 1.0f);
    // One compound serves every piece. The ground box is centred at y = -0.5 with half height 0.5,
    // so its top lies at y = 0; the walls' inner faces lie at x = -6 and 6.
    btCompoundShape track(true, 3);
    track.addChildShape(at(btVector3(0, -0.5f, 30)), &ground);
    track.addChildShape(at(btVector3(-6.5f, 2, 30)), &wall);
    track.addChildShape(at(btVector3(6.5f, 2, 30)), &wall);

    std::vector<Trigger> triggers;
    std::vector<std::unique_ptr<Piece>> pieces;
    Lcg lcg;
    for (int p = 0; p < kPieces; ++p) {
        auto piece = std::make_unique<Piece>();
        piece->z = p * kLength;
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, &track);
        ci.m_friction = 0;
        ci.m_restitution = 0;
        ci.m_startWorldTransform = at(btVector3(0, 0, static_cast<btScalar>(piece->z)));
        piece->solid = std::make_unique<btRigidBody>(ci);
        piece->solid->setCollisionFlags(piece->solid->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        piece->solid->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(piece->solid.get(), kTrack, kPlayer);

        auto add = [&](btCollisionShape* shape, double x, double y, double z, Kind kind) {
            const int id = static_cast<int>(triggers.size());
            // Ids run on from piece to piece, so piece p owns p * kTriggersPerPiece up to the next
            // multiple. The recycling loop relies on that: with 51 per piece, piece 2 holds 102 to
            // 152.
            triggers.push_back({shape, at(btVector3(static_cast<btScalar>(x), static_cast<btScalar>(y),
                                                     static_cast<btScalar>(z))),
                                kind, p});
            piece->triggerShape.addChildShape(triggers.back().local, shape);
            piece->childTrigger.push_back(id);
        };
        for (int i = 0; i < kObstacles; ++i) {
            // x is drawn before z, and the order fixes the layout. A draw of 0.5 for both gives x
            // = 0, z = 30.
            const double x = -5 + 10 * lcg.next(), z = 1 + 58 * lcg.next();
            add(&obstacle, x, 0.75, z, Kind::Obstacle);
        }
        for (int i = 0; i < kSnacks; ++i) {
            const double x = -5 + 10 * lcg.next(), z = 1 + 58 * lcg.next();
            add(&snack, x, 1.0, z, Kind::Snack);
        }
        add(&end, 0, 2, 59.5, Kind::End);
        piece->triggers = std::make_unique<btCollisionObject>();
        piece->triggers->setCollisionShape(&piece->triggerShape);
        piece->triggers->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                           btCollisionObject::CF_NO_CONTACT_RESPONSE);
        piece->triggers->setActivationState(DISABLE_DEACTIVATION);
        piece->triggers->setWorldTransform(at(btVector3(0, 0, static_cast<btScalar>(piece->z))));
        // Lets the manifold loop get from a collision object back to its piece.
        piece->triggers->setUserIndex(p);
        world.addCollisionObject(piece->triggers.get(), kTrigger, kPlayer);
        pieces.push_back(std::move(piece));
    }

    btVector3 inertia;
    capsule.calculateLocalInertia(1, inertia);
    btRigidBody::btRigidBodyConstructionInfo pci(1, nullptr, &capsule, inertia);
    pci.m_friction = 0;
    pci.m_restitution = 0;
    // The capsule is 2 high in all (1 plus two radii of 0.5), so a centre at y = 1 rests on the
    // ground.
    pci.m_startWorldTransform = at(btVector3(-3, 1, 0));
    btRigidBody player(pci);
    // Contacts cannot tip the capsule over.
    player.setAngularFactor(0);
    player.setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(&player, kPlayer, kTrack | kTrigger);

    // Removing a child moves the last child into its place, in Bullet as in the map.
    auto removeChild = [&](Piece& piece, int child) {
        piece.triggerShape.removeChildShapeByIndex(child);
        // Removing child 0 of [4, 7, 9] leaves [9, 7].
        piece.childTrigger[child] = piece.childTrigger.back();
        piece.childTrigger.pop_back();
    };

    RunResult result;
    // Lets the first obstacle hit count whatever its time.
    double lastHit = -std::numeric_limits<double>::infinity();
    std::vector<int> entered, taken;
    for (int f = 0; f < kFrames; ++f) {
        result.stamps[f] = Clock::now();
        const double t = f * kDt, speed = 12 + 0.1 * t;
        for (int p = 0; p < kPieces; ++p) {
            Piece& piece = *pieces[p];
            piece.z -= speed * kDt;
            // Jumping by the length of the whole row keeps the spacing between pieces and the
            // overshoot past the limit.
            if (piece.z + kLength < -kLength) {
                piece.z += kPieces * kLength;
                ++result.recycles;
                for (int id = p * kTriggersPerPiece; id < (p + 1) * kTriggersPerPiece; ++id) {
                    Trigger& tg = triggers[id];
                    // Only taken snacks go back; adding one still present would duplicate it. They
                    // are appended, so child order drifts away from id order and childTrigger has
                    // to translate.
                    if (tg.inCompound) continue;
                    piece.triggerShape.addChildShape(tg.local, tg.shape);
                    piece.childTrigger.push_back(id);
                    tg.inCompound = true;
                }
            }
            const btTransform pose = at(btVector3(0, 0, static_cast<btScalar>(piece.z)));
            piece.solid->setWorldTransform(pose);
            piece.triggers->setWorldTransform(pose);
        }
        const btVector3 v = player.getLinearVelocity();
        // Vertical speed is kept so that gravity and jumps carry on; forward speed stays 0 because
        // the track does the moving.
        player.setLinearVelocity(btVector3(3 * static_cast<btScalar>(std::sin(t)), v.y(), 0));
        if (f > 0 && f % 120 == 0) player.applyCentralImpulse(btVector3(0, 6, 0));

        // Zero substeps makes Bullet take a single step of exactly kDt, so one frame is one step.
        world.stepSimulation(static_cast<btScalar>(kDt), 0);

        entered.clear();
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const bool playerIs0 = m->getBody0() == &player;
            const btCollisionObject* other = playerIs0 ? m->getBody1() : m->getBody0();
            // The player may be either body of the pair. Solids are dropped here, before the user
            // index is used, as only trigger objects were given one.
            if ((!playerIs0 && m->getBody1() != &player) || !(other->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
                continue;
            Piece& piece = *pieces[other->getUserIndex()];
            for (int k = 0; k < m->getNumContacts(); ++k) {
                const btManifoldPoint& pt = m->getContactPoint(k);
                // Manifolds also keep points that are close but not touching; only penetration
                // counts as overlap.
                if (pt.getDistance() >= 0) continue;
                // Index 0 belongs to body 0, so the trigger's child is on the side opposite the
                // player.
                const int child = playerIs0 ? pt.m_index1 : pt.m_index0;
                if (child < 0 || child >= static_cast<int>(piece.childTrigger.size())) continue;
                const int id = piece.childTrigger[child];
                Trigger& tg = triggers[id];
                // Several contacts in one frame count once. Overlap in frames 10, 11 and 13 gives
                // entries at 10 and 13.
                if (tg.seenFrame != f) {
                    if (tg.seenFrame != f - 1) entered.push_back(id);
                    tg.seenFrame = f;
                }
            }
        }
        taken.clear();
        for (int id : entered) {
            Trigger& tg = triggers[id];
            if (tg.kind == Kind::Snack) {
                ++result.snacks;
                taken.push_back(id);
            } else if (tg.kind == Kind::Obstacle) {
                // Hits less than a second after the last counted one are ignored and do not extend
                // the pause: of 2.0, 2.5 and 3.1 s, the first and last count.
                if (t - lastHit >= 1) {
                    ++result.hits;
                    lastHit = t;
                }
            } else {
                ++result.ends;
            }
        }
        // Removal waits until the manifolds are read, because it renumbers the children their
        // contacts name. Each id is searched afresh, as an earlier removal may have moved it.
        for (int id : taken) {
            Trigger& tg = triggers[id];
            Piece& piece = *pieces[tg.piece];
            for (int c = 0; c < static_cast<int>(piece.childTrigger.size()); ++c)
                if (piece.childTrigger[c] == id) {
                    removeChild(piece, c);
                    break;
                }
            tg.inCompound = false;
        }
    }
    result.stamps[kFrames] = Clock::now();

    // The world holds raw pointers and outlives the pieces and the player, so they must leave it
    // before they are destroyed.
    for (auto& piece : pieces) {
        world.removeRigidBody(piece->solid.get());
        world.removeCollisionObject(piece->triggers.get());
    }
    world.removeRigidBody(&player);
    return result;
}

}  // namespace runner
