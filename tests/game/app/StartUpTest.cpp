// The boot screen's pieces without a server: panels and pop-up texts on their
// messages, the loading bar, the first-registration flag and the debug unlock.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiProgressBar.h"
#include "game/app/LoadingBar.h"
#include "game/app/StartUp.h"
#include "game/app/_Assetbundle.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/data/LoadingDataInfo.h"
#include "game/data/SettingsKeys.h"

namespace {

namespace fs = std::filesystem;
using game::ReMessageCenter;

// The data has its own type parameter, so a caller can pass a plain literal or a variable without
// matching the message's type exactly. The sender is null.
template <class T, class U>
void post(game::Message<T> message, U&& data) {
    game::ReNotificationCenter::instance().PostNotification(message, nullptr, std::forward<U>(data));
}

class BootPieces : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests of one process share this name, so the folder is emptied before each one and
        // no settings carry over.
        dir = fs::temp_directory_path() / ("sb-startup-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        world.setSettings(std::make_unique<sb::StoredSettings>(dir / "settings.json"));
    }
    void TearDown() override { fs::remove_all(dir); }

    game::StartUp* makeStartUp() {
        sb::GameObject* root = world.createObject("Canvas");
        // The order matters: index 0 is the name panel, 1 the loading panel and 2 the error panel,
        // and the tests address them by these numbers.
        for (const char* name : {"Name", "Loading", "Error"}) panels.push_back(world.createObject(name, root));
        popupLabel = world.createObject("Message", panels[2])->addComponent<sb::UiLabel>();
        // A recognisable text, to show later which code leaves the label as it was set up.
        popupLabel->text = "configured";
        notice = world.createObject("AlreadyUsed", panels[0]);
        // Fields are set before the component wakes, as a scene builder does.
        root->setActive(false);
        auto* s = root->addComponent<game::StartUp>();
        s->panels = {panels[0], panels[1], panels[2]};
        s->alreadyUsed = notice;
        // Waking comes last, when the panels and the notice are in place for the component to
        // hide.
        root->setActive(true);
        return s;
    }

    fs::path dir;
    sb::World world;
    std::vector<sb::GameObject*> panels;
    sb::GameObject* notice = nullptr;
    sb::UiLabel* popupLabel = nullptr;
};

TEST_F(BootPieces, StartUpHidesEverythingThenShowsPanelsAndPopupTexts) {
    // Both settings are written before the component is made, because it reads one and deletes the
    // other as it wakes.
    world.settings().setInt(game::SettingsKeys::LastOpenScene, 3);
    world.settings().setString(game::SettingsKeys::PreloadScene, "Results");
    game::StartUp* s = makeStartUp();
    EXPECT_EQ(s->preload_Scene, "Results");
    EXPECT_FALSE(world.settings().hasKey(game::SettingsKeys::LastOpenScene));
    for (auto* p : panels) EXPECT_FALSE(p->activeSelf()) << p->name();
    // This looks at the object's own flag, so being under a hidden panel would not be enough: the
    // notice itself must have been switched off.
    EXPECT_FALSE(notice->activeSelf());

    // True shows the name panel and false the loading panel; each must also hide the other.
    post(ReMessageCenter::START_NEXT_CONDITION, true);
    EXPECT_TRUE(panels[0]->activeSelf());
    EXPECT_FALSE(panels[1]->activeSelf());
    post(ReMessageCenter::START_NEXT_CONDITION, false);
    EXPECT_FALSE(panels[0]->activeSelf());
    EXPECT_TRUE(panels[1]->activeSelf());

    struct Case {
        int code;
        const char* text;
    };
    // Code 777 comes first, while the label still holds its set-up text, which it must keep. Code
    // 404 has a text of its own, and 505 and 778 share one.
    for (const Case& c : {Case{777, "configured"}, Case{404, "NO GOOGLE PLAY GAME SERVICE AVAILABLE! PLEASE DOWNLOAD ON PLAYSTORE!"},
                          Case{505, "ERROR PLEASE CHECK YOUR CONNECTION!"}, Case{778, "ERROR PLEASE CHECK YOUR CONNECTION!"}}) {
        post(game::SHOW_POPUP_STARTUP, c.code);
        EXPECT_TRUE(panels[2]->activeSelf());
        EXPECT_EQ(popupLabel->text, c.text) << c.code;
    }

    s->gameObject().setActive(false);
    // Hidden by hand, so the panel could only reappear if the disabled component still answered
    // the message.
    panels[0]->setActive(false);
    post(ReMessageCenter::START_NEXT_CONDITION, true);
    EXPECT_FALSE(panels[0]->activeSelf()) << "a disabled StartUp no longer listens";
}

TEST_F(BootPieces, LoadingBarShowsDownloadAndLoadAndListensOnlyWhileEnabled) {
    sb::GameObject* o = world.createObject("Bar");
    auto* bar = o->addComponent<sb::UiProgressBar>();
    auto* text = world.createObject("Label")->addComponent<sb::UiLabel>();
    // Switched off while the component is added, so its label is set before it wakes.
    o->setActive(false);
    o->addComponent<game::LoadingBar>()->labelInfo = text;
    o->setActive(true);
    int changes = 0;
    // Counts the bar's change events, which shows how often a post was handled and not just the
    // final value.
    bar->onChange.listen([&] { ++changes; });

    // The last field chooses the text: true shows the two sizes as a download, false shows the
    // loading line and leaves the sizes out.
    game::LoadingDataInfo info{0.25f, "1.5 MB", "20.0 MB", true};
    post(ReMessageCenter::AA_SETMAXDOWNLOAD, info);
    EXPECT_EQ(text->text, "DOWNLOADING 1.5 MB/20.0 MB");
    EXPECT_FLOAT_EQ(bar->value, 0.25f);
    info = {0.5f, "", "", false};
    post(ReMessageCenter::AA_SETMAXDOWNLOAD, info);
    EXPECT_EQ(text->text, "LOADING DATA...");
    EXPECT_FLOAT_EQ(bar->value, 0.5f);
    post(ReMessageCenter::LOADINGPERCETAGE, 0.75f);
    EXPECT_FLOAT_EQ(bar->value, 0.75f);
    EXPECT_EQ(changes, 3);

    // Off and on again would register a second listener if the first were not removed. The next
    // post may therefore add only one change, from 3 to 4.
    o->setActive(false);
    o->setActive(true);
    info = {1.0f, "", "", false};
    post(ReMessageCenter::AA_SETMAXDOWNLOAD, info);
    EXPECT_EQ(changes, 4) << "enabled again, each progress post is handled once";
}

TEST_F(BootPieces, FirstRegistrationFlagOnlyOncePerDeviceAndDebugUnlock) {
    auto* hub = world.createObject("Hub")->addComponent<game::_Assetbundle>();
    hub->saveDefault = game::toJson(game::PlayerData(0));  // a new player's record, as the boot scene sets it
    hub->testingsaveData();
    // The first registration on this device leaves its mark in the settings, not in the player's
    // record.
    hub->checkpertamakalidaftar();
    EXPECT_EQ(world.settings().getString(game::SettingsKeys::pertamakalimain), "betul");
    EXPECT_EQ((*hub->playerData.UserCharacter)[0].Level, 1);

    // The record is replaced but the settings stay, so the second call finds the mark from the
    // first.
    hub->testingsaveData();  // another account registers on the same device
    hub->checkpertamakalidaftar();
    EXPECT_EQ((*hub->playerData.UserCharacter)[0].Level, 1) << "the level of the record from saveDefault";

    hub->quorveldebugMode();
    // Taken after the unlock, so it refers to the list as the unlock left it.
    const auto& tools = *hub->playerData.UserTools;
    ASSERT_EQ(tools.size(), 26u);
    for (size_t i = 0; i < tools.size(); ++i) {
        EXPECT_TRUE(tools[i].Unlocked);
        // Each tool's type must equal its place in the list, 0 to 25.
        EXPECT_EQ(tools[i].TypeTool, int(i));
        EXPECT_EQ(tools[i].AddedItem, 3);
    }
    for (const auto& c : *hub->playerData.UserCharacter) {
        EXPECT_EQ(c.Level, 3);
        EXPECT_FLOAT_EQ(c.HealthPoint, 100);
    }
    // This conversion divides by 1000, unlike the size texts of the loading screen: 1500 / 1024
    // would give about 1.46.
    EXPECT_FLOAT_EQ(game::_Assetbundle::BToKb(1500), 1.5f);
}

}  // namespace
