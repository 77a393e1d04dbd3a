// Snacks: the draws of a showing (shows up, golden) and the models they show, the
// points a pickup credits with and without a doubling gadget heard (and the run
// manager's count of them), magnets and their first target, and the per-piece
// switch between ground and flight content.
#include <gtest/gtest.h>

#include "game/world/CoinManagers.h"
#include "game/world/CoinScript.h"
#include "game/world/MagnetDetector.h"
#include "tests/game/world/WorldTestSupport.h"

namespace game::test {
namespace {

// One coin message as the fixture received it. The sender is kept as a bare address, enough to
// compare with the CoinScript expected to have posted, and the item is a copy, so a test can still
// read it once the snack is hidden or destroyed.
struct Pickup {
    const void* sender;
    SunbunItem item;
};

// Adds a listener for coin messages to the headless run world. The manager there sits on an
// inactive object, so a test that wants it to count pickups has to connect it to the bus itself.
class SnackTest : public RunWorldTest {
protected:
    SnackTest() {
        auto& bus = ReNotificationCenter::instance();
        bus.AddObserver(Handler::of(this, &SnackTest::onCoin), ReMessageCenter::TRIGGER_COIN);
    }
    // The bus is a singleton that outlives the fixture, and the handler holds `this`. Without the
    // removal, a coin posted in a later test would call into a destroyed object.
    ~SnackTest() override {
        ReNotificationCenter::instance().RemoveObserver(Handler::of(this, &SnackTest::onCoin), ReMessageCenter::TRIGGER_COIN);
    }
    // Appends instead of keeping the last message, so a snack that credits twice shows up as a
    // size of 2.
    void onCoin(const void* sender, const SunbunItem& item) { pickups.push_back({sender, item}); }

    // A snack as the content builds one: root with a trigger sphere, "Model" holding
    // the ordinary model and (optionally) the golden one, and an optional "Glow".
    CoinScript* snack(glm::vec3 at, int models = 2, bool glow = true, const char* tag = "Coin") {
        sb::GameObject* root = world.createObject("Snack");
        // Kept inactive until line-up of children, collider and script is complete, so the script
        // wakes with its models and glow already in place.
        root->setActive(false);
        root->setTag(tag);
        root->setLayer(10);
        root->transform().setPosition(at);
        auto* sphere = root->addComponent<sb::SphereCollider>();
        sphere->setIsTrigger(true);
        sphere->setRadius(0.5f);
        sb::GameObject* model = world.createObject("Model", root);
        world.createObject("Bun", model);
        if (models > 1) world.createObject("GoldenBun", model)->setActive(false);
        if (glow) {
            sb::GameObject* g = world.createObject("Glow", root);
            // Placed 3 above the root on purpose: a test can then tell that the script moved the
            // glow to the snack's own position.
            g->transform().setLocalPosition({0, 3, 0});
            g->setActive(false);
        }
        auto* coin = root->addComponent<CoinScript>();
        // Set before the root is activated, so the first showing cannot hide the snack by an
        // unlucky draw. Whether it is golden is still drawn.
        coin->alwaysShow = true;
        root->setActive(true);
        return coin;
    }
    // Starts one new showing. A snack whose last draw failed is inactive already; then the first
    // call changes nothing and the second still starts the next showing.
    static void reshow(CoinScript& c) {
        c.gameObject().setActive(false);
        c.gameObject().setActive(true);
    }
    static void postTool(ListToolsEnum t) {
        ReNotificationCenter::instance().PostNotification(ReMessageCenter::EVENT_TOOLS, nullptr, t);
    }

    std::vector<Pickup> pickups;
    sb::LogCapture log;
};

// Both rules are static functions of the drawn number, so no snack is built. A draw equal to the
// percentage still passes: 35 shows at 35 %, 35.01 does not, and a draw of 0 shows even at 0 %.
// alwaysShow overrides a draw of 100 at 0 %.
TEST_F(SnackTest, TheDrawsOfAShowingIncludeTheirBounds) {
    const struct {
        bool alwaysShow;
        float percentageShow, draw;
        bool shows;
    } shows[] = {
        {false, 0, 0, true}, {false, 0, 0.001f, false}, {false, 35, 35, true}, {false, 35, 35.01f, false},
        {false, 100, 100, true}, {true, 0, 100, true},
    };
    for (const auto& c : shows)
        EXPECT_EQ(CoinScript::showsUp(c.alwaysShow, c.percentageShow, c.draw), c.shows)
            << c.alwaysShow << " " << c.percentageShow << " " << c.draw;
    EXPECT_TRUE(CoinScript::drawsGolden(0));
    EXPECT_TRUE(CoinScript::drawsGolden(10));
    EXPECT_FALSE(CoinScript::drawsGolden(10.01f));
}

TEST_F(SnackTest, EachShowingDrawsAgainAndShowsTheModelsOfItsType) {
    const struct {
        const char* name;
        int models;
        bool glow;
        bool alwaysShow;
        float percentageShow;
        float shownShare;
    } cases[] = {
        {"two models and a glow, 30 %", 2, true, false, 30, 0.3f},
        {"one model and a glow, always", 1, true, true, 0, 1},
        {"two models, no glow, never but by a draw of 0", 2, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CoinScript* coin = snack({0, 1, 20}, c.models, c.glow);
        // snack() has already shown the object once with alwaysShow set, so these two values count
        // from the first reshow on.
        coin->alwaysShow = c.alwaysShow;
        coin->percentageShow = c.percentageShow;
        // The test assigns neither goldEffect nor sunbunMesh; the script has found them among the
        // children, and leaves them null where the content has no such child.
        EXPECT_EQ(coin->goldEffect.get() != nullptr, c.glow);
        if (c.glow) {
            EXPECT_EQ(coin->goldEffect->transform().localPosition(), glm::vec3(0)) << "the glow sits on the snack";
        }
        ASSERT_TRUE(coin->sunbunMesh[0]);
        EXPECT_EQ(coin->sunbunMesh[1].get() != nullptr, c.models > 1);
        int shown = 0, golden = 0;
        constexpr int kShowings = 1000;
        for (int i = 0; i < kShowings; ++i) {
            reshow(*coin);
            const bool isGolden = coin->sunbunType == SunbunType::Golden;
            // A showing whose draw fails hides the snack's own object, so the flag and the active
            // state must agree after each reshow.
            EXPECT_EQ(coin->gameObject().activeSelf(), coin->isShowing);
            shown += coin->isShowing;
            golden += isGolden;
            if (c.models > 1) {
                // With two models exactly one is active, and this holds in hidden showings too,
                // since the type is drawn whether or not the snack shows.
                EXPECT_EQ(coin->sunbunMesh[1]->activeSelf(), isGolden);
                EXPECT_EQ(coin->sunbunMesh[0]->activeSelf(), !isGolden);
            } else {
                EXPECT_TRUE(coin->sunbunMesh[0]->activeSelf()) << "a golden snack with one model shows it";
            }
            if (c.glow) {
                EXPECT_EQ(coin->goldEffect->activeSelf(), isGolden);
            }
        }
        // Over 1000 showings a 30 % share has a standard deviation of about 0.0145, so 0.04 leaves
        // room for nearly three of them. Tightening it, or lowering kShowings, makes the check
        // depend on luck.
        EXPECT_NEAR(shown / double(kShowings), c.shownShare, 0.04);
        // Counted over all showings, hidden ones included: the third case shows next to nothing
        // and still has to draw golden about 100 times in 1000.
        EXPECT_NEAR(golden / double(kShowings), 0.1, 0.03);
        world.destroy(&coin->gameObject());
        frames(1);
    }
}

TEST_F(SnackTest, APickupCreditsItsPointsAndTheRunManagerCountsThem) {
    ReNotificationCenter::instance().AddObserver(Handler::of(manager, &NewGameManager::CoinTriggerPlayer),
                                                 ReMessageCenter::TRIGGER_COIN);
    PlayerMove* player = character();
    // There is no ground in this test. With gravity the character would fall away from the place
    // where the snacks are put.
    player->rigidbody->setUseGravity(false);
    using T = ListToolsEnum;
    // A gadget heard while the snack is showing multiplies its own value by two: golden with
    // CopyPane is 10 x 2 = 20. None ends the doubling, WarpGate does not start one, and a gadget
    // posted before the showing does not count.
    const struct {
        const char* name;
        SunbunType type;
        std::vector<T> gadgets;
        bool gadgetsBeforeShowing;
        int point;
    } cases[] = {
        {"ordinary", SunbunType::Normal, {}, false, 1},
        {"golden", SunbunType::Golden, {}, false, 10},
        {"ordinary while doubled", SunbunType::Normal, {T::TwinDrop}, false, 2},
        {"golden while copied", SunbunType::Golden, {T::CopyPane}, false, 20},
        {"after the doubling ended", SunbunType::Golden, {T::TwinDrop, T::None}, false, 10},
        {"another gadget", SunbunType::Normal, {T::WarpGate}, false, 1},
        {"shown after the doubling began", SunbunType::Golden, {T::TwinDrop}, true, 10},
    };
    // p_coins is compared as a whole and stands at 1 before the first pickup. The cases add 1 + 10
    // + 2 + 20 + 10 + 1 + 10 = 54, so the manager must end at 55, with 4 golden ones.
    int points = 1, goldens = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pickups.clear();
        log.clear();
        if (c.gadgetsBeforeShowing)
            for (T t : c.gadgets) postTool(t);
        CoinScript* coin = snack({0, 1, 5});
        // Overwrites the type after snack() has shown the object; set any earlier, it would be
        // replaced by the showing's own draw.
        coin->sunbunType = c.type;
        if (!c.gadgetsBeforeShowing)
            for (T t : c.gadgets) postTool(t);
        // At z = 5 the snack is out of the character's reach. A frame without a message shows that
        // the credit comes from the touch and not from the showing.
        frames(1);
        ASSERT_TRUE(pickups.empty()) << "not touched yet";
        // The centre of the character's capsule. One frame holds one fixed step, which is enough
        // for physics to report the overlap.
        coin->transform().setPosition({0, 1, 0});
        frames(1);
        ASSERT_EQ(pickups.size(), 1u);
        EXPECT_EQ(pickups[0].sender, coin);
        EXPECT_EQ(pickups[0].item.point, c.point);
        EXPECT_EQ(pickups[0].item.isGolden, c.type == SunbunType::Golden);
        EXPECT_TRUE(log.contains(c.type == SunbunType::Golden ? "Golden" : "Normal"));
        // No hub exists here, so the effect cannot be created, and the logged refusal is the
        // evidence that it was requested.
        EXPECT_TRUE(log.contains("effect e_Sunbun not created: no hub (start the game from the boot scene)"))
            << "the character was asked for the sparkles";
        EXPECT_FALSE(coin->gameObject().activeSelf()) << "collected snacks hide";
        points += c.point;
        goldens += c.type == SunbunType::Golden;
        frames(1);
        EXPECT_EQ(pickups.size(), 1u) << "once";
        world.destroy(&coin->gameObject());
        postTool(T::None);
    }
    EXPECT_EQ(manager->p_coins, points);
    EXPECT_EQ(manager->p_GoldCoins, goldens);
    // The manager is destroyed with this world while the bus lives on, so its handler has to come
    // off first.
    ReNotificationCenter::instance().RemoveObserver(Handler::of(manager, &NewGameManager::CoinTriggerPlayer),
                                                    ReMessageCenter::TRIGGER_COIN);
}

TEST_F(SnackTest, TheCharactersMagnetPullsSnacksAndASnackKeepsItsFirstMagnet) {
    PlayerMove* player = character();
    player->rigidbody->setUseGravity(false);
    sb::GameObject* magnet = player->magnetObject.get();
    auto* sphere = magnet->addComponent<sb::SphereCollider>();
    sphere->setIsTrigger(true);
    // The magnet sits at the origin and the snacks start at (0, 1, 5), about 5.1 away, so a radius
    // of 6 takes them in without any movement.
    sphere->setRadius(6);
    magnet->addComponent<MagnetDetector>();
    magnet->setActive(true);  // as HeliCap shows it
    sb::GameObject* model = player->gameObject().child(0);
    EXPECT_EQ(magnet->getComponent<MagnetDetector>()->parentTransform.get(), model);
    sb::GameObject* hand = world.createObject("TouchMagnetTarget");
    // Three units to the side, so a snack drawn to this target passes clear of the character and
    // is not collected.
    hand->transform().setPosition({3, 1, 0});

    const struct {
        const char* name;
        const char* tag;
        bool touchMagnetFirst;
        bool pulled;
    } cases[] = {
        {"a snack tagged Coin", "Coin", false, true},
        {"a snack tagged Sunbun", "Sunbun", false, true},
        {"something else", "Untagged", false, false},
        {"a snack already on the touch magnet", "Coin", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pickups.clear();
        CoinScript* coin = snack({0, 1, 5}, 2, true, c.tag);
        // Sent before any frame runs, so the hand is the first target; the character's magnet
        // finds the snack afterwards and must not replace it.
        if (c.touchMagnetFirst) coin->gameObject().sendMessage("ActivatedMagnetMode", hand);
        frames(1);  // inside the magnet at once
        EXPECT_EQ(coin->magnetMode, c.pulled);
        sb::GameObject* expected = !c.pulled ? nullptr : c.touchMagnetFirst ? hand : model;
        EXPECT_EQ(coin->targetMove.get(), expected);
        const glm::vec3 before = coin->transform().position();
        frames(5);
        const glm::vec3 after = coin->transform().position();
        if (!c.pulled) {
            EXPECT_EQ(after, before);
        } else {
            // 17 units per second over five frames of 0.02 s is 1.7 units.
            EXPECT_NEAR(glm::distance(before, after), 17 * 5 * kFrame, 1e-3) << "a straight line at speedMove";
            const glm::vec3 towards = expected->transform().position() - before;
            EXPECT_NEAR(glm::dot(glm::normalize(after - before), glm::normalize(towards)), 1, 1e-4);
        }
        // At 0.34 units a frame these 20 frames cover 6.8, more than what is left of the 5.1 to
        // the character or the 5.8 to the hand.
        frames(20);
        EXPECT_EQ(pickups.size(), c.pulled && !c.touchMagnetFirst ? 1u : 0u) << "pulled into the character";
        if (!pickups.empty()) {
            // Collecting ends the pull, so the snack does not carry an old target into its next
            // showing.
            EXPECT_FALSE(coin->magnetMode);
            EXPECT_FALSE(coin->targetMove);
        }
        world.destroy(&coin->gameObject());
        frames(1);
    }
}

TEST_F(SnackTest, APullNeedsATargetOutlastsAReshowingAndStopsWhenTheTargetIsGone) {
    CoinScript* coin = snack({0, 1, 20});
    // A null target is refused without setting magnetMode. If the flag were set, the snack would
    // ignore the real target that follows.
    coin->ActivatedMagnetMode(nullptr);
    EXPECT_FALSE(coin->magnetMode) << "free for the next magnet";
    sb::GameObject* target = world.createObject("Target");
    target->transform().setPosition({0, 1, 0});
    coin->ActivatedMagnetMode(target);
    EXPECT_EQ(coin->targetMove.get(), target);
    frames(3);
    const float z = coin->transform().position().z;
    reshow(*coin);  // a layout shown anew: still pulled
    coin->setEnabled(false);
    coin->setEnabled(true);  // and not pulled twice as fast
    frames(2);
    // Snack and target differ only in z, so two frames move it 2 x 17 x 0.02 = 0.68. A second pull
    // started by the reshowing or the re-enabling would double that.
    EXPECT_NEAR(coin->transform().position().z, z - 2 * 17 * kFrame, 1e-3);
    // The snack stays where the pull left it: short of z = 20, so not put back, and unmoved over
    // the next five frames.
    world.destroy(target);
    frames(1);
    const glm::vec3 stopped = coin->transform().position();
    EXPECT_LT(stopped.z, 20);
    frames(5);
    EXPECT_EQ(coin->transform().position(), stopped);
}

// GameStart hides the flight content and FlyMode hides the snacks and obstacles. Other states,
// such as Pause, touch nothing, so all three stay as authored.
TEST_F(SnackTest, APieceShowsGroundOrFlightContentByTheStateItStartsIn) {
    const struct {
        MainGameState state;
        bool fly, arena, obstacles;  // shown after start (all three authored shown)
    } cases[] = {
        {MainGameState::GameStart, false, true, true},
        {MainGameState::FlyMode, true, false, false},
        {MainGameState::Pause, true, true, true},
        {MainGameState::StartToFly, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // Must be set before the piece is activated: the switcher copies the state as it wakes,
        // which is checked below before any frame has run.
        manager->currentState = c.state;
        sb::GameObject* piece = world.createObject("Piece");
        piece->setActive(false);
        auto* switcher = piece->addComponent<CoinManagers>();
        switcher->arenaCoin = world.createObject("Snacks", piece);
        switcher->flyCoin = world.createObject("SkySnacks", piece);
        switcher->obstacle = world.createObject("Obstacles", piece);
        piece->setActive(true);
        EXPECT_EQ(switcher->currentState, c.state);
        frames(1);
        EXPECT_EQ(switcher->gameManager.get(), manager);
        EXPECT_EQ(switcher->flyCoin->activeSelf(), c.fly);
        EXPECT_EQ(switcher->arenaCoin->activeSelf(), c.arena);
        EXPECT_EQ(switcher->obstacle->activeSelf(), c.obstacles);

        // Moves the run to the opposite kind of state. A switcher that kept watching the manager
        // would now swap its content.
        manager->currentState = c.state == MainGameState::FlyMode ? MainGameState::GameStart : MainGameState::FlyMode;
        frames(2);
        EXPECT_EQ(switcher->flyCoin->activeSelf(), c.fly) << "decided once";
        world.destroy(piece);
        frames(1);
    }
}

}  // namespace
}  // namespace game::test
