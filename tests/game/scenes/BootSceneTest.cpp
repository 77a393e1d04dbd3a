// The boot screen as a player meets it: what it shows, and that its controls answer
// taps where they are drawn (no server: a World without game services).
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTextInput.h"
#include "engine/web/WebClient.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/scenes/GameScenes.h"

namespace {

// Loads the boot scene into a World with no game services and drives it with simulated pointer
// input. SetUp installs the UI system and web client, registers the scenes, loads scene 0 and runs
// a few frames, so a test starts on a settled screen. Both helpers look objects up by path under
// Canvas: shown reads whether one is active, and tap presses and releases at its centre. Results
// are read from panel visibility, the log and the World's quit request.
struct BootScreen : ::testing::Test {
    void SetUp() override {
        sb::UiSystem::install(world).setScreen({1600, 720});  // wider than the layout
        world.addSubsystem<sb::WebClient>();                  // the name check's request goes nowhere
        game::registerScenes(world, {});
        ASSERT_TRUE(world.loadSceneNow(0));
        frames(3);
    }
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.frame(1.0 / 60);
    }
    bool shown(const char* path) {
        sb::GameObject* o = world.activeScene().find(std::string("Canvas/") + path);
        return o && o->activeInHierarchy();
    }
    // Press and release on the pixel where the object's centre is drawn.
    void tap(const char* path) {
        sb::GameObject* o = world.activeScene().find(std::string("Canvas/") + path);
        // Existence is all that is asserted, not visibility, so a covered control can be tapped
        // too; the first test depends on this for ExitButton.
        ASSERT_NE(o, nullptr) << path;
        auto* canvas = world.activeScene().find("Canvas")->getComponent<sb::UiCanvas>();
        const glm::vec2 at = canvas->worldToScreen(o->transform().position(), sb::screenOf(world));
        world.input().pointerDown(0, at);
        frames();
        world.input().pointerUp(0, at);
        frames();
    }

    sb::World world;
};

TEST_F(BootScreen, WithoutGameServicesThePopupTellsWhyAndOnlyItsQuitAnswers) {
    ASSERT_TRUE(shown("ErrorPopup"));
    EXPECT_FALSE(shown("NameEntryPanel"));
    EXPECT_FALSE(shown("LoadingPanel"));
    EXPECT_EQ(world.activeScene().find("Canvas/ErrorPopup")->getComponentInChildren<sb::UiLabel>()->text,
              "NO GOOGLE PLAY GAME SERVICE AVAILABLE! PLEASE DOWNLOAD ON PLAYSTORE!");
    // The tap that must do nothing goes first, because the quit request is not cleared between the
    // two.
    tap("ExitButton");
    EXPECT_FALSE(world.quitRequested()) << "the pop-up covers the screen behind it";
    tap("ErrorPopup/QuitButton");
    EXPECT_TRUE(world.quitRequested());
}

TEST_F(BootScreen, TheNameEntryTakesATypedNameAndItsOkButtonChecksIt) {
    // Without services the boot leaves the name entry hidden, so the test posts the notification
    // that brings it up.
    game::ReNotificationCenter::instance().PostNotification(game::ReMessageCenter::START_NEXT_CONDITION, nullptr, true);
    ASSERT_TRUE(shown("NameEntryPanel"));
    EXPECT_FALSE(shown("NameEntryPanel/AlreadyUsed"));
    tap("NameEntryPanel/NameInput");
    sb::UiTextInput* field = sb::selectedTextInput(world);
    ASSERT_NE(field, nullptr) << "a tap on the field selects it";
    field->typeText("Bunny");
    sb::LogCapture log;
    tap("NameEntryPanel/ConfirmButton");
    EXPECT_TRUE(log.contains("NAME = Bunny"));
    tap("ExitButton");
    EXPECT_TRUE(world.quitRequested()) << "the exit control in the corner of a wide window";
}

}  // namespace
