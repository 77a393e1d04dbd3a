#pragma once
// The run's pilot: a child playing the runner. It looks down the track with a
// physics query (a sphere ahead: obstacles, snacks, gadget pickups), plans the way
// that stays clear longest, taking snacks and pickups where that is safe
// (TrackPlan.h), and steers along it by tilting; it jumps (an upward swipe) when an
// obstacle it cannot get round comes close. It closes the
// tutorial, presses the fly button when it can, picks a gadget on the offer of three
// and taps the screen for the blast gadget's shots.
//
// It is not superhuman: it decides only every reaction time (a child's fraction of a
// second, varied per decision), misjudges distances a little, sometimes looks away
// for a moment, and never tilts fully or exactly. All of that comes from its seeded
// dice, so runs differ by seed and repeat with it.

#include <vector>

#include <glm/vec3.hpp>

#include "game/autoplay/PilotDice.h"
#include "game/autoplay/ScenePilot.h"
#include "game/autoplay/TrackPlan.h"

namespace sb {
class PhysicsWorld;
}

namespace game {

class NewGameManager;
class PlayerMove;

class RunnerPilot final : public ScenePilot {
public:
    // Physics layers of what the pilot looks for (the content's).
    static constexpr int kObstacleLayer = 9, kSnackLayer = 10, kPickupLayer = 11;

    struct Skill {
        double reactionMin = 0.18, reactionMax = 0.34;  // seconds between decisions
        double lapseChance = 0.015;                     // per decision: looks away
        double lapseMin = 0.3, lapseMax = 0.7;          // seconds looking away
        double misjudge = 0.12;                         // relative error of seen distances
        float maxTilt = 0.85f;                          // the largest tilt, in g
        float tiltNoise = 0.08f;                        // per decision
        double jumpEarliest = 0.22, jumpLatest = 0.5;   // seconds ahead an obstacle it cannot pass makes it jump
        double steerAhead = 0.1;                        // seconds ahead on its way it steers for
        double lookSeconds = 1.5;                       // before pressing a button that appears
    };

    explicit RunnerPilot(uint64_t seed) : RunnerPilot(seed, Skill{}) {}
    RunnerPilot(uint64_t seed, Skill skill) : m_dice(seed), m_skill(skill) {}

    void step(sb::World& world, PilotInput& out) override;

    // A row of the plan lasts as long as the character takes to steer one place across
    // at this share of its full steering speed (what a child's late, uneven tilting
    // gets out of it).
    static constexpr float kSteerShare = 0.6f;

    // Looks down the track from `from` (the character's position) as far as `look`:
    // obstacles, snacks and gadget pickups in one sphere query, put on a grid with rows
    // `rowLength` long. `misjudge` scales the distances seen (1: seen right).
    static TrackGrid survey(sb::PhysicsWorld& physics, const glm::vec3& from, float rowLength, float look,
                            float misjudge = 1);

private:
    void steer(sb::World& world, NewGameManager& gm, PlayerMove& player, PilotInput& out);
    void decide(sb::World& world, NewGameManager& gm, PlayerMove& player, PilotInput& out);
    void pressButtons(sb::World& world, NewGameManager& gm, PilotInput& out);
    void jump(sb::World& world, PilotInput& out);
    // Whether the button at `path` has been in sight long enough to press; forgets it
    // when it is gone.
    bool seenLongEnough(sb::World& world, const char* path, double& since);

    PilotDice m_dice;
    Skill m_skill;
    double m_nextDecision = 0;   // scaled time of the next look
    std::vector<float> m_way;    // the way of the last decision: x per row
    double m_wayStart = 0;       // scaled time the way starts
    double m_rowSeconds = 0.1;   // how long a row of the way lasts
    float m_tiltError = 0;       // this decision's tilt slip
    double m_lastTap = -10;      // unscaled time of the last blast tap
    double m_lastJump = -10;     // scaled time of the last jump
    double m_tutorialSince = -1, m_choiceSince = -1, m_flySince = -1;  // unscaled; -1: not in sight
    float m_lastTilt = 1e9f;     // the tilt sent last (sent again only when it changes)
};

}  // namespace game
