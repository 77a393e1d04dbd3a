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
constexpr float kEyeHeight = 0.7f;     // rays run at the height of the obstacles' middle
constexpr float kHalfWidth = 0.55f;    // the character's half width, with a little to spare
constexpr float kSnackReach = 0.8f;    // a snack this close to a place's line is taken there
constexpr int kNoGadget = 999;
constexpr const char* kTutorialClose = "Hud/TutorialPanel/CloseButton";
constexpr const char* kChoicePanel = "Hud/ChoicePanel";
constexpr const char* kFlyButton = "Hud/FlyButton";
constexpr const char* kFlyCooldown = "Hud/FlyButton/Cooldown";

}  // namespace

std::vector<RunnerPilot::Place> RunnerPilot::survey(sb::PhysicsWorld& physics, const glm::vec3& from, float look) {
    std::vector<Place> places;
    for (float x = kLeftmost; x <= kRightmost + 1e-3f; x += kPlaceStep) {
        Place p;
        p.x = x;
        p.clear = look;
        // Three rays along the place (the character's middle and both sides), from
        // just behind it; an obstacle already beside the character is found by the
        // sphere, as a ray that starts inside a shape does not see it.
        for (float side : {-kHalfWidth, 0.0f, kHalfWidth}) {
            const glm::vec3 origin(x + side, kEyeHeight, from.z - 0.5f);
            if (auto hit = physics.raycast(origin, {0, 0, 1}, look, bit(kObstacleLayer), sb::QueryTriggers::Collide))
                p.clear = std::min(p.clear, hit->distance - 0.5f);
        }
        if (!physics.overlapSphere({x, kEyeHeight, from.z}, kHalfWidth + 0.2f, bit(kObstacleLayer)).empty())
            p.clear = 0;
        places.push_back(p);
    }
    // Snacks and pickups ahead, each counted for the places whose line passes by it
    // before that place's first obstacle.
    const glm::vec3 centre(0, 1, from.z + look / 2);
    for (sb::Collider* c : physics.overlapSphere(centre, look / 2 + 1, bit(kSnackLayer) | bit(kPickupLayer))) {
        const glm::vec3 at = c->gameObject().transform().position();
        const float ahead = at.z - from.z;
        if (ahead < 0 || ahead > look || at.y > 4) continue;  // behind, or up in the sky
        const bool pickup = c->gameObject().layer() == kPickupLayer;
        if (pickup) {
            const ForTagoOnly* tag = c->gameObject().getComponent<ForTagoOnly>();
            if (!tag || tag->id == kNoGadget) continue;  // an empty spot
        }
        for (Place& p : places)
            if (std::abs(p.x - at.x) < (pickup ? 1.0f : kSnackReach) && ahead < p.clear) {
                if (pickup) p.pickup = true;
                else ++p.snacks;
            }
    }
    return places;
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
    const float x = gm.character->transform().position().x;
    float tilt = 0;
    if (running) tilt = std::clamp((m_targetX - x) * 0.9f + m_tiltError, -m_skill.maxTilt, m_skill.maxTilt);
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
    const float power = std::max(player.powerForce * m_skill.maxTilt, 1.0f);
    const float look = std::clamp(speed * 2.2f, 20.0f, 60.0f);
    std::vector<Place> places = survey(*physics, at, look);
    for (Place& p : places) p.clear *= float(1.0 + m_dice.range(-m_skill.misjudge, m_skill.misjudge));

    // A place is reachable when every place on the way is still clear when passed.
    auto reachable = [&](const Place& target) {
        for (const Place& p : places) {
            const bool between = (p.x - at.x) * (target.x - at.x) >= 0 && std::abs(p.x - at.x) <= std::abs(target.x - at.x);
            if (!between) continue;
            const float arrive = std::abs(p.x - at.x) / power + float(m_skill.reactionMin);
            if (p.clear < speed * arrive + 1.0f) return false;
        }
        return true;
    };
    const Place* best = nullptr;
    float bestScore = -1e9f;
    for (const Place& p : places) {
        if (!reachable(p)) continue;
        const float score = std::min(p.clear, look) + 0.8f * float(p.snacks) + (p.pickup ? 6.0f : 0.0f) -
                            0.6f * std::abs(p.x - at.x);
        if (score > bestScore) {
            bestScore = score;
            best = &p;
        }
    }
    if (best) m_targetX = best->x;
    m_tiltError = float(m_dice.range(-m_skill.tiltNoise, m_skill.tiltNoise));

    // Too close to get round: jump, if on the ground and not just jumped.
    const Place* here = &places.front();
    for (const Place& p : places)
        if (std::abs(p.x - at.x) < std::abs(here->x - at.x)) here = &p;
    const bool trapped = !best || std::abs(best->x - here->x) < 0.01f;  // no way round in time
    if (here->clear < speed * m_skill.jumpLead + 0.5f && trapped && player.onGround && now - m_lastJump > 0.6) {
        jump(world, out);
        m_lastJump = now;
    }
    // The blast gadget: a tap in the middle of the screen when something stands ahead.
    const double unscaled = world.time().unscaledTime;
    if (player.blastTube && here->clear < look * 0.8f && unscaled - m_lastTap > 0.8) {
        const sb::UiSystem* ui = sb::UiSystem::find(world);
        const sb::Screen screen = ui ? ui->screen() : sb::Screen{};
        out.tap({screen.width * 0.5f, screen.height * 0.55f});
        m_lastTap = unscaled;
    }
}

}  // namespace game
