#pragma once
// A run with gadgets, headless: the real run manager and gadget controller on one
// object (woken with a hub whose progress record has the 26 gadget records and
// whose language texts name them), a character built like the character content
// with its bazooka spawner, a main camera behind it like the run's rig, the notice
// and timer bar the controller drives, and content for what gadgets create by key
// ("WindBazookaProjectile", "YellowCoin", "e_Tools") on a local content server.
// The world speed starts at 20 with no acceleration unless a test sets one.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiProgressBar.h"
#include "game/world/CoinScript.h"
#include "game/world/ObstacleScript.h"
#include "game/world/ProjectileBazooka.h"
#include "game/world/ToolsAndPoweup.h"
#include "tests/game/world/WorldTestSupport.h"

namespace game::test {

// What the gadgets post, in order.
struct GadgetBus {
    std::vector<ListToolsEnum> tools;        // "EVENT_TOOLS"
    std::vector<std::vector<int>> offers;    // "THREETOOLS_RANDOM"
    std::vector<bool> heals;                 // "PLAYER_HEAL"
    std::vector<SunbunItem> coins;           // "TRIGGER_COIN"
    int toSnack = 0;                         // "CHANGE_TO_SUNBUN"

    GadgetBus() {
        auto& bus = ReNotificationCenter::instance();
        bus.AddObserver(Handler::of(this, &GadgetBus::onTool), ReMessageCenter::EVENT_TOOLS);
        bus.AddObserver(Handler::of(this, &GadgetBus::onOffer), ReMessageCenter::THREETOOLS_RANDOM);
        bus.AddObserver(Handler::of(this, &GadgetBus::onHeal), ReMessageCenter::PLAYER_HEAL);
        bus.AddObserver(Handler::of(this, &GadgetBus::onCoin), ReMessageCenter::TRIGGER_COIN);
        bus.AddObserver(Handler::of(this, &GadgetBus::onSnack), ReMessageCenter::CHANGE_TO_SUNBUN);
    }
    ~GadgetBus() {
        auto& bus = ReNotificationCenter::instance();
        bus.RemoveObserver(Handler::of(this, &GadgetBus::onTool), ReMessageCenter::EVENT_TOOLS);
        bus.RemoveObserver(Handler::of(this, &GadgetBus::onOffer), ReMessageCenter::THREETOOLS_RANDOM);
        bus.RemoveObserver(Handler::of(this, &GadgetBus::onHeal), ReMessageCenter::PLAYER_HEAL);
        bus.RemoveObserver(Handler::of(this, &GadgetBus::onCoin), ReMessageCenter::TRIGGER_COIN);
        bus.RemoveObserver(Handler::of(this, &GadgetBus::onSnack), ReMessageCenter::CHANGE_TO_SUNBUN);
    }
    GadgetBus(const GadgetBus&) = delete;
    GadgetBus& operator=(const GadgetBus&) = delete;

    void onTool(const void*, const ListToolsEnum& t) { tools.push_back(t); }
    void onOffer(const void*, const std::vector<int>& o) { offers.push_back(o); }
    void onHeal(const void*, const bool& special) { heals.push_back(special); }
    void onCoin(const void*, const SunbunItem& item) { coins.push_back(item); }
    void onSnack(const void*) { ++toSnack; }
};

// An obstacle like the area content's: root tagged "Obs" with a trigger box and
// (optionally) a body, "Model" with the renderer, "Broken" with one fragment.
struct Rock {
    sb::Ref<sb::GameObject> root;
    ObstacleScript* script = nullptr;
    sb::MeshRenderer* renderer = nullptr;
    sb::GameObject* broken = nullptr;
    sb::Collider* trigger = nullptr;

    bool whole() const { return renderer->enabled() && !broken->activeSelf(); }
};

class GadgetTest : public RunWorldTest {
protected:
    static constexpr float kStartSpeed = 20;
    static constexpr float kJump = 6;  // the test character's jump impulse

    GadgetTest();
    ~GadgetTest() override;

    void seconds(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }
    // Picks a gadget as touching its pickup does, then runs the frame that starts it.
    void pick(ListToolsEnum tool);
    // A gadget value as the controller's record index: special edition or not.
    void setSpecial(ListToolsEnum tool, bool special);
    // Runs frames until the controller posts None (at most `limit` seconds); the
    // seconds that took, or -1.
    double runUntilNone(double limit = 16);
    Rock rock(glm::vec3 at, bool body = false);
    CoinScript* snack(glm::vec3 at, const char* tag = "Coin");
    // Presses the primary pointer on the screen point of `at` (world), sampled next frame.
    glm::vec2 screenOf(glm::vec3 at) const;

    std::unique_ptr<ContentFixture> content;
    GadgetBus bus;
    BusLog states;
    sb::LogCapture log;
    ToolsAndPoweup* tools = nullptr;
    PlayerMove* move = nullptr;
    sb::Camera* camera = nullptr;
    sb::GameObject* spawner = nullptr;  // the character's bazookaSpawner
    sb::GameObject* notice = nullptr;
    sb::UiLabel* description = nullptr;
    sb::UiProgressBar* bar = nullptr;
    sb::GameObject* timerCard = nullptr;
};

}  // namespace game::test
