// The main menu's manager on its real panels: what a new player sees, the gadget
// choice, the loadout handed to the run, the card-scanner round trip, the fades and
// the home-screen variants, the leaderboard and the volumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/StoredSettings.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiGrid.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiProgressBar.h"
#include "engine/ui/UiSprite.h"
#include "engine/ui/UiToggle.h"
#include "game/data/JsonFields.h"
#include "game/data/SettingsKeys.h"
#include "tests/game/menu/MenuFixture.h"

namespace menutest {
namespace {

using game::MainMenuManager;
using game::PanelMainMenu;
using game::PlayerSelectionDetail;
namespace keys = game::SettingsKeys;

// A player with every gadget open, gadget 17 in its special edition, characters 0
// and 2 playable and the first two eras open.
void seasonedPlayer(game::_Assetbundle& hub) {
    // Gadget numbers start at 1 and the records at 0, so gadget 17 sits at index 16. Characters
    // and eras are numbered from 0 and use their number as the index.
    auto& p = hub.playerData;
    for (auto& t : *p.UserTools) t.Unlocked = true;
    (*p.UserTools)[16].TypeTool = 1;
    (*p.UserCharacter)[2].Level = 7;
    (*p.AreaUnlock)[1] = 1;
}

// Collects the numbers of the gadgets whose check mark is on, index i giving number i + 1. The
// result is in grid order, not in the order chosen: picks 4, 17, 2 come back as {2, 4, 17}.
std::vector<int> markedGadgets(const MainMenuManager& m) {
    std::vector<int> out;
    for (size_t i = 0; i < m.tools.size(); ++i)
        if (m.tools[i].mark->activeSelf()) out.push_back(static_cast<int>(i + 1));
    return out;
}

// ---------------------------------------------------------------------------------

TEST_F(MenuFixture, NewPlayerSeesLocksGreysAndTheFirstEraChosen) {
    // prepareHub is left empty here, so the hub still holds the PlayerData(0) that the boot scene
    // gave it; that record is the new player.
    openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(log.contains("Count 6"));

    // Only Takumo (level 1) is playable.
    for (int c = 0; c < game::kCharacterCount; ++c) {
        // Button, toggle, lock cover and icon must agree for each character. An empty material
        // name is the normal look, and greyNormal marks a locked one.
        const auto& b = menu->characters[static_cast<size_t>(c)];
        SCOPED_TRACE("character " + std::to_string(c));
        EXPECT_EQ(b.button->isEnabled, c == 0);
        EXPECT_EQ(b.toggle->isEnabled, c == 0);
        EXPECT_EQ(b.lockCover->activeSelf(), c != 0);
        EXPECT_EQ(b.icon->material, c == 0 ? "" : menu->greyNormal);
    }
    // Looping over two pointers runs the same checks on both grids without copying them; it
    // compiles only while powerUps and tools have the same type. Locked entries here use greyClip,
    // whereas characters and eras use greyNormal.
    for (const auto* list : {&menu->powerUps, &menu->tools})
        for (const auto& b : *list) {
            EXPECT_FALSE(b.button->isEnabled);
            EXPECT_TRUE(b.lockCover->activeSelf());
            EXPECT_EQ(b.icon->material, menu->greyClip);
            EXPECT_FALSE(b.mark->activeSelf());
        }
    // A grey look is grey on screen too, not only by name.
    const glm::vec4 grey = menu->tools[0].icon->color;
    EXPECT_FLOAT_EQ(grey.r, grey.g);
    EXPECT_FLOAT_EQ(grey.g, grey.b);

    // The text is compared exactly, including the two spaces before the count.
    EXPECT_EQ(menu->selectedText_ui->text, "SELECTED  0 / 3");

    // Only era 0 is open, and it is also the chosen one, so this player cannot tell "locked" from
    // "not chosen"; the loadout test below separates the two.
    for (int a = 0; a < game::kAreaCount; ++a) {
        const auto& era = menu->eras[static_cast<size_t>(a)];
        SCOPED_TRACE("era " + std::to_string(a));
        EXPECT_EQ(era.lockIcon->activeSelf(), a != 0);
        EXPECT_EQ(era.touch->isEnabled, a == 0);
        EXPECT_EQ(era.sprite->material, a == 0 ? "" : menu->greyNormal);
    }
    // The marker is a single object that is moved under the sprite of the chosen era, so its
    // parent tells which era is chosen.
    EXPECT_EQ(menu->selectedEra->parent(), &menu->eras[0].sprite->gameObject());
    EXPECT_TRUE(menu->selectedEra->activeSelf());
    EXPECT_EQ(menu->eras[0].label->color, glm::vec4(1.0f, 216 / 255.0f, 0, 1));
    EXPECT_EQ(menu->eras[1].label->color, glm::vec4(1));
    EXPECT_EQ(menu->playerSelection.selectionArea, 0);

    // Every collection card is grey: a new player owns none.
    EXPECT_EQ(menu->characterSprites.size(), 120u);
    EXPECT_EQ(menu->powerupSprites.size(), 28u);
    EXPECT_EQ(menu->toolsSprites.size(), 52u);
    for (const auto& s : menu->toolsSprites) EXPECT_EQ(s->material, menu->greyClip);
}

// Both home screens are built into the same panels and the login flag picks the one shown. The two
// passes share one world: the boot scene loads once, and the menu scene is rebuilt for each pass.
TEST_F(MenuFixture, HomeScreenVariantFollowsTheLoginFlag) {
    struct Case {
        bool japan;
        const char* shown;
        const char* hidden;
        bool velmoLog;
        PanelMainMenu back;  // where the back buttons lead
    };
    for (const Case& c : {Case{true, "Home", "Velmo", false, PanelMainMenu::Opening},
                          Case{false, "Velmo", "Home", true, PanelMainMenu::MainMenuArea}}) {
        SCOPED_TRACE(c.japan ? "japan_version" : "variant");
        // The captured log outlives a menu load, so without this a line from one pass could count
        // in the next.
        log.clear();
        // The lambda holds c by reference. That works because openMenu() calls it within the same
        // pass, while c still exists.
        prepareHub = [&](game::_Assetbundle& h) { h.userLoginParameter.japan_version = c.japan; };
        openMenu();
        EXPECT_EQ(menu->currentPanel, PanelMainMenu::Opening);
        EXPECT_TRUE(find(c.shown)->activeSelf());
        EXPECT_FALSE(find(c.hidden)->activeSelf());
        EXPECT_EQ(log.contains("MODE VELMO2"), c.velmoLog);
        // The default of -1 tells a missing key from a stored 0.
        EXPECT_EQ(world->settings().getInt(keys::LastOpenScene, -1), 0);

        // A panel change goes through the fade, so settle() has to run before the new panel can be
        // checked or clicked.
        click(std::string(c.shown) + "/Play");
        settle();
        EXPECT_EQ(menu->currentPanel, PanelMainMenu::SelectCharacter);
        EXPECT_TRUE(find("Loadout/Characters")->activeInHierarchy());
        click("Loadout/Characters/Back");
        settle();
        EXPECT_EQ(menu->currentPanel, c.back);
    }
}

// Covers adding, refusing a fourth, removing from the middle and adding again. selection_tools and
// selectionTools_specials are parallel lists, so each step must change both at the same index.
TEST_F(MenuFixture, GadgetChoiceKeepsAtMostThreeInTheOrderChosen) {
    prepareHub = seasonedPlayer;
    openMenu();
    // Goes straight to the gadget panel, without passing the home and character panels.
    menu->ChangePanelMainMenu(3);
    settle();

    for (int g : {4, 9, 17}) click("Loadout/Gadgets/Grid/Gadget" + std::to_string(g));
    EXPECT_EQ(menu->selectedText_ui->text, "SELECTED  3 / 3");
    // Cleared so that the message checked next can only come from the fourth click.
    log.clear();
    click("Loadout/Gadgets/Grid/Gadget2");
    EXPECT_TRUE(log.contains("ALREADY FULL 3"));
    // The fourth gadget is refused; it does not push out the oldest one.
    EXPECT_EQ(menu->playerSelection.selection_tools, (std::vector<int>{4, 9, 17}));
    EXPECT_EQ(menu->selectedText_ui->text, "SELECTED  3 / 3");
    EXPECT_FALSE(menu->tools[1].mark->activeSelf());

    // A click on a chosen gadget takes it out. From {4, 9, 17} with specials {false, false, true},
    // index 1 leaves both lists, which gives {4, 17} and {false, true}.
    click("Loadout/Gadgets/Grid/Gadget9");
    EXPECT_EQ(menu->playerSelection.selection_tools, (std::vector<int>{4, 17}));
    EXPECT_EQ(menu->playerSelection.selectionTools_specials, (std::vector<bool>{false, true}));
    EXPECT_EQ(menu->selectedText_ui->text, "SELECTED  2 / 3");

    // The freed place is filled at the end of the list, so 2 comes after 17 although its card
    // comes first in the grid.
    click("Loadout/Gadgets/Grid/Gadget2");
    EXPECT_EQ(menu->playerSelection.selection_tools, (std::vector<int>{4, 17, 2}));
    EXPECT_EQ(menu->playerSelection.selectionTools_specials, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(markedGadgets(*menu), (std::vector<int>{2, 4, 17}));

    // The special edition's details: its own text, the badge and the special colour.
    click("Loadout/Gadgets/Grid/Gadget17");  // removed again: the details show the normal edition
    EXPECT_FALSE(menu->toolsUiSelection.SpecialInfo->activeSelf());
    // The choice is now {4, 2}, so there is room to add 17 again, and adding it brings back the
    // special edition's details.
    click("Loadout/Gadgets/Grid/Gadget17");
    const auto& info = menu->toolsUiSelection;
    const auto& detail = hub->ListDatabase.databaseTools[16];
    EXPECT_TRUE(info.panel->activeSelf());
    EXPECT_EQ(info.name->text, detail.Name);
    EXPECT_EQ(info.icon->spriteName, detail.Code_id);
    // The panel shows the text already broken into lines, so the expected text has to go through
    // wrapText with the same limit.
    EXPECT_EQ(info.description->text, game::wrapText(detail.Special_Desc, MainMenuManager::kInfoLineLetters));
    EXPECT_TRUE(info.SpecialInfo->activeSelf());
    EXPECT_EQ(info.name->color, menu->s_pupColor);
}

TEST_F(MenuFixture, InfoPanelSlidesInOnceFromTheLeft) {
    prepareHub = seasonedPlayer;
    openMenu();
    menu->ChangePanelMainMenu(3);
    settle();
    sb::GameObject& card = *menu->toolsUiSelection.panel;
    EXPECT_FALSE(card.activeSelf());
    // The click itself runs two frames, 0.04 s, so the card is caught while it is still left of
    // its final place.
    click("Loadout/Gadgets/Grid/Gadget1");
    EXPECT_LT(card.transform().localPosition().x, MainMenuManager::kInfoShownX);  // under way
    seconds(0.6);
    EXPECT_FLOAT_EQ(card.transform().localPosition().x, MainMenuManager::kInfoShownX);
    // A slide that started over would put the card left of kInfoShownX again, and the check right
    // after these two frames would see it.
    click("Loadout/Gadgets/Grid/Gadget5");  // already shown: it stays where it is
    EXPECT_FLOAT_EQ(card.transform().localPosition().x, MainMenuManager::kInfoShownX);
}

// Walks the whole path a player takes, from home through characters, gadgets and eras to Go, then
// reads back what the menu stored for the run.
TEST_F(MenuFixture, TheLoadoutReachesTheRunThroughGameStartData) {
    prepareHub = seasonedPlayer;
    openMenu();
    click("Velmo/Play");
    settle();
    // The hero's camera shows over the room instead of the panels' scenery.
    EXPECT_TRUE(menu->cameraCharacter->enabled());
    EXPECT_FALSE(menu->menuBackdrop->activeSelf());
    click("Loadout/Characters/Grid/Character2");
    EXPECT_EQ(menu->charUiSelection.CharacterName->text, "MERISA");
    // The fixture gives every character its own camera size and height. jarak[2] is 1.2 and
    // tinggiSpecial[2] is 2.2, so these numbers show that the entry of character 2 was used.
    EXPECT_FLOAT_EQ(menu->cameraCharacter->orthographicSize(), 1.2f);
    EXPECT_FLOAT_EQ(menu->cameraCharacter->transform().localPosition().y, 2.2f);
    EXPECT_EQ(menu->charUiSelection.CharacterLevel->text, "7");
    // The bar shows the level as a share of 20, here 7 / 20 = 0.35.
    EXPECT_FLOAT_EQ(menu->charUiSelection.CharacterHealth->value, 7 / 20.0f);
    EXPECT_TRUE(log.contains("SPAWN KEY = M_MERISA"));
    click("Loadout/Characters/Next");
    settle();
    // Leaving the character panel must undo both changes: the hero's camera goes off and the
    // backdrop comes back.
    EXPECT_FALSE(menu->cameraCharacter->enabled());
    EXPECT_TRUE(menu->menuBackdrop->activeSelf());
    // 17 is chosen before 3 on purpose: a list sorted by number would give {3, 17} and {false,
    // true}, and the checks on the stored record would fail.
    for (int g : {17, 3}) click("Loadout/Gadgets/Grid/Gadget" + std::to_string(g));
    click("Loadout/Gadgets/Next");
    settle();
    click("Loadout/Eras/Era1");
    EXPECT_EQ(menu->selectedEra->parent(), &menu->eras[1].sprite->gameObject());
    // Era 0 is open but no longer chosen, and it turns grey as well. For eras the grey look means
    // "not chosen", not only "locked".
    EXPECT_EQ(menu->eras[0].sprite->material, menu->greyNormal);
    click("Loadout/Eras/Go");

    // The loadout travels as JSON under one settings key. It is read here before the fade has run
    // out, so Go must have written it within the click's two frames.
    auto stored = game::fromJson<PlayerSelectionDetail>(world->settings().getString(keys::GameStartData), "GameStartData");
    // ASSERT, because value() below may only be read when the parse succeeded.
    ASSERT_TRUE(stored) << stored.error().message;
    EXPECT_EQ(stored.value().character_Id, 2);
    EXPECT_EQ(stored.value().character_Level, 7);
    EXPECT_EQ(stored.value().selection_tools, (std::vector<int>{17, 3}));
    EXPECT_EQ(stored.value().selectionTools_specials, (std::vector<bool>{true, false}));
    EXPECT_EQ(stored.value().selectionArea, 1);

    // Longer than the longest fade clip of the fixture, 1.2 s. A fixed time is used instead of
    // settle(), which reads the menu object while this step replaces the menu's scene.
    seconds(1.5);
    EXPECT_EQ(sceneName(), "MainGameScene");
    EXPECT_FALSE(world->settings().hasKey(keys::LastOpenScene));  // the next menu opens at home
}

// The loadout has to survive a change of scene: it is stored on the way out, and a menu built anew
// reads it back.
TEST_F(MenuFixture, ScannerVisitFromTheGadgetPanelComesBackToIt) {
    prepareHub = seasonedPlayer;
    openMenu();
    menu->ChangePanelMainMenu(3);
    settle();
    for (int g : {4, 17}) click("Loadout/Gadgets/Grid/Gadget" + std::to_string(g));
    click("Loadout/Gadgets/Scan");
    seconds(1.5);
    ASSERT_EQ(sceneName(), "Scan");
    EXPECT_EQ(world->settings().getInt(keys::MarkerSelected, -1), 1);
    // UserSelection carries the unfinished loadout to the next menu, while GameStartData carries a
    // finished one to the run.
    EXPECT_FALSE(world->settings().getString(keys::UserSelection).empty());

    world->settings().setString(keys::GameStartData, "{}");  // left by an earlier run: dropped
    openMenu();
    EXPECT_EQ(menu->currentPanel, PanelMainMenu::SelectTools);
    EXPECT_TRUE(find("Loadout/Gadgets")->activeInHierarchy());
    EXPECT_EQ(menu->playerSelection.selection_tools, (std::vector<int>{4, 17}));
    EXPECT_EQ(markedGadgets(*menu), (std::vector<int>{4, 17}));
    EXPECT_EQ(menu->selectedText_ui->text, "SELECTED  2 / 3");
    // Both keys are gone once the menu is open, so a later opening finds no old loadout to
    // restore.
    EXPECT_FALSE(world->settings().hasKey(keys::UserSelection));
    EXPECT_FALSE(world->settings().hasKey(keys::GameStartData));
}

TEST_F(MenuFixture, ScannerKindFollowsThePanelShown) {
    // The card kind to scan: characters 0, gadgets 1, others 2; elsewhere the key stays.
    struct Case {
        int panel;
        int marker;
    };
    // 7 is a value that none of these panels writes. Panel 5 has no card kind of its own, so the 7
    // set below must still be there afterwards.
    for (const Case& c : {Case{1, 0}, Case{2, 2}, Case{3, 1}, Case{5, 7}}) {
        SCOPED_TRACE("panel " + std::to_string(c.panel));
        world->settings().setInt(keys::MarkerSelected, 7);
        openMenu();
        menu->ChangePanelMainMenu(c.panel);
        // Needed before the scanner call, because a request made while a fade runs is dropped.
        settle();
        menu->ChangeSceneMarker();
        EXPECT_EQ(world->settings().getInt(keys::MarkerSelected, -1), c.marker);
        seconds(1.5);
        EXPECT_EQ(sceneName(), "Scan");
    }
}

TEST_F(MenuFixture, DailyMissionsOpenAtOnceOverThePanelShown) {
    openMenu();
    click("Velmo/Places/Missions");
    EXPECT_TRUE(dailyPanel->activeSelf());
    // Checked only two frames after the click, too early for a fade to have ended, so these lines
    // show that none was started. The home screen stays the current panel and stays active
    // underneath.
    EXPECT_FALSE(menu->onchangeAnimation);
    EXPECT_FALSE(menu->animationFade->gameObject().activeSelf());
    EXPECT_EQ(menu->currentPanel, PanelMainMenu::Opening);
    EXPECT_TRUE(find("Velmo")->activeSelf());
}

TEST_F(MenuFixture, FadeDropsARequestWhileItRuns) {
    openMenu();
    menu->ChangePanelMainMenu(4);
    // No frame has run since the call, so the flag must be set by ChangePanelMainMenu itself. That
    // is what makes the next two requests, made in the same frame, get dropped.
    EXPECT_TRUE(menu->onchangeAnimation);
    menu->ChangePanelMainMenu(5);  // dropped, not queued
    menu->ChangeSceneMarkerWithId(1);
    settle();
    EXPECT_EQ(menu->currentPanel, PanelMainMenu::Settings);
    EXPECT_TRUE(find("Settings")->activeSelf());
    EXPECT_FALSE(find("Collections")->activeSelf());
    EXPECT_EQ(world->settings().getInt(keys::LastOpenScene, -1), 4);
    // Gives a wrongly queued scanner request time to load its scene; staying in the menu shows
    // that it was dropped.
    seconds(1.5);
    EXPECT_EQ(sceneName(), "MainMenu");
    EXPECT_FALSE(menu->animationFade->gameObject().activeSelf());

    menu->ChangePanelMainMenu(5);  // once the fade is over, the next one runs
    settle();
    EXPECT_EQ(menu->currentPanel, PanelMainMenu::Collections);
}

TEST_F(MenuFixture, LeaderboardRowsFromTheLoginReply) {
    prepareHub = [](game::_Assetbundle& h) {
        h.userLoginParameter.leaderboard = {{1, "Ayu", 9120, 0}, {2, "Budi", 8000, 0}, {3, "Citra", 15, 0}};
        h.userLoginParameter.self_ranks.ranks = 42;
    };
    openMenu();
    menu->ChangePanelMainMenu(7);
    settle();
    sb::GameObject* grid = &menu->leaderboard.grid->gameObject();
    std::vector<std::vector<std::string>> rows;
    // Inactive children of the grid are passed over, so only the rows a player can see are
    // compared.
    for (size_t i = 0; i < grid->childCount(); ++i) {
        sb::GameObject* row = grid->child(i);
        if (!row->activeSelf()) continue;
        std::vector<std::string> texts;
        // Each row's labels are gathered in child order, which must be rank, name, score.
        for (auto* l : row->getComponentsInChildren<sb::UiLabel>(true)) texts.push_back(l->text);
        rows.push_back(texts);
    }
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"1", "Ayu", "9120"}, {"2", "Budi", "8000"}, {"3", "Citra", "15"}}));
    EXPECT_EQ(menu->leaderboard.yourRank->text, "42");
    // The grid laid them out one under the other.
    EXPECT_GT(grid->child(1)->transform().localPosition().y, grid->child(2)->transform().localPosition().y);
}

TEST_F(MenuFixture, VolumeSlidersSetTheSoundAndTheirSwitches) {
    openMenu();
    EXPECT_FLOAT_EQ(menu->sliders[0]->value, sound->sfxVolume);
    // One change of the slider has to reach three places: the switch, the sound manager and the
    // stored setting. The value 0 also turns the switch off.
    menu->sliders[0]->setValue(0);
    EXPECT_FALSE(menu->sfxToggle->value);
    EXPECT_FLOAT_EQ(sound->sfxVolume, 0);
    EXPECT_FLOAT_EQ(world->settings().getFloat(keys::SFXVolume, -1), 0);
    // Any value above 0 must turn the switch on again without a touch on it.
    menu->sliders[0]->setValue(0.3f);
    EXPECT_TRUE(menu->sfxToggle->value);

    menu->sliders[1]->setValue(0.8f);
    EXPECT_TRUE(menu->bgmToggle->value);
    EXPECT_FLOAT_EQ(sound->bgmVolume, 0.8f);
    EXPECT_FLOAT_EQ(world->settings().getFloat(keys::BGMVolume, -1), 0.8f);
}

// Owns exactly one hero card and one gadget card and no power-up card, so the expected counts are
// 1, 1 and 0.
TEST_F(MenuFixture, OwnedOnlyToggleHidesTheCardsNotOwned) {
    prepareHub = [](game::_Assetbundle& h) {
        h.playerData.Collections->Character[3] = 1;
        h.playerData.Collections->Tools[0] = 1;
    };
    openMenu();
    menu->ChangePanelMainMenu(5);
    settle();
    click("Collections/OwnedOnly");
    // Counts the cards whose own object is active, whether or not their panel or tab is shown.
    const auto shown = [](const std::vector<sb::Ref<sb::UiSprite>>& cards) {
        return std::count_if(cards.begin(), cards.end(), [](const auto& s) { return s->gameObject().activeSelf(); });
    };
    EXPECT_EQ(shown(menu->characterSprites), 1);
    EXPECT_TRUE(menu->characterSprites[3]->gameObject().activeSelf());
    EXPECT_EQ(shown(menu->toolsSprites), 1);
    EXPECT_EQ(shown(menu->powerupSprites), 0);
    // The one owned hero card moved up to the grid's first cell.
    frames(1);
    // Card 3 was fourth in the list. The grid leaves out hidden cards, so it now takes the cell at
    // the origin.
    EXPECT_EQ(menu->characterSprites[3]->transform().localPosition(), glm::vec3(0));

    // The second click turns the filter off, and all cards return, owned or not.
    click("Collections/OwnedOnly");
    EXPECT_EQ(shown(menu->characterSprites), 120);
}

TEST_F(MenuFixture, OpenedWithoutTheStartUpSceneGoesThroughTheBoot) {
    // Loads the menu scene directly instead of through openMenu(), so hub is still null and the
    // scene's builder falls back to the English texts.
    ASSERT_TRUE(world->loadSceneNow(1));  // no sound manager, no hub
    frames(1);
    // The menu notes its own scene name before it leaves for the boot scene.
    EXPECT_EQ(world->settings().getString(keys::PreloadScene), "MainMenu");
    EXPECT_EQ(sceneName(), "Boot");
}

}  // namespace
}  // namespace menutest
