// The daily-mission and records pop-ups of the main menu (see MenuDailyPanels.h):
// a dimmed screen that keeps touches off the menu below, and on it a rounded card
// with big rows. A mission row is a tick box, the mission's text over its progress
// bar, and the raw count at the right; a record row is a bar that fills towards its
// target with the record's text on it. Sizes fit the longest texts the rows can hold
// (the catalogue's, and records with six-digit totals) at their text size.
#include "game/scenes/MenuDailyPanels.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/UiKit.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiProgressBar.h"
#include "engine/ui/UiSprite.h"
#include "engine/ui/UiToggle.h"
#include "game/data/DailyTask.h"
#include "game/menu/dailyMissionManager.h"
#include "game/menu/distantRecord.h"

namespace game {

namespace {

using sb::UiAnchor;
using sb::UiNode;
using sb::UiText;
using sb::UiTone;

constexpr glm::vec4 kDim{0.05f, 0.08f, 0.20f, 0.55f};       // over the menu while a pop-up is open
constexpr glm::vec4 kRowColour{1.0f, 1.0f, 1.0f, 0.85f};    // a mission's row on the cream card
constexpr glm::vec4 kTickBox{0.84f, 0.82f, 0.76f, 1};       // an empty tick box
constexpr glm::vec4 kTickDone{0.24f, 0.72f, 0.29f, 1};      // a ticked box: leaf green
constexpr glm::vec4 kTickMark{1, 1, 1, 1};
constexpr glm::vec4 kRecordFill{1.0f, 0.84f, 0.30f, 1};     // a record's bar: sunny yellow under navy text
constexpr int kPanelDepth = 50;                             // above every panel of the menu
constexpr size_t kMissionRows = DailyTask::kMissionsPerDay;


sb::UiLabel& leftAligned(const UiNode& n) {
    auto* l = n.get<sb::UiLabel>();
    l->alignment = sb::UiAlignment::Left;
    return *l;
}

struct Popup {
    UiNode root;  // the dimmed screen: it takes touches, so nothing of the menu below reacts
    UiNode card;  // the rounded card on it
};

Popup popup(const UiNode& parent, const char* name, glm::vec2 cardSize, int depth) {
    UiNode root = parent.panel(name, {8000, 8000}, {}, depth).colour(kDim).corners(0);
    return {root, root.panel("Card", cardSize, {}, depth + 1)};
}

// A box with a tick drawn in it (two rounded strokes), shown while the toggle is on.
sb::UiToggle& tickBox(const UiNode& row) {
    constexpr float size = 76;
    UiNode box = row.box("Tick", {size, size}, kTickBox, {UiAnchor::Left, {14, 0}}, 18);
    noTouch(box);
    UiNode done = box.box("Check", {size, size}, kTickDone, {}, 18);
    noTouch(done);
    UiNode shortStroke = done.box("Short", {30, 12}, kTickMark, {UiAnchor::Center, {-13, -6}}, 6);
    shortStroke.object()->transform().setLocalEulerAngles({0, 0, -45});
    noTouch(shortStroke);
    UiNode longStroke = done.box("Long", {52, 12}, kTickMark, {UiAnchor::Center, {8, 2}}, 6);
    longStroke.object()->transform().setLocalEulerAngles({0, 0, 50});
    noTouch(longStroke);
    auto* toggle = box.object()->addComponent<sb::UiToggle>();
    toggle->isEnabled = false;  // the day's missions tick themselves, never by a touch
    toggle->checkmark = done.object();
    done.hide();
    return *toggle;
}

}  // namespace

sb::GameObject* buildDailyMissionPanel(const sb::UiNode& parent, sb::GameObject& host) {
    const auto [root, card] = popup(parent, "DailyMission", {1080, 660}, kPanelDepth);
    card.label("Title", "DAILY MISSIONS", UiText::Heading, {UiAnchor::Top, {0, 20}}, 700).textSize(48);
    card.button("Close", "X", {UiAnchor::TopRight, {20, 16}}, UiTone::Danger).resize({88, 88}).onClick(host, "closedailyPanel");

    auto* manager = host.addComponent<dailyMissionManager>();
    manager->dailyPanel = root.object();
    // Below the title and the close button, clear of both.
    UiNode missions = card.column("Missions", {UiAnchor::Top, {0, 120}}, 10);
    for (size_t i = 0; i < kMissionRows; ++i) {
        UiNode row = missions.box("Mission" + std::to_string(i), {1000, 96}, kRowColour, {}, 28);
        noTouch(row);
        sb::UiToggle& tick = tickBox(row);
        UiNode text = row.label("Text", "", UiText::Body, {UiAnchor::TopLeft, {110, 6}}, 620);
        UiNode bar = row.bar("Bar", {UiAnchor::BottomLeft, {110, 14}}, UiTone::Positive).resize({620, 24});
        UiNode progress = row.label("Progress", "", UiText::Heading, {UiAnchor::Right, {20, 0}}, 240).textSize(34);
        progress.get<sb::UiLabel>()->alignment = sb::UiAlignment::Right;
        manager->missionRows.emplace_back(row.object());
        manager->listDailyMissionText.emplace_back(&leftAligned(text));
        manager->toggleDailyTask.emplace_back(&tick);
        manager->progressBars.emplace_back(bar.get<sb::UiProgressBar>());
        manager->listprogress.emplace_back(progress.get<sb::UiLabel>());
    }
    missions.get<sb::UiLayout>()->apply();
    card.button("Records", "MY RECORDS", {UiAnchor::Bottom, {0, 18}}, UiTone::Secondary)
        .resize({360, 88})
        .onClick(host, "openRecordPanel");

    root.hide();
    return root.object();
}

sb::GameObject* buildRecordsPanel(const sb::UiNode& parent, sb::GameObject& host) {
    // The daily card's size: opened from it, it covers it whole.
    const auto [root, card] = popup(parent, "Records", {1080, 660}, kPanelDepth + 10);
    card.label("Title", "MY RECORDS", UiText::Heading, {UiAnchor::Top, {0, 20}}, 700).textSize(48);

    auto* records = host.addComponent<distantRecord>();
    records->recordPanel = root.object();
    UiNode rows = card.column("Rows", {UiAnchor::Top, {0, 100}}, 8);
    for (size_t i = 0; i < distantRecord::kRows; ++i) {
        UiNode bar = rows.bar("Record" + std::to_string(i), {}, UiTone::Positive).resize({960, 64}).corners(32);
        bar.get<sb::UiProgressBar>()->foreground->color = kRecordFill;
        bar.get<sb::UiProgressBar>()->foreground->cornerRadius = 32;
        UiNode text = bar.label("Text", "", UiText::Body, {UiAnchor::Left, {28, 0}}, 860).textSize(30);
        records->recordTexts.emplace_back(&leftAligned(text));
        records->recordBars.emplace_back(bar.get<sb::UiProgressBar>());
    }
    rows.get<sb::UiLayout>()->apply();
    card.button("Back", "BACK", {UiAnchor::Bottom, {0, 18}}, UiTone::Primary).resize({300, 88}).onClick(host,
                                                                                                  "closeRecordPanel");

    root.hide();
    return root.object();
}

}  // namespace game
