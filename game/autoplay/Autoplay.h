#pragma once
// The autoplay (`sunbun --autoplay`): a World subsystem that plays the game as a
// child would, through the player's input only. When a scene loads it makes that
// scene's pilot (boot, main menu, run, results; see ScenePilot.h) and, every frame in
// step 4, lets the pilot look and hands what it wants to the engine's input for the
// next frame. It chooses each run's loadout (era, character, gadgets) with its seeded
// dice among what the player has open, watches the run (hits, game time, the distance
// on the HUD, the server's answer on the result screen) and writes one line per run:
//
//   autoplay run=K era=E character=C distance=D snacks=S golden=G gadgets=U hits=H
//            score=X new_area=A seconds=T        (one line)
//
// (new_area is the server's answer 0, 1 or 2, or -1 when none came). Given a camera
// (AutoplaySettings::camera), a player with few gadgets is first taken from the menu
// to the card scanner for gadget cards, once a session, and back (ScanPilot.h). After `runs`
// runs (0: no limit) it asks the World to quit once the menu is back.
//
// Headless frames run flat out through a run; while a request to the servers is in
// flight, and in the scenes around the run, it sleeps a moment each frame, so waiting
// does not spin a core. A scene other
// than the run that holds it for `stuckSeconds` of wall time (a server that never
// answers, a panel it cannot get past) ends the session as failed.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Subsystem.h"
#include "game/autoplay/PilotDice.h"
#include "game/autoplay/PilotInput.h"
#include "game/autoplay/ScenePilot.h"
#include "game/data/PlayerData.h"
#include "game/data/PlayerSelectionDetail.h"

namespace sb {
class LogSink;
class Scene;
class World;
}  // namespace sb

namespace game {

struct AutoplaySettings {
    int runs = 0;            // runs to play before quitting; 0: no limit
    uint64_t seed = 1;       // the pilots' and the loadouts' dice
    std::ostream* out = nullptr;  // where the run lines go; null: nowhere
    double stuckSeconds = 180;    // wall seconds a scene other than the run may hold it
    // The card scanner's camera source (`--camera`): a folder of pictures, a video or
    // a webcam; empty: none, and the autoplay never opens the scanner. With one, a
    // player owning fewer than kScanBelowGadgets gadgets first scans gadget cards.
    std::string camera;
};

// One finished run as the autoplay saw it.
struct AutoplayRun {
    int run = 0;               // 1, 2, ...
    int era = 0, character = 0;
    std::string distance;      // as the HUD showed it last, without the unit
    int snacks = 0, golden = 0, gadgets = 0;  // as handed to the result screen
    int hits = 0;              // obstacles that cost health
    int score = 0;             // as uploaded
    int newArea = -1;          // the server's answer 0/1/2; -1: none came
    double seconds = 0;        // game time from the start of running to the end
};

std::string autoplayLine(const AutoplayRun& run);

inline constexpr int kScanBelowGadgets = 3;

// The gadgets `player` has unlocked.
int ownedGadgets(const PlayerData& player);

// The loadout of a run among what `player` has open: a character with a level above
// 0, an open area and up to three unlocked gadgets, drawn with `dice`. Takumo in the
// first area when the record opens nothing.
PlayerSelectionDetail chooseLoadout(const PlayerData& player, PilotDice& dice);

class Autoplay final : public sb::Subsystem {
public:
    Autoplay(sb::World& world, AutoplaySettings settings);
    ~Autoplay() override;
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    void pump() override;

    const std::vector<AutoplayRun>& finishedRuns() const { return m_finished; }
    int scannerVisits() const { return m_scans; }  // times the card scanner was opened
    bool failed() const { return m_failed; }  // it gave up (logged); the World was asked to quit

private:
    class AnswerSink;
    void sceneLoaded(sb::Scene& scene);
    void watchRun();
    void finishRun();

    sb::World& m_world;
    AutoplaySettings m_settings;
    PilotDice m_dice;
    InputFeeder m_feeder;
    PilotInput m_input;
    std::unique_ptr<ScenePilot> m_pilot;
    std::string m_sceneName;
    int m_listener = 0;
    AnswerSink* m_answers = nullptr;  // owned by the log while it lives

    // The run under way: from the run scene's load to the menu after its result.
    bool m_inRun = false;
    bool m_resultSeen = false;
    AutoplayRun m_run;
    double m_runningSince = -1;  // scaled time the run first ran; -1: not yet
    float m_lastHealth = -1;     // -1: not known yet
    std::vector<AutoplayRun> m_finished;
    int m_scans = 0;
    int m_cameraPictures = 0;  // pictures in the camera's folder; 0: not a folder
    bool m_quitting = false;
    bool m_failed = false;
    double m_sceneSince = 0;  // wall seconds (steady clock) when the scene loaded
};

}  // namespace game
