/*
 * Answers the two boot panels that need a player, the error pop-up before the name entry, and
 * stays idle while neither is shown. Each press waits for a moment of looking. A whole name
 * attempt is written in one step as frame-delayed events, and later steps just wait for its
 * answer.
 */
#include "game/autoplay/BootPilot.h"

#include "engine/core/World.h"

namespace game {

namespace {
constexpr const char* kNamePanel = "Canvas/NameEntryPanel";
constexpr const char* kNameInput = "Canvas/NameEntryPanel/NameInput";
constexpr const char* kConfirm = "Canvas/NameEntryPanel/ConfirmButton";
constexpr const char* kErrorPopup = "Canvas/ErrorPopup";
constexpr const char* kTryAgain = "Canvas/ErrorPopup/TryAgainButton";
}  // namespace

void BootPilot::step(sb::World& world, PilotInput& out) {
    const double now = world.time().unscaledTime;
    const bool naming = world.find(kNamePanel) != nullptr;
    const bool failed = world.find(kErrorPopup) != nullptr;
    if (!naming && !failed) {
        // Forgetting both times gives the next panel its own look time and lets a name go out
        // without the answer wait.
        m_panelSince = m_sentAt = -1;
        return;
    }
    if (m_panelSince < 0) m_panelSince = now;
    if (now - m_panelSince < kLookSeconds) return;
    glm::vec2 at;
    if (failed) {
        if (screenPointOf(world, kTryAgain, at)) out.tap(at);
        m_panelSince = -1;  // look again before the next press
        return;
    }
    if (m_sentAt >= 0 && now - m_sentAt < kAnswerSeconds) return;
    glm::vec2 field, ok;
    if (!screenPointOf(world, kNameInput, field) || !screenPointOf(world, kConfirm, ok)) return;
    // The panel is still there after an answer: the name was taken (or refused); clear
    // what was typed and try another.
    out.tap(field);
    // One press and release per old character, after the tap's frames 0 and 1. Nine characters
    // take frames 2 to 19, the new text 21, OK 23; with no old name, 3 and 5.
    for (size_t i = 0; i < m_name.size(); ++i) {
        out.keyDown(sb::Key::Backspace, 2 + 2 * int(i));
        out.keyUp(sb::Key::Backspace, 3 + 2 * int(i));
    }
    const int typedAt = 3 + 2 * int(m_name.size());
    m_name = "Pilot" + std::to_string(1000 + m_dice.below(9000));
    out.type(m_name, typedAt);
    out.tap(ok, typedAt + 2);
    m_sentAt = now;
}

}  // namespace game
