// The World's subsystems: the steps they take part in when one is added from inside
// a step, and finding or adding one by type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"

namespace {

using Calls = std::vector<std::string>;

// Records its hooks; given a hook name and the world, it also adds the subsystem
// "n" from that hook, once.
class Recording : public sb::Subsystem {
public:
    Recording(Calls& calls, std::string name, std::string growIn = "", sb::World* world = nullptr)
        : m_calls(calls), m_name(std::move(name)), m_growIn(std::move(growIn)), m_world(world) {}
    void fixedStep(double) override { hook("fixedStep"); }
    void pump() override { hook("pump"); }
    void render() override { hook("render"); }

private:
    void hook(const std::string& step) {
        m_calls.push_back(m_name + "." + step);
        if (step != m_growIn || !m_world) return;
        m_world->addSubsystem<Recording>(m_calls, "n");
        m_world = nullptr;
    }
    Calls& m_calls;
    std::string m_name, m_growIn;
    sb::World* m_world;
};

struct GrowCase {
    const char* step;      // the hook of "g" that adds "n"
    Calls firstFrame;      // two fixed steps, pump, render
};

class GrowDuringStep : public ::testing::TestWithParam<GrowCase> {};

// Two subsystems before the walk, so that adding a third moves the vector holding
// them: a walk that keeps iterators into it would read freed memory.
TEST_P(GrowDuringStep, AddedSubsystemJoinsFromTheNextStep) {
    Calls calls;
    sb::World world;
    world.time().fixedDeltaTime = 0.01;
    world.addSubsystem<Recording>(calls, "g", GetParam().step, &world);
    world.addSubsystem<Recording>(calls, "r");
    world.frame(0.02);
    EXPECT_EQ(calls, GetParam().firstFrame);
    calls.clear();
    world.frame(0.01);
    EXPECT_EQ(calls, (Calls{"g.fixedStep", "r.fixedStep", "n.fixedStep", "g.pump", "r.pump", "n.pump", "g.render",
                            "r.render", "n.render"}));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, GrowDuringStep,
    ::testing::Values(GrowCase{"fixedStep",
                               {"g.fixedStep", "r.fixedStep", "g.fixedStep", "r.fixedStep", "n.fixedStep", "g.pump",
                                "r.pump", "n.pump", "g.render", "r.render", "n.render"}},
                      GrowCase{"pump",
                               {"g.fixedStep", "r.fixedStep", "g.fixedStep", "r.fixedStep", "g.pump", "r.pump",
                                "g.render", "r.render", "n.render"}},
                      GrowCase{"render",
                               {"g.fixedStep", "r.fixedStep", "g.fixedStep", "r.fixedStep", "g.pump", "r.pump",
                                "g.render", "r.render"}}),
    [](const auto& info) { return std::string(info.param.step); });

// An interface with two implementations, as the mixer has.
class Service : public sb::Subsystem {
public:
    virtual int kind() const = 0;
};
class DefaultService final : public Service {
public:
    explicit DefaultService(int k = 1) : m_kind(k) {}
    int kind() const override { return m_kind; }

private:
    int m_kind;
};
class DeviceService final : public Service {
public:
    int kind() const override { return 2; }
};

TEST(EnsureSubsystem, AddsTheDefaultOnlyWhenNoImplementationIsThere) {
    {
        sb::World world;
        Service& first = world.ensureSubsystem<Service, DefaultService>(7);
        EXPECT_EQ(first.kind(), 7);
        EXPECT_EQ((&world.ensureSubsystem<Service, DefaultService>(8)), &first) << "found, not added again";
        EXPECT_EQ(&world.ensureSubsystem<DefaultService>(9), &first) << "found by its exact type too";
    }
    {
        sb::World world;
        auto& device = world.addSubsystem<DeviceService>();
        EXPECT_EQ((&world.ensureSubsystem<Service, DefaultService>()), &device) << "the installed one is kept";
        EXPECT_EQ(world.subsystem<DefaultService>(), nullptr);
    }
}

TEST(EnsureSubsystem, FindsByExactTypeAndByInterfaceInOrderAdded) {
    sb::World world;
    EXPECT_EQ(world.subsystem<Service>(), nullptr);
    auto& device = world.addSubsystem<DeviceService>();
    auto& fallback = world.addSubsystem<DefaultService>();
    EXPECT_EQ(world.subsystem<Service>(), &device) << "the first one added that is a Service";
    EXPECT_EQ(world.subsystem<DefaultService>(), &fallback);
    EXPECT_EQ(world.subsystem<DeviceService>(), &device);
}

// Teardown: a subsystem whose destructor looks up one destroyed before it and adds
// another (as completing cancelled work can, through callbacks into game code).
class Leaving : public sb::Subsystem {
public:
    Leaving(Calls& calls, std::string name, sb::World* world = nullptr)
        : m_calls(calls), m_name(std::move(name)), m_world(world) {}
    ~Leaving() override {
        m_calls.push_back("~" + m_name);
        if (!m_world) return;
        m_calls.push_back(m_world->subsystem<DeviceService>() ? "device still there" : "device gone");
        m_world->ensureSubsystem<Leaving>(m_calls, "late");  // this one reads as gone: a new one
    }

private:
    Calls& m_calls;
    std::string m_name;
    sb::World* m_world;
};

TEST(SubsystemTeardown, InTheOrderAddedAndAddingWhileLeavingIsSafe) {
    Calls calls;
    {
        sb::World world;
        world.addSubsystem<DeviceService>();
        world.addSubsystem<Leaving>(calls, "leaving", &world);
    }
    EXPECT_EQ(calls, (Calls{"~leaving", "device gone", "~late"}));
}

}  // namespace
