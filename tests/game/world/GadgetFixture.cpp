/*
 * Builds a run in which gadgets can be picked, timed and ended without a window. The constructor
 * fills the hub first, then makes the camera, character and notice, and only then wakes the
 * manager's object, which needs them. After one start frame it fixes the speed values that tests
 * measure against. Tests then post a gadget with pick(), step frames until the controller posts
 * None, and place obstacles and snacks for the gadget to act on.
 */
#include "tests/game/world/GadgetFixture.h"

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/world/ToolsSpawner.h"

namespace game::test {

namespace {

// Built on the first call and kept for the whole process, so the returned reference stays valid
// for every test.
const std::map<std::string, std::string>& gadgetContent() {
    static const std::map<std::string, std::string> prefabs = {
        {"WindBazookaProjectile", R"({"name": "WindBazookaProjectile", "components": [
            {"type": "ProjectileBazooka"},
            {"type": "Rigidbody", "fields": {"mass": 1, "useGravity": false, "freezeRotation": true}},
            {"type": "SphereCollider", "fields": {"isTrigger": true, "radius": 0.9}}]})"},
        {"YellowCoin", R"({"name": "YellowCoin", "tag": "Coin", "components": [
            {"type": "SphereCollider", "fields": {"isTrigger": true, "radius": 0.5}},
            {"type": "CoinScript", "fields": {"alwaysShow": true}}],
          "children": [{"name": "Model", "children": [{"name": "Bun"}]}]})"},
        {"e_Tools", R"({"name": "e_Tools"})"},
    };
    return prefabs;
}

}  // namespace

// gtest's ASSERT macros cannot be used in a constructor, hence the EXPECT on the content.
GadgetTest::GadgetTest() {
    content = std::make_unique<ContentFixture>(world, gadgetContent());
    EXPECT_TRUE(content->ok);
    _Assetbundle& hub = *content->hub;
    hub.playerData.UserTools = std::make_shared<std::vector<PlayerData::ToolsUnlock>>(kGadgetCount);
    // Gadget ids start at 1, while the lists start at 0: gadget g has its text at index g - 1. The
    // numbered texts let a test tell which gadget the notice describes.
    for (int g = 1; g <= kGadgetCount; ++g) {
        ToolsDetail text;
        text.ToolId = g;
        text.Name = "Name " + std::to_string(g);
        text.Normal_Desc = "Line " + std::to_string(g);
        hub.ListDatabase.databaseTools.push_back(text);
    }

    // The run's main camera: behind and above the character, looking down the track.
    sb::GameObject* eye = world.createObject("Main Camera");
    eye->setTag("MainCamera");
    eye->transform().setPosition({0, 6, -9});
    eye->transform().setLocalEulerAngles({15, 0, 0});
    camera = eye->addComponent<sb::Camera>();
    // The pixel size is set by hand because there is no window; screenOf() gives points within
    // these 1280x720 pixels.
    camera->setPixelSize(1280, 720);

    move = character();
    spawner = world.createObject("BazookaSpawner", &move->gameObject());
    spawner->transform().setLocalPosition({0, 1, 1.5f});
    move->bazookaSpawner = spawner;
    move->UpdateHealthPoint(CharacterHP{100, 100});
    ground();

    // The notice: the description on its second child, the animator's state.
    notice = world.createObject("Notice");
    // Title has to be created before Description, so that Description becomes the second child.
    world.createObject("Title", notice);
    description = world.createObject("Description", notice)->addComponent<sb::UiLabel>();
    auto controller = std::make_shared<sb::AnimatorController>();
    sb::AnimatorLayer base;
    base.name = "Base";
    base.states.push_back(sb::AnimatorState{"Hidden", 1, true, 1, {}});
    base.states.push_back(sb::AnimatorState{ToolsAndPoweup::kNoticeState, 3, false, 1, {}});
    controller->layers.push_back(base);
    notice->addComponent<sb::Animator>()->setController(controller);
    timerCard = world.createObject("TimerCard");
    bar = world.createObject("Bar", timerCard)->addComponent<sb::UiProgressBar>();
    // Hidden at first, so a test that finds the card shown knows the controller did it.
    timerCard->setActive(false);

    // The run manager's object, woken now that the hub and the camera are there.
    sb::GameObject& holder = manager->gameObject();
    // The controller is added and given its notice and bar while the object is still inactive, so
    // they are in place when setActive(true) wakes it.
    tools = holder.addComponent<ToolsAndPoweup>();
    tools->notifPowerUp = notice;
    tools->timerSpriteTool = bar;
    // Takes layer 8 out of the default raycast layers and leaves the others as they are.
    manager->maskFortools = static_cast<int>(sb::kDefaultRaycastLayers & ~(1u << 8));
    holder.setActive(true);
    world.createObject("ToolsSpawner")->addComponent<ToolsSpawner>();
    frames(1);  // the manager's start: no character content here, so its start sequence ends at once
    manager->player = move;
    manager->character = &move->gameObject();
    // Set after the start frame, so these are the values a test begins with. With no acceleration
    // and a limit of 1000, a speed factor shows exactly: 20 * 1.25 = 25.
    manager->movingSpeed = kStartSpeed;
    manager->multiplierSpeedPlatform = 0;
    manager->maxSpeed = 1000;
}

GadgetTest::~GadgetTest() {
    // As a member, content would be destroyed after the bus and the logs; resetting it here ends
    // it first, while the base class's world is still alive.
    content.reset();
}

void GadgetTest::pick(ListToolsEnum tool) {
    ReNotificationExtensions::PostNotification(nullptr, ReMessageCenter::EVENT_FROM_CHOICE, tool);
    frames(1);
}

void GadgetTest::setSpecial(ListToolsEnum tool, bool special) {
    (*content->hub->playerData.UserTools)[static_cast<size_t>(tool) - 1].TypeTool = special ? 1 : 0;
}

double GadgetTest::runUntilNone(double limit) {
    // Counts the None posts already on the bus, so one left from an earlier gadget does not end
    // the wait at once.
    const size_t before = std::count(bus.tools.begin(), bus.tools.end(), ListToolsEnum::None);
    for (int i = 1; i <= static_cast<int>(limit / kFrame); ++i) {
        frames(1);
        if (static_cast<size_t>(std::count(bus.tools.begin(), bus.tools.end(), ListToolsEnum::None)) > before)
            return i * kFrame;
    }
    return -1;
}

Rock GadgetTest::rock(glm::vec3 at, bool body) {
    Rock r;
    sb::GameObject* root = world.createObject("Rock");
    r.root = root;
    // Inactive while it is put together, so the script wakes with its speed and broken version
    // already set.
    root->setActive(false);
    root->setTag("Obs");
    root->transform().setPosition(at);
    auto* box = root->addComponent<sb::BoxCollider>();
    box->setIsTrigger(true);
    r.trigger = box;
    // Without gravity the body stays at rest until something pushes it, which lets tests compare
    // its velocity with exactly zero.
    if (body) root->addComponent<sb::Rigidbody>()->setUseGravity(false);
    sb::GameObject* model = world.createObject("Model", root);
    r.renderer = model->addComponent<sb::MeshRenderer>();
    r.broken = world.createObject("Broken", root);
    world.createObject("Fragment", r.broken)->addComponent<sb::Rigidbody>()->setUseGravity(false);
    r.script = root->addComponent<ObstacleScript>();
    r.script->speed = 40;
    r.script->obstacleDestroyVersion = r.broken;
    root->setActive(true);
    return r;
}

CoinScript* GadgetTest::snack(glm::vec3 at, const char* tag) {
    sb::GameObject* root = world.createObject("Snack");
    root->setActive(false);
    root->setTag(tag);
    root->transform().setPosition(at);
    auto* sphere = root->addComponent<sb::SphereCollider>();
    sphere->setIsTrigger(true);
    sphere->setRadius(0.5f);
    // The inner call runs first and makes Model, which becomes Bun's parent, the same nesting as
    // in the YellowCoin prefab.
    world.createObject("Bun", world.createObject("Model", root));
    auto* coin = root->addComponent<CoinScript>();
    coin->alwaysShow = true;
    root->setActive(true);
    return coin;
}

glm::vec2 GadgetTest::screenOf(glm::vec3 at) const {
    // Only x and y are passed on; the third component is not a screen coordinate.
    const glm::vec3 p = camera->worldToScreenPoint(at);
    return {p.x, p.y};
}

}  // namespace game::test
