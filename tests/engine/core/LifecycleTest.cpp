// Lifecycle order of the World's frame, recorded call by call.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace {

// Shared log of the components below. They append to it, and the tests compare it as a whole or
// search it, so tests clear it wherever setup calls would get in the way.
std::vector<std::string> g_calls;
std::string g_nextId = "r";  // id of the next Recorder (awake runs inside addComponent)

// Writes "id.callback" to the log for each callback it gets, so one list comparison checks both
// which calls came and in what order across several objects.
class Recorder : public sb::Component {
    SB_COMPONENT(Recorder)
public:
    // Read once during construction, so g_nextId has to be set before addComponent. Setting it
    // later would leave the lines of awake and onEnable under the wrong id.
    std::string id = g_nextId;
    // sendMessage and invoke find operations by the strings given here, not by the C++ names:
    // "Ping" reaches ping().
    static void describe(sb::TypeBuilder<Recorder>& t) {
        t.field("id", &Recorder::id);
        t.operation("Ping", &Recorder::ping);
        t.operation("Add", &Recorder::add);
    }
    void ping() { g_calls.push_back(id + ".Ping"); }
    // Puts the argument into the line, so a call with 2 on "a" logs "a.Add2" and calls to the same
    // operation can be told apart.
    void add(int n) { g_calls.push_back(id + ".Add" + std::to_string(n)); }
    void awake() override { g_calls.push_back(id + ".awake"); }
    void onEnable() override { g_calls.push_back(id + ".onEnable"); }
    void start() override { g_calls.push_back(id + ".start"); }
    void fixedUpdate() override { g_calls.push_back(id + ".fixedUpdate"); }
    void update() override { g_calls.push_back(id + ".update"); }
    void lateUpdate() override { g_calls.push_back(id + ".lateUpdate"); }
    void onDisable() override { g_calls.push_back(id + ".onDisable"); }
    void onDestroy() override { g_calls.push_back(id + ".onDestroy"); }
};

// Creates another object from its first update.
class Spawner : public sb::Component {
    SB_COMPONENT(Spawner)
public:
    void update() override {
        // Without the flag a new child would be made in each frame, and the second frame of the
        // test would log more than the first child's start.
        if (spawned) return;
        spawned = true;
        g_calls.push_back("spawner.update");
        g_nextId = "c";
        world().createObject("child")->addComponent<Recorder>();
    }
    bool spawned = false;
};

// gtest builds a new fixture for each test, and with it a new World. The log is global and would
// carry over, so SetUp empties it.
class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    // Uses the id as the object's name too, so world.find takes the same string that appears in
    // the log. With no parent the object becomes a root.
    Recorder* make(const std::string& id, sb::GameObject* parent = nullptr) {
        g_nextId = id;
        return world.createObject(id, parent)->addComponent<Recorder>();
    }
    sb::World world;
};

using Calls = std::vector<std::string>;

TEST_F(Lifecycle, CreatedObjectIsAwakeAndEnabledAtOnceAndStartsBeforeFirstUpdate) {
    // With the fixed step equal to the frame length, a frame of 0.02 holds one fixed step. The
    // first frame still logs none, since start has not run when the fixed steps are due.
    world.time().fixedDeltaTime = 0.02;
    make("a");
    EXPECT_EQ(g_calls, (Calls{"a.awake", "a.onEnable"}));
    g_calls.clear();
    world.frame(0.02);
    EXPECT_EQ(g_calls, (Calls{"a.start", "a.update", "a.lateUpdate"}))
        << "fixed update waits for start; start comes before the first update";
    g_calls.clear();
    world.frame(0.02);
    EXPECT_EQ(g_calls, (Calls{"a.fixedUpdate", "a.update", "a.lateUpdate"}));
}

TEST_F(Lifecycle, ObjectCreatedDuringUpdateStartsNextFrame) {
    world.createObject("s")->addComponent<Spawner>();
    world.frame(0.02);
    // The child wakes inside the spawner's update, but gets no start, update or lateUpdate in what
    // is left of that frame.
    EXPECT_EQ(g_calls, (Calls{"spawner.update", "c.awake", "c.onEnable"}));
    g_calls.clear();
    world.frame(0.02);
    EXPECT_EQ(g_calls, (Calls{"c.start", "c.update", "c.lateUpdate"}));
}

TEST_F(Lifecycle, InactiveObjectsGetNoCallbacksAndAwakeWhenFirstActivated) {
    auto* parent = world.createObject("p");
    parent->setActive(false);
    // The object's own flag is on and only its parent is inactive, which is enough to hold back
    // awake, frames and messages. Switching the parent on then runs awake and onEnable within
    // setActive, without waiting for a frame.
    make("a", parent);
    EXPECT_TRUE(g_calls.empty()) << "a component on an inactive object does not awake";
    world.frame(0.02);
    parent->sendMessage("Ping");
    parent->child(0)->sendMessage("Ping");
    EXPECT_TRUE(g_calls.empty());
    parent->setActive(true);
    EXPECT_EQ(g_calls, (Calls{"a.awake", "a.onEnable"}));
    g_calls.clear();
    parent->setActive(false);
    EXPECT_EQ(g_calls, (Calls{"a.onDisable"}));
}

TEST_F(Lifecycle, DisabledComponentIsSkippedAndStartsWhenEnabled) {
    Recorder* a = make("a");
    a->setEnabled(false);
    // Drops the lines from creating and disabling the component, so what follows shows only what
    // happens while it is disabled.
    g_calls.clear();
    world.frame(0.02);
    EXPECT_TRUE(g_calls.empty());
    a->setEnabled(true);
    world.frame(0.02);
    // onEnable comes from setEnabled itself and the rest from the frame. There is no second awake,
    // and no fixedUpdate because start was still to come.
    EXPECT_EQ(g_calls, (Calls{"a.onEnable", "a.start", "a.update", "a.lateUpdate"}));
}

TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndEmptiesReferences) {
    Recorder* a = make("a");
    // b gets the same parent as a, not a itself, so destroying a must leave it alone: the log
    // below has no b.onDisable.
    make("b", a->gameObject().parent());
    sb::Ref<sb::GameObject> obj = &a->gameObject();
    sb::Ref<Recorder> comp = a;
    // This child has no component and leaves no trace in the log, so only its Ref can show that it
    // went with the parent.
    auto* child = world.createObject("kid", &a->gameObject());
    sb::Ref<sb::GameObject> kid = child;
    world.frame(0.02);
    g_calls.clear();

    world.destroy(&a->gameObject());
    EXPECT_TRUE(obj) << "still there until the end of the frame";
    EXPECT_TRUE(comp);
    // The marked object takes part in the whole frame first. onDisable and onDestroy follow after
    // b.lateUpdate, and only then do the Refs read as empty.
    world.frame(0.02);
    EXPECT_EQ(g_calls, (Calls{"a.fixedUpdate", "b.fixedUpdate", "a.update", "b.update", "a.lateUpdate", "b.lateUpdate",
                              "a.onDisable", "a.onDestroy"}));
    EXPECT_FALSE(obj);
    EXPECT_FALSE(comp);
    EXPECT_FALSE(kid) << "children go with their parent";
    EXPECT_EQ(world.find("a"), nullptr);
}

TEST_F(Lifecycle, DestroyWithDelayWaitsScaledTime) {
    Recorder* a = make("a");
    sb::Ref<sb::GameObject> obj = &a->gameObject();
    world.destroy(&a->gameObject(), 0.1);
    // Four frames make 0.08 s, short of the 0.1 s delay. The fifth reaches 0.1 and the object is
    // gone when that frame returns.
    for (int i = 0; i < 4; ++i) world.frame(0.02);
    EXPECT_TRUE(obj);
    world.frame(0.02);
    EXPECT_FALSE(obj);
}

TEST_F(Lifecycle, SceneLoadReplacesObjectsAtEndOfFrameAndKeepsPersistentOnes) {
    std::vector<std::string> loaded;
    // The builder only creates objects. Their awake is held back until it returns, then runs
    // parent before child, with each object's onEnable directly after its own awake.
    world.registerScene(0, "Boot", [this](sb::World&) {
        Recorder* a = make("bootObj");
        Recorder* b = make("bootChild", &a->gameObject());
        EXPECT_TRUE(g_calls.empty()) << "life starts after the builder has set references";
        (void)b;
    });
    world.registerScene(1, "MainMenu", [this](sb::World&) { make("menuObj"); });
    world.addSceneLoadedListener([&](sb::Scene& s) { loaded.push_back(s.name()); });

    ASSERT_TRUE(world.loadSceneNow(0));
    EXPECT_EQ(g_calls, (Calls{"bootObj.awake", "bootObj.onEnable", "bootChild.awake", "bootChild.onEnable"}));
    EXPECT_EQ(world.activeScene().name(), "Boot");
    // Made outside a builder, so it wakes at once. It belongs with the Boot objects until the next
    // line marks it to outlive the load.
    Recorder* keeper = make("keeper");
    world.dontDestroyOnLoad(&keeper->gameObject());
    world.frame(0.02);
    g_calls.clear();

    // True only means that the request was accepted: the active scene stays Boot until the frame
    // below has ended. loadSceneNow, by contrast, had finished when it returned.
    ASSERT_TRUE(world.loadScene("MainMenu"));
    EXPECT_EQ(world.activeScene().name(), "Boot") << "the load happens at the end of the frame";
    world.frame(0.02);
    EXPECT_EQ(world.activeScene().name(), "MainMenu");
    EXPECT_EQ(loaded, (std::vector<std::string>{"Boot", "MainMenu"}));
    EXPECT_NE(world.find("keeper"), nullptr);
    EXPECT_EQ(world.find("bootObj"), nullptr);
    EXPECT_NE(world.find("menuObj"), nullptr);
    EXPECT_FALSE(world.loadScene(7)) << "unknown scenes are refused";
}

TEST_F(Lifecycle, AnObjectKeptByItsSceneBuilderWakesInOrderThenSurvivesTheNextLoad) {
    world.registerScene(0, "Boot", [this](sb::World& w) {
        make("first");
        // The object is marked before it has woken. It must still wake in its place between first
        // and last, not before or after the rest of the scene.
        w.dontDestroyOnLoad(&make("kept")->gameObject());
        make("last");
    });
    world.registerScene(1, "MainMenu", [this](sb::World&) { make("menuObj"); });

    ASSERT_TRUE(world.loadSceneNow(0));
    EXPECT_EQ(g_calls, (Calls{"first.awake", "first.onEnable", "kept.awake", "kept.onEnable", "last.awake",
                              "last.onEnable"}));
    g_calls.clear();
    world.frame(0.02);
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "kept.update"), g_calls.end()) << "it takes part in frames";

    ASSERT_TRUE(world.loadScene("MainMenu"));
    // Cleared after the request and before the frame that carries it out, so the search for
    // kept.onDestroy covers exactly the load.
    g_calls.clear();
    world.frame(0.02);
    EXPECT_NE(world.find("kept"), nullptr);
    EXPECT_EQ(world.find("first"), nullptr);
    EXPECT_EQ(std::find(g_calls.begin(), g_calls.end(), "kept.onDestroy"), g_calls.end());
}

TEST_F(Lifecycle, CallByNameReachesEveryOfferingComponentWithConvertedArgument) {
    Recorder* a = make("a");
    g_nextId = "a2";
    // A second Recorder on the same object. Each message goes to both, in the order they were
    // added, before the next message is sent.
    a->gameObject().addComponent<Recorder>();
    g_calls.clear();
    a->gameObject().sendMessage("Ping");
    a->gameObject().sendMessage("Add", 2.0f);  // float -> int
    a->gameObject().sendMessage("Missing");    // silent
    EXPECT_EQ(g_calls, (Calls{"a.Ping", "a2.Ping", "a.Add2", "a2.Add2"}));
    // Has to exist before the bad call, since it is what collects the log. A string cannot become
    // the int that Add takes, and each of the two components reports that, hence two entries.
    sb::LogCapture log;
    a->gameObject().sendMessage("Add", std::string("x"));
    EXPECT_EQ(log.entries().size(), 2u) << "a wrong argument is logged, not thrown";
}

TEST_F(Lifecycle, DelayedCallsRunAfterTheirDelayInOrderAndCanBeCancelled) {
    Recorder* a = make("a");
    world.frame(0.02);
    g_calls.clear();
    // The arguments are name, delay, then the value passed on. Made at t = 0.02, the three calls
    // are due at 0.07, 0.05 and 0.12, so Ping runs first although it was invoked second.
    a->invoke("Add", 0.05, 1);
    a->invoke("Ping", 0.03);
    a->invoke("Add", 0.1, 9);
    EXPECT_TRUE(a->isInvoking("Add"));
    world.frame(0.02);  // t = 0.04: nothing due yet (Ping at 0.05, Add1 at 0.07)
    EXPECT_EQ(g_calls, (Calls{"a.fixedUpdate", "a.update", "a.lateUpdate"}));
    g_calls.clear();
    world.frame(0.02);  // t = 0.06: Ping, after update and before late update
    EXPECT_EQ(g_calls, (Calls{"a.fixedUpdate", "a.update", "a.Ping", "a.lateUpdate"}));
    g_calls.clear();
    // Cancels by name, whatever the argument: both waiting Add calls go, the one with 1 and the
    // one with 9.
    a->cancelInvoke("Add");
    EXPECT_FALSE(a->isInvoking("Add"));
    // Ten frames take the time from 0.06 to 0.26, well past 0.07 and 0.12, so a call that was
    // still waiting would have run by now.
    for (int i = 0; i < 10; ++i) world.frame(0.02);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "a.Add1"), 0);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "a.Add9"), 0);
}

// Two calls due in the same frame: the first cancels the second.
class Canceller : public sb::Component {
    SB_COMPONENT(Canceller)
public:
    static void describe(sb::TypeBuilder<Canceller>& t) {
        t.operation("First", &Canceller::first);
        t.operation("Second", &Canceller::second);
    }
    // Notes whether Second still counts as pending at this moment. "yes" shows that calls due in
    // the same frame are not all taken off the list before the first one runs.
    void first() {
        g_calls.push_back(std::string("First, Second pending: ") + (isInvoking("Second") ? "yes" : "no"));
        cancelInvoke("Second");
    }
    void second() { g_calls.push_back("Second"); }
};

TEST_F(Lifecycle, ACallCancelledByAnEarlierCallDueInTheSameFrameDoesNotRun) {
    auto* c = world.createObject("c")->addComponent<Canceller>();
    // Both are due at 0.01 and the frame ends at 0.02, so they fall into one batch. With equal due
    // times the one invoked first runs first, which lets First cancel Second.
    c->invoke("First", 0.01);
    c->invoke("Second", 0.01);
    world.frame(0.02);
    EXPECT_EQ(g_calls, (Calls{"First, Second pending: yes"}));
    // The cancelled call must be removed from the list and not just passed over, otherwise it
    // would still be counted here.
    EXPECT_EQ(world.pendingInvokeCount(), 0u);
}

// First cancels Second and makes Third in its place while the batch runs.
class Replacer : public sb::Component {
    SB_COMPONENT(Replacer)
public:
    static void describe(sb::TypeBuilder<Replacer>& t) {
        t.operation("First", &Replacer::first);
        t.operation("Second", &Replacer::second);
        t.operation("Third", &Replacer::third);
    }
    void first() {
        g_calls.push_back("First");
        cancelInvoke("Second");
        // A delay of 0 makes Third due at once, while the batch is still running. If the batch
        // took whatever now stands in Second's place, Third would run in this frame.
        invoke("Third", 0);
    }
    void second() { g_calls.push_back("Second"); }
    void third() { g_calls.push_back("Third"); }
};

TEST_F(Lifecycle, ACallMadeWhileTheBatchRunsWaitsForTheNextFrameEvenInACancelledCallsPlace) {
    auto* r = world.createObject("r")->addComponent<Replacer>();
    r->invoke("First", 0.01);
    r->invoke("Second", 0.01);
    world.frame(0.02);
    EXPECT_EQ(g_calls, (Calls{"First"}));
    // Third is waiting, not lost: the next frame runs it, and the log then reads First, Third,
    // with Second absent.
    EXPECT_TRUE(r->isInvoking("Third"));
    world.frame(0.02);
    EXPECT_EQ(g_calls, (Calls{"First", "Third"}));
    EXPECT_EQ(world.pendingInvokeCount(), 0u);
}

TEST_F(Lifecycle, DelayedCallsDueInOneFrameRunByDueTimeThenByInvoking) {
    Recorder* a = make("a");
    world.frame(0.02);
    // Delays in ms of the calls Add0..Add11, made at 20 ms: several share a due time, some a frame.
    const int delays[] = {30, 10, 30, 25, 10, 55, 30, 10, 45, 25, 55, 41};
    for (int i = 0; i < 12; ++i) a->invoke("Add", delays[i] / 1000.0, i);
    g_calls.clear();
    world.frame(0.02);
    // The time is now 40 ms, so these are due at 41 and 62. The first overtakes Add3 at 45; the
    // second falls between Add11 at 61 and Add8 at 65.
    a->invoke("Add", 0.001, 20);  // made later, due among the earlier ones: at 41 and 62
    a->invoke("Add", 0.022, 21);
    for (int i = 0; i < 3; ++i) world.frame(0.02);
    // Leaves only the Add lines. rfind with position 0 can match at the start alone, so it serves
    // as a prefix test.
    std::erase_if(g_calls, [](const std::string& c) { return c.rfind("a.Add", 0) != 0; });
    EXPECT_EQ(g_calls, (Calls{"a.Add1", "a.Add4", "a.Add7",                               // to 0.04: 30
                              "a.Add20", "a.Add3", "a.Add9", "a.Add0", "a.Add2", "a.Add6",  // to 0.06: 41, 45, 50
                              "a.Add11", "a.Add21", "a.Add8", "a.Add5", "a.Add10"}));      // to 0.08: 61, 62, 65, 75
}

TEST_F(Lifecycle, DelayedCallsStopAtTimeScaleZeroAndEndWithTheirComponent) {
    Recorder* a = make("a");
    a->invoke("Ping", 0.02);
    // The frames still run, but scaled time stands still, so the 0.02 s delay does not shrink.
    // Back at scale 1, a single frame of 0.02 is enough to make Ping due.
    world.time().timeScale = 0;
    for (int i = 0; i < 5; ++i) world.frame(0.02);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "a.Ping"), 0);
    world.time().timeScale = 1;
    world.frame(0.02);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "a.Ping"), 1);

    a->invoke("Ping", 0.02);
    world.destroy(&a->gameObject());
    world.frame(0.02);
    world.frame(0.02);
    EXPECT_EQ(world.pendingInvokeCount(), 0u);
}

TEST_F(Lifecycle, FixedStepsFollowScaledTime) {
    Recorder* a = make("a");
    // Gets start out of the way. Until it has run, a receives no fixedUpdate and the count below
    // would be too low.
    world.frame(0.02);
    g_calls.clear();
    world.time().fixedDeltaTime = 0.01;
    // A frame of 0.03 s holds three fixed steps of 0.01, so fixedUpdate runs three times in one
    // frame. At scale 0 the same frame adds no scaled time and therefore no step.
    world.frame(0.03);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "a.fixedUpdate"), 3);
    g_calls.clear();
    world.time().timeScale = 0;
    world.frame(0.03);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "a.fixedUpdate"), 0);
    (void)a;
}

}  // namespace

namespace {

// Keeps its object across scene loads from its awake, as the hub does.
class Keeper : public sb::Component {
    SB_COMPONENT(Keeper)
public:
    // Marks its object while the load is still waking the scene's roots, so the set of roots
    // changes in the middle of that pass. Logs the object's name, as it has no id of its own.
    void awake() override {
        g_calls.push_back(gameObject().name() + ".keep");
        world().dontDestroyOnLoad(&gameObject());
    }
};

// canvas is the root to watch: it comes right after hub, and a pass that goes by position would
// step over it once hub has left the list. The log must show canvas and startup both waking, in
// the order they were made.
TEST_F(Lifecycle, ARootKeptAcrossLoadsFromItsAwakeDoesNotSkipTheNextRoot) {
    world.registerScene(0, "Boot", [this](sb::World& w) {
        w.createObject("hub")->addComponent<Keeper>();
        make("canvas");
        make("startup");
    });
    ASSERT_TRUE(world.loadSceneNow(0));
    EXPECT_EQ(g_calls, (Calls{"hub.keep", "canvas.awake", "canvas.onEnable", "startup.awake", "startup.onEnable"}));
    // Only hub was marked, so the persistent scene has one root and the other two objects stay in
    // Boot.
    EXPECT_EQ(world.persistentScene().rootCount(), 1u);
}

}  // namespace
