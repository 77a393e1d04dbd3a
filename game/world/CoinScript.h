#pragma once
// A snack on the track (root tag "Coin" or "Sunbun", a trigger volume). Each time it
// is shown it draws whether it shows up at all and whether it is golden; the
// character touching it collects it: the points go out on the bus ("TRIGGER_COIN",
// counted by the run manager and the HUD), the character sparkles, the pickup sound
// plays and the snack hides (it is not destroyed). Magnets pull it towards the
// character. One per snack root, owned by it.
//
// Content layout: the first child holds the ordinary model as its first child and
// optionally the golden model as its second; an optional second child of the root
// is the golden glow.
//
// Bus: while shown it observes "EVENT_TOOLS" (a doubling gadget doubles its points;
// snacks shown after the gadget started do not hear it).
//
// A pull is a routine stepping every frame, not an update: a run carries hundreds of
// snacks, and only the few being pulled should cost anything per frame.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "game/data/GameEnums.h"
#include "game/data/SunbunItem.h"

namespace game {

class CoinScript : public sb::Component {
    SB_COMPONENT(CoinScript)
public:
    enum class SunbunType : std::int32_t { Normal = 0, Golden = 1 };

    static constexpr float kGoldenPercent = 10;  // about one snack in ten is golden
    static constexpr const char* kPickupEffect = "e_Sunbun";

    static void describe(sb::TypeBuilder<CoinScript>& t) {
        t.field("clip", &CoinScript::clip)
            .field("volume", &CoinScript::volume)
            .field("pitch", &CoinScript::pitch)
            .field("percentageShow", &CoinScript::percentageShow)
            .field("alwaysShow", &CoinScript::alwaysShow)
            .field("speedMove", &CoinScript::speedMove);
        t.operation("ActivatedMagnetMode", &CoinScript::ActivatedMagnetMode);
    }

    // --- content ---
    std::shared_ptr<const sb::AudioClip> clip;  // pickup sound
    float volume = 1;
    float pitch = 1;
    float percentageShow = 100;  // chance in percent (0..100) that the snack shows up
    bool alwaysShow = false;
    float speedMove = 17;        // units per second of a magnet pull

    // --- state ---
    SunbunType sunbunType = SunbunType::Normal;  // drawn when shown
    bool isShowing = false;                      // drawn when shown
    bool magnetMode = false;                     // being pulled
    sb::Ref<sb::GameObject> targetMove;          // what it is pulled towards
    bool twinDrop = false;                       // a doubling gadget acts
    std::array<sb::Ref<sb::GameObject>, 2> sunbunMesh;  // ordinary model, golden model (may be empty)
    sb::Ref<sb::GameObject> goldEffect;          // golden glow (may be none)

    // The two draws of a showing, from uniform numbers in [0, 100]: both tests are <=,
    // so a draw of exactly 0 shows even a snack with percentageShow 0.
    static bool showsUp(bool alwaysShow, float percentageShow, float draw) { return alwaysShow || draw <= percentageShow; }
    static bool drawsGolden(float draw) { return draw <= kGoldenPercent; }
    // The pickup's value: 1, golden 10, each doubled while a doubling gadget acts.
    static SunbunItem itemFor(SunbunType type, bool twinDrop);

    // Called by name by magnets with the object to fly to (an sb::GameObject*); the
    // first magnet keeps the snack.
    void ActivatedMagnetMode(sb::GameObject* target);
    // "EVENT_TOOLS": None ends doubling, TwinDrop and CopyPane start it.
    void ToolsEventTrigger(const void* sender, const ListToolsEnum& tool);

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onTriggerEnter(sb::Collider& other) override;

private:
    void showModels(bool golden);
    void playPickupSound();
    // Moves towards targetMove by speedMove a frame, from this frame on, while pulled.
    sb::Routine pull();
    void startPull();
    sb::RoutineHandle m_pull;  // the pull under way (stale once it ended)
};

using SunbunType = CoinScript::SunbunType;

}  // namespace game
