// The event bus: registration identity, copy-on-write during posts, sender order,
// misuse lines, failing handlers and Clean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"

namespace {

using game::Handler;
using game::ReNotificationCenter;

std::vector<std::string> g_calls;

struct Observer {
    std::string id;
    Handler extra;        // a handler this one adds or removes while called
    std::string extraName;
    enum class Action { None, RemoveSelf, AddExtra, RemoveExtra } action = Action::None;

    void onMessage(const void*, const std::any&) {
        g_calls.push_back(id);
        auto& bus = ReNotificationCenter::instance();
        switch (action) {
        case Action::RemoveSelf: bus.RemoveObserver(handler(), extraName); break;
        case Action::AddExtra: bus.AddObserver(extra, extraName); break;
        case Action::RemoveExtra: bus.RemoveObserver(extra, extraName); break;
        case Action::None: break;
        }
    }
    void onInt(const void*, const std::any& e) { g_calls.push_back(id + "=" + std::to_string(game::payload<int>(e))); }
    Handler handler() { return Handler::of(this, &Observer::onMessage); }
    Handler intHandler() { return Handler::of(this, &Observer::onInt); }
};

class Bus : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        name = ::testing::UnitTest::GetInstance()->current_test_info()->name();  // a fresh message per test
    }
    ReNotificationCenter& bus = ReNotificationCenter::instance();
    std::string name;
    Observer a{"a"}, b{"b"}, c{"c"};
};

TEST_F(Bus, DuplicateAddKeepsOneRegistrationAndAFreshHandlerValueRemovesIt) {
    bus.AddObserver(a.handler(), name);
    bus.AddObserver(a.handler(), name);
    bus.PostNotification(name, &b);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a"}));
    EXPECT_NE(a.handler(), b.handler()) << "same method, other receiver";
    EXPECT_NE(a.handler(), a.intHandler()) << "same receiver, other method";
    bus.RemoveObserver(a.handler(), name);  // a value made anew
    g_calls.clear();
    bus.PostNotification(name, &b);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(Bus, SenderSpecificListsRunFirstAndOnlyForTheirSender) {
    bus.AddObserver(a.handler(), name);
    bus.AddObserver(b.handler(), name, &c);
    bus.PostNotification(name, &c);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b", "a"}));
    g_calls.clear();
    bus.PostNotification(name, &a);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a"}));
    g_calls.clear();
    bus.PostNotification(name);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a"})) << "no sender: the any-sender list only";
    bus.RemoveObserver(b.handler(), name, &c);
}

TEST_F(Bus, ChangesDuringAPostTakeEffectFromTheNextPost) {
    struct Case {
        const char* what;
        Observer::Action action;
        std::vector<std::string> first, second;
    };
    const Case cases[] = {
        {"handler removes itself", Observer::Action::RemoveSelf, {"a", "b"}, {"b"}},
        {"handler adds another", Observer::Action::AddExtra, {"a", "b"}, {"a", "b", "c"}},
        {"handler removes a later one", Observer::Action::RemoveExtra, {"a", "b"}, {"a"}},
    };
    int round = 0;
    for (const Case& k : cases) {
        const std::string msg = name + std::to_string(round++);
        Observer first{"a"}, second{"b"}, third{"c"};
        first.action = k.action;
        first.extraName = msg;
        first.extra = k.action == Observer::Action::AddExtra ? third.handler() : second.handler();
        bus.AddObserver(first.handler(), msg);
        bus.AddObserver(second.handler(), msg);
        g_calls.clear();
        bus.PostNotification(msg, &third);
        EXPECT_EQ(g_calls, k.first) << k.what;
        first.action = Observer::Action::None;
        g_calls.clear();
        bus.PostNotification(msg, &third);
        EXPECT_EQ(g_calls, k.second) << k.what;
        for (Observer* o : {&first, &second, &third}) bus.RemoveObserver(o->handler(), msg);
    }
}

TEST_F(Bus, MisuseIsLoggedWithItsTextAndChangesNothing) {
    sb::LogCapture log;
    bus.AddObserver(Handler(), name);
    bus.AddObserver(a.handler(), "");
    bus.RemoveObserver(Handler(), name);
    bus.RemoveObserver(a.handler(), "");
    bus.PostNotification("");
    EXPECT_EQ(log.texts(), (std::vector<std::string>{
                               "Can't add a null event handler for notification, " + name,
                               "Can't observe an unnamed notification",
                               "Can't remove a null event handler for notification, " + name,
                               "A notification name is required to stop observation",
                               "A notification name is required",
                           }));
    bus.RemoveObserver(a.handler(), name);  // never added: silent
    bus.PostNotification(name);             // nobody observes: silent
    EXPECT_EQ(log.entries().size(), 5u);
}

TEST_F(Bus, AWrongPayloadEndsThatPostOnlyAndIsLogged) {
    bus.AddObserver(a.intHandler(), name);
    bus.AddObserver(b.intHandler(), name);
    sb::LogCapture log;
    bus.PostNotification(name, &c, std::string("not an int"));
    EXPECT_TRUE(g_calls.empty()) << "the handlers after the failing one are not called";
    EXPECT_EQ(log.entries().size(), 1u);
    bus.PostNotification(name, &c, 5);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a=5", "b=5"}));
    bus.RemoveObserver(a.intHandler(), name);
    bus.RemoveObserver(b.intHandler(), name);
}

TEST_F(Bus, CleanPrunesOnlyEmptyNames) {
    const std::string kept = name + "Kept";
    bus.Clean();  // the bus is process-wide: start from what other tests left
    bus.AddObserver(a.handler(), name);
    bus.AddObserver(b.handler(), kept);
    bus.RemoveObserver(a.handler(), name);
    const size_t before = bus.nameCount();
    bus.Clean();
    EXPECT_EQ(bus.nameCount(), before - 1);
    bus.PostNotification(name);
    bus.PostNotification(kept);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b"}));
    bus.RemoveObserver(b.handler(), kept);
    bus.Clean();
}

TEST(MessageCenter, ConstantsSpelledUnlikeTheirTexts) {
    EXPECT_EQ(game::ReMessageCenter::AA_SETMAXDOWNLOAD, "AA_MAXDOWNLOAD");
    EXPECT_EQ(game::ReMessageCenter::AA_SETACCUIREDOWNLOAD, "AA_ACCUIREDOWNLOAD");
    EXPECT_EQ(game::ReMessageCenter::LOADINGPERCETAGE, "LOADING_PERCENTAGE");
}

}  // namespace
