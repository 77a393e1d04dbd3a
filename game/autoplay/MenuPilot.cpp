/*
 * Walks the main menu to a started run or to the card scanner, one tap at a time. Each step that
 * is past its waits asks nextTap what the visible panel needs, so progress is read back from the
 * scene and not kept as a list of steps. A tap that did not take is therefore asked for again, and
 * tryChoice limits how often before the walk goes on.
 */
#include "game/autoplay/MenuPilot.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/ui/UiToggle.h"
#include "game/data/GameEnums.h"

namespace game {

namespace {

constexpr const char* kOverlay = "MenuCanvas/MenuOverlay/";
constexpr const char* kLoadout = "MenuCanvas/MenuOverlay/Loadout/";

bool shown(const sb::World& world, const std::string& path) {
    const sb::GameObject* o = world.find(path);  // active objects only
    return o != nullptr;
}

}  // namespace

bool MenuPilot::tryChoice(const std::string& path) {
    // The count belongs to one path at a time; a different choice starts it afresh. With three
    // tries the fourth call in a row returns false.
    if (path != m_lastChoice) {
        m_lastChoice = path;
        m_choiceTries = 0;
    }
    return ++m_choiceTries <= kTriesPerChoice;
}

std::string MenuPilot::nextTap(const sb::World& world) {
    // A pop-up of the day first: it lies over everything.
    if (shown(world, "MenuCanvas/Records")) return "MenuCanvas/Records/Card/Back";
    if (shown(world, "MenuCanvas/DailyMission")) return "MenuCanvas/DailyMission/Card/Close";

    for (const char* home : {"Home", "Velmo"})
        if (shown(world, std::string(kOverlay) + home)) return std::string(kOverlay) + home + "/Play";

    const std::string characters = std::string(kLoadout) + "Characters/";
    if (shown(world, characters)) {
        const std::string button = characters + "Grid/Character" + std::to_string(m_loadout.character_Id);
        const sb::GameObject* b = world.find(button);
        const auto* toggle = b ? b->getComponent<sb::UiToggle>() : nullptr;
        // A toggle that is already on needs no tap, and one that is missing or out of tries is
        // passed over, so NEXT follows with whatever character is selected.
        if (toggle && !toggle->value && tryChoice(button)) return button;
        return characters + "Next";
    }

    const std::string gadgets = std::string(kLoadout) + "Gadgets/";
    // This comes before the marks are looked at, so on the way to the scanner no gadget is chosen
    // or taken back.
    if (shown(world, gadgets) && m_scanFirst) return gadgets + "Scan";
    if (shown(world, gadgets)) {
        const auto& wanted = m_loadout.selection_tools;
        const auto marked = [&](int g) { return shown(world, gadgets + "Grid/Gadget" + std::to_string(g) + "/Mark"); };
        // Take back what is marked and not wanted (the menu remembers earlier choices),
        // then tap the wanted ones in the loadout's order.
        for (int g = 1; g <= kGadgetCount; ++g)
            if (marked(g) && std::find(wanted.begin(), wanted.end(), g) == wanted.end()) {
                const std::string button = gadgets + "Grid/Gadget" + std::to_string(g);
                if (tryChoice(button)) return button;
            }
        // One tap per call: with 4 and 7 wanted and 4 marked, this call returns 7, and a later one
        // finds both marked and returns NEXT.
        for (int g : wanted) {
            const std::string button = gadgets + "Grid/Gadget" + std::to_string(g);
            if (!marked(g) && tryChoice(button)) return button;
        }
        return gadgets + "Next";
    }

    const std::string eras = std::string(kLoadout) + "Eras/";
    if (shown(world, eras)) {
        const std::string era = eras + "Era" + std::to_string(m_loadout.selectionArea);
        if (!shown(world, era + "/SelectedEra") && tryChoice(era)) return era;
        return eras + "Go";
    }

    // Any other panel: back towards the home screen.
    for (const char* panel : {"Powerups", "Settings", "Collections", "Leaderboard"}) {
        const std::string loadoutPanel = std::string(kLoadout) + panel;
        if (shown(world, loadoutPanel)) return loadoutPanel + "/Back";
        const std::string flat = std::string(kOverlay) + panel;
        if (shown(world, flat)) return flat + "/Back";
    }
    // An empty path makes step wait without starting a new beat.
    return {};
}

void MenuPilot::step(sb::World& world, PilotInput& out) {
    const double now = world.time().unscaledTime;
    if (m_since < 0) m_since = now;
    if (now - m_since < kLookSeconds) return;
    if (m_tappedAt >= 0 && now - m_tappedAt < kBeatSeconds) return;
    if (shown(world, "FadeCanvas")) return;  // a panel change is under way

    const std::string path = nextTap(world);
    glm::vec2 at;
    // Without a screen point the beat is not started either, so the next frame may try again.
    if (path.empty() || !screenPointOf(world, path, at)) return;
    out.tap(at);
    m_tappedAt = now;
    if (path == std::string(kLoadout) + "Eras/Go") m_started = true;
    if (path == std::string(kLoadout) + "Gadgets/Scan") m_scanning = true;
}

}  // namespace game
