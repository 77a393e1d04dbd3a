// The load-or-create test component, in a World with a WebClient, against a canned
// game server on 127.0.0.1.

#include "game/net/TestSaveAndLoadData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/data/EncodeData.h"
#include "game/data/JsonFields.h"
#include "tests/game/net/NetTestSupport.h"

namespace game::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the component that loads a player's save record, or creates a default one if the server
// has none, and checks the resulting userData. Each test scripts the server first, then adds the
// component and runs the world until it reports finished. Request 70003 loads and 70002 creates,
// so the posts to 70002 show whether a record was created. A 403 on the load leads to the
// creation, while a 500 or a timeout must not.
class TestSaveAndLoadDataTest : public NetFixture {
protected:
    TestSaveAndLoadData& addComponent() {
        auto& c = *world->createObject("SaveTest")->addComponent<TestSaveAndLoadData>();
        // These fields have to be set before the world runs on, since the component's requests use
        // them.
        c.settings = settings;
        c.userLoginParameter.user_key = "uk-5f3a9c17d2";
        c.userLoginParameter.id = 42;
        return c;
    }
    // A failed ASSERT leaves just this helper, not the calling test. That is why tests check
    // userData again before they dereference it.
    void runToEnd(const TestSaveAndLoadData& c) { ASSERT_TRUE(runUntil([&] { return c.finished(); })); }
};

TEST_F(TestSaveAndLoadDataTest, AServerRecordBecomesUserData) {
    // The second area is unlocked to tell this record from the default one, which reads 1, 0, 0.
    PlayerData stored(0);
    (*stored.AreaUnlock)[1] = 1;
    server.reply(70003, 200, q("{'code':200,'data':{'save_data':'") + EncodeData::EncodeBase64(toJson(stored)) + q("'}}"));
    auto& c = addComponent();
    runToEnd(c);
    ASSERT_TRUE(c.userData);
    EXPECT_THAT(*c.userData->AreaUnlock, ElementsAre(1, 1, 0));
    EXPECT_THAT(server.posts(70002), IsEmpty());
}

TEST_F(TestSaveAndLoadDataTest, NoRecordCreatesTheDefaultOne) {
    server.reply(70003, 403, "");
    server.reply(70002, 200, "{}");
    auto& c = addComponent();
    runToEnd(c);
    EXPECT_TRUE(log.contains("NO SAVE DATA FOUND.. CREATE NEW SAVE FILE!"));
    ASSERT_TRUE(c.userData);
    EXPECT_THAT(*c.userData->AreaUnlock, ElementsAre(1, 0, 0));
    auto posts = server.posts(70002);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].field("id"), "42");
    EXPECT_EQ(posts[0].field("user_key"), "uk-5f3a9c17d2");
}

TEST_F(TestSaveAndLoadDataTest, AFailedCreateLeavesUserDataEmpty) {
    server.reply(70003, 403, "");
    server.reply(70002, 500, "");
    auto& c = addComponent();
    runToEnd(c);
    EXPECT_TRUE(log.contains("PROBLEM ERROR WITH CREATE DEFAULT SAVE DATA! APPS WILL PAUSE!"));
    EXPECT_FALSE(c.userData);
}

TEST_F(TestSaveAndLoadDataTest, AFailedLoadNeverCreatesTheDefaultRecord) {
    // Must come before addComponent, which copies the settings into the component.
    settings.timeoutSeconds = 0.3;
    // Both rounds run in the same world, and the checks after the loop cover the two together.
    for (bool hold : {false, true}) {
        SCOPED_TRACE(hold ? "no answer in time" : "server error");
        if (hold)
            server.hold(70003);
        else
            server.reply(70003, 500, "");
        auto& c = addComponent();
        runToEnd(c);
        EXPECT_FALSE(c.userData);
    }
    // Creating a default record after a mere failure could overwrite a save that still exists on
    // the server.
    EXPECT_THAT(server.posts(70002), IsEmpty());
    EXPECT_FALSE(log.contains("NO SAVE DATA FOUND.. CREATE NEW SAVE FILE!"));
}

TEST_F(TestSaveAndLoadDataTest, DummyModeSignsInFromTheLinkFirst) {
    ApiRespons::DefaultParameters dummy;
    dummy.user_key = "uk-dummy-0001";
    dummy.id = 9001;
    server.replyGet("/dummy/user", 200, q("{'code':200,'data':'") + EncodeData::EncodeBase64(toJson(dummy)) + q("'}"));
    server.reply(30004, 201, q("{'code':201,'data':{'self_ranks':{'ranks':12}}}"));
    server.reply(70003, 403, "");
    server.reply(70002, 200, "{}");
    auto& c = addComponent();
    // Can be set after addComponent because the component does its work once runToEnd advances the
    // world.
    c.dummyMode = true;
    c.dummyLink = server.url("/dummy/user");
    runToEnd(c);
    EXPECT_EQ(c.userLoginParameter.id, 9001);
    // The rank is not set in the dummy record, so 12 can come only from the 30004 reply.
    EXPECT_EQ(c.userLoginParameter.self_ranks.ranks, 12);
    auto loads = server.posts(70003);
    ASSERT_EQ(loads.size(), 1u);
    // addComponent had set id 42. Seeing 9001 in the single load proves that the sign-in was
    // complete before the load was sent.
    EXPECT_EQ(loads[0].field("id"), "9001");
    EXPECT_EQ(loads[0].field("user_key"), "uk-dummy-0001");
    EXPECT_TRUE(c.userData);
}

}  // namespace
}  // namespace game::test
