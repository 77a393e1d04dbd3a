// The menu's committed content (content/packs/menu) as the room uses it: every
// prefab reads with the game's components; each zone is a tagged trigger on the
// zones' layer whose icon-menu panel is the zone's own and whose first child is its
// hidden highlight; the spawners have a spot per character; the menu characters
// greet with their "Intro" and walk with "walking"; and a walker in the real room
// reaches a zone but cannot leave the room.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "engine/anim/Animator.h"
#include "engine/content/Prefab.h"
#include "engine/core/World.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderResources.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/OnTriggerObjects.h"
#include "game/menu/RoomManager.h"
#include "game/menu/RoomTypes.h"
#include "game/menu/TamanCharacterMessage.h"
#include "game/menu/ThirdPersonMovement.h"
#include "game/menu/tamanScript.h"
#include "game/run/RunnerTypes.h"
#include "game/world/UIJoyStick.h"

namespace game::room_content_test {

namespace fs = std::filesystem;

const fs::path kMenuPack = fs::path(SUNBUN_CONTENT_DIR) / "packs/menu";
constexpr int kZoneLayer = 2;  // the layer rays pass by default

std::map<std::string, std::unique_ptr<sb::GameObject>>& menuPrefabs() {
    static std::map<std::string, std::unique_ptr<sb::GameObject>> all = [] {
        registerRunnerTypes();
        registerRoomTypes();
        std::map<std::string, std::unique_ptr<sb::GameObject>> m;
        for (const auto& e : fs::recursive_directory_iterator(kMenuPack)) {
            if (e.path().extension() != ".prefab") continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            auto tree = sb::readPrefab(text.str(), e.path().string());
            EXPECT_TRUE(tree) << (tree ? "" : tree.error().message);
            if (tree) m[(*tree)->name()] = std::move(*tree);
        }
        return m;
    }();
    return all;
}

// No error lines: every material and mesh a made prefab names loads from the data folder.
size_t errorCount(const sb::LogCapture& log) {
    size_t n = 0;
    for (const auto& e : log.entries()) n += e.level == sb::LogLevel::Error;
    return n;
}

void useDataFolder(sb::World& world) { sb::renderResources(world).setRoot(SUNBUN_CONTENT_DIR); }

const sb::GameObject& menuPrefab(const std::string& key) {
    auto it = menuPrefabs().find(key);
    if (it == menuPrefabs().end()) throw std::runtime_error("no prefab \"" + key + "\" under content/packs/menu");
    return *it->second;
}

TEST(RoomContent, EveryMenuPrefabReadsAndTheCharactersAreNamedByTheirKeys) {
    std::vector<std::string> keys;
    for (const auto& [key, tree] : menuPrefabs()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"M_BRONTO", "M_FIZZEL", "M_KORUMA", "M_MERISA", "M_PIRIKA", "M_TAKUMO",
                                              "MenuPark", "MenuPlayroom", "MenuRoom"}));
}

TEST(RoomContent, ZonesAreTaggedTriggersWithTheirOwnPanelAndAHiddenHighlightFirst) {
    std::map<int, int> seen;  // zone id -> times
    for (const char* key : {"MenuRoom", "MenuPlayroom", "MenuPark"}) {
        for (const auto* z : menuPrefab(key).getComponentsInChildren<OnTriggerObjects>(true)) {
            const sb::GameObject& o = z->gameObject();
            SCOPED_TRACE(std::string(key) + "/" + o.name());
            ++seen[z->id];
            EXPECT_EQ(o.tag(), "Interactions");
            EXPECT_EQ(o.layer(), kZoneLayer);
            const auto* box = o.getComponent<sb::BoxCollider>();
            ASSERT_TRUE(box);
            EXPECT_TRUE(box->isTrigger());
            // With the icon menu open a tap opens the tapped zone's own panel.
            EXPECT_EQ(std::optional<int>(z->altID), RoomManager::panelForZone(z->id));
            ASSERT_GT(o.childCount(), 0u);
            EXPECT_EQ(o.child(0)->name(), "Highlight");
            EXPECT_EQ(o.child(0)->transform().localScale(), glm::vec3(1)) << "the pressed look springs back to 1";
        }
    }
    for (int id = 1; id <= 7; ++id) EXPECT_GE(seen[id], 1) << "zone " << id << " is somewhere";
}

TEST(RoomContent, SpawnersHaveASpotPerCharacterInTheParkAndKorumasCushionInTheRoom) {
    for (const auto& [key, inPark] : {std::pair{"MenuPark", true}, std::pair{"MenuRoom", false}}) {
        SCOPED_TRACE(key);
        sb::World world;
        world.addSubsystem<sb::PhysicsWorld>();
        useDataFolder(world);
        sb::LogCapture log;
        sb::GameObject* made = world.instantiate(menuPrefab(key));
        auto* spawner = made->getComponent<tamanScript>();
        ASSERT_TRUE(spawner);
        EXPECT_EQ(errorCount(log), 0u);
        EXPECT_EQ(spawner->diTaman, inPark);
        ASSERT_EQ(spawner->spawnPointCharacter.size(), size_t(kCharacterCount));
        for (auto& p : spawner->spawnPointCharacter) EXPECT_TRUE(p) << "every spot is found";
        if (inPark) {  // apart, so the four friends do not stand in each other
            for (size_t i = 1; i < spawner->spawnPointCharacter.size(); ++i)
                EXPECT_GT(glm::distance(spawner->spawnPointCharacter[i]->transform().position(),
                                        spawner->spawnPointCharacter[i - 1]->transform().position()),
                          1.5f);
        }
    }
}

TEST(RoomContent, MenuCharactersGreetAndWalk) {
    for (const char* name : {"TAKUMO", "KORUMA", "MERISA", "BRONTO", "FIZZEL", "PIRIKA"}) {
        SCOPED_TRACE(name);
        sb::World world;
        useDataFolder(world);
        sb::LogCapture log;
        sb::GameObject* made = world.instantiate(menuPrefab(std::string("M_") + name));
        EXPECT_EQ(errorCount(log), 0u);
        auto* greeting = made->getComponent<TamanCharacterMessage>();
        ASSERT_TRUE(greeting);
        auto* animator = made->getComponentInChildren<sb::Animator>();
        ASSERT_TRUE(animator);
        EXPECT_TRUE(animator->isInState("Idle"));
        animator->setBool("walking", true);
        world.frame(0.02);
        EXPECT_TRUE(animator->isInState("Walk"));
        animator->setBool("walking", false);
        world.frame(0.02);
        EXPECT_TRUE(animator->isInState("Idle"));

        greeting->munculText();
        EXPECT_TRUE(animator->isInState("Intro"));
        for (int i = 0; i < 160; ++i) world.frame(0.02);  // the greeting ends, back to idle
        EXPECT_FALSE(greeting->showtext);
        EXPECT_TRUE(animator->isInState("Idle"));
    }
}

TEST(RoomContent, AWalkerInTheRoomReachesTheDailyZoneAndTheWallsHoldIt) {
    sb::World world;
    world.addSubsystem<sb::PhysicsWorld>();
    world.time().fixedDeltaTime = 0.02;
    useDataFolder(world);
    world.instantiate(menuPrefab("MenuRoom"));
    int posted = 0;
    struct Listener {
        int* last;
        void on(const void*, const int& id) { *last = id; }
    } listener{&posted};
    ReNotificationCenter::instance().AddObserver(Handler::of(&listener, &Listener::on), ReMessageCenter::SELECTED_ID_ROOM);

    sb::GameObject* stickObject = world.createObject("Stick");
    stickObject->setActive(false);
    auto* stick = stickObject->addComponent<UIJoyStick>();
    // The menu manager only hands the stick over; a bare one on an inactive object does.
    sb::GameObject* menuHolder = world.createObject("Menu");
    menuHolder->setActive(false);
    auto* menu = menuHolder->addComponent<MainMenuManager>();
    menu->joystick = stickObject;

    sb::GameObject* walker = world.createObject("Walker");
    walker->setActive(false);
    walker->transform().setPosition({0, 0, -2.5f});
    auto* cc = walker->addComponent<sb::CharacterController>();
    cc->setRadius(0.45f);
    cc->setHeight(1.8f);
    cc->setCenter({0, 0.95f, 0});
    auto* move = walker->addComponent<ThirdPersonMovement>();
    move->manager = menu;
    move->speed = 4.5f;
    walker->setActive(true);

    // Up and to the left, to the notice board (zone 2) behind the rug.
    stick->joyStickPosX = -0.3f;
    stick->joyStickPosY = 1;
    for (int i = 0; i < 200 && posted != 2; ++i) world.frame(0.02);
    EXPECT_EQ(posted, 2);

    // Straight on into the back wall for a long while: the walker stays in the room.
    stick->joyStickPosX = 0;
    for (int i = 0; i < 200; ++i) world.frame(0.02);
    EXPECT_LT(walker->transform().position().z, 6.0f);
    stick->joyStickPosX = -1;
    stick->joyStickPosY = 0;
    for (int i = 0; i < 300; ++i) world.frame(0.02);
    EXPECT_GT(walker->transform().position().x, -7.0f);
    ReNotificationCenter::instance().RemoveObserver(Handler::of(&listener, &Listener::on), ReMessageCenter::SELECTED_ID_ROOM);
}

}  // namespace game::room_content_test
