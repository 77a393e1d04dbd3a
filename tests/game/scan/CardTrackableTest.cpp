// A card placed at the tracker's poses: it takes the pose of a card coming into view
// at once, and while the card stays in view it follows the poses smoothly, so one
// picture's wobble does not tip its model over while a real turn is soon followed.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/scan/CardTrackable.h"

namespace {

// A card 0.3 m ahead of the tracker's camera, its face turned `degrees` about the
// camera's x axis (0: facing the camera).
glm::mat4 cardAt(float degrees) {
    return glm::rotate(glm::translate(glm::mat4(1), glm::vec3(0, 0, -0.3f)), glm::radians(degrees), glm::vec3(1, 0, 0));
}

float degreesBetween(glm::vec3 a, glm::vec3 b) {
    return glm::degrees(std::acos(glm::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
}

class CardPlacing : public ::testing::Test {
protected:
    void SetUp() override {
        sb::GameObject* eye = world.createObject("Eye");
        eye->setTag("MainCamera");
        eye->addComponent<sb::Camera>();
        card = world.createObject("Card")->addComponent<game::CardTrackable>();
    }
    // One frame in which the card is seen at `pose`.
    void seen(const glm::mat4& pose) {
        world.frame(1.0 / 60);
        card->OnTrackSuccess(0, "card", pose);
    }
    // The card's face normal (its model's up), seen as the tracker sees it at `degrees`.
    glm::vec3 placedUp(float degrees) {
        world.frame(1.0 / 60);
        game::CardTrackable* probe = world.createObject("Probe")->addComponent<game::CardTrackable>();
        probe->OnTrackSuccess(0, "probe", cardAt(degrees));
        const glm::vec3 up = probe->transform().up();
        world.destroy(&probe->gameObject());
        return up;
    }

    sb::World world;
    game::CardTrackable* card = nullptr;
};

TEST_F(CardPlacing, OneWobblyPictureBarelyMovesTheCardAndARealTurnIsSoonFollowed) {
    const glm::vec3 facing = placedUp(0), tilted = placedUp(60);
    ASSERT_NEAR(degreesBetween(facing, tilted), 60, 0.1);

    seen(cardAt(0));
    EXPECT_LT(degreesBetween(card->transform().up(), facing), 0.01) << "a card coming into view takes its pose at once";
    for (int i = 0; i < 30; ++i) seen(cardAt(0));
    seen(cardAt(60));  // one picture with the face found tipped over
    EXPECT_LT(degreesBetween(card->transform().up(), facing), 10);
    for (int i = 0; i < 45; ++i) seen(cardAt(0));
    EXPECT_LT(degreesBetween(card->transform().up(), facing), 0.1);

    for (int i = 0; i < 45; ++i) seen(cardAt(60));  // turned for real: soon (here 0.75 s) it is there
    EXPECT_LT(degreesBetween(card->transform().up(), tilted), 1);
}

TEST_F(CardPlacing, ACardBackInViewAfterAFrameWithoutItTakesItsNewPoseAtOnce) {
    for (int i = 0; i < 10; ++i) seen(cardAt(0));
    world.frame(1.0 / 60);  // not in view
    card->OnTrackFail();
    seen(cardAt(60));
    EXPECT_LT(degreesBetween(card->transform().up(), placedUp(60)), 0.01);
    EXPECT_TRUE(card->contentShown());
}

}  // namespace
