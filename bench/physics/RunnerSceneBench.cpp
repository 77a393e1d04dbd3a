// The runner-scene workload (a scrolling track of 5 pieces with 255 triggers and one
// rigid-body player) built from engine objects: piece roots moved by their transform,
// colliders as children, tags, layers, a Rigidbody, trigger callbacks. Frames run
// back to back through World::frame with a fixed step of 1/60 s. In the same run,
// the same scene written directly on Bullet (DirectBulletRunner.cpp); prints
//   bullet: median_us=… p99_us=… total_ms=… snacks=… hits=…
//   sunbun: median_us=… p99_us=… total_ms=… snacks=… hits=…
// and the ratio of the medians. Run (Release build): bench/physics/bench_runner_scene [--trace]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "bench/physics/RunnerScene.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

using namespace runner;
// Of the pairs among these three layers, runSunbun enables only player-track and player-trigger,
// so the pieces' own colliders are not tested against each other as they scroll.
constexpr int kTrackLayer = 8, kPlayerLayer = 9, kTriggerLayer = 10;

// State shared by the classes below: RunnerTrack reads frame and counts recycles, RunnerPlayer
// counts contacts, StepCounter advances frame. They hold plain pointers or references to one
// instance, which must outlive the last World::frame call.
struct Counters {
    bool trace = false;  // --trace: one line per snack and obstacle contact
    int frame = 0;  // index of the fixed step being run
    int snacks = 0, hits = 0, ends = 0, recycles = 0;
    // Minus infinity makes the first obstacle contact count, whatever its time.
    double lastHit = -std::numeric_limits<double>::infinity();
};

// Steps 1-3 of a frame: scroll and recycle the pieces, steer the player.
class RunnerTrack final : public sb::Component {
    SB_COMPONENT(RunnerTrack)
public:
    Counters* counters = nullptr;
    std::vector<sb::GameObject*> pieces;
    // The scroll position is accumulated here in double and only narrowed to float for the
    // transform, so rounding in the transform never feeds back. Indexed like pieces and snacks.
    std::vector<double> z;
    std::vector<std::vector<sb::Collider*>> snacks;  // per piece
    sb::Rigidbody* player = nullptr;

    // Needs counters and player set before the first step, as neither is checked. Speed grows from
    // 12 units/s at frame 0 (0.2 units a step) to about 18 at the last frame.
    void fixedUpdate() override {
        const int f = counters->frame;
        const double t = f * kDt;
        const double speed = 12 + 0.1 * t;
        for (size_t p = 0; p < pieces.size(); ++p) {
            z[p] -= speed * kDt;
            // A piece covers z to z + 60, so it is recycled once its far end is below -60, that is
            // z below -120. Adding 300 then puts it just below 180, one length beyond the piece
            // that was last, near 120.
            if (z[p] + kLength < -kLength) {
                z[p] += kPieces * kLength;
                ++counters->recycles;
                // Snacks collected on the last pass were disabled in onTriggerEnter; without this
                // the piece would come back with gaps.
                for (sb::Collider* s : snacks[p]) s->setEnabled(true);
            }
            pieces[p]->transform().setPosition({0, 0, static_cast<float>(z[p])});
        }
        const glm::vec3 v = player->velocity();
        // Keeping v.y lets gravity and the jump carry on between steps. Starting from x = -3, a
        // sideways speed of 3 sin(t) gives about x = -3 cos(t), which stays between -3 and 3,
        // clear of the walls' inner faces at 6 and -6.
        player->setVelocity({3 * std::sin(t), v.y, 0});
        // A jump every 120 steps, or 2 s, starting at frame 120. With mass 1 the impulse adds 6
        // units/s upwards, and under gravity of 9.8 the flight lasts about 1.2 s, so the player
        // lands before the next one.
        if (f > 0 && f % 120 == 0) player->addForce({0, 6, 0}, sb::ForceMode::Impulse);
    }
};

// Step 5: what the player's triggers do.
class RunnerPlayer final : public sb::Component {
    SB_COMPONENT(RunnerPlayer)
public:
    Counters* counters = nullptr;

    void onTriggerEnter(sb::Collider& other) override {
        const double t = counters->frame * kDt;
        // Printing happens inside the timed frames, so figures from a --trace run include its
        // cost.
        if (counters->trace && !other.gameObject().compareTag("End"))
            std::printf("%s f=%d %s\n", other.gameObject().tag().c_str(), counters->frame, other.gameObject().name().c_str());
        if (other.gameObject().compareTag("Coin")) {
            // Disabled until the piece is recycled, so a snack counts at most once per pass.
            other.setEnabled(false);
            ++counters->snacks;
        } else if (other.gameObject().compareTag("Obs")) {
            // Hits within a second of the last counted one are ignored: after a hit at 10.0 s, a
            // contact at 10.5 s is dropped and one at 11.5 s counts. A dropped contact leaves
            // lastHit alone, so it does not extend the pause.
            if (t - counters->lastHit >= 1) {
                ++counters->hits;
                counters->lastHit = t;
            }
        } else if (other.gameObject().compareTag("End")) {
            ++counters->ends;
        }
    }
};

// Advances the step index after the physics step and its callbacks.
class StepCounter final : public sb::Subsystem {
public:
    explicit StepCounter(Counters& c) : m_counters(c) {}
    // Must come after the step's callbacks, so that fixedUpdate and onTriggerEnter see the same
    // index within one step.
    void fixedStep(double) override { ++m_counters.frame; }

private:
    Counters& m_counters;
};

// Makes a child object with one collider; centre is relative to the parent. For a sphere only
// size.x is used, as the radius.
template <class T>
T* addBox(sb::World& w, sb::GameObject* parent, const char* name, glm::vec3 centre, glm::vec3 size, int layer,
          const char* tag, bool trigger) {
    sb::GameObject* o = w.createObject(name, parent);
    o->transform().setLocalPosition(centre);
    o->setLayer(layer);
    o->setTag(tag);
    auto* c = o->addComponent<T>();
    // Decided at compile time because the branch not taken calls a setter the other collider type
    // need not have.
    if constexpr (std::is_same_v<T, sb::BoxCollider>) c->setSize(size);
    else c->setRadius(size.x);
    c->setIsTrigger(trigger);
    return c;
}

RunResult runSunbun(bool trace) {
    sb::World world;
    // Equal to the time passed to each frame below, so that one frame runs one step.
    world.time().fixedDeltaTime = kDt;
    auto& physics = world.addSubsystem<sb::PhysicsWorld>();
    Counters counters;
    counters.trace = trace;
    world.addSubsystem<StepCounter>(counters);
    physics.setGravity({0, -9.8f, 0});
    for (int a : {kTrackLayer, kPlayerLayer, kTriggerLayer})
        for (int b : {kTrackLayer, kPlayerLayer, kTriggerLayer}) physics.setLayerCollision(a, b, false);
    physics.setLayerCollision(kPlayerLayer, kTrackLayer, true);
    physics.setLayerCollision(kPlayerLayer, kTriggerLayer, true);

    sb::GameObject* driver = world.createObject("Runner");
    auto* track = driver->addComponent<RunnerTrack>();
    track->counters = &counters;
    Lcg lcg;
    for (int p = 0; p < kPieces; ++p) {
        sb::GameObject* piece = world.createObject("Piece" + std::to_string(p));
        piece->transform().setPosition({0, 0, static_cast<float>(p * kLength)});
        addBox<sb::BoxCollider>(world, piece, "Ground", {0, -0.5f, 30}, {12, 1, 60}, kTrackLayer, "Ground", false);
        addBox<sb::BoxCollider>(world, piece, "WallL", {-6.5f, 2, 30}, {1, 4, 60}, kTrackLayer, "Limits", false);
        addBox<sb::BoxCollider>(world, piece, "WallR", {6.5f, 2, 30}, {1, 4, 60}, kTrackLayer, "Limits", false);
        for (int i = 0; i < kObstacles; ++i) {
            // The draw order is part of the layout: x before z, obstacles before snacks. Separate
            // declarators are evaluated left to right, which fixes it. The ranges are -5 to 5
            // across and 1 to 59 along the piece.
            const double x = -5 + 10 * lcg.next(), z = 1 + 58 * lcg.next();
            addBox<sb::BoxCollider>(world, piece, ("T" + std::to_string(p * 51 + i)).c_str(), {static_cast<float>(x), 0.75f, static_cast<float>(z)},
                                    {1, 1.5f, 1}, kTriggerLayer, "Obs", true);
        }
        std::vector<sb::Collider*> pieceSnacks;
        for (int i = 0; i < kSnacks; ++i) {
            const double x = -5 + 10 * lcg.next(), z = 1 + 58 * lcg.next();
            // Numbering runs on from the obstacles, 51 per piece: the first snack of piece 1 is
            // T71 (51 + 20 + 0).
            pieceSnacks.push_back(addBox<sb::SphereCollider>(world, piece, ("T" + std::to_string(p * 51 + 20 + i)).c_str(),
                                                             {static_cast<float>(x), 1.0f, static_cast<float>(z)},
                                                             {0.4f, 0, 0}, kTriggerLayer, "Coin", true));
        }
        addBox<sb::BoxCollider>(world, piece, "End", {0, 2, 59.5f}, {12, 4, 1}, kTriggerLayer, "End", true);
        track->pieces.push_back(piece);
        track->z.push_back(p * kLength);
        track->snacks.push_back(std::move(pieceSnacks));
    }

    sb::GameObject* player = world.createObject("Player");
    player->setTag("Player");
    player->setLayer(kPlayerLayer);
    player->transform().setPosition({-3, 1, 0});
    auto* capsule = player->addComponent<sb::CapsuleCollider>();
    capsule->setRadius(0.5f);
    capsule->setHeight(2);
    capsule->setFriction(0);
    capsule->setBounciness(0);
    auto* body = player->addComponent<sb::Rigidbody>();
    body->setMass(1);
    body->setAngularDrag(0);
    body->setFreezeRotation(true);
    player->addComponent<RunnerPlayer>()->counters = &counters;
    track->player = body;

    world.frame(0);  // no time passes: components start, so frame 0 below runs every step

    RunResult result;
    // Each stamp both ends one frame and starts the next, so 3600 frames need the closing stamp
    // after the loop.
    for (int f = 0; f < kFrames; ++f) {
        result.stamps[f] = Clock::now();
        world.frame(kDt);
    }
    result.stamps[kFrames] = Clock::now();
    result.snacks = counters.snacks;
    result.hits = counters.hits;
    result.ends = counters.ends;
    result.recycles = counters.recycles;
    const glm::vec3 pp = player->transform().position();
    // Printed after the last stamp, so outside the timing. With one step per frame, steps reads
    // 3600.
    std::printf("sunbun-detail: steps=%llu recycles=%d ends=%d player=(%.2f,%.2f,%.2f)\n",
                static_cast<unsigned long long>(physics.stepCount()), counters.recycles, counters.ends, pp.x, pp.y,
                pp.z);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const bool trace = argc > 1 && std::string(argv[1]) == "--trace";
    const RunResult bullet = runDirectBullet();
    std::printf("bullet-detail: recycles=%d ends=%d\n", bullet.recycles, bullet.ends);
    const RunResult sunbun = runSunbun(trace);
    bullet.print("bullet");
    sunbun.print("sunbun");
    // Above 1 means the engine's median frame is slower than the direct loop's.
    std::printf("sunbun/bullet: median %.1f us / %.1f us = %.2fx\n", sunbun.medianUs(), bullet.medianUs(),
                sunbun.medianUs() / bullet.medianUs());
    return 0;
}
