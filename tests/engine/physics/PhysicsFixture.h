/*
 * Gives the physics tests a shared scene and a way to see what the simulation reported. A test
 * places colliders with box and ball, turns some into moving bodies with body, attaches Recorders,
 * advances time with run, and then checks logs, transforms or queries. Recorders must be attached
 * before the frames whose events they are to catch.
 */
#pragma once
// A World with a PhysicsWorld, helpers to build small scenes, and a component that
// records the physics callbacks its object receives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace sbtest {

struct Recorded {
    std::string kind;   // "triggerEnter", "triggerExit", "collisionEnter", "collisionExit"
    // Held as a string of its own, so it can still be read after the other object is destroyed;
    // the pointers inside collision cannot.
    std::string other;  // name of the other collider's object
    // Left empty for trigger events, which carry no contact data.
    sb::Collision collision;
};

class Recorder final : public sb::Component {
    SB_COMPONENT(Recorder)
public:
    std::vector<Recorded> events;
    void onTriggerEnter(sb::Collider& o) override { events.push_back({"triggerEnter", o.gameObject().name(), {}}); }
    void onTriggerExit(sb::Collider& o) override { events.push_back({"triggerExit", o.gameObject().name(), {}}); }
    void onCollisionEnter(const sb::Collision& c) override {
        events.push_back({"collisionEnter", c.gameObject->name(), c});
    }
    void onCollisionExit(const sb::Collision& c) override {
        events.push_back({"collisionExit", c.gameObject->name(), c});
    }
    int count(const std::string& kind) const {
        int n = 0;
        for (auto& e : events) n += e.kind == kind;
        return n;
    }
    // Joins kind and name in order of arrival, for example "triggerEnter:Gate", so a test can
    // compare a whole history at once.
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (auto& e : events) out.push_back(e.kind + ":" + e.other);
        return out;
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    sb::World world;
    // Initialised from world, so it must stay declared after it.
    sb::PhysicsWorld& physics = world.addSubsystem<sb::PhysicsWorld>();

    // frames of 0.02 s, the default fixed step: one physics step each
    void run(int frames) {
        for (int i = 0; i < frames; ++i) world.frame(0.02);
    }
    sb::GameObject* box(const std::string& name, glm::vec3 pos, glm::vec3 size, bool trigger = false,
                        sb::GameObject* parent = nullptr) {
        sb::GameObject* o = world.createObject(name, parent);
        // With a parent the position is local: a box at x = 2 under a root at x = 10 ends up at
        // 12.
        if (parent) o->transform().setLocalPosition(pos);
        else o->transform().setPosition(pos);
        auto* c = o->addComponent<sb::BoxCollider>();
        c->setSize(size);
        c->setIsTrigger(trigger);
        return o;
    }
    sb::GameObject* ball(const std::string& name, glm::vec3 pos, float radius, bool trigger = false,
                         sb::GameObject* parent = nullptr) {
        sb::GameObject* o = world.createObject(name, parent);
        if (parent) o->transform().setLocalPosition(pos);
        else o->transform().setPosition(pos);
        auto* c = o->addComponent<sb::SphereCollider>();
        c->setRadius(radius);
        c->setIsTrigger(trigger);
        return o;
    }
    // Adds a new Rigidbody on each call, so call it once per object.
    sb::Rigidbody* body(sb::GameObject* o, float mass = 1, bool gravity = true) {
        auto* rb = o->addComponent<sb::Rigidbody>();
        rb->setMass(mass);
        rb->setUseGravity(gravity);
        return rb;
    }
};

}  // namespace sbtest
