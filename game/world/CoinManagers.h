#pragma once
// A per-piece switch between ground content and flight content: a piece laid while
// running shows its ground snacks and obstacles and hides its flight snacks; one
// laid in flight the other way round. Decided once, at start; later state changes
// do not switch again. One per piece, owned by it.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/data/GameEnums.h"

namespace game {

class NewGameManager;

class CoinManagers : public sb::Component {
    SB_COMPONENT(CoinManagers)
public:
    static void describe(sb::TypeBuilder<CoinManagers>& t) {
        t.field("arenaCoin", &CoinManagers::arenaCoin)
            .field("flyCoin", &CoinManagers::flyCoin)
            .field("obstacle", &CoinManagers::obstacle);
    }

    sb::Ref<sb::GameObject> arenaCoin;  // the piece's ground snacks
    sb::Ref<sb::GameObject> flyCoin;    // the piece's flight snacks
    sb::Ref<sb::GameObject> obstacle;   // the piece's obstacles
    sb::Ref<NewGameManager> gameManager;  // found in the scene when not set
    MainGameState currentState = MainGameState::Intro;  // the manager's state when last enabled

    void onEnable() override;
    void start() override;
};

}  // namespace game
