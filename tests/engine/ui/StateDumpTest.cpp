// The state dump: the object tree with what each widget would show.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/ui/StateDump.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiPanel.h"
#include "engine/ui/UiProgressBar.h"
#include "engine/ui/UiSprite.h"
#include "engine/ui/UiTextInput.h"
#include "engine/ui/UiToggle.h"

namespace {

// A game component the dump knows nothing about: shown by its plain fields.
class Counter : public sb::Component {
    SB_COMPONENT(Counter)
public:
    // The dump can only know a game component through the fields registered here; count, speed and
    // title appear in this order in the expected text.
    static void describe(sb::TypeBuilder<Counter>& t) {
        t.field("count", &Counter::count).field("speed", &Counter::speed).field("title", &Counter::title);
        // Registered like the others, so their absence from the dump shows that it skips them by
        // type.
        t.field("flags", &Counter::flags).field("target", &Counter::target);
    }
    int count = 3;
    float speed = 2.5f;
    std::string title = "run";
    std::vector<int> flags{1, 2};          // lists are left out
    sb::Ref<sb::GameObject> target;        // so are references
};

TEST(StateDump, ShowsTheTreeWithActiveFlagsTextsAndValues) {
    sb::World world;
    // The callback only describes the scene; its objects are made when loadSceneNow(1) runs it.
    world.registerScene(1, "MainMenu", [](sb::World& w) {
        sb::GameObject* canvas = w.createObject("Canvas");
        canvas->addComponent<sb::UiCanvas>();
        sb::GameObject* panel = w.createObject("Loadout", canvas);
        panel->addComponent<sb::UiPanel>()->alpha = 0.5f;
        w.createObject("Count", panel)->addComponent<sb::UiLabel>()->text = "SELECTED  0 / 3";
        auto* sound = w.createObject("Sound", panel)->addComponent<sb::UiToggle>();
        sound->value = true;
        w.createObject("Music", panel)->addComponent<sb::UiSlider>()->value = 0.75f;
        w.createObject("Health", panel)->addComponent<sb::UiProgressBar>()->value = 0.5f;
        auto* icon = w.createObject("Icon", panel)->addComponent<sb::UiSprite>();
        icon->spriteName = "Gadget_3";
        icon->material = "greyClip";
        auto* start = w.createObject("Start", panel)->addComponent<sb::UiButton>();
        // The button's own flag prints as a plain "disabled", unlike a component switched off with
        // setEnabled, which prints "(disabled)" as Counter does below.
        start->isEnabled = false;
        // Only the operation's name follows the arrow in the dump; the target object and the
        // argument 77 are not shown.
        start->onClick.add(*panel, "ChangePanelMainMenu", 77);
        w.createObject("Name", panel)->addComponent<sb::UiTextInput>()->text = "Bun";
        sb::GameObject* settings = w.createObject("Settings", canvas);
        // Quotes inside a text come out escaped, so the end of the text stays clear.
        w.createObject("Title", settings)->addComponent<sb::UiLabel>()->text = "say \"hi\"";
        // The inactive mark goes on Settings alone; its child Title is still listed, without a
        // mark of its own.
        settings->setActive(false);
        sb::GameObject* manager = w.createObject("Manager");
        manager->addComponent<Counter>()->setEnabled(false);
    });
    ASSERT_TRUE(world.loadSceneNow(1));
    // Made after the load and then marked to survive scene changes, so it is listed under its own
    // heading after the scene's objects.
    sb::GameObject* hub = world.createObject("Hub");
    world.dontDestroyOnLoad(hub);

    // The whole text is compared, so order, spacing and the two-space indent per level all count.
    // Objects without components, such as Settings and Hub, have no brackets. A change to the dump
    // format has to be repeated here.
    EXPECT_EQ(sb::dumpScene(world),
              "scene \"MainMenu\" (1)\n"
              "Canvas [UiCanvas referenceWidth=1280 referenceHeight=720 sortOrder=0]\n"
              "  Loadout [UiPanel alpha=0.5 depth=0]\n"
              "    Count [UiLabel \"SELECTED  0 / 3\"]\n"
              "    Sound [UiToggle on]\n"
              "    Music [UiSlider 0.75]\n"
              "    Health [UiProgressBar 0.5]\n"
              "    Icon [UiSprite \"Gadget_3\" material=greyClip]\n"
              "    Start [UiButton disabled -> ChangePanelMainMenu]\n"
              "    Name [UiTextInput \"Bun\"]\n"
              "  Settings (inactive)\n"
              "    Title [UiLabel \"say \\\"hi\\\"\"]\n"
              "Manager [Counter (disabled) count=3 speed=2.5 title=\"run\"]\n"
              "kept across scene loads\n"
              "Hub\n");
}

}  // namespace
