#pragma once
// Places the characters the player has unlocked at their spots, each time its object
// is shown, and removes them when it is hidden. In the park (`diTaman`) every
// unlocked character but Takumo and Pirika stands there; elsewhere only Koruma does.
// Each is the menu character content "M_<NAME>" made through the hub, one after
// another, and made tappable (tag "interactTaman", a box collider and a kinematic
// body) for the room manager's greeting ray. On the park's spawner object.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace game {

class tamanScript : public sb::Component {
    SB_COMPONENT(tamanScript)
public:
    static void describe(sb::TypeBuilder<tamanScript>& t) {
        t.field("spawnPointCharacter", &tamanScript::spawnPointCharacter).field("diTaman", &tamanScript::diTaman);
    }

    std::vector<sb::Ref<sb::GameObject>> spawnPointCharacter;  // one per ListCharacterEnum value, in value order
    std::vector<sb::Ref<sb::GameObject>> spawnedCharacter;     // the characters placed
    bool diTaman = false;                                      // the park's spawner

    // Whether the character content `key` stands here (by the key's name).
    static bool standsHere(const std::string& key, bool inPark);

    void onEnable() override;
    void onDisable() override;

private:
    sb::Routine placeCharacters();
    void place(sb::GameObject& character, const std::string& key);
};

}  // namespace game
