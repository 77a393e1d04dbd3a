// Track pieces: the mover per run state (movement, layout variants, sky snack
// sets), gadget pickups placed on a piece, and the end trigger's removal of its
// piece 2 s after the character enters it.
#include <gtest/gtest.h>

#include "game/world/ForTagoOnly.h"
#include "game/world/PlatformDestroy.h"
#include "game/world/PlatformMoving.h"
#include "tests/game/world/WorldTestSupport.h"

namespace game::test {
namespace {

// Pieces are built by hand here, so a test can read and change the mover's lists directly. One
// frame is 0.02 s, so at the speed of 14 a moving piece goes 0.28 towards lower z per frame; the
// distances expected below are multiples of that.
class PlatformTest : public RunWorldTest {
protected:
    // A piece as the era content lays it out: three layout variants (shown as
    // authored), three hidden sky sets and a pickup spot per variant.
    PlatformMoving* piece(glm::vec3 at = {0, 0, 20}) {
        sb::GameObject* root = world.createObject("Area");
        root->transform().setPosition(at);
        // Inactive while it is put together, so the mover does not start with half-filled lists.
        // The three lists run in parallel: index i is the same variant in each.
        root->setActive(false);
        auto* mover = root->addComponent<PlatformMoving>();
        for (int i = 0; i < 3; ++i) {
            mover->allAreaType.push_back(world.createObject("Layout" + std::to_string(i), root));
            sb::GameObject* sky = world.createObject("SkyCoins" + std::to_string(i), root);
            sky->setActive(false);
            mover->allCoinArea.push_back(sky);
            sb::GameObject* spot = world.createObject("ToolSpot" + std::to_string(i), root);
            spot->setTag("Tools");
            spot->addComponent<ForTagoOnly>();
            mover->spawnToolsArea.push_back(spot);
        }
        root->setActive(true);
        return mover;
    }
    // Counts by the object's own flag, so a hidden parent does not change the result.
    static int shown(const std::vector<sb::Ref<sb::GameObject>>& objects) {
        int n = 0;
        for (auto& o : objects) n += o->activeSelf();
        return n;
    }
    static float z(const PlatformMoving* p) { return p->transform().position().z; }

    sb::LogCapture log;
};

// What a new piece should do when it finds the manager in managerState. The value moves is also
// the opposite of the expected onPause.
struct StartCase {
    MainGameState managerState;
    bool moves;
    bool drawsLayout;  // one variant shown, else all three as authored
    int skySets;
};

// No message is posted in this test: the state is written straight into the manager, so the piece
// can know it only by reading it when it starts.
TEST_F(PlatformTest, APieceStartsFromTheManagersStateReadDirectly) {
    const StartCase cases[] = {
        {MainGameState::Intro, false, true, 0},      {MainGameState::GameStart, true, true, 0},
        {MainGameState::FlyMode, true, true, 1},     {MainGameState::StartToFly, false, true, 0},
        {MainGameState::StartToDown, false, false, 0}, {MainGameState::Pause, false, false, 0},
        {MainGameState::GameEnd, false, false, 0},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.managerState));
        manager->currentState = c.managerState;
        // Drops the lines of the previous case, whose "Random = " could otherwise satisfy the
        // check further down.
        log.clear();
        PlatformMoving* p = piece();
        frames(10);  // 0.2 s at 14 units per second
        EXPECT_NEAR(z(p), c.moves ? 20 - 2.8f : 20, 1e-4);
        EXPECT_EQ(p->onPause, !c.moves);
        // A draw leaves one variant shown, while a piece that makes no draw keeps the three it was
        // built with.
        EXPECT_EQ(shown(p->allAreaType), c.drawsLayout ? 1 : 3);
        if (c.drawsLayout) {
            EXPECT_TRUE(p->allAreaType[static_cast<size_t>(p->randomArea)]->activeSelf());
            EXPECT_TRUE(log.contains("Random = " + std::to_string(p->randomArea)));
        }
        // In flight: the state's own set plus the start's draw (possibly the same one).
        EXPECT_GE(shown(p->allCoinArea), c.skySets);
        // With skySets 0 the two bounds together demand exactly none. With 1 they allow one or
        // two, since the two picks may fall on the same set.
        EXPECT_LE(shown(p->allCoinArea), c.skySets * 2);
        // The piece goes before the next case builds its own, and the frame after it lets the
        // removal take effect.
        world.destroy(&p->gameObject());
        frames(1);
    }
}

// Reading the manager's state happens at the start, so later silent changes of it do not reach the
// piece; a posted state does. The speed works the other way and takes effect without a message.
TEST_F(PlatformTest, AStillPieceWaitsForTheNextMessageEvenAfterThePauseButton) {
    // The pause button changes the manager's state without a message.
    manager->currentState = MainGameState::Pause;
    manager->movingSpeed = 0;
    PlatformMoving* p = piece();
    frames(5);
    manager->currentState = MainGameState::GameStart;  // resumed, again without a message
    manager->movingSpeed = 14;
    frames(5);
    EXPECT_EQ(z(p), 20) << "a piece made during the pause hears nothing and stands";
    post(MainGameState::GameStart);
    frames(5);
    // Five frames at 14 make 1.4, so the piece stands at 18.6. Five more at 28 add 2.8, which
    // gives the 4.2 checked below.
    EXPECT_NEAR(z(p), 20 - 1.4f, 1e-4);
    manager->movingSpeed = 28;  // the speed is read every frame
    frames(5);
    EXPECT_NEAR(z(p), 20 - 4.2f, 1e-4);
}

// Messages are handled inside post, which is why flags and shown sets are checked with no frame in
// between. Frames are run just to see whether the piece moves.
TEST_F(PlatformTest, StatesOnTheTrackStopMoveRedrawAndShowSkySets) {
    PlatformMoving* p = piece();
    frames(1);
    // Taken after the first frame, as the piece may already have moved in it.
    const float start = z(p);

    // The start may have logged a draw too; after this the line must come from the take-off.
    log.clear();
    post(MainGameState::StartToFly);
    EXPECT_TRUE(p->onPause);
    EXPECT_TRUE(log.contains("Random = " + std::to_string(p->randomArea))) << "take-off re-draws the layout";
    EXPECT_EQ(shown(p->allAreaType), 1);
    frames(5);
    EXPECT_EQ(z(p), start);

    post(MainGameState::FlyMode);
    EXPECT_EQ(shown(p->allCoinArea), 1);
    frames(5);
    EXPECT_NEAR(z(p), start - 1.4f, 1e-4);

    // onPause is still false from FlyMode here. The three states are recorded in currentState but
    // do not touch the flag.
    for (MainGameState still : {MainGameState::StartToDown, MainGameState::Pause, MainGameState::GameEnd}) {
        post(still);
        EXPECT_FALSE(p->onPause) << "these states leave the piece as it was";
        EXPECT_EQ(p->currentState, still);
    }
    post(MainGameState::GameStart);
    EXPECT_EQ(shown(p->allCoinArea), 0) << "sky sets go at every GameStart";
    post(MainGameState::Intro);
    EXPECT_TRUE(p->onPause);
}

// The gadget's id is put on the spot of the shown variant during the call itself, and no loaded
// model is needed for that. The frame before it lets the piece start and make its draw.
TEST_F(PlatformTest, APickupSpotWorksAtOnceWithoutItsModel) {
    PlatformMoving* p = piece();
    frames(1);
    p->gameObject().sendMessage("SpawnTools", static_cast<int>(ListToolsEnum::BreezeBox));
    EXPECT_TRUE(log.contains("ToolsName = BreezeBox"));
    auto* tag = p->spawnToolsArea[static_cast<size_t>(p->randomArea)]->getComponent<ForTagoOnly>();
    EXPECT_EQ(tag->id, static_cast<int>(ListToolsEnum::BreezeBox)) << "no hub here: the pickup still works";

    // One spot is left, so index 2 is out of range: the request must end in the logged line and
    // not in a read past the list.
    p->spawnToolsArea.resize(1);  // content with fewer spots than variants
    p->randomArea = 2;
    log.clear();
    p->SpawnTools(1);
    EXPECT_TRUE(log.contains("PlatformMoving on \"Area\": no pickup spot 2 in spawnToolsArea (give one spot per layout variant)"));
}

// Before the start no variant has been drawn, so the request has to be held until the first frame.
// Placing it at once would put it on a variant that may then be hidden.
TEST_F(PlatformTest, AGadgetAskedForBeforeThePieceStartsGoesOnTheShownVariant) {
    // As the era content has them: each spot inside its own variant.
    PlatformMoving* p = piece();
    for (size_t i = 0; i < 3; ++i) p->spawnToolsArea[i]->transform().setParent(&p->allAreaType[i]->transform());
    p->SpawnTools(static_cast<int>(ListToolsEnum::HeliCap));  // right after creation, as the run manager does
    EXPECT_FALSE(log.contains("ToolsName = HeliCap"));
    frames(1);
    // Index 0 would prove nothing, because a request placed too early could land there as well.
    EXPECT_NE(p->randomArea, 0) << "seeded so that the draw is not the first variant";
    EXPECT_TRUE(log.contains("ToolsName = HeliCap"));
    for (size_t i = 0; i < 3; ++i) {
        const bool onShown = static_cast<int>(i) == p->randomArea;
        // 8 is the id of HeliCap, and 999 is what an untouched spot holds.
        EXPECT_EQ(p->spawnToolsArea[i]->getComponent<ForTagoOnly>()->id, onShown ? 8 : 999) << i;
        EXPECT_EQ(p->spawnToolsArea[i]->activeInHierarchy(), onShown) << i;
    }
}

TEST_F(PlatformTest, APlacedGadgetsModelSitsOnTheSpot) {
    // The model is authored 1 above its origin, so the zero position checked at the end shows that
    // placing it resets the offset.
    ContentFixture content(world, {{"WarpGate", R"({"name": "WarpGate", "transform": {"position": [0, 1, 0]}})"}});
    ASSERT_TRUE(content.ok);
    PlatformMoving* p = piece();
    frames(1);
    p->SpawnTools(static_cast<int>(ListToolsEnum::WarpGate));
    sb::GameObject* spot = p->spawnToolsArea[static_cast<size_t>(p->randomArea)];
    EXPECT_EQ(spot->getComponent<ForTagoOnly>()->id, 1);
    // The id is there at once, but the model comes from a load and needs waiting for.
    ASSERT_TRUE(content.waitFor([&] { return spot->childCount() == 1; }));
    EXPECT_EQ(spot->child(0)->transform().localPosition(), glm::vec3(0));
}

class PieceRemovalTest : public RunWorldTest {};

// Entering the trigger posts the message at once, and the piece itself is removed later. Both
// passes use the same number of frames, so a pause must not lengthen the wait.
TEST_F(PieceRemovalTest, ThePieceGoes2SecondsAfterTheCharacterEntersItsEndEvenWhenPaused) {
    // The trigger spans z 58 to 60 and y -1 to 3, so a character placed at z 59 is inside it from
    // the first frame.
    ContentFixture content(world, {{"TestArea", R"({"name": "TestArea", "children": [
        {"name": "EndTrigger", "transform": {"position": [0, 1, 59]},
         "components": [{"type": "PlatformDestroy"},
                        {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [14, 4, 2]}}]}]})"}});
    ASSERT_TRUE(content.ok);
    for (bool pauseMeanwhile : {false, true}) {
        SCOPED_TRACE(pauseMeanwhile ? "paused meanwhile" : "running");
        manager->currentState = MainGameState::GameStart;
        manager->paused = false;
        // Created through the hub, because the piece is handed back to it when it is removed.
        auto made = content.wait(content.hub->Instantiate("TestArea"));
        ASSERT_TRUE(made) << made.error().message;
        sb::Ref<sb::GameObject> area = *made;
        auto* end = area->find("EndTrigger")->getComponent<PlatformDestroy>();
        EXPECT_EQ(end->parentTarget.get(), area.get());

        // Made anew in each pass, so the count of messages starts from zero.
        BusLog bus;
        PlayerMove* player = character({0, 0, 59});  // inside the end trigger
        // There is no ground here; with gravity the character would fall out of the trigger.
        player->rigidbody->setUseGravity(false);
        frames(1);
        EXPECT_EQ(bus.destroyAndSpawn, 1);
        if (pauseMeanwhile) manager->pausedGame();
        frames(98);  // 1.98 s after the entry, still inside the trigger
        EXPECT_EQ(bus.destroyAndSpawn, 1) << "once per entry";
        EXPECT_TRUE(area);
        // Together with the 99 frames before, this makes 2.02 s, just past the delay.
        frames(2);
        EXPECT_FALSE(area) << "handed to the hub and destroyed";
        world.destroy(&player->gameObject());
        if (pauseMeanwhile) manager->pausedGame();
        frames(1);
    }
}

}  // namespace
}  // namespace game::test
