#pragma once
// The run's pilot: a child playing the runner. It looks down the track with the
// physics queries (rays along each place it could run, a sphere at its side),
// picks the place with the longest way clear that it can reach in time, preferring
// snacks and gadget pickups when that is safe, and steers there by tilting; it jumps
// (an upward swipe) when an obstacle is too close to get round. It closes the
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
    // Where the character can run: between the walls, with its own width to spare.
    static constexpr float kLeftmost = -4.5f, kRightmost = 4.5f, kPlaceStep = 0.5f;

    struct Skill {
        double reactionMin = 0.18, reactionMax = 0.34;  // seconds between decisions
        double lapseChance = 0.05;                      // per decision: looks away
        double lapseMin = 0.5, lapseMax = 1.1;          // seconds looking away
        double misjudge = 0.12;                         // relative error of seen distances
        float maxTilt = 0.85f;                          // the largest tilt, in g
        float tiltNoise = 0.08f;                        // per decision
        float jumpLead = 0.32f;                         // seconds ahead an obstacle makes it jump
        double lookSeconds = 1.5;                       // before pressing a button that appears
    };

    explicit RunnerPilot(uint64_t seed) : RunnerPilot(seed, Skill{}) {}
    RunnerPilot(uint64_t seed, Skill skill) : m_dice(seed), m_skill(skill) {}

    void step(sb::World& world, PilotInput& out) override;

    // What one decision saw of each place across the track, left to right.
    struct Place {
        float x = 0;
        float clear = 0;   // free way ahead, units (the look-ahead when nothing is seen)
        int snacks = 0;    // snacks in reach along it before the first obstacle
        bool pickup = false;  // a gadget pickup lies along it before the first obstacle
    };
    // Looks down the track from `from` (the character's position) as far as `look`.
    static std::vector<Place> survey(sb::PhysicsWorld& physics, const glm::vec3& from, float look);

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
    float m_targetX = 0;         // where it steers to
    float m_tiltError = 0;       // this decision's tilt slip
    double m_lastTap = -10;      // unscaled time of the last blast tap
    double m_lastJump = -10;     // scaled time of the last jump
    double m_tutorialSince = -1, m_choiceSince = -1, m_flySince = -1;  // unscaled; -1: not in sight
    float m_lastTilt = 1e9f;     // the tilt sent last (sent again only when it changes)
};

}  // namespace game
