#pragma once
// A run scene in a headless World with a real hub: the content (six characters, the
// running effect, one piece per era of a known length, two gadget models) is built
// with the content builder once per test binary and served by a local HTTP server;
// each test gets a fresh World, settings, hub and downloaded content, then loads
// the run scene that mirrors the real one's objects. Frames last 0.02 s.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/anim/TimelinePlayer.h"
#include "engine/anim/VirtualCamera.h"
#include "engine/content/ContentSystem.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiProgressBar.h"
#include "engine/ui/UiSprite.h"
#include "game/app/_Assetbundle.h"
#include "game/data/CharacterHP.h"
#include "game/run/NewGameManager.h"
#include "game/run/TimelinerController.h"
#include "game/run/UIManagerGame.h"
#include "game/world/ToolsAndPoweup.h"

namespace runtest {

// On each test character: what the run manager hands it by name.
class CharacterProbe : public sb::Component {
    SB_COMPONENT(CharacterProbe)
public:
    static void describe(sb::TypeBuilder<CharacterProbe>& t) {
        t.operation("UpdateHealthPoint", &CharacterProbe::UpdateHealthPoint)
            .operation("SetRunEffect", &CharacterProbe::SetRunEffect);
    }
    void UpdateHealthPoint(game::CharacterHP hp) { health.push_back(hp); }
    void SetRunEffect(sb::GameObject* effect) { runEffect = effect; }
    std::vector<game::CharacterHP> health;
    sb::Ref<sb::GameObject> runEffect;
};

// On each test piece: the gadgets the run manager asked it to place.
class PickupProbe : public sb::Component {
    SB_COMPONENT(PickupProbe)
public:
    static void describe(sb::TypeBuilder<PickupProbe>& t) { t.operation("SpawnTools", &PickupProbe::SpawnTools); }
    void SpawnTools(int gadget) { gadgets.push_back(gadget); }
    std::vector<int> gadgets;
};

inline constexpr double kFrame = 0.02;
// Piece lengths of the test eras (area 0, 1, 2): all different, none the real 60.
inline constexpr float kPieceLength[3] = {40, 30, 25};

class RunFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Stores the loadout as the menu does (JSON under "GameStartData").
    void storeLoadout(int character, int area, std::vector<int> tools = {});
    // Loads the run scene and runs frames until its start sequence has laid every
    // piece (or `maxSeconds` passed).
    void startRun(double maxSeconds = 5);
    // Loads the run scene and runs one frame.
    void loadRun();
    void frames(int n);
    void seconds(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }
    // Runs frames until `done` holds; false after `maxSeconds`.
    bool runUntil(const std::function<bool()>& done, double maxSeconds = 5);
    // The pieces of the track, nearest first.
    std::vector<sb::GameObject*> pieces() const;
    // Posts "MG_DESTROYANDSPAWN" as an end trigger does and waits for the new piece.
    sb::GameObject* streamOnePiece();
    // Goes from the intro to running (as the intro controller's post does).
    void beginRunning();

    std::filesystem::path root;
    std::unique_ptr<sb::World> world;
    sb::LogCapture log;
    game::_Assetbundle* hub = nullptr;
    game::NewGameManager* gm = nullptr;
    game::UIManagerGame* ui = nullptr;
    game::ToolsAndPoweup* tools = nullptr;
    std::shared_ptr<sb::Material> trackMaterial, propMaterial;  // the folder "Materials"
    std::shared_ptr<const sb::Shader> curveShader;

    // Scene objects, for checks.
    sb::GameObject* mainRig = nullptr;
    sb::GameObject* flyRig = nullptr;
    sb::GameObject* pausePanel = nullptr;
    sb::GameObject* tutorialPanel = nullptr;
    sb::GameObject* introCamera = nullptr;
    sb::GameObject* choicePanel = nullptr;
    std::vector<sb::GameObject*> choiceButtons;
    sb::TimelinePlayer* intro = nullptr;
    sb::TimelinePlayer* takeOffTimeline = nullptr;
    sb::UiButton* flyButton = nullptr;
    sb::UiSprite* cooldownOverlay = nullptr;
    sb::UiLabel* cooldownLabel = nullptr;
    sb::UiProgressBar* flySlider = nullptr;
    sb::GameObject* stick = nullptr;
    sb::AnimationPlayer* fade = nullptr;
};

}  // namespace runtest
