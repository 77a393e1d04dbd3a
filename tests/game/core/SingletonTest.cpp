// Singleton find-or-create, the scene stack and the back key.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/core/BackKeyHandler.h"
#include "game/core/SceneStackManager.h"

namespace {

using game::BackKeyHandler;

// The singleton's state belongs to the process, not to a world. Without the reset, the destroyed
// mark left by one test would make Instance return null in the next.
class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override { BackKeyHandler::ResetForNewWorld(); }
    void TearDown() override { BackKeyHandler::ResetForNewWorld(); }
};

TEST_F(SingletonTest, CreatesOnceKeepsItAcrossLoadsAndRefusesAfterDestruction) {
    sb::World world;
    // The scenes build nothing, so there is no handler to find and the first Instance call has to
    // create one.
    world.registerScene(0, "A", [](sb::World&) {});
    world.registerScene(1, "B", [](sb::World&) {});
    ASSERT_TRUE(world.loadSceneNow(0));
    // Capturing starts after the scene is loaded, so the count of one below holds nothing from the
    // load.
    sb::LogCapture log;
    BackKeyHandler* first = BackKeyHandler::Instance(world);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().name(), "(singleton) BackKeyHandler");
    EXPECT_TRUE(log.contains("[Singleton] An instance of BackKeyHandler is needed in the scene, so "
                             "'(singleton) BackKeyHandler' was created with DontDestroyOnLoad."));
    EXPECT_EQ(BackKeyHandler::Instance(world), first);
    EXPECT_EQ(log.entries().size(), 1u) << "later calls neither search nor log";

    ASSERT_TRUE(world.loadSceneNow(1));
    EXPECT_EQ(BackKeyHandler::Instance(world), first) << "kept across scene loads";

    world.destroy(&first->gameObject());
    // The destruction takes effect at the end of a frame, so one has to run before Instance is
    // asked again.
    world.frame(0.02);
    log.clear();
    // Once its object has been destroyed the singleton is not made again; callers must expect null
    // from here until the reset.
    EXPECT_EQ(BackKeyHandler::Instance(world), nullptr);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"[Singleton] Instance 'BackKeyHandler' already destroyed on "
                                                     "application quit. Won't create again - returning null."}));
    EXPECT_EQ(world.findObjectOfType<BackKeyHandler>(), nullptr) << "nothing new was created";
}

TEST_F(SingletonTest, UsesTheOneInTheSceneAndReportsDuplicates) {
    sb::World world;
    world.createObject("Keys")->addComponent<BackKeyHandler>();
    sb::LogCapture log;
    EXPECT_NE(BackKeyHandler::Instance(world), nullptr);
    EXPECT_TRUE(log.contains("[Singleton] Using instance already created: Keys"));

    // The reset forgets the instance but destroys nothing: Keys is still in the world, so adding
    // Keys2 makes two and the next search finds both.
    BackKeyHandler::ResetForNewWorld();
    world.createObject("Keys2")->addComponent<BackKeyHandler>();
    log.clear();
    // Duplicates are reported, but the caller still gets an instance.
    EXPECT_NE(BackKeyHandler::Instance(world), nullptr);
    EXPECT_TRUE(log.contains("[Singleton] Something went really wrong  - there should never be more than 1 "
                             "singleton! Reopening the scene might fix it."));
}

TEST_F(SingletonTest, BackKeyGoesBackOneSceneThenLogsLastScene) {
    sb::World world;
    world.registerScene(0, "A", [](sb::World&) {});
    // The handler is built by scene B, so it exists only once B is loaded.
    world.registerScene(1, "B", [](sb::World& w) { w.createObject("Keys")->addComponent<BackKeyHandler>(); });
    ASSERT_TRUE(world.loadSceneNow(0));
    auto& stack = game::SceneStackManager::Instance();
    // Remembers A as the scene to go back to and asks for B, which is active after the next frame.
    stack.LoadScene(world, "A", "B");
    world.frame(0.02);
    ASSERT_EQ(world.activeScene().name(), "B");
    sb::LogCapture log;
    world.input().pressKey(sb::Key::Escape);
    // Press and release both come before the frame, and the press must still be noticed.
    world.input().releaseKey(sb::Key::Escape);
    world.frame(0.02);  // start + update sees the press, the load happens at the end of the frame
    EXPECT_EQ(world.activeScene().name(), "A");
    // Going back took A off the stack, so nothing is left to return to.
    EXPECT_EQ(stack.depth(), 0u);
    // With the stack empty this logs "Last scene" and asks for no load; the frame below would
    // carry out a load if there were one, and A stays active.
    stack.LoadPrevious(world);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Last scene"}));
    world.frame(0.02);
    EXPECT_EQ(world.activeScene().name(), "A");
}

}  // namespace
