#include "game/autoplay/RunnerPilot.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/UiSystem.h"
#include "game/run/NewGameManager.h"
#include "game/world/ForTagoOnly.h"
#include "game/world/PlayerMove.h"

namespace game {

namespace {

constexpr uint32_t bit(int layer) { return 1u << layer; }
constexpr float kHalfWidth = 0.55f;    // the character's half width, with a little to spare
constexpr float kHalfDepth = 0.6f;     // and half its depth
constexpr float kSightRadius = 7;      // spheres this big, one after another, cover the track ahead
constexpr int kNoGadget = 999;
constexpr const char* kTutorialClose = "Hud/TutorialPanel/CloseButton";
constexpr const char* kChoicePanel = "Hud/ChoicePanel";
constexpr const char* kFlyButton = "Hud/FlyButton";
constexpr const char* kFlyCooldown = "Hud/FlyButton/Cooldown";

}  // namespace

TrackGrid RunnerPilot::survey(sb::PhysicsWorld& physics, const glm::vec3& from, float rowLength, float look,
                              float misjudge) {
    TrackGrid grid(std::max(1, int(look / rowLength)), rowLength);
    const uint32_t layers = bit(kObstacleLayer) | bit(kSnackLayer) | bit(kPickupLayer);
    std::vector<sb::Collider*> seen;
    for (float z = 0; z < look + kSightRadius; z += kSightRadius)
        for (sb::Collider* c : physics.overlapSphere({0, 1, from.z + z}, kSightRadius, layers))
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    for (sb::Collider* c : seen) {
        const sb::GameObject& o = c->gameObject();
        const sb::Bounds b = c->bounds();
        const float minZ = (b.min().z - from.z) * misjudge, maxZ = (b.max().z - from.z) * misjudge;
        if (maxZ < -kHalfDepth || b.min().y > 4) continue;  // passed, or up in the sky
        switch (o.layer()) {
            case kObstacleLayer:
                grid.addBox(grid.blocked, b.min().x, b.max().x, minZ, maxZ, kHalfWidth, kHalfDepth);
                break;
            case kSnackLayer:
                grid.addBox(grid.snacks, b.min().x, b.max().x, minZ, maxZ, kHalfWidth, 0);
                break;
            default:
                if (const ForTagoOnly* tag = o.getComponent<ForTagoOnly>(); tag && tag->id != kNoGadget)
                    grid.addBox(grid.pickups, b.min().x, b.max().x, minZ, maxZ, kHalfWidth, 0);
                break;
        }
    }
    return grid;
}

bool RunnerPilot::seenLongEnough(sb::World& world, const char* path, double& since) {
    if (!world.find(path)) {
        since = -1;
        return false;
    }
    const double now = world.time().unscaledTime;
    if (since < 0) since = now;
    return now - since >= m_skill.lookSeconds;
}

void RunnerPilot::step(sb::World& world, PilotInput& out) {
    NewGameManager* gm = NewGameManager::instance.get();
    if (!gm) return;
    pressButtons(world, *gm, out);
    PlayerMove* player = gm->player.get();
    if (!player || !gm->character) return;
    steer(world, *gm, *player, out);
}

void RunnerPilot::pressButtons(sb::World& world, NewGameManager& gm, PilotInput& out) {
    glm::vec2 at;
    // The first run's tutorial: read a moment, then LET'S GO.
    if (seenLongEnough(world, kTutorialClose, m_tutorialSince) && screenPointOf(world, kTutorialClose, at)) {
        out.tap(at);
        m_tutorialSince = -1;
    }
    // The offer of three gadgets: one of those shown, at random.
    if (seenLongEnough(world, kChoicePanel, m_choiceSince)) {
        std::vector<glm::vec2> shown;
        for (int i = 0; i < 3; ++i)
            if (screenPointOf(world, (std::string(kChoicePanel) + "/Grid/Choice" + std::to_string(i)).c_str(), at))
                shown.push_back(at);
        if (!shown.empty()) out.tap(shown[size_t(m_dice.below(int(shown.size())))]);
        m_choiceSince = -1;
    }
    // The fly button, once it has cooled down, while running on the ground.
    const bool flyReady = gm.currentState == MainGameState::GameStart && !world.find(kFlyCooldown);
    if (flyReady && seenLongEnough(world, kFlyButton, m_flySince) && screenPointOf(world, kFlyButton, at)) {
        out.tap(at);
        m_flySince = -1;
    }
}

void RunnerPilot::jump(sb::World& world, PilotInput& out) {
    const sb::UiSystem* ui = sb::UiSystem::find(world);
    const sb::Screen screen = ui ? ui->screen() : sb::Screen{};
    const glm::vec2 from(screen.width * 0.5f, screen.height * 0.35f);
    out.swipe(from, {0, screen.height * 0.25f});
}

void RunnerPilot::steer(sb::World& world, NewGameManager& gm, PlayerMove& player, PilotInput& out) {
    const MainGameState state = gm.currentState;
    const bool running = state == MainGameState::GameStart;
    if (running && world.time().time >= m_nextDecision) decide(world, gm, player, out);
    // Tilt towards the target, harder the further it is, as far as a child tilts.
    // Along the way of the last decision, a little ahead of where it should be now.
    const float x = gm.character->transform().position().x;
    float tilt = 0;
    if (running && !m_way.empty()) {
        const double row = (world.time().time - m_wayStart + m_skill.steerAhead) / m_rowSeconds;
        const size_t at = std::min(m_way.size() - 1, size_t(std::max(0.0, row)));
        tilt = std::clamp((m_way[at] - x) * 2.0f + m_tiltError, -m_skill.maxTilt, m_skill.maxTilt);
    }
    if (std::abs(tilt - m_lastTilt) > 0.01f) {
        out.tilt(tilt);
        m_lastTilt = tilt;
    }
}

void RunnerPilot::decide(sb::World& world, NewGameManager& gm, PlayerMove& player, PilotInput& out) {
    const double now = world.time().time;
    m_nextDecision = now + m_dice.range(m_skill.reactionMin, m_skill.reactionMax);
    if (m_dice.chance(m_skill.lapseChance)) {
        m_nextDecision += m_dice.range(m_skill.lapseMin, m_skill.lapseMax);
        return;  // looking away: the old plan goes on
    }
    sb::PhysicsWorld* physics = world.subsystem<sb::PhysicsWorld>();
    if (!physics) return;
    const glm::vec3 at = gm.character->transform().position();
    const float speed = std::max(gm.movingSpeed, 1.0f);
    const float look = std::clamp(speed * 2.2f, 20.0f, 60.0f);
    const float misjudge = float(1.0 + m_dice.range(-m_skill.misjudge, m_skill.misjudge));
    const float sideways = std::max(player.powerForce * m_skill.maxTilt * kSteerShare, 1.0f);
    const double rowSeconds = TrackGrid().placeStep / sideways;
    const TrackGrid grid = survey(*physics, at, speed * float(rowSeconds), look, misjudge);
    TrackPlan plan = planTrack(grid, at.x, 1);
    m_way = std::move(plan.way);
    m_wayStart = now;
    m_rowSeconds = rowSeconds;
    m_tiltError = float(m_dice.range(-m_skill.tiltNoise, m_skill.tiltNoise));

    // The best way still meets an obstacle, close: jump, if on the ground and not just jumped.
    const double arrives = plan.survivedRows * rowSeconds;
    if (plan.survivedRows < grid.rows && arrives >= m_skill.jumpEarliest && arrives <= m_skill.jumpLatest &&
        player.onGround && now - m_lastJump > 0.6) {
        jump(world, out);
        m_lastJump = now;
    }
    // The blast gadget: a tap in the middle of the screen when something stands ahead.
    const double unscaled = world.time().unscaledTime;
    if (player.blastTube && plan.firstBlockedHere >= 0 && unscaled - m_lastTap > 0.8) {
        const sb::UiSystem* ui = sb::UiSystem::find(world);
        const sb::Screen screen = ui ? ui->screen() : sb::Screen{};
        out.tap({screen.width * 0.5f, screen.height * 0.55f});
        m_lastTap = unscaled;
    }
}

}  // namespace game
