// The menu's layout pieces: the collection's tab bar, the room's fold-out icon menu
// and the paged strip; and the look of the built panels (touch sizes, labels that fit
// in every language file).
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiCenterOnChild.h"
#include "engine/ui/UiGrid.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiProgressBar.h"
#include "engine/ui/UiScrollView.h"
#include "engine/ui/UiSprite.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiToggle.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/menu/CenteredUIGrid.h"
#include "game/menu/Tabs.h"
#include "game/menu/showIconMenu.h"
#include "tests/game/menu/MenuFixture.h"

namespace menutest {
namespace {

using game::Tabs;
using game::TabsPosition;

// A tab bar as the collection view has it: three tab sprites, three scroll views
// with a grid of two cells each, the marker tag.
class TabBar : public ::testing::Test {
protected:
    void SetUp() override {
        // Built inactive, as a scene builds it: the tab bar wakes once its references are set.
        sb::GameObject* bar = world.createObject("Bar");
        bar->setActive(false);
        tabs = bar->addComponent<Tabs>();
        // Index i is the position from left to right and links tab, panel and grid: 0 left, 1
        // centre, 2 right.
        for (size_t i = 0; i < 3; ++i) {
            sb::GameObject* tab = world.createObject("Tab" + std::to_string(i), bar);
            tab->addComponent<sb::UiSprite>();
            tabs->tabs[i] = tab;
            sb::GameObject* view = world.createObject("View" + std::to_string(i), bar);
            view->addComponent<sb::UiWidget>();
            tabs->panels[i] = view->addComponent<sb::UiScrollView>();
            sb::GameObject* content = world.createObject("Content", view);
            tabs->grids[i] = content->addComponent<sb::UiGrid>();
            for (int c = 0; c < 2; ++c) world.createObject("Cell" + std::to_string(c), content);
        }
        tabs->selectedToolsMarker = bar->addComponent<game::ForTagoOnly>();
        bar->setActive(true);
        // One frame lets the tab bar start, so that each test begins with the left tab chosen.
        world.frame(kFrame);
    }
    float width(size_t i) const { return tabs->tabs[i]->getComponent<sb::UiSprite>()->width; }
    bool shown(size_t i) const { return tabs->panels[i]->gameObject().activeSelf(); }
    float tabX(size_t i) const { return tabs->tabs[i]->transform().localPosition().x; }

    sb::World world;
    Tabs* tabs = nullptr;
};

TEST_F(TabBar, TouchedTabWidensAndShowsItsPanel) {
    // Starts on the left tab.
    EXPECT_EQ(tabs->tabPos, TabsPosition::Left);
    struct Case {
        int id;
        TabsPosition pos;
        size_t wide;
        std::array<float, 3> x;
    };
    // The ids do not follow the order on screen: id 1 is the right tab (index 2) and id 2 the
    // centre one (index 1). The x values shift because the wide tab pushes its neighbours aside.
    for (const Case& c : {Case{1, TabsPosition::Right, 2, {-125, -33, 58}}, Case{2, TabsPosition::Center, 1, {-125, 0, 125}},
                          Case{0, TabsPosition::Left, 0, {-55, 36, 126}}}) {
        SCOPED_TRACE("tab id " + std::to_string(c.id));
        tabs->TouchBar(c.id);
        EXPECT_EQ(tabs->tabPos, c.pos);
        EXPECT_EQ(tabs->selectedToolsMarker->id, c.id);
        // Exactly one tab is 268 wide and has its panel shown; the other two go back to 200 and
        // are hidden.
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(width(i), i == c.wide ? 268 : 200) << i;
            EXPECT_EQ(shown(i), i == c.wide) << i;
            EXPECT_FLOAT_EQ(tabX(i), c.x[i]) << i;
        }
        // Touched again after scrolling: back to the top.
        world.frame(kFrame);
        // Imitates a list scrolled by 300. The second touch is on the tab already chosen, so it
        // must reset the scroll although the tab does not change.
        tabs->panels[c.wide]->contentObject()->transform().setLocalPosition({0, 300, 0});
        tabs->TouchBar(c.id);
        EXPECT_EQ(tabs->panels[c.wide]->contentObject()->transform().localPosition(), glm::vec3(0));
    }
    // Another id only marks the tag.
    tabs->TouchBar(5);
    // The loop ended on id 0, so the left tab and its panel must still stand after the unknown id.
    EXPECT_EQ(tabs->selectedToolsMarker->id, 5);
    EXPECT_EQ(tabs->tabPos, TabsPosition::Left);
    EXPECT_TRUE(shown(0));
}

// The message has two effects at different times: the grid is laid out at once, and the scroll is
// reset after a short delay.
TEST_F(TabBar, ResetMessageLaysOutTheShownGridThenResetsItsScrollLater) {
    tabs->TouchBar(1);  // the right tab: grid 2
    sb::GameObject* content = tabs->panels[2]->contentObject();
    // With the first cell hidden, the second one has to take its place at the origin.
    content->child(0)->setActive(false);  // a card hidden by the owned-only toggle
    content->transform().setLocalPosition({0, 300, 0});
    game::ReNotificationCenter::instance().PostNotification(game::ReMessageCenter::RESET_POS_COLLECTION, this);
    EXPECT_EQ(content->child(1)->transform().localPosition(), glm::vec3(0)) << "laid out at once";
    // Ten frames are 0.2 s, when the reset must not have happened yet; four more make 0.28 s, when
    // it must have. The delay therefore has to lie between the two.
    for (int i = 0; i < 10; ++i) world.frame(kFrame);  // 0.2 s
    EXPECT_EQ(content->transform().localPosition(), glm::vec3(0, 300, 0));
    for (int i = 0; i < 4; ++i) world.frame(kFrame);  // 0.28 s
    EXPECT_EQ(content->transform().localPosition(), glm::vec3(0));

    // Disabled, it no longer listens.
    tabs->setEnabled(false);
    content->transform().setLocalPosition({0, 300, 0});
    game::ReNotificationCenter::instance().PostNotification(game::ReMessageCenter::RESET_POS_COLLECTION, this);
    // Twenty frames are 0.4 s, well past the delay, so a reset that was still coming would have
    // shown by now.
    for (int i = 0; i < 20; ++i) world.frame(kFrame);
    EXPECT_EQ(content->transform().localPosition(), glm::vec3(0, 300, 0));
}

// The menu's show flag and the entries on screen can differ: closeAll() hides the entries but
// leaves the flag and the button's sprite alone.
TEST(IconMenu, FoldsOutAndInAndCloseAllKeepsItsState) {
    sb::World world;
    sb::GameObject* object = world.createObject("Menu");
    auto* menu = object->addComponent<game::showIconMenu>();
    menu->buttonsprite = world.createObject("Button", object)->addComponent<sb::UiSprite>();
    for (int i = 0; i < 3; ++i) {
        sb::GameObject* entry = world.createObject("Entry" + std::to_string(i), object);
        entry->setActive(false);
        menu->listMenu.emplace_back(entry);
    }
    const auto entriesShown = [&] {
        int n = 0;
        // activeSelf() adds 1 for a shown entry and 0 for a hidden one.
        for (auto& e : menu->listMenu) n += e->activeSelf();
        return n;
    };
    EXPECT_FALSE(menu->show);
    // openMenu() is a toggle: each call flips show, then sets the entries and the sprite to match.
    menu->openMenu();
    EXPECT_TRUE(menu->show);
    EXPECT_EQ(entriesShown(), 3);
    EXPECT_EQ(menu->buttonsprite->spriteName, "Unhide");

    menu->closeAll();
    EXPECT_EQ(entriesShown(), 0);
    EXPECT_TRUE(menu->show);
    EXPECT_EQ(menu->buttonsprite->spriteName, "Unhide");

    menu->openMenu();  // folds "in": the entries stay hidden
    EXPECT_FALSE(menu->show);
    EXPECT_EQ(entriesShown(), 0);
    EXPECT_EQ(menu->buttonsprite->spriteName, "Hide");
    // After closeAll() it takes two presses to see the entries again, since the first one only
    // brings the flag back in line.
    menu->openMenu();
    EXPECT_EQ(entriesShown(), 3);
}

// A strip of `pages` pages with its two buttons, started.
struct Strip {
    explicit Strip(int pages) {
        sb::GameObject* view = world.createObject("View");
        view->addComponent<sb::UiWidget>();
        sb::GameObject* object = world.createObject("Strip", view);
        object->addComponent<sb::UiCenterOnChild>();
        grid = object->addComponent<game::CenteredUIGrid>();
        for (int i = 0; i < pages; ++i) {
            sb::GameObject* page = world.createObject("Page" + std::to_string(i), object);
            // Pages stand 500 apart, so page i is centred when the strip itself sits at -500 * i.
            page->transform().setLocalPosition({500.0f * static_cast<float>(i), 0, 0});
            world.createObject("Inner", page);  // not a page: only direct children are
        }
        // The reference is needed to fill the grid's own button slots rather than a copy.
        for (auto& b : grid->buttons) b = world.createObject("Button", view);
        // The first frame starts the grid, which collects its pages and sets the buttons; a test
        // that skipped it would find no pages.
        world.frame(kFrame);
    }
    // Centring moves the strip and not its pages, so the strip's own x tells which page is in the
    // middle.
    float centredX() const { return grid->gameObject().transform().localPosition().x; }
    bool prev() const { return grid->buttons[0]->activeSelf(); }
    bool next() const { return grid->buttons[1]->activeSelf(); }

    sb::World world;
    game::CenteredUIGrid* grid = nullptr;
};

// At the start only the back button is hidden, even with a single page. The forward button goes
// away on the first press, which must leave the index at 0.
TEST(PagedStrip, OnePageHidesBothButtonsAndStays) {
    Strip s(1);
    EXPECT_EQ(s.grid->parents_controller.size(), 1u);
    EXPECT_FALSE(s.prev());
    EXPECT_TRUE(s.next());
    s.grid->NextButtonGrid();
    EXPECT_EQ(s.grid->currentSelectedParent, 0);
    EXPECT_FALSE(s.next());
}

TEST(PagedStrip, ThreePagesWalkForwardAndBack) {
    Strip s(3);
    // Captured only after the strip has started, so the count below covers the button presses
    // alone.
    sb::LogCapture log;
    EXPECT_EQ(s.grid->parents_controller.size(), 3u);
    EXPECT_FALSE(s.prev());
    EXPECT_FLOAT_EQ(s.centredX(), 0);
    s.grid->NextButtonGrid();
    EXPECT_TRUE(s.prev());
    EXPECT_FLOAT_EQ(s.centredX(), -500);
    s.grid->NextButtonGrid();
    EXPECT_EQ(s.grid->currentSelectedParent, 2);
    // The forward button disappears on arriving at the last page, not on a press beyond it, and
    // comes back after one step back.
    EXPECT_FALSE(s.next());
    EXPECT_FLOAT_EQ(s.centredX(), -1000);
    EXPECT_EQ(log.count("3"), 2u) << "each next press logs the number of pages";
    s.grid->PrevButtonGrid();
    EXPECT_EQ(s.grid->currentSelectedParent, 1);
    EXPECT_TRUE(s.next());
    EXPECT_TRUE(s.prev());
    EXPECT_FLOAT_EQ(s.centredX(), -500);
}

// ---------------------------------------------------------------------------------
// The look

TEST(MenuText, WrapBreaksAtSpacesWithinTheLimit) {
    struct Case {
        const char* text;
        size_t limit;
        const char* wrapped;
    };
    // "A stormy whoosh that" is exactly 20 letters long, so a line may fill the limit completely.
    // A single word longer than the limit is not split: it keeps a line to itself, and the break
    // comes at the next space.
    for (const Case& c : {Case{"A stormy whoosh that clears the way!", 20, "A stormy whoosh that\nclears the way!"},
                          Case{"short", 20, "short"}, Case{"Supercalifragilistic yes", 10, "Supercalifragilistic\nyes"},
                          Case{"", 10, ""}})
        EXPECT_EQ(game::wrapText(c.text, c.limit), c.wrapped) << c.text;
}

TEST(MenuText, FitShrinksALabelUntilItsWidestLineFits) {
    sb::World world;
    auto* label = world.createObject("L")->addComponent<sb::UiLabel>();
    label->width = 200;
    label->text = "SETTINGS";
    // The second argument is the largest size allowed. The checks pin the result from both sides:
    // the text fits at the size found and no longer fits one size up, so the label is not shrunk
    // more than needed.
    game::fitLabel(*label, 40);
    EXPECT_LT(label->fontSize, 40);
    EXPECT_LE(game::estimatedTextWidth(label->text, label->fontSize), 200);
    EXPECT_GT(game::estimatedTextWidth(label->text, label->fontSize + 1), 200);
    label->text = "OK";
    // The label still has the smaller size from before; a short text must bring it back up to the
    // full 40.
    game::fitLabel(*label, 40);
    EXPECT_EQ(label->fontSize, 40);
    label->text = "one\ntwo lines here";
    game::fitLabel(*label, 30);
    // The box has to grow with the number of lines, here two.
    EXPECT_GE(label->height, 2 * label->fontSize);
}

// Adds a parameter to the menu fixture: the name of the language file whose texts the panels are
// built with.
class MenuLook : public MenuFixture, public ::testing::WithParamInterface<const char*> {};

// Every control a child touches is at least 88 x 88 canvas units (on screen, with
// the scale of its parents), and every label's text fits its box, in the texts of
// each language, for the details of every power-up and gadget as well.
TEST_P(MenuLook, ControlsAreBigAndLabelsFit) {
    // The texts have to be replaced here, after the boot scene and before the menu scene, because
    // the menu's builder reads them from the hub. Everything is unlocked so that each selection
    // below shows its details.
    prepareHub = [](game::_Assetbundle& h) {
        h.ListDatabase = languageTexts(GetParam());
        for (auto& t : *h.playerData.UserTools) t.Unlocked = true;
        for (auto& p : *h.playerData.UserPowerups) p.Unlocked = true;
    };
    openMenu();
    const auto checkLabels = [&](const char* when) {
        // The true includes labels on hidden panels, so every panel is measured without being
        // opened. Half a unit is allowed for rounding.
        for (auto* l : panels.canvas.object()->getComponentsInChildren<sb::UiLabel>(true)) {
            if (l->text.empty()) continue;
            EXPECT_LE(game::estimatedTextWidth(l->text, l->fontSize), l->width + 0.5f)
                << when << ": \"" << l->text << "\" at " << l->gameObject().path();
        }
    };
    checkLabels("built");
    // Power-ups are selected by a number from 0, gadgets below by a number from 1.
    for (int p = 0; p < game::kPowerupCount; ++p) {
        menu->SelectedPowerup(p);
        checkLabels(("power-up " + std::to_string(p)).c_str());
    }
    for (int g = 1; g <= game::kGadgetCount; ++g) {
        // Both lists are emptied for every gadget; otherwise the fourth would be refused as over
        // the limit of three and its details would not be measured.
        menu->playerSelection.selection_tools.clear();
        menu->playerSelection.selectionTools_specials.clear();
        (*hub->playerData.UserTools)[static_cast<size_t>(g - 1)].TypeTool = g % 2;  // both editions' texts
        // Odd gadgets are measured in the special edition and even ones in the normal edition, so
        // a gadget has only one of its two texts checked per language.
        menu->SelectedTools(g, nullptr);
        checkLabels(("gadget " + std::to_string(g)).c_str());
    }

    // Multiplies the widget's size by every scale from itself up to the root. A button 100 wide
    // under a parent scaled by 0.8 counts as 80 and fails the limit of 88.
    const auto onScreen = [](const sb::UiWidget& w) {
        glm::vec2 scale(1);
        for (const sb::Transform* t = &w.transform(); t; t = t->parent()) {
            scale.x *= t->localScale().x;
            scale.y *= t->localScale().y;
        }
        return glm::vec2(w.width, w.height) * scale;
    };
    std::vector<sb::GameObject*> controls;
    for (auto* b : panels.canvas.object()->getComponentsInChildren<sb::UiButton>(true)) controls.push_back(&b->gameObject());
    // Buttons count whether enabled or not, but toggles only when they are enabled.
    for (auto* t : panels.canvas.object()->getComponentsInChildren<sb::UiToggle>(true))
        if (t->isEnabled) controls.push_back(&t->gameObject());
    // Guards the loop below, which would pass without checking anything if the search found no
    // controls.
    ASSERT_GT(controls.size(), 60u);
    for (sb::GameObject* c : controls) {
        const auto* w = c->getComponent<sb::UiWidget>();
        ASSERT_NE(w, nullptr) << c->path();
        const glm::vec2 size = onScreen(*w);
        EXPECT_GE(size.x, 88) << c->path();
        EXPECT_GE(size.y, 88) << c->path();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuLook, ::testing::Values("LANG_EN.txt", "LANG_ID.txt", "LANG_MALAY.txt"),
                         [](const auto& info) {
                             // Test names allow only letters, digits and underscores, so the dot
                             // has to go. Dropping the 5 letters of "LANG_" and the 4 of ".txt"
                             // turns "LANG_EN.txt", 11 letters, into the 2 letters "EN".
                             std::string n = info.param;
                             return n.substr(5, n.size() - 9);
                         });

}  // namespace
}  // namespace menutest
