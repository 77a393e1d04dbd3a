/*
 * Fills a scene with one model per unlocked character while its object is shown. Showing it starts
 * a routine that walks the player's character list, filters by level and by name, and waits for
 * each model before asking for the next. Each finished model is dressed for tapping and added to a
 * shared list, which hiding the object uses to destroy them and then empties.
 */
#include "game/menu/tamanScript.h"

#include <initializer_list>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/app/_Assetbundle.h"
#include "game/data/GameEnums.h"

namespace game {

namespace {

bool containsAny(const std::string& key, std::initializer_list<const char*> parts) {
    for (const char* p : parts)
        if (key.find(p) != std::string::npos) return true;
    return false;
}

}  // namespace

// Matches by substring, so a prefixed key such as "M_TAKU" is caught by "TAKU". A name in neither
// list stands in both places.
bool tamanScript::standsHere(const std::string& key, bool inPark) {
    if (inPark) return !containsAny(key, {"TAKU", "PIRIKA"});
    return !containsAny(key, {"MERIS", "BRONTO", "FIZZEL", "TAKU", "PIRIKA"});
}

void tamanScript::onEnable() { startRoutine(placeCharacters()); }

void tamanScript::onDisable() {
    for (auto& c : spawnedCharacter)
        if (c) world().destroy(c.get());
    spawnedCharacter.clear();
}

sb::Routine tamanScript::placeCharacters() {
    _Assetbundle* hub = _Assetbundle::Instance.get();
    if (!hub || !hub->playerData.UserCharacter) co_return;
    const size_t count = hub->playerData.UserCharacter->size();
    sb::Log::info(std::to_string(count));
    for (size_t i = 0; i < count; ++i) {
        // The hub is looked up again on each pass because the previous pass may have waited; by
        // now the hub or its list may be gone or shorter.
        hub = _Assetbundle::Instance.get();
        if (!hub || !hub->playerData.UserCharacter || i >= hub->playerData.UserCharacter->size()) co_return;
        // Level 0 marks a character that is still locked.
        if ((*hub->playerData.UserCharacter)[i].Level == 0) continue;
        const std::string key = characterModelKey(ListCharacterEnum(i));
        if (diTaman) sb::Log::info(key);
        if (!standsHere(key, diTaman)) continue;
        sb::Log::info(key);
        // The spawn point index is the character's own index, not a count of those placed, so
        // skipped characters leave their spots empty. A missing spot ends the whole walk, later
        // characters included.
        if (i >= spawnPointCharacter.size() || !spawnPointCharacter[i]) {
            sb::Log::warning("park spawner \"" + gameObject().name() + "\" has no spawn point " + std::to_string(i) +
                             " for " + key + "; give it one per character");
            co_return;
        }
        // Placed in the completion, not after the wait: a character still being made
        // when the spawner is hidden is placed and listed all the same (and removed at
        // the next hide), instead of standing there unlisted for good.
        const sb::Ref<tamanScript> self = this;
        const sb::Async<sb::GameObject*> made = hub->Instantiate(key, spawnPointCharacter[i]->transform());
        made.then([self, key](const sb::Result<sb::GameObject*>& r) {
            if (self && r) self->place(*r.value(), key);
        });
        const sb::Result<sb::GameObject*> result = co_await made;
        if (!result) {
            sb::Log::warning(key + " not placed in the park: " + result.error().message);
            co_return;
        }
    }
}

void tamanScript::place(sb::GameObject& character, const std::string& key) {
    sb::Transform& t = character.transform();
    t.setLocalPose(glm::vec3(0), glm::quat(1, 0, 0, 0));
    // Only the park rescales; elsewhere the model keeps the scale it was made with.
    if (diTaman) t.setLocalScale(glm::vec3(key.find("MERIS") != std::string::npos ? 0.75f : 0.8f));
    character.setTag("interactTaman");
    auto* box = character.addComponent<sb::BoxCollider>();
    // Centre 1.5 with height 3 makes the box run from 0 to 3, standing on the model's origin.
    box->setCenter({0, 1.5f, 0});
    box->setSize({1, 3, 1});
    auto* body = character.addComponent<sb::Rigidbody>();
    body->setIsKinematic(true);
    body->setUseGravity(true);
    spawnedCharacter.push_back(&character);
}

}  // namespace game
