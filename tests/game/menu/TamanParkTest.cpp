// The park's spawner: which unlocked characters stand at their spots (in the park
// every one but Takumo and Pirika, elsewhere only Koruma), how they are placed and
// made tappable, and that hiding removes them and showing places them again. The
// six menu characters are small prefabs served by a content server on 127.0.0.1
// and made through the real hub.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/menu/tamanScript.h"
#include "tests/game/world/WorldTestSupport.h"

namespace game::park_test {

using game::test::ContentFixture;

// Each prefab is JSON text stored under "M_" plus the name, for example "M_KORUMA". The root
// object repeats the key as its name, which placed() later reads back from the instance. The root
// scale of 2 differs from the 0.8 and 0.75 expected in the park, so a test can tell whether the
// spawner replaced it.
std::map<std::string, std::string> menuCharacters() {
    std::map<std::string, std::string> prefabs;
    for (const char* name : {"TAKUMO", "KORUMA", "MERISA", "BRONTO", "FIZZEL", "PIRIKA"}) {
        const std::string key = std::string("M_") + name;
        prefabs[key] = R"({"name": ")" + key + R"(", "transform": {"position": [0, 0, 0], "scale": [2, 2, 2]},
                          "children": [{"name": "Model"}]})";
    }
    return prefabs;
}

// The spawner stays inactive while the fixture is built. A test first sets the levels and diTaman,
// then calls setActive(true), which starts the placing.
class Park : public ::testing::Test {
protected:
    Park() : content(world, menuCharacters()) {
        world.addSubsystem<sb::PhysicsWorld>();
        world.time().fixedDeltaTime = game::test::kFrame;
        spawner = world.createObject("Park");
        spawner->setActive(false);
        taman = spawner->addComponent<tamanScript>();
        // Spot i belongs to the character at index i of the levels, and stands at x = 2i, so
        // Bronto's spot 3 is at x = 6. The 30 degree turn makes a character's local rotation
        // differ from its world rotation, so a test can check that it follows its spot.
        for (int i = 0; i < kCharacterCount; ++i) {
            sb::GameObject* point = world.createObject("Spot" + std::to_string(i), spawner);
            point->transform().setPosition({float(i) * 2, 0, 0});
            point->transform().setEulerAngles({0, 30, 0});
            taman->spawnPointCharacter.push_back(point);
        }
    }
    // Instance is static and would outlive this fixture, carrying over into the next test. The
    // destructor body runs before the members are destroyed, so content and world still exist at
    // the reset.
    ~Park() override { _Assetbundle::Instance.reset(); }

    // The list is replaced, not extended, and holds one entry per character in spot order; 0 means
    // locked and any higher level unlocked. A failed ASSERT_TRUE leaves only this helper, so the
    // calling test would still go on.
    void unlock(std::array<int, kCharacterCount> levels) {
        ASSERT_TRUE(content.ok);
        content.hub->playerData.UserCharacter = std::make_shared<std::vector<PlayerData::KarakterUnlock>>();
        for (int level : levels) content.hub->playerData.UserCharacter->push_back(PlayerData::KarakterUnlock{level});
    }
    // The content keys of the characters placed, in order (instances are "KEY(Clone)").
    std::vector<std::string> placed() const {
        std::vector<std::string> keys;
        // A reference reads as false once its object is destroyed, so such entries are skipped.
        // For "M_KORUMA(Clone)" the name is cut at the bracket; without a bracket, find gives npos
        // and the whole name is kept.
        for (auto& c : taman->spawnedCharacter)
            if (c) keys.push_back(c->name().substr(0, c->name().find('(')));
        return keys;
    }

    sb::World world;
    // Declared after world because it is constructed from it; members are destroyed in reverse
    // order, so content also goes first.
    ContentFixture content;
    sb::GameObject* spawner = nullptr;
    tamanScript* taman = nullptr;
};

struct ParkCase {
    const char* what;
    std::array<int, kCharacterCount> levels;  // Takumo .. Pirika
    bool inPark;
    std::vector<std::string> expected;
};

class ParkPlacing : public Park, public ::testing::WithParamInterface<ParkCase> {};

TEST_P(ParkPlacing, PlacesOnlyTheCharactersThatStandThere) {
    const ParkCase& c = GetParam();
    unlock(c.levels);
    taman->diTaman = c.inPark;
    spawner->setActive(true);
    // Each character is made after the one before: wait for the last expected one.
    ASSERT_TRUE(content.waitFor([&] { return taman->spawnedCharacter.size() >= c.expected.size(); }));
    // When nothing is expected, the wait above is satisfied at once (size 0 >= 0), so these frames
    // are what gives an unwanted character the chance to show up.
    for (int i = 0; i < 20; ++i) world.frame(game::test::kFrame);  // and nothing more comes
    EXPECT_EQ(placed(), c.expected) << c.what;
}

// In {1, 0, 2, 0, 1, 4} Koruma and Bronto are locked, and Takumo and Pirika are left out although
// unlocked, which leaves Merisa and Fizzel. The cases are named by index because gtest names
// cannot hold the spaces and commas of the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Unlocks, ParkPlacing,
    ::testing::Values(
        ParkCase{"everyone unlocked, park", {1, 3, 1, 2, 5, 1}, true, {"M_KORUMA", "M_MERISA", "M_BRONTO", "M_FIZZEL"}},
        ParkCase{"only Takumo, park", {1, 0, 0, 0, 0, 0}, true, {}},
        ParkCase{"some unlocked, park", {1, 0, 2, 0, 1, 4}, true, {"M_MERISA", "M_FIZZEL"}},
        ParkCase{"everyone unlocked, elsewhere", {1, 3, 1, 2, 5, 1}, false, {"M_KORUMA"}},
        ParkCase{"Koruma locked, elsewhere", {1, 0, 1, 2, 5, 1}, false, {}}),
    [](const ::testing::TestParamInfo<ParkCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(Park, ACharacterStandsOnItsSpotSmallerTaggedAndTappable) {
    unlock({1, 1, 1, 0, 0, 0});
    taman->diTaman = true;
    spawner->setActive(true);
    ASSERT_TRUE(content.waitFor([&] { return taman->spawnedCharacter.size() == 2; }));
    sb::GameObject* koruma = taman->spawnedCharacter[0].get();
    sb::GameObject* merisa = taman->spawnedCharacter[1].get();
    ASSERT_TRUE(koruma && merisa);
    // spawnedCharacter has no gaps for characters left out, so its indices differ from the spots:
    // Takumo is unlocked but not placed, and entry 0 is Koruma on spot 1.
    EXPECT_EQ(koruma->parent(), taman->spawnPointCharacter[1].get());
    EXPECT_EQ(merisa->parent(), taman->spawnPointCharacter[2].get());
    EXPECT_EQ(koruma->transform().localPosition(), glm::vec3(0));
    // A dot product of 1 with the identity quaternion means no rotation relative to the spot,
    // which itself is turned by 30 degrees.
    EXPECT_NEAR(glm::dot(koruma->transform().localRotation(), glm::quat(1, 0, 0, 0)), 1, 1e-6);
    EXPECT_EQ(koruma->transform().localScale(), glm::vec3(0.8f)) << "the content's scale 2 is replaced";
    EXPECT_EQ(merisa->transform().localScale(), glm::vec3(0.75f));
    EXPECT_EQ(koruma->tag(), "interactTaman");
    auto* box = koruma->getComponent<sb::BoxCollider>();
    ASSERT_TRUE(box);
    // With the centre at 1.5 and a height of 3, the box reaches from 0 to 3 in local units, so it
    // starts at the character's origin.
    EXPECT_EQ(box->center(), glm::vec3(0, 1.5f, 0));
    EXPECT_EQ(box->size(), glm::vec3(1, 3, 1));
    auto* body = koruma->getComponent<sb::Rigidbody>();
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->isKinematic());
}

TEST_F(Park, OutsideTheParkTheContentKeepsItsScale) {
    unlock({0, 1, 0, 0, 0, 0});
    taman->diTaman = false;
    spawner->setActive(true);
    ASSERT_TRUE(content.waitFor([&] { return taman->spawnedCharacter.size() == 1; }));
    EXPECT_EQ(taman->spawnedCharacter[0]->transform().localScale(), glm::vec3(2));
}

TEST_F(Park, HidingRemovesTheCharactersAndShowingPlacesThemAgain) {
    unlock({0, 1, 1, 1, 1, 0});
    taman->diTaman = true;
    spawner->setActive(true);
    ASSERT_TRUE(content.waitFor([&] { return taman->spawnedCharacter.size() == 4; }));
    // These are copies of the references, so the objects can still be checked after the spawner
    // has emptied its own list.
    std::vector<sb::Ref<sb::GameObject>> first = taman->spawnedCharacter;

    spawner->setActive(false);
    EXPECT_TRUE(taman->spawnedCharacter.empty());
    world.frame(game::test::kFrame);  // destroys happen at the end of the frame
    for (auto& c : first) EXPECT_FALSE(c) << "a removed character is gone";

    spawner->setActive(true);
    ASSERT_TRUE(content.waitFor([&] { return taman->spawnedCharacter.size() == 4; }));
    EXPECT_EQ(placed(), (std::vector<std::string>{"M_KORUMA", "M_MERISA", "M_BRONTO", "M_FIZZEL"}));
}

TEST_F(Park, ACharacterStillBeingMadeWhenTheParkHidesIsPlacedAndGoesAtTheNextHide) {
    unlock({0, 1, 1, 0, 0, 0});
    taman->diTaman = true;
    // No frame runs between showing and hiding, so the hide finds no finished character to remove.
    spawner->setActive(true);  // Koruma is being made now
    spawner->setActive(false);
    ASSERT_TRUE(content.waitFor([&] { return taman->spawnedCharacter.size() == 1; }));
    for (int i = 0; i < 30; ++i) world.frame(game::test::kFrame);
    EXPECT_EQ(placed(), std::vector<std::string>{"M_KORUMA"}) << "placed after the clean-up; Merisa never started";
    sb::Ref<sb::GameObject> koruma = taman->spawnedCharacter[0];
    EXPECT_EQ(koruma->tag(), "interactTaman");
    EXPECT_EQ(koruma->transform().localScale(), glm::vec3(0.8f));

    spawner->setActive(true);
    spawner->setActive(false);
    world.frame(game::test::kFrame);
    EXPECT_FALSE(koruma) << "the next hide removes it";
}

TEST_F(Park, AKeyThatCannotBeMadeEndsThePlacingThereKeepingThoseBefore) {
    unlock({0, 1, 1, 1, 0, 0});
    content.hub->spawnAble.erase("M_MERISA");
    taman->diTaman = true;
    // The capture has to exist before the spawner is shown, or the message could be missed. The
    // wait is on the log because the count already reaches 1 with Koruma, before Merisa's key
    // fails.
    sb::LogCapture log;
    spawner->setActive(true);
    ASSERT_TRUE(content.waitFor([&] { return log.contains("M_MERISA not placed in the park: key not found: M_MERISA"); }));
    for (int i = 0; i < 30; ++i) world.frame(game::test::kFrame);
    EXPECT_EQ(placed(), std::vector<std::string>{"M_KORUMA"}) << "Bronto after the failed key is not placed";
}

}  // namespace game::park_test
