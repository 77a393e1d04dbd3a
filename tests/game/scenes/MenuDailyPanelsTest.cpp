// The daily-mission and records pop-ups as the menu scene builds them, tapped the way
// a finger would (through the UI's hit test): the rows filled from the hub's records,
// the close, records and back buttons, touch targets a child can hit, and the dim
// that keeps the menu below from taking taps while a pop-up is open.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/World.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiKit.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiToggle.h"
#include "engine/ui/UiWidget.h"
#include "game/app/_Assetbundle.h"
#include "game/menu/dailyMissionManager.h"
#include "game/menu/distantRecord.h"
#include "game/scenes/MenuDailyPanels.h"

namespace {

// Builds the daily-mission and records panels on a bare canvas from a hub filled by hand, then
// checks what a finger would reach. The constructor sets the hub's data before it builds the
// panels and runs one frame before a test looks at them. Queries and taps go through the UI
// system's hit test, so a control under another panel counts as unreachable even though it is
// active. The tests share no state, since the destructor clears the static hub instance.
class MenuDailyPanels : public ::testing::Test {
protected:
    MenuDailyPanels() {
        sb::UiSystem::install(world);
        sb::GameObject* holder = world.createObject("Hub");
        // The hub sits on an inactive object and serves here as a holder of data that the lines
        // below fill in.
        holder->setActive(false);
        hub = holder->addComponent<game::_Assetbundle>();
        game::_Assetbundle::Instance = hub;
        hub->missionDetail = game::DailyTask::MissionDetail{};
        hub->missionDetail->distanceOneRun = 1800;
        hub->missionDetail->scannedCard = {1, 1, 1};
        hub->playerData.AchivementUser->totalDistanceFuture = 4200;
        auto& day = hub->dailyMissionData;
        day.idDailyMission = {2, 5, 23, 17};
        // Server flags and counters disagree on purpose: mission 1 is flagged done with no
        // progress, while mission 0 is not flagged although its 1800 m exceed the 1500 m asked.
        day.serverDailyMissionTask = {false, true, false, false};
        // One description per id, in the order of the ids, so that index i means the same mission
        // in all three lists.
        for (int id : day.idDailyMission) day.dailyMissionDetail.push_back(game::DailyTask::GetStringDailyTask(id));

        sb::UiKit kit(world);
        sb::UiNode canvas = kit.canvas("Canvas");
        canvasObject = canvas.object();
        // The menu below the pop-ups, beside their cards.
        canvas.button("MenuButton", "", {sb::UiAnchor::TopLeft, {4, 4}}).resize({88, 88});
        host = world.createObject("MainMenu");
        daily = game::buildDailyMissionPanel(canvas, *host);
        records = game::buildRecordsPanel(canvas, *host);
        world.frame(0.02);
    }
    // Instance is static and outlives this fixture, so it is cleared while the world that holds
    // the hub still exists.
    ~MenuDailyPanels() override { game::_Assetbundle::Instance.reset(); }

    // Shown or hidden.
    sb::GameObject* find(const std::string& path) { return canvasObject->find(path); }

    // What a finger at the centre of `path` would touch.
    sb::GameObject* touchedAt(const std::string& path) {
        sb::GameObject* target = find(path);
        if (!target) return nullptr;
        auto& ui = *sb::UiSystem::find(world);
        const auto hit = ui.hitTest(ui.screenPositionOf(*target));
        // The object hit may be a part of a control, so it is resolved to the one that takes the
        // pointer. Null covers both no hit and a hit that leads to no target, which the tick check
        // below uses.
        return hit && hit->object ? sb::pointerTargetFrom(hit->object, false) : nullptr;
    }

    void tap(const std::string& path) {
        sb::GameObject* target = find(path);
        ASSERT_NE(target, nullptr) << path;
        ASSERT_TRUE(target->activeInHierarchy()) << path << " is not shown";
        // Being active is not enough: the control must also be what the hit test finds at its
        // centre, otherwise the press would land on whatever covers it.
        ASSERT_EQ(touchedAt(path), target) << path << " is covered";
        auto& ui = *sb::UiSystem::find(world);
        const glm::vec2 at = ui.screenPositionOf(*target);
        world.input().pointerDown(0, at);
        world.frame(0.02);
        world.input().pointerUp(0, at);
        world.frame(0.02);
    }

    std::string text(const std::string& path) {
        sb::GameObject* o = find(path);
        // A missing object and an object without a label both give "(none)", so a wrong path shows
        // up as a text mismatch instead of a crash.
        return o && o->getComponent<sb::UiLabel>() ? o->getComponent<sb::UiLabel>()->text : "(none)";
    }

    sb::World world;
    sb::GameObject* canvasObject = nullptr;
    game::_Assetbundle* hub = nullptr;
    sb::GameObject* host = nullptr;
    sb::GameObject* daily = nullptr;
    sb::GameObject* records = nullptr;
};

TEST_F(MenuDailyPanels, TheDailyPanelOpensWithTheDaysRowsOverTheMenu) {
    ASSERT_TRUE(daily->activeSelf());
    EXPECT_FALSE(records->activeSelf());
    EXPECT_EQ(text("DailyMission/Card/Missions/Mission0/Text"), "Reach 1500m in 1 Run");
    EXPECT_EQ(text("DailyMission/Card/Missions/Mission0/Progress"), "1800/1500");
    EXPECT_EQ(text("DailyMission/Card/Missions/Mission1/Progress"), "0/10");
    EXPECT_EQ(text("DailyMission/Card/Missions/Mission2/Progress"), "3/10");
    // Row 0 is ticked by its progress (1800 of 1500) and row 1 by the server's flag despite 0/10;
    // rows 2 and 3 have neither. Progress is shown uncapped.
    const bool ticked[] = {true, true, false, false};
    for (int i = 0; i < 4; ++i) {
        const std::string row = "DailyMission/Card/Missions/Mission" + std::to_string(i);
        // find also returns hidden objects, so the check mark must exist in unticked rows as well,
        // where it is merely inactive.
        ASSERT_NE(find(row + "/Tick/Check"), nullptr) << row;
        EXPECT_EQ(find(row + "/Tick")->getComponent<sb::UiToggle>()->value, ticked[i]) << row;
        EXPECT_EQ(find(row + "/Tick/Check")->activeInHierarchy(), ticked[i]) << row << ": the tick is drawn";
    }
    EXPECT_NE(touchedAt("MenuButton"), find("MenuButton")) << "the menu below takes no taps while the pop-up is open";
    EXPECT_EQ(touchedAt("DailyMission/Card/Missions/Mission2/Tick"), nullptr) << "a tick cannot be tapped on or off";
}

TEST_F(MenuDailyPanels, ButtonsAreBigAndLeadToTheRecordsAndBack) {
    for (const char* path : {"DailyMission/Card/Close", "DailyMission/Card/Records", "Records/Card/Back"}) {
        const auto* w = find(path)->getComponent<sb::UiWidget>();
        EXPECT_GE(w->width, 88) << path;
        EXPECT_GE(w->height, 88) << path;
    }

    tap("DailyMission/Card/Records");
    ASSERT_TRUE(records->activeSelf());
    // The 4200 is the totalDistanceFuture set in the constructor.
    EXPECT_EQ(text("Records/Card/Rows/Record0/Text"), "Reach Total 4200/60000m in Future Era");
    EXPECT_EQ(text("Records/Card/Rows/Record5/Text"), "Collect Total 3/100 Card");
    EXPECT_NE(touchedAt("DailyMission/Card/Close"), find("DailyMission/Card/Close")) << "the records lie on top";

    tap("Records/Card/Back");
    EXPECT_FALSE(records->activeSelf());
    EXPECT_TRUE(daily->activeSelf());

    // This tap also proves that the records panel no longer covers the daily one, since tap fails
    // on a covered control.
    tap("DailyMission/Card/Close");
    EXPECT_FALSE(daily->activeSelf());
    EXPECT_TRUE(hub->dailyMissionOpen);
    EXPECT_EQ(touchedAt("MenuButton"), find("MenuButton")) << "the menu takes taps again";
}

}  // namespace
