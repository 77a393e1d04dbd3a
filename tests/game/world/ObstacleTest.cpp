// Obstacles: breaking (by a hit, by gadgets, not at all without a broken version),
// the push and what a pushed obstacle runs into, turning into snacks near the
// character, the timed removal of a broken version and the break-apart effect.
#include <gtest/gtest.h>

#include "engine/render/MeshRenderer.h"
#include "game/world/ObstacleScript.h"
#include "game/world/autoDestroyBrokeObstacle.h"
#include "game/world/objectDestroyEffect.h"
#include "tests/game/world/WorldTestSupport.h"

namespace game::test {
namespace {

// One fixed step of an explosion force on a fragment of mass 1 at distance d from
// the centre, radius 10: velocity = force * (1 - d / 10) * 0.02.
constexpr float kFragmentOffset = 2;
float burstSpeed(float force) { return force * (1 - kFragmentOffset / 10) * static_cast<float>(kFrame); }

// An obstacle as the area content builds one: root tagged "Obs" on layer 9 with a
// trigger box and a kinematic body, "Model" with the renderer, and "Broken" with two
// fragments 2 units to the right and to the left (no gravity, so a velocity is the push).
struct Rock {
    sb::GameObject* root = nullptr;
    ObstacleScript* script = nullptr;
    sb::MeshRenderer* renderer = nullptr;
    sb::GameObject* broken = nullptr;
    std::vector<sb::Rigidbody*> fragments;

    bool whole() const { return renderer->enabled() && !broken->activeSelf(); }
};

class ObstacleTest : public RunWorldTest {
protected:
    Rock rock(const std::string& name, glm::vec3 at, bool breakable = true, sb::GameObject* parent = nullptr) {
        Rock r;
        r.root = world.createObject(name, parent);
        r.root->setActive(false);  // woken with its content values in place, as a prefab is
        r.root->setTag("Obs");
        r.root->setLayer(9);
        r.root->transform().setPosition(at);
        r.root->addComponent<sb::BoxCollider>()->setIsTrigger(true);
        r.root->addComponent<sb::Rigidbody>()->setIsKinematic(true);
        sb::GameObject* model = world.createObject("Model", r.root);
        r.renderer = model->addComponent<sb::MeshRenderer>();
        r.broken = world.createObject("Broken", r.root);  // authored shown: the obstacle hides it
        for (float side : {kFragmentOffset, -kFragmentOffset}) {
            sb::GameObject* f = world.createObject("Fragment", r.broken);
            f->transform().setLocalPosition({side, 0, 0});
            f->addComponent<sb::BoxCollider>()->setSize(glm::vec3(0.3f));
            auto* body = f->addComponent<sb::Rigidbody>();
            body->setUseGravity(false);
            r.fragments.push_back(body);
        }
        r.script = r.root->addComponent<ObstacleScript>();
        r.script->speed = 40;
        if (breakable) r.script->obstacleDestroyVersion = r.broken;
        r.root->setActive(true);
        return r;
    }
    // Runs up to `limit` frames until `done` holds.
    template <class F>
    bool framesUntil(F done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) frames(1);
        return done();
    }
    // Outward speed of each fragment (along its side).
    static std::vector<float> outward(const Rock& r) {
        return {r.fragments[0]->velocity().x, -r.fragments[1]->velocity().x};
    }

    sb::LogCapture log;
};

TEST_F(ObstacleTest, BreakingHidesTheObstacleAndThrowsItsFragmentsHarderFromGadgets) {
    const struct {
        const char* name;
        const char* operation;
        std::any argument;
        float force;
    } cases[] = {
        {"a hit", "StartDestroyobject", false, ObstacleScript::kHitForce},
        {"a gadget's break", "StartDestroyobject", true, ObstacleScript::kToolsForce},
        {"a destroying character", "DestroyInvincibleCharacter", {}, ObstacleScript::kToolsForce},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rock r = rock("Rock", {0, 1, 20});
        EXPECT_TRUE(r.whole()) << "the broken version is hidden at wake-up";
        log.clear();
        r.root->sendMessage(c.operation, c.argument);
        EXPECT_EQ(log.texts(), std::vector<std::string>{"destroy obstacle"});
        EXPECT_FALSE(r.renderer->enabled());
        EXPECT_TRUE(r.broken->activeSelf());
        EXPECT_TRUE(r.root->getComponent<sb::BoxCollider>()->enabled()) << "the trigger volume stays";
        frames(1);
        for (float v : outward(r)) EXPECT_NEAR(v, burstSpeed(c.force), 1e-3);
        world.destroy(r.root);
        frames(1);
    }
}

TEST_F(ObstacleTest, AnObstacleWithoutABrokenVersionStaysWhole) {
    Rock r = rock("Stump", {0, 1, 20}, false);
    r.script->StartDestroyobject(true);
    r.script->DestroyInvincibleCharacter();
    EXPECT_EQ(log.count("destroy obstacle"), 2u);
    EXPECT_TRUE(r.renderer->enabled());
}

// The character's side of a hit, with the real obstacle on the receiving end.
TEST_F(ObstacleTest, TheCharacterBreaksWhatItHitsUnlessTheHitEndsTheRun) {
    const struct {
        const char* name;
        float health;
        bool destroying, pushing;
        bool breaks, pushed;
        float force;
    } cases[] = {
        {"a hit with health left", 100, false, false, true, false, ObstacleScript::kHitForce},
        {"the last hit", 10, false, false, false, false, 0},
        {"a destroying gadget", 100, true, false, true, false, ObstacleScript::kToolsForce},
        {"the pushing mitt", 100, false, true, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMove* player = character();
        player->rigidbody->setUseGravity(false);
        player->UpdateHealthPoint({c.health, 100});
        player->invincibleDestroy = c.destroying;
        player->pillowTouch = c.pushing;
        Rock r = rock("Rock", {0, 1, 0});
        frames(1);  // the trigger volumes meet
        EXPECT_EQ(!r.whole(), c.breaks);
        EXPECT_EQ(r.script->getForceFromPlayer, c.pushed);
        frames(1);
        if (c.breaks) {
            for (float v : outward(r)) EXPECT_NEAR(v, burstSpeed(c.force), 1e-3);
        }
        world.destroy(&player->gameObject());
        world.destroy(r.root);
        frames(1);
    }
}

TEST_F(ObstacleTest, APushedObstacleRunsDownTheTrackAndIsGoneOneSecondLater) {
    Rock r = rock("Log", {0, 1, 20});
    sb::Ref<sb::GameObject> alive = r.root;
    r.script->GetHitByPillowMitt();
    EXPECT_TRUE(r.script->onMightMittMode);
    EXPECT_TRUE(r.script->getForceFromPlayer);
    frames(25);
    EXPECT_NEAR(r.root->transform().position().z, 20 + 40 * 0.5f, 1e-3);
    r.script->GetHitByPillowMitt();  // pushing again changes nothing: the same second runs out
    EXPECT_NEAR(r.script->timers, 0.5f, 1e-4);
    r.root->setActive(false);  // its layout hidden and shown again: the push goes on
    r.root->setActive(true);
    r.script->setEnabled(false);
    r.script->setEnabled(true);
    frames(1);
    EXPECT_NEAR(r.root->transform().position().z, 20 + 40 * 0.52f, 1e-3) << "one step a frame, not two";
    frames(23);
    EXPECT_TRUE(alive) << "0.98 s";
    frames(3);
    EXPECT_FALSE(alive) << "gone after 1 s";
    EXPECT_FALSE(log.contains("destroy obstacle")) << "it met nothing, so it never broke";
}

TEST_F(ObstacleTest, APushedObstacleBreaksItselfAndWhatItRunsInto) {
    Rock pushed = rock("Pushed", {0, 1, 10});
    Rock ahead = rock("Ahead", {0, 1, 16});
    Rock beside = rock("Beside", {0.5f, 1, 16.5f});  // overlaps "Ahead" from the start
    Rock aside = rock("Aside", {4, 1, 16});          // on another lane: never met
    frames(2);
    EXPECT_TRUE(log.contains("OnTrigger")) << "obstacles touching at rest";
    EXPECT_TRUE(ahead.whole() && beside.whole()) << "...do not break each other";

    pushed.script->GetHitByPillowMitt();
    // 40 units/s: the boxes meet after about 0.12 s
    ASSERT_TRUE(framesUntil([&] { return !ahead.whole(); }, 10));
    frames(1);
    EXPECT_FALSE(pushed.whole());
    EXPECT_FALSE(ahead.whole());
    EXPECT_FALSE(beside.whole());
    EXPECT_TRUE(aside.whole());
    for (float v : outward(ahead)) EXPECT_NEAR(v, burstSpeed(ObstacleScript::kToolsForce), 1e-3);
}

TEST_F(ObstacleTest, OnlyShownObstaclesWithinSixtyUnitsTurnIntoSnacks) {
    ContentFixture content(world, {{"YellowCoin", R"({"name": "YellowCoin", "tag": "Coin"})"}});
    ASSERT_TRUE(content.ok);
    sb::GameObject* piece = world.createObject("Piece");
    sb::GameObject* hidden = world.createObject("Layout1", piece);
    const struct {
        const char* name;
        glm::vec3 at;
        sb::GameObject* parent;
        bool turns;
    } cases[] = {
        {"Near", {0, 1, 30}, piece, true},
        {"AtSixty", {0, 0, 60}, piece, true},
        {"Beyond", {0, 0, 60.5f}, piece, false},
        {"OnTheSide", {4, 0, 59.9f}, piece, false},  // 60.03 units away
        {"Hidden", {0, 1, 10}, hidden, false},
        {"Loose", {2, 1, 5}, nullptr, true},
    };
    std::vector<Rock> rocks;
    for (const auto& c : cases) rocks.push_back(rock(c.name, c.at, true, c.parent));
    hidden->setActive(false);
    frames(1);  // the obstacles start before the character is made, as on the first pieces
    character()->rigidbody->setUseGravity(false);  // stays at the origin

    _Assetbundle* hub = content.hub;
    _Assetbundle::Instance.reset();
    ReNotificationCenter::instance().PostNotification(ReMessageCenter::CHANGE_TO_SUNBUN);
    frames(5);
    EXPECT_TRUE(world.findGameObjectsWithTag("Coin").empty()) << "nothing without the hub";

    _Assetbundle::Instance = hub;
    std::vector<sb::Ref<sb::GameObject>> refs(rocks.size());
    for (size_t i = 0; i < rocks.size(); ++i) refs[i] = rocks[i].root;
    ReNotificationCenter::instance().PostNotification(ReMessageCenter::CHANGE_TO_SUNBUN);
    ASSERT_TRUE(content.waitFor([&] { return world.findGameObjectsWithTag("Coin").size() == 3; }));
    frames(1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(!refs[i], cases[i].turns);
    }
    for (sb::GameObject* coin : world.findGameObjectsWithTag("Coin")) {
        const glm::vec3 p = coin->transform().position();
        const auto* c = std::find_if(std::begin(cases), std::end(cases), [&](const auto& k) { return k.at == p; });
        ASSERT_NE(c, std::end(cases)) << "a snack where no obstacle was: " << p.x << " " << p.y << " " << p.z;
        EXPECT_TRUE(c->turns) << c->name;
        EXPECT_EQ(coin->parent(), c->parent) << c->name;
    }
}

TEST_F(ObstacleTest, AnObstacleStaysWhenItsSnackCannotBeMade) {
    ContentFixture content(world, {{"Other", R"({"name": "Other"})"}});
    ASSERT_TRUE(content.ok);
    character();
    Rock r = rock("Rock", {0, 1, 20});
    sb::Ref<sb::GameObject> alive = r.root;
    frames(1);  // started: it knows the character
    ReNotificationCenter::instance().PostNotification(ReMessageCenter::CHANGE_TO_SUNBUN);
    frames(5);
    EXPECT_TRUE(alive);
    EXPECT_TRUE(r.whole());
    EXPECT_TRUE(log.contains("obstacle not turned into a snack: key not found: YellowCoin"));
}

// The broken version of an obstacle that the content system made removes the whole
// obstacle destroyDuration seconds after it is shown; the prefab's fields load.
TEST_F(ObstacleTest, ABrokenVersionRemovesItsObstacleAfterItsDuration) {
    ContentFixture content(world, {{"Crate", R"({
        "name": "Crate", "tag": "Obs",
        "components": [{"type": "ObstacleScript", "fields": {"speed": 25, "obstacleDestroyVersion": {"path": "Broken"}}}],
        "children": [
            {"name": "Model", "components": [{"type": "MeshRenderer"}]},
            {"name": "Broken", "components": [{"type": "autoDestroyBrokeObstacle", "fields": {"destroyDuration": 0.5}}]}
        ]})"}});
    ASSERT_TRUE(content.ok);
    sb::typeOf<ObstacleScript>();
    const auto made = content.wait(content.hub->Instantiate("Crate"));
    ASSERT_TRUE(made);
    sb::Ref<sb::GameObject> crate = made.value();
    auto* script = crate->getComponent<ObstacleScript>();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->speed, 25);
    EXPECT_FALSE(crate->find("Broken")->activeSelf()) << "hidden at wake-up";

    script->StartDestroyobject(false);
    log.clear();
    frames(24);
    EXPECT_TRUE(crate);
    frames(2);
    EXPECT_FALSE(crate) << "released 0.5 s after the break";
    EXPECT_TRUE(log.contains("RELEASE"));
}

TEST_F(ObstacleTest, TheBreakApartEffectReplacesItsObjectByAPushedCopy) {
    sb::GameObject* pieces = world.createObject("Pieces");
    pieces->setActive(false);
    for (glm::vec3 at : {glm::vec3(0, 0, 3), glm::vec3(-4, 0, 0)}) {
        sb::GameObject* f = world.createObject("Piece", pieces);
        f->transform().setLocalPosition(at);
        f->addComponent<sb::Rigidbody>()->setUseGravity(false);
    }
    pieces->setActive(true);
    pieces->transform().setPosition({0, -50, 0});  // the original, out of the way

    sb::GameObject* vase = world.createObject("Vase");
    vase->transform().setPosition({10, 1, 5});
    vase->transform().setEulerAngles({0, 90, 0});  // turned: local +z is world +x
    auto* effect = vase->addComponent<objectDestroyEffect>();
    effect->breakForce = 50;

    effect->obstacleDestroyed();  // nothing to break into
    EXPECT_TRUE(vase->activeSelf());
    EXPECT_TRUE(log.contains("objectDestroyEffect on \"Vase\": no destroyVersion to break into (set it to the broken model)"));

    effect->destroyVersion = pieces;
    log.clear();
    effect->obstacleDestroyed();
    EXPECT_EQ(log.count("lala"), 2u);
    EXPECT_FALSE(vase->activeSelf());
    sb::GameObject* copy = world.find("Pieces(Clone)");
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(glm::distance(copy->transform().position(), glm::vec3(10, 1, 5)), 0, 1e-4);
    frames(1);
    // 50 for one step of 0.02 s on mass 1: 1 unit/s, away from the vase.
    const glm::vec3 v0 = copy->child(0)->getComponent<sb::Rigidbody>()->velocity();
    const glm::vec3 v1 = copy->child(1)->getComponent<sb::Rigidbody>()->velocity();
    EXPECT_NEAR(glm::distance(v0, glm::vec3(1, 0, 0)), 0, 1e-3);
    EXPECT_NEAR(glm::distance(v1, glm::vec3(0, 0, 1)), 0, 1e-3);
}

}  // namespace
}  // namespace game::test
