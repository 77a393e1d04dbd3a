// The event bus: registration identity, copy-on-write during posts (nested or not),
// sender order, typed messages, misuse lines, failing handlers, weakly held
// components and Clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"

namespace {

using game::Handler;
using game::Message;
using game::MessageHandler;
using game::ReNotificationCenter;

// --- what must not compile: wrong payload types at posts and registrations ---
template <class M, class P>
concept CanPost = requires(ReNotificationCenter& bus, M m, P p) { bus.PostNotification(m, nullptr, p); };
// The same question for registering a handler: its payload type must be that of the message.
template <class M, class H>
concept CanObserve = requires(ReNotificationCenter& bus, M m, H h) { bus.AddObserver(h, m); };
template <class M, class P>
concept CanPostShorthand = requires(M m, P p) { game::ReNotificationExtensions::PostNotification(nullptr, m, p); };

// A concept turns "does this call compile" into a bool, so calls that must be rejected can be
// asserted with ! in a file that still builds. Nothing here is run.
static_assert(CanPost<Message<float>, float> && CanPost<Message<game::LoadingDataInfo>, game::LoadingDataInfo>);
// C++ would convert a double to a float silently; the bus must not, as the payload type is part of
// the message.
static_assert(!CanPost<Message<float>, double>, "a double is not a float payload");
// int and bool convert to each other just as silently, so both directions are checked.
static_assert(!CanPost<Message<int>, bool> && !CanPost<Message<bool>, int>);
static_assert(!CanPost<Message<game::ListToolsEnum>, int> && !CanPost<Message<int>, game::MainGameState>);
static_assert(!CanPost<Message<game::CharacterHP>, game::SunbunItem>);
static_assert(!CanPost<Message<void>, int>, "a message without payload takes none");
static_assert(!std::is_convertible_v<std::string_view, Message<void>>, "a bare text is no message");
// The strictness has this exception: a literal may be given where the payload is a std::string, as
// the post of "five" further down does.
static_assert(CanPost<Message<std::string>, const char*>, "a text literal makes the string payload");
static_assert(!CanPostShorthand<Message<float>, double> && CanPostShorthand<Message<float>, float>);
static_assert(CanObserve<Message<int>, MessageHandler<int>>);
static_assert(!CanObserve<Message<int>, MessageHandler<float>> && !CanObserve<Message<void>, MessageHandler<int>>);

// The handlers below append here as they are called, so the order of entries is the order of
// calls. It is shared by the tests, which clear it between posts to look at one post at a time.
std::vector<std::string> g_calls;

// A receiver that records its calls under its id and can change the bus, or post again, from
// inside a post.
struct Observer {
    enum class Step { PostAgain, RemoveSelf, AddExtra, RemoveExtra, Clean };

    std::string id;
    Message<void> msg{""};
    std::vector<Step> steps;      // done on the first call only
    MessageHandler<void> extra;  // the handler those steps add or remove

    void onMessage(const void* sender) {
        // Recorded before the steps are done, so the outer call stands ahead of whatever a nested
        // post adds.
        g_calls.push_back(id);
        auto& bus = ReNotificationCenter::instance();
        // The exchange empties the list before the first step is done. PostAgain calls this same
        // method again, and with the steps still in place it would post without end. The loop
        // walks the taken list, which lives until the loop is over.
        for (Step s : std::exchange(steps, {})) {
            switch (s) {
                // The sender is passed on, so the nested post also reaches a handler registered
                // for that sender.
                case Step::PostAgain: bus.PostNotification(msg, sender); break;
                // The handler value is made anew here and still finds the registration, since
                // identity is receiver plus method.
                case Step::RemoveSelf: bus.RemoveObserver(handler(), msg); break;
                case Step::AddExtra: bus.AddObserver(extra, msg); break;
                case Step::RemoveExtra: bus.RemoveObserver(extra, msg); break;
                case Step::Clean: bus.Clean(); break;
            }
        }
    }
    void onInt(const void*, const int& e) { g_calls.push_back(id + "=" + std::to_string(e)); }
    void onText(const void*, const std::string& e) { g_calls.push_back(id + "=" + e); }
    // The call is recorded before the throw, so a test can tell a handler that failed from one
    // that was not reached. The exception's text, "no", comes back in the bus's log line.
    void onThrow(const void*) {
        g_calls.push_back(id + "!");
        throw std::runtime_error("no");
    }
    // Makes a new value on each call. Tests need not keep the one they registered, because
    // handlers of one receiver and one method compare equal.
    MessageHandler<void> handler() { return Handler::of(this, &Observer::onMessage); }
    MessageHandler<int> intHandler() { return Handler::of(this, &Observer::onInt); }
};

// Gives each test the shared bus, a message named after the test and three observers.
// Registrations are not undone here, so a test that leaves a handler behind leaves it pointing at
// an observer that is gone.
class Bus : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    ReNotificationCenter& bus = ReNotificationCenter::instance();
    // A fresh message per test: the bus is process-wide.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Must stay below name: members are initialised in the order they are declared, and this one
    // reads name.
    Message<void> msg{name};
    // Their addresses also serve as senders, which the bus uses for matching.
    Observer a{"a"}, b{"b"}, c{"c"};
};

using Calls = std::vector<std::string>;

// Added twice, the handler is called once per post and a single removal is enough to silence it.
TEST_F(Bus, DuplicateAddKeepsOneRegistrationAndAFreshHandlerValueRemovesIt) {
    bus.AddObserver(a.handler(), msg);
    bus.AddObserver(a.handler(), msg);
    bus.PostNotification(msg, &b);
    EXPECT_EQ(g_calls, Calls{"a"});
    EXPECT_NE(a.handler(), b.handler()) << "same method, other receiver";
    EXPECT_NE(Handler::of(&a, &Observer::onThrow), a.handler()) << "same receiver, other method";
    bus.RemoveObserver(a.handler(), msg);  // a value made anew
    g_calls.clear();
    bus.PostNotification(msg, &b);
    EXPECT_TRUE(g_calls.empty());
}

// b is registered after a, yet runs first when c posts, because the list for the posting sender
// goes before the list for any sender.
TEST_F(Bus, SenderSpecificListsRunFirstAndOnlyForTheirSender) {
    bus.AddObserver(a.handler(), msg);
    bus.AddObserver(b.handler(), msg, &c);
    bus.PostNotification(msg, &c);
    EXPECT_EQ(g_calls, (Calls{"b", "a"}));
    g_calls.clear();
    bus.PostNotification(msg, &a);
    EXPECT_EQ(g_calls, Calls{"a"});
    g_calls.clear();
    bus.PostNotification(msg);
    EXPECT_EQ(g_calls, Calls{"a"}) << "no sender: the any-sender list only";
    // Removed under the sender it was added with.
    bus.RemoveObserver(b.handler(), msg, &c);
    bus.RemoveObserver(a.handler(), msg);
}

// Handlers a and b are registered (a under the posting sender where the row says
// so); a does its steps on its first call; c is the handler a adds.
TEST_F(Bus, ChangesDuringAPostTakeEffectFromTheNextPost) {
    using S = Observer::Step;
    struct Case {
        const char* what;
        std::vector<S> steps;
        bool aForSender;
        // The calls expected from the post in which a does its steps, and from a plain post after
        // it.
        Calls first, second;
    };
    // Take "a adds c, then nested post". The outer post walks a, b. a adds c and posts again; the
    // inner post calls a, whose steps are spent, then b and c. The outer one goes on to b from its
    // old list and does not see c, giving a, a, b, c, b. The second post gives a, b, c.
    const Case cases[] = {
        {"a removes itself", {S::RemoveSelf}, false, {"a", "b"}, {"b"}},
        {"a adds c", {S::AddExtra}, false, {"a", "b"}, {"a", "b", "c"}},
        {"a removes b, not yet reached", {S::RemoveExtra}, false, {"a", "b"}, {"a"}},
        {"a, for this sender, removes b from the any-sender list", {S::RemoveExtra}, true, {"a", "b"}, {"a"}},
        {"a, for this sender, adds c to the any-sender list", {S::AddExtra}, true, {"a", "b"}, {"a", "b", "c"}},
        // The inner post is a post of its own: it sees what was changed before it,
        // and its end must not expose the outer post's list to later changes.
        {"nested post, then a removes itself", {S::PostAgain, S::RemoveSelf}, false, {"a", "a", "b", "b"}, {"b"}},
        {"nested post, then a adds c", {S::PostAgain, S::AddExtra}, false, {"a", "a", "b", "b"}, {"a", "b", "c"}},
        {"nested post, then a removes b", {S::PostAgain, S::RemoveExtra}, false, {"a", "a", "b", "b"}, {"a"}},
        {"a removes b, then nested post", {S::RemoveExtra, S::PostAgain}, false, {"a", "a", "b"}, {"a"}},
        {"a adds c, then nested post", {S::AddExtra, S::PostAgain}, false, {"a", "a", "b", "c", "b"}, {"a", "b", "c"}},
        // Clean drops the emptied name while the post still walks what it found.
        {"a removes itself and b, then cleans", {S::RemoveSelf, S::RemoveExtra, S::Clean}, false, {"a", "b"}, {}},
    };
    int round = 0;
    for (const Case& k : cases) {
        // The row's number is added to the name, so each row has a message of its own and a
        // leftover of one row cannot show in the next.
        const std::string text = name + std::to_string(round++);
        const Message<void> m{text};
        Observer first{"a", m}, second{"b", m}, third{"c", m};
        // A local whose address alone matters; its value is not read.
        int sender = 0;
        const bool adds = std::find(k.steps.begin(), k.steps.end(), S::AddExtra) != k.steps.end();
        // No row both adds and removes an extra handler, so one field is enough: c in rows that
        // add, b in the others.
        first.extra = adds ? third.handler() : second.handler();
        // A null sender registers for any sender.
        bus.AddObserver(first.handler(), m, k.aForSender ? &sender : nullptr);
        bus.AddObserver(second.handler(), m);
        first.steps = k.steps;
        g_calls.clear();
        bus.PostNotification(m, &sender);
        EXPECT_EQ(g_calls, k.first) << k.what;
        g_calls.clear();
        // a has no steps left by now, so this post shows just the registrations that the first one
        // left behind.
        bus.PostNotification(m, &sender);
        EXPECT_EQ(g_calls, k.second) << k.what;
        // The observers are locals of this round, so no registration may outlast it. a may sit in
        // the sender's list or the any-sender list, hence both removals; removing what is not
        // there does nothing and logs nothing.
        for (Observer* o : {&first, &second, &third}) {
            bus.RemoveObserver(o->handler(), m);
            bus.RemoveObserver(o->handler(), m, &sender);
        }
    }
}

TEST_F(Bus, MisuseIsLoggedWithItsTextAndChangesNothing) {
    sb::LogCapture log;
    // Messages are recognised by their text, so one with an empty text counts as unnamed and is
    // refused for adding, removing and posting.
    const Message<void> unnamed{""};
    // A default-made handler has no receiver and counts as null.
    bus.AddObserver(MessageHandler<void>(), msg);
    bus.AddObserver(a.handler(), unnamed);
    bus.RemoveObserver(MessageHandler<void>(), msg);
    bus.RemoveObserver(a.handler(), unnamed);
    bus.PostNotification(unnamed);
    // One line for each of the five calls above, in their order. Comparing the whole list also
    // shows that nothing else was logged.
    EXPECT_EQ(log.texts(), (Calls{
                               "Can't add a null event handler for notification, " + name,
                               "Can't observe an unnamed notification",
                               "Can't remove a null event handler for notification, " + name,
                               "A notification name is required to stop observation",
                               "A notification name is required",
                           }));
    // The cast gives the null pointer its type, from which the receiver's class is deduced.
    EXPECT_FALSE(Handler::of(static_cast<Observer*>(nullptr), &Observer::onMessage)) << "no receiver: null handler";
    bus.RemoveObserver(a.handler(), msg);  // never added: silent
    bus.PostNotification(msg);             // nobody observes: silent
    // Still the five lines from before, so the two harmless calls added none.
    EXPECT_EQ(log.entries().size(), 5u);
    EXPECT_EQ(bus.handlerCount(unnamed), 0u);
}

// The bus catches the exception itself: the post returns normally to the test instead of passing
// the error to the poster.
TEST_F(Bus, AThrowingHandlerEndsThatPostOnlyAndIsLogged) {
    bus.AddObserver(Handler::of(&a, &Observer::onThrow), msg);
    bus.AddObserver(b.handler(), msg);
    {
        sb::LogCapture log;
        bus.PostNotification(msg, &c);
        // b was registered after a, so it is the one skipped.
        EXPECT_EQ(g_calls, Calls{"a!"}) << "the handlers after the failing one are not called";
        EXPECT_EQ(log.texts(), Calls{"handler of " + name + " failed, the post ends: no"});
    }
    bus.RemoveObserver(Handler::of(&a, &Observer::onThrow), msg);
    g_calls.clear();
    bus.PostNotification(msg, &c);
    // a has been removed, and b, skipped by the failed post, is called again.
    EXPECT_EQ(g_calls, Calls{"b"}) << "the failed post left the list usable";
    bus.RemoveObserver(b.handler(), msg);
}

// Two constants with one text but different payload types can only be made by
// mistake; the bus must refuse the second type rather than read an int as a string.
TEST_F(Bus, OneTextWithTwoPayloadTypesIsRefusedAndLogged) {
    const Message<int> asInt{name};
    const Message<std::string> asText{name};
    // The first registration ties the text to int; from here on the bus refuses the text with
    // another payload type.
    bus.AddObserver(a.intHandler(), asInt);
    sb::LogCapture log;
    bus.AddObserver(Handler::of(&b, &Observer::onText), asText);
    bus.PostNotification(asText, &c, std::string("five"));
    // The refusals leave the int side working: a still gets its 5, and b is missing from the
    // calls.
    bus.PostNotification(asInt, &c, 5);
    EXPECT_EQ(g_calls, Calls{"a=5"});
    ASSERT_EQ(log.texts().size(), 2u) << "the refused registration and the refused post";
    for (const std::string& text : log.texts()) {
        // The check stops at "std::" because standard libraries spell the full type name of
        // std::string differently.
        EXPECT_TRUE(text.starts_with("Notification " + name + " carries int, not std::")) << text;
        EXPECT_TRUE(text.ends_with(": refused (two message constants share this text; rename one)")) << text;
    }
    bus.RemoveObserver(a.intHandler(), asInt);
    // With a removed the name is empty, so Clean drops it together with the int type it was tied
    // to.
    bus.Clean();
    bus.AddObserver(Handler::of(&b, &Observer::onText), asText);  // the name is free again
    bus.PostNotification(asText, &c, "five");
    // g_calls was not cleared since the int post, so its entry still comes first.
    EXPECT_EQ(g_calls, (Calls{"a=5", "b=five"}));
    bus.RemoveObserver(Handler::of(&b, &Observer::onText), asText);
}

// A component that registers but forgets to remove its handler when it goes.
class Forgetful : public sb::Component {
    SB_COMPONENT(Forgetful)
public:
    static void describe(sb::TypeBuilder<Forgetful>&) {}
    static constexpr Message<int> kMessage{"FORGETFUL_COMPONENT"};
    std::string id = "forgetful";
    // Enabling happens as the component is added: the test posts right after addComponent, without
    // running a frame, and both components answer.
    void onEnable() override { ReNotificationCenter::instance().AddObserver(Handler::of(this, &Forgetful::onInt), kMessage); }
    void onInt(const void*, const int& e) { g_calls.push_back(id + "=" + std::to_string(e)); }
};

TEST_F(Bus, ADestroyedComponentIsNeverCalledAndCleanDropsIt) {
    bus.Clean();  // start from what other tests left
    // The bus is shared by the process, so the counts below are compared with this one and not
    // with fixed numbers.
    const size_t names = bus.nameCount();
    sb::World world;
    Forgetful* gone = world.createObject("Gone")->addComponent<Forgetful>();
    Forgetful* kept = world.createObject("Kept")->addComponent<Forgetful>();
    // The id is read when the handler runs, so changing it after registration still shows in the
    // calls.
    kept->id = "kept";
    bus.PostNotification(Forgetful::kMessage, &c, 1);
    EXPECT_EQ(g_calls, (Calls{"forgetful=1", "kept=1"}));
    world.destroy(&gone->gameObject());
    world.frame(0.02);  // destruction happens at the end of the frame
    g_calls.clear();
    bus.PostNotification(Forgetful::kMessage, &c, 2);
    EXPECT_EQ(g_calls, Calls{"kept=2"}) << "under AddressSanitizer a call would be a use after free";
    // The destroyed component is already left out of the count, though Clean has not run since.
    EXPECT_EQ(bus.handlerCount(Forgetful::kMessage), 1u);
    bus.RemoveObserver(Handler::of(kept, &Forgetful::onInt), Forgetful::kMessage);
    // Removing the last live handler does not remove the name; that waits for Clean.
    EXPECT_EQ(bus.nameCount(), names + 1);
    bus.Clean();
    EXPECT_EQ(bus.nameCount(), names) << "the destroyed component's registration went with the empty name";
}

TEST_F(Bus, CleanPrunesOnlyEmptyNames) {
    const std::string keptText = name + "Kept";
    const Message<void> kept{keptText};
    bus.Clean();  // start from what other tests left
    bus.AddObserver(a.handler(), msg);
    bus.AddObserver(b.handler(), kept);
    bus.RemoveObserver(a.handler(), msg);
    // Still counts the name whose handler was just removed, which is why Clean brings the number
    // down by exactly one.
    const size_t before = bus.nameCount();
    bus.Clean();
    EXPECT_EQ(bus.nameCount(), before - 1);
    bus.PostNotification(msg);
    bus.PostNotification(kept);
    // The post under the pruned name reaches nobody, while the kept name still has its handler.
    EXPECT_EQ(g_calls, Calls{"b"});
    bus.RemoveObserver(b.handler(), kept);
    bus.Clean();
}

// The bus matches by text and not by the constant's name, so these spellings are pinned as they
// are: AA_SETMAXDOWNLOAD carries no SET in its text. Tidying a text to match its constant would
// fail here.
TEST(MessageCenter, TextsThatDifferFromTheirConstantsAndTheLiteral) {
    EXPECT_EQ(game::ReMessageCenter::AA_SETMAXDOWNLOAD.text, "AA_MAXDOWNLOAD");
    EXPECT_EQ(game::ReMessageCenter::AA_SETACCUIREDOWNLOAD.text, "AA_ACCUIREDOWNLOAD");
    EXPECT_EQ(game::ReMessageCenter::LOADINGPERCETAGE.text, "LOADING_PERCENTAGE");
    EXPECT_EQ(game::SHOW_POPUP_STARTUP.text, "SHOW_POPUP_STARTUP");
}

}  // namespace
