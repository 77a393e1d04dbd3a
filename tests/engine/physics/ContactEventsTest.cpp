/*
 * Steps small scenes frame by frame and compares the callbacks they raise with an exact, ordered
 * list. Recorders sit on the objects of interest; the scene is set moving by velocity, transform
 * or controller calls, and the logs are read after the frames have run. Together the cases pin
 * down when an enter or exit is due, which objects are told, and what happens when a collider is
 * disabled or its object deactivated or destroyed, even from inside a callback. Tests that loop
 * over variants build a World per round, so no bodies or logs carry over.
 */
#include "tests/engine/physics/PhysicsFixture.h"

namespace sbtest {
namespace {

using Log = std::vector<std::string>;

// Each case moves something across a trigger box at the origin and back, twice
// crossing it; every crossing must raise exactly one enter and one exit on both sides.
TEST_F(PhysicsTest, TriggerRaisesEnterAndExitOncePerCrossing) {
    // Four ways to get the same relative motion between mover and gate. The expected logs are
    // shared, so a way that lost or doubled an event would fail on its own trace number.
    enum How { BodyWithVelocity, TriggerRootMovedByTransform, KinematicBodyMovedByTransform, Controller };
    for (How how : {BodyWithVelocity, TriggerRootMovedByTransform, KinematicBodyMovedByTransform, Controller}) {
        SCOPED_TRACE(how);
        sb::World w;
        w.addSubsystem<sb::PhysicsWorld>();
        sb::GameObject* root = w.createObject("Track");
        sb::GameObject* gate = w.createObject("Gate", root);
        gate->addComponent<sb::BoxCollider>()->setIsTrigger(true);
        auto* gateLog = gate->addComponent<Recorder>();
        sb::GameObject* mover = w.createObject("Mover");
        mover->transform().setPosition({-3, 0, 0});
        sb::Rigidbody* rb = nullptr;
        sb::CharacterController* cc = nullptr;
        if (how == Controller) {
            cc = mover->addComponent<sb::CharacterController>();
            // Height equal to twice the radius shrinks the capsule to a ball of radius 0.3, the
            // same shape the other three variants use.
            cc->setRadius(0.3f);
            cc->setHeight(0.6f);
        } else {
            mover->addComponent<sb::SphereCollider>()->setRadius(0.3f);
            if (how != TriggerRootMovedByTransform) {
                rb = mover->addComponent<sb::Rigidbody>();
                rb->setUseGravity(false);
                rb->setIsKinematic(how == KinematicBodyMovedByTransform);
            } else {
                // the root carries the trigger over a resting body
                rb = mover->addComponent<sb::Rigidbody>();
                rb->setUseGravity(false);
                mover->transform().setPosition({0, 0, 0});
                // The gate sits at its root's origin, so it starts 3 units to the right of the
                // body. That mirrors the other variants, where the mover starts 3 units to the
                // left of the gate.
                root->transform().setPosition({3, 0, 0});
            }
        }
        auto* moverLog = mover->addComponent<Recorder>();
        for (int leg = 0; leg < 2; ++leg) {
            const float v = leg == 0 ? 10.0f : -10.0f;  // 0.2 per step, 6 units each way
            if (how == BodyWithVelocity) rb->setVelocity({v, 0, 0});
            for (int i = 0; i < 30; ++i) {
                // The sign is reversed because here the gate travels: moving it by -0.2 brings the
                // pair together exactly as moving the body by +0.2 would.
                if (how == TriggerRootMovedByTransform) root->transform().translate({-v * 0.02f, 0, 0});
                if (how == KinematicBodyMovedByTransform) mover->transform().translate({v * 0.02f, 0, 0});
                if (how == Controller) cc->move({v * 0.02f, 0, 0});
                w.frame(0.02);
            }
        }
        run(2);
        // Each side logs the name of the other object, hence two lists. Comparing whole lists also
        // catches a wrong order, such as two enters in a row, which counting would miss.
        const Log twice{"triggerEnter:Gate", "triggerExit:Gate", "triggerEnter:Gate", "triggerExit:Gate"};
        const Log twiceMover{"triggerEnter:Mover", "triggerExit:Mover", "triggerEnter:Mover", "triggerExit:Mover"};
        EXPECT_EQ(moverLog->kinds(), twice);
        EXPECT_EQ(gateLog->kinds(), twiceMover);
    }
}

// Both boxes overlap from the start and still overlap after the 0.2 shift, so silence here comes
// from neither having a Rigidbody, not from a lack of contact.
TEST_F(PhysicsTest, StaticCollidersRaiseNoEventsWithEachOther) {
    box("Gate", {0, 0, 0}, {1, 1, 1}, true);
    sb::GameObject* wall = box("Wall", {0, 0, 0}, {1, 1, 1});
    auto* log = wall->addComponent<Recorder>();
    run(3);
    wall->transform().setPosition({0.2f, 0, 0});  // moved by transform, still no body
    run(3);
    EXPECT_TRUE(log->events.empty());
}

TEST_F(PhysicsTest, ChildrenOfAMovedRootKeepTheirIdentity) {
    sb::GameObject* root = world.createObject("Piece");
    box("Ground", {0, -0.5f, 0}, {40, 1, 4}, false, root);
    box("A", {2, 0.5f, 0}, {1, 1, 1}, true, root);
    box("B", {6, 0.5f, 0}, {1, 1, 1}, true, root);
    sb::GameObject* b = ball("Player", {0, 0.3f, 0}, 0.3f);
    body(b)->setFreezeRotation(true);
    auto* log = b->addComponent<Recorder>();
    for (int i = 0; i < 50; ++i) {  // the piece scrolls 10 units towards -x under the player
        root->transform().translate({-0.2f, 0, 0});
        run(1);
    }
    EXPECT_EQ(log->kinds(), (Log{"collisionEnter:Ground", "triggerEnter:A", "triggerExit:A", "triggerEnter:B",
                                 "triggerExit:B"}));
    EXPECT_NEAR(b->transform().position().x, 0.0f, 1e-3f);  // carried into the simulation, not dragged along
    EXPECT_NEAR(b->transform().position().y, 0.3f, 0.02f);
}

TEST_F(PhysicsTest, ABodylessRootDestroyedWithItsCollidersLeavesTheSimulationCleanly) {
    // A track piece: colliders under a root without a body, removed while the world
    // steps on (under the sanitizers a stale group key is a use after free).
    sb::GameObject* b = ball("Player", {0, 0.3f, 0}, 0.3f);
    body(b)->setFreezeRotation(true);
    auto* log = b->addComponent<Recorder>();
    for (int round = 0; round < 3; ++round) {
        sb::GameObject* root = world.createObject("Piece");
        box("Ground", {0, -0.5f, 0}, {40, 1, 4}, false, root);
        box("End", {0, 0.5f, 0}, {1, 1, 1}, true, root);
        run(5);
        // No frame runs between the move and the destroy, so the simulation has to cope with a
        // group that was shifted and removed in the same gap.
        root->transform().translate({-0.1f, 0, 0});
        world.destroy(root);
        run(5);
    }
    // One enter per round: each round creates a new End object at the place where the ball is, so
    // it counts as a new overlap.
    EXPECT_EQ(log->count("triggerEnter"), 3);
    run(30);
    EXPECT_LT(b->transform().position().y, 0.0f);  // nothing left to stand on
}

// The sensor has no body of its own and belongs to the player's. An event on it is delivered to
// the sensor's object and to the body's object, while the snack hears of it once, under the name
// of the collider that touched it. The logs also show that sensor and player, overlapping all the
// time, raise nothing between themselves.
TEST_F(PhysicsTest, TriggerOnAChildOfABodyReportsToItsObjectAndTheBodysObject) {
    sb::GameObject* player = ball("Player", {-3, 0, 0}, 0.3f);
    auto* rb = body(player, 1, false);
    sb::GameObject* sensor = ball("Sensor", {0, 0, 0}, 1.0f, true, player);
    auto* playerLog = player->addComponent<Recorder>();
    auto* sensorLog = sensor->addComponent<Recorder>();
    sb::GameObject* snack = box("Snack", {0, 0, 0}, {0.2f, 0.2f, 0.2f}, true);
    auto* snackLog = snack->addComponent<Recorder>();
    EXPECT_EQ(sensor->getComponent<sb::Collider>()->attachedRigidbody(), rb);
    rb->setVelocity({10, 0, 0});
    // At x = -0.6 the sensor reaches to 0.4, past the snack's face at -0.1, but the player's own
    // ball reaches only -0.3. A few more steps would add a second pair and change the logs.
    run(12);  // x from -3 to -0.6: only the sensor (radius 1) reaches the snack
    EXPECT_EQ(sensorLog->kinds(), Log{"triggerEnter:Snack"});
    EXPECT_EQ(playerLog->kinds(), Log{"triggerEnter:Snack"});
    EXPECT_EQ(snackLog->kinds(), Log{"triggerEnter:Sensor"});
}

TEST_F(PhysicsTest, DisabledColliderLeavesWithoutExitAndEntersAgainWhenEnabled) {
    sb::GameObject* gate = box("Gate", {0, 0, 0}, {2, 2, 2}, true);
    sb::GameObject* b = ball("Ball", {0, 0, 0}, 0.3f);
    body(b, 1, false);
    auto* log = b->addComponent<Recorder>();
    run(2);
    ASSERT_EQ(log->kinds(), Log{"triggerEnter:Gate"});
    gate->getComponent<sb::Collider>()->setEnabled(false);
    run(2);
    // The overlap ended by removal, not by separation, so the log must not have grown.
    EXPECT_EQ(log->kinds(), Log{"triggerEnter:Gate"});
    EXPECT_TRUE(physics.overlapSphere({0, 0, 0}, 0.1f) == std::vector<sb::Collider*>{b->getComponent<sb::Collider>()});
    gate->getComponent<sb::Collider>()->setEnabled(true);
    run(2);
    // The pair was forgotten on disabling, so enabling the collider in place counts as a fresh
    // overlap and gives a second enter without an exit in between.
    EXPECT_EQ(log->kinds(), (Log{"triggerEnter:Gate", "triggerEnter:Gate"}));
    gate->setActive(false);  // an inactive object leaves the simulation too
    run(2);
    EXPECT_EQ(log->events.size(), 2u);
}

// Receives a trigger enter and deactivates or destroys the other object at once.
class Spoiler final : public sb::Component {
    SB_COMPONENT(Spoiler)
public:
    bool destroy = false;
    int entered = 0;
    void onTriggerEnter(sb::Collider& other) override {
        // Counted before the other object is touched, so the total holds however the removal turns
        // out.
        ++entered;
        if (destroy) world().destroy(&other.gameObject());
        else other.gameObject().setActive(false);
    }
};

// First and Second both lie inside the gate, so one step has two enters pending when the first
// callback removes an object. The rest must still be delivered, without reaching an object that
// has already gone.
TEST_F(PhysicsTest, CallbacksMayDeactivateOrDestroyTheOtherObject) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy);
        sb::World w;
        w.addSubsystem<sb::PhysicsWorld>();
        sb::GameObject* gate = w.createObject("Gate");  // registered first: its callbacks run first
        gate->addComponent<sb::BoxCollider>()->setIsTrigger(true);
        auto* spoiler = gate->addComponent<Spoiler>();
        spoiler->destroy = destroy;
        // Added after the Spoiler on the same object, so the expected log also shows that a later
        // component still gets the event, with a readable name, once the Spoiler has acted.
        auto* gateLog = gate->addComponent<Recorder>();
        for (const char* name : {"First", "Second"}) {
            sb::GameObject* b = w.createObject(name);
            b->addComponent<sb::SphereCollider>()->setRadius(0.2f);
            b->addComponent<sb::Rigidbody>()->setUseGravity(false);
        }
        auto* firstLog = w.find("First")->addComponent<Recorder>();
        for (int i = 0; i < 3; ++i) w.frame(0.02);
        EXPECT_EQ(spoiler->entered, 2);
        EXPECT_EQ(gateLog->kinds(), (Log{"triggerEnter:First", "triggerEnter:Second"}));
        // Read only in the deactivating round: when First is destroyed its Recorder goes with it,
        // and firstLog must not be used any more.
        if (!destroy) {
            EXPECT_TRUE(firstLog->events.empty());  // inactive before its turn
        }
        // Holds in both rounds, so find passes over an inactive object just as it does over a
        // destroyed one.
        EXPECT_EQ(w.find("First"), nullptr);
    }
}

}  // namespace
}  // namespace sbtest
