#pragma once
// Shared by the world tests: a headless World with physics and a fixed 0.02 s frame
// (one fixed step per frame), the real run manager held inactive so that only its
// fields count (the tests set them), a recorder of the run's bus messages, a
// character built in code like the character content, and a content server on
// 127.0.0.1 for what the hub and the spawner create by key.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/content/ContentBuilder.h"
#include "engine/content/ContentSystem.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/web/WebClient.h"
#include "game/app/_Assetbundle.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/run/NewGameManager.h"
#include "game/world/PlayerMove.h"
#include "tests/support/TestHttpServer.h"

namespace game::test {

inline constexpr double kFrame = 0.02;

// Every run message the world posts, in order, with payloads.
struct BusLog {
    std::vector<MainGameState> states;
    std::vector<CharacterHP> health;
    std::vector<ListToolsEnum> choices;
    std::vector<int> animTriggers;
    int destroyAndSpawn = 0;

    BusLog() {
        auto& bus = ReNotificationCenter::instance();
        bus.AddObserver(Handler::of(this, &BusLog::onState), ReMessageCenter::MG_CHANGEGAMESTATE);
        bus.AddObserver(Handler::of(this, &BusLog::onHealth), ReMessageCenter::UPDATE_HP);
        bus.AddObserver(Handler::of(this, &BusLog::onChoice), ReMessageCenter::EVENT_FROM_CHOICE);
        bus.AddObserver(Handler::of(this, &BusLog::onAnim), ReMessageCenter::PLAYER_ANIMTRIGGER);
        bus.AddObserver(Handler::of(this, &BusLog::onDestroyAndSpawn), ReMessageCenter::MG_DESTROYANDSPAWN);
    }
    ~BusLog() {
        auto& bus = ReNotificationCenter::instance();
        bus.RemoveObserver(Handler::of(this, &BusLog::onState), ReMessageCenter::MG_CHANGEGAMESTATE);
        bus.RemoveObserver(Handler::of(this, &BusLog::onHealth), ReMessageCenter::UPDATE_HP);
        bus.RemoveObserver(Handler::of(this, &BusLog::onChoice), ReMessageCenter::EVENT_FROM_CHOICE);
        bus.RemoveObserver(Handler::of(this, &BusLog::onAnim), ReMessageCenter::PLAYER_ANIMTRIGGER);
        bus.RemoveObserver(Handler::of(this, &BusLog::onDestroyAndSpawn), ReMessageCenter::MG_DESTROYANDSPAWN);
    }
    BusLog(const BusLog&) = delete;
    BusLog& operator=(const BusLog&) = delete;

    void onState(const void*, const MainGameState& s) { states.push_back(s); }
    void onHealth(const void*, const CharacterHP& hp) { health.push_back(hp); }
    void onChoice(const void*, const ListToolsEnum& t) { choices.push_back(t); }
    void onAnim(const void*, const int& id) { animTriggers.push_back(id); }
    void onDestroyAndSpawn(const void*) { ++destroyAndSpawn; }
};

inline void post(MainGameState state) {
    ReNotificationCenter::instance().PostNotification(ReMessageCenter::MG_CHANGEGAMESTATE, nullptr, state);
}

// The ten animator parameters of a character, with no states to consume triggers,
// so a test reads a set trigger as true.
inline std::shared_ptr<const sb::AnimatorController> characterController() {
    auto c = std::make_shared<sb::AnimatorController>();
    for (const char* t : {"RunningTrigger", "StartToFlyTrigger", "FlyingTrigger", "StartToDownTrigger", "HitTrigger",
                          "EndRun", "Jumping"})
        c->parameters.push_back({t, sb::AnimatorParameterType::Trigger, 0});
    for (const char* b : {"isJumping", "BlastTubeMode", "PushAttackMode"})
        c->parameters.push_back({b, sb::AnimatorParameterType::Bool, 0});
    sb::AnimatorLayer base;
    base.name = "Base";
    base.states.push_back(sb::AnimatorState{"Run", 1, true, 1, {}});
    c->layers.push_back(base);
    return c;
}

class RunWorldTest : public ::testing::Test {
protected:
    RunWorldTest() {
        world.addSubsystem<sb::PhysicsWorld>();
        world.time().fixedDeltaTime = kFrame;
        world.random().seed(7);
        // The real manager, never woken: the world reads its fields, the tests set them.
        sb::GameObject* holder = world.createObject("RunManager");
        holder->setActive(false);
        manager = holder->addComponent<NewGameManager>();
        NewGameManager::instance = manager;
        manager->currentState = MainGameState::GameStart;
        manager->movingSpeed = 14;
    }
    ~RunWorldTest() override {
        NewGameManager::instance.reset();
        _Assetbundle::Instance.reset();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }

    // A static box; `top` is the y of its upper face.
    sb::GameObject* box(const std::string& name, const std::string& tag, glm::vec3 centre, glm::vec3 size,
                        bool trigger = false) {
        sb::GameObject* o = world.createObject(name);
        o->setTag(tag);
        o->transform().setPosition(centre);
        auto* c = o->addComponent<sb::BoxCollider>();
        c->setSize(size);
        c->setIsTrigger(trigger);
        return o;
    }
    sb::GameObject* ground() { return box("Ground", "Ground", {0, -0.5f, 30}, {14, 1, 200}); }

    // Like the character content: the root (tag "Player", rigid body, capsule on y = 0)
    // with the model first (animator; two body parts, then the inactive magnet).
    PlayerMove* character(glm::vec3 at = {0, 0, 0}) {
        sb::GameObject* root = world.createObject("PLY_Test");
        root->setTag("Player");
        root->setLayer(8);
        root->transform().setPosition(at);
        root->setActive(false);  // woken once its content values are in, as a prefab is
        auto* body = root->addComponent<sb::Rigidbody>();
        body->setFreezeRotation(true);
        auto* capsule = root->addComponent<sb::CapsuleCollider>();
        capsule->setCenter({0, 1, 0});
        sb::GameObject* model = world.createObject("Model", root);
        model->addComponent<sb::Animator>()->setController(characterController());
        world.createObject("Body", model);
        world.createObject("Head", model);
        world.createObject("Magnet", model);
        auto* move = root->addComponent<PlayerMove>();
        move->powerForce = 10;
        move->jumpForce = 6;
        root->setActive(true);
        return move;
    }
    static bool animatorFlag(PlayerMove& p, const char* name) { return p.animator->getBool(name); }

    sb::World world;
    NewGameManager* manager = nullptr;
};

// A content server with the given prefabs (key -> prefab JSON) in one pack, the
// content system with its catalogue current and the pack downloaded, and the hub's
// index filled as the loader does. The hub sits on an inactive object: only
// Instantiate and its index are used.
class ContentFixture {
public:
    ContentFixture(sb::World& world, const std::map<std::string, std::string>& prefabs) : m_world(world) {
        namespace fs = std::filesystem;
        m_root = fs::temp_directory_path() / ("sb-world-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::remove_all(m_root);
        for (const auto& [key, json] : prefabs) {
            fs::create_directories(m_root / "src/packs/world");
            std::ofstream(m_root / "src/packs/world" / (key + ".prefab")) << json;
        }
        auto built = sb::buildContent(m_root / "src", m_root / "out");
        if (!built) {
            ADD_FAILURE() << built.error().message;
            return;
        }
        m_http.server().Get(R"(/content/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::ifstream in(m_root / "out" / req.matches[1].str(), std::ios::binary);
            if (!in) return void(res.status = 404);
            std::stringstream body;
            body << in.rdbuf();
            res.set_content(body.str(), "application/octet-stream");
        });
        m_http.start();
        auto& web = world.addSubsystem<sb::WebClient>();
        content = &world.addSubsystem<sb::ContentSystem>(world, web, sb::ContentSettings{m_http.url("/content"), m_root / "cache"});
        ok = wait(content->waitForCacheReady()) && wait(content->initialize());
        auto ids = wait(content->checkForCatalogueUpdates());
        ok = ok && ids && wait(content->updateCatalogues(*ids)) && wait(content->downloadDependencies("prefab").completion());
        auto locations = wait(content->loadLocations("prefab"));
        ok = ok && locations;
        sb::GameObject* holder = world.createObject("Hub");
        holder->setActive(false);
        hub = holder->addComponent<_Assetbundle>();
        _Assetbundle::Instance = hub;
        if (locations)
            for (const auto& l : *locations) hub->spawnAble.emplace(l.key, l);
    }
    ~ContentFixture() {
        m_http.stop();
        std::filesystem::remove_all(m_root);
    }

    // Runs frames until `a` completes (bounded).
    template <class T>
    sb::Result<T> wait(sb::Async<T> a) {
        for (int i = 0; i < 3000 && !a.done(); ++i) {
            m_world.frame(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!a.done()) return sb::Error{"did not complete"};
        return a.result();
    }
    // Runs frames until `done` holds (bounded); false when it never did.
    template <class F>
    bool waitFor(F done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            m_world.frame(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    sb::ContentSystem* content = nullptr;
    _Assetbundle* hub = nullptr;
    bool ok = false;

private:
    sb::World& m_world;
    std::filesystem::path m_root;
    sb::test::TestHttpServer m_http;
};

}  // namespace game::test
