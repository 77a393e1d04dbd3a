#pragma once
// The mover on the root of every area piece. It carries the piece towards the
// character at the run manager's movingSpeed (along -z), picks one of the piece's
// layout variants, shows a sky snack set in flight, and places a gadget pickup when
// the run manager asks for one (SpawnTools). One per piece, owned by the piece.
//
// It reads the run manager's currentState once at start and then follows
// "MG_CHANGEGAMESTATE" (observed while enabled); a state change made without a
// message (the pause button) is not seen here: the piece stops only because the
// speed is 0 then.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/data/GameEnums.h"

namespace game {

class NewGameManager;

class PlatformMoving : public sb::Component {
    SB_COMPONENT(PlatformMoving)
public:
    static void describe(sb::TypeBuilder<PlatformMoving>& t) {
        t.field("allAreaType", &PlatformMoving::allAreaType)
            .field("allCoinArea", &PlatformMoving::allCoinArea)
            .field("startingPoint", &PlatformMoving::startingPoint)
            .field("spawnToolsArea", &PlatformMoving::spawnToolsArea);
        t.operation("SpawnTools", &PlatformMoving::SpawnTools).operation("SetCoinSpawn", &PlatformMoving::SetCoinSpawn);
    }

    // --- content ---
    std::vector<sb::Ref<sb::GameObject>> allAreaType;     // layout variants
    std::vector<sb::Ref<sb::GameObject>> allCoinArea;     // sky snack sets (at least three)
    std::vector<sb::Ref<sb::GameObject>> startingPoint;   // start markers, hidden as authored
    std::vector<sb::Ref<sb::GameObject>> spawnToolsArea;  // pickup spots, one per layout variant

    // --- state ---
    sb::Ref<NewGameManager> gameManager;
    MainGameState currentState = MainGameState::Intro;  // last state applied
    bool onPause = true;                                // the piece does not move
    int randomArea = 0;                                 // layout variant shown

    // Places gadget `gadget` (a ListToolsEnum value) on the spot of the shown
    // variant: the pickup works at once, its model follows when it is created.
    // Asked before the piece has started (the run manager asks as soon as the piece
    // exists), it waits for the start's layout draw, so the gadget lands on the
    // spot of the variant that is shown rather than of one about to be hidden.
    void SpawnTools(int gadget);
    // Shows one layout variant drawn at random; the argument is not used.
    void SetCoinSpawn(bool unused);
    // "MG_CHANGEGAMESTATE": stores the state and applies it.
    void UpdateStateMainGame(const void* sender, const MainGameState& state);
    void SetStateMainGame(MainGameState state);

    void start() override;
    void update() override;
    void onEnable() override;
    void onDisable() override;

private:
    void showRandomSkySet();
    bool m_started = false;
    std::vector<int> m_toolsBeforeStart;  // SpawnTools asked before start, in order
};

}  // namespace game
