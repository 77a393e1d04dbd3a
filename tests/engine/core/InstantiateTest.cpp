// Instantiate: deep copies with fields, internal references re-pointed; weak refs.
#include <gtest/gtest.h>

#include "engine/core/World.h"

namespace {

// A component with one described field of each kind that copying has to handle: plain values, an
// enum, references, a list of references and a list of bools. Its remaining members show what is
// not copied and when awake ran.
class Part : public sb::Component {
    SB_COMPONENT(Part)
public:
    enum class Kind { A, B };
    // This list decides what instantiate copies. A member left out keeps its default in the copy,
    // as runtimeOnly does.
    static void describe(sb::TypeBuilder<Part>& t) {
        t.field("speed", &Part::speed)
            .field("label", &Part::label)
            .field("kind", &Part::kind)
            .field("offset", &Part::offset)
            .field("target", &Part::target)
            .field("sibling", &Part::sibling)
            .field("outside", &Part::outside)
            .field("list", &Part::list)
            .field("flags", &Part::flags);
    }
    float speed = 0;
    std::string label;
    Kind kind = Kind::A;
    glm::vec3 offset{0};
    sb::Ref<sb::GameObject> target;
    sb::Ref<Part> sibling;
    sb::Ref<sb::GameObject> outside;
    std::vector<sb::Ref<sb::GameObject>> list;
    // The elements of vector<bool> are packed bits reached through proxies, not bool references,
    // so it is a case of its own beside the other list.
    std::vector<bool> flags;
    int runtimeOnly = 0;  // not a field: not copied
    int awakeCount = 0;
    glm::vec3 positionAtAwake{0};
    // Records the position as seen from inside awake; reading it after instantiate would not show
    // whether it was set in time.
    void awake() override {
        ++awakeCount;
        positionAtAwake = transform().position();
    }
};

TEST(Instantiate, CopiesTreeFieldsAndRepointsInternalReferences) {
    sb::World world;
    sb::GameObject* elsewhere = world.createObject("elsewhere");
    auto tmpl = sb::GameObject::makeTemplate("Enemy");
    tmpl->setTag("Obs");
    tmpl->setLayer(3);
    sb::GameObject* arm = tmpl->addTemplateChild("Arm");
    // The copy takes over this flag, and therefore the awake of its arm must not run.
    arm->setActive(false);
    arm->transform().setLocalPosition({1, 2, 3});
    auto* root = tmpl->addComponent<Part>();
    auto* armPart = arm->addComponent<Part>();
    root->speed = 2.5f;
    root->label = "boss";
    root->kind = Part::Kind::B;
    root->offset = {1, 0, -1};
    root->target = arm;
    root->sibling = armPart;
    root->outside = elsewhere;
    // The list holds a child and the template root itself, so re-pointing has to cover the root as
    // well as what lies below it.
    root->list = {arm, tmpl.get()};
    root->runtimeOnly = 9;
    root->flags = {true, false, true};
    EXPECT_EQ(root->awakeCount, 0) << "templates never run";

    // The root's awake runs within this call, so awakeCount can be checked without running a
    // frame.
    sb::GameObject* copy = world.instantiate(*tmpl);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Enemy(Clone)");
    EXPECT_EQ(copy->tag(), "Obs");
    EXPECT_EQ(copy->layer(), 3);
    sb::GameObject* copyArm = copy->find("Arm");
    ASSERT_NE(copyArm, nullptr);
    EXPECT_FALSE(copyArm->activeSelf());
    EXPECT_EQ(copyArm->transform().localPosition(), glm::vec3(1, 2, 3));

    auto* p = copy->getComponent<Part>();
    EXPECT_EQ(p->speed, 2.5f);
    EXPECT_EQ(p->label, "boss");
    EXPECT_EQ(p->kind, Part::Kind::B);
    EXPECT_EQ(p->offset, glm::vec3(1, 0, -1));
    EXPECT_EQ(p->target.get(), copyArm) << "references into the tree point into the copy";
    EXPECT_EQ(p->sibling.get(), copyArm->getComponent<Part>());
    EXPECT_EQ(p->outside.get(), elsewhere) << "references outside keep their target";
    ASSERT_EQ(p->list.size(), 2u);
    EXPECT_EQ(p->list[0].get(), copyArm);
    EXPECT_EQ(p->list[1].get(), copy);
    // The template holds 9 here; 0 is the member's own initial value.
    EXPECT_EQ(p->runtimeOnly, 0);
    EXPECT_EQ(p->flags, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(p->awakeCount, 1);
    EXPECT_EQ(copyArm->getComponent<Part>()->awakeCount, 0) << "inactive child waits for activation";

    // The source is now a live object whose target is its own Arm. The second copy must point to
    // its own Arm again, not to the first copy's.
    sb::GameObject* second = world.instantiate(*copy);
    EXPECT_EQ(second->getComponent<Part>()->target.get(), second->find("Arm")) << "live objects copy the same way";
}

TEST(Instantiate, PositionIsSetBeforeAwake) {
    sb::World world;
    auto tmpl = sb::GameObject::makeTemplate("Thing");
    tmpl->addComponent<Part>();
    sb::GameObject* parent = world.createObject("parent");
    parent->transform().setPosition({10, 0, 0});
    // The position is in world space even though a parent is given: with the parent at x = 10,
    // world x = 1 becomes local x = 1 - 10 = -9. The quaternion takes w first, so this one is no
    // rotation.
    sb::GameObject* copy = world.instantiate(*tmpl, {1, 2, 3}, glm::quat(1, 0, 0, 0), parent);
    EXPECT_EQ(copy->parent(), parent);
    EXPECT_EQ(copy->getComponent<Part>()->positionAtAwake, glm::vec3(1, 2, 3));
    EXPECT_EQ(copy->transform().localPosition(), glm::vec3(-9, 2, 3));
}

TEST(Transform, SetParentKeepsOrResetsWorldPose) {
    sb::World world;
    sb::GameObject* a = world.createObject("a");
    sb::GameObject* b = world.createObject("b");
    a->transform().setPosition({5, 0, 0});
    a->transform().setLocalScale({2, 2, 2});
    a->transform().setEulerAngles({0, 90, 0});
    b->transform().setPosition({5, 0, 1});

    // With true the world pose stays and the local values are recomputed. The parent has scale 2,
    // yet b still measures 1 in the world.
    b->transform().setParent(&a->transform(), true);
    EXPECT_NEAR(glm::distance(b->transform().position(), glm::vec3(5, 0, 1)), 0, 1e-5);
    EXPECT_NEAR(glm::distance(b->transform().lossyScale(), glm::vec3(1)), 0, 1e-5);
    // world +z is the parent's local -x after a 90 degree turn, halved by the scale
    EXPECT_NEAR(glm::distance(b->transform().localPosition(), glm::vec3(-0.5f, 0, 0)), 0, 1e-5);

    // With false the local values stay and are read against the new parent. With no parent, local
    // (-0.5, 0, 0) becomes the world position, and b counts as a root again beside a.
    b->transform().setParent(nullptr, false);
    EXPECT_NEAR(glm::distance(b->transform().position(), glm::vec3(-0.5f, 0, 0)), 0, 1e-5);
    EXPECT_EQ(world.activeScene().rootCount(), 2u);
}

// Angles are in degrees and come back in the order they were set. The directions fix the
// handedness: yaw 90 turns forward from +z to +x and right from +x to -z.
TEST(Transform, EulerAnglesRoundTripAndDirections) {
    sb::World world;
    sb::Transform& t = world.createObject("t")->transform();
    t.setEulerAngles({30, 45, 10});
    glm::vec3 e = t.eulerAngles();
    EXPECT_NEAR(e.x, 30, 1e-3);
    EXPECT_NEAR(e.y, 45, 1e-3);
    EXPECT_NEAR(e.z, 10, 1e-3);
    t.setEulerAngles({0, 90, 0});
    EXPECT_NEAR(glm::distance(t.forward(), glm::vec3(1, 0, 0)), 0, 1e-5) << "yaw 90 turns forward to +x";
    EXPECT_NEAR(glm::distance(t.right(), glm::vec3(0, 0, -1)), 0, 1e-5);
    t.setPosition({0, 0, 0});
    // Looking from the origin towards -z is a half turn from the default forward. Up has to stay
    // +y, which rules out reaching that direction by pitching over.
    t.lookAt({0, 0, -5});
    EXPECT_NEAR(glm::distance(t.forward(), glm::vec3(0, 0, -1)), 0, 1e-5);
    EXPECT_NEAR(glm::distance(t.up(), glm::vec3(0, 1, 0)), 0, 1e-5);
}

TEST(Find, ComponentsByTypeInChildrenParentsAndScene) {
    sb::World world;
    sb::GameObject* root = world.createObject("root");
    sb::GameObject* mid = world.createObject("mid", root);
    sb::GameObject* leaf = world.createObject("leaf", mid);
    auto* p = leaf->addComponent<Part>();
    // Both searches include more than the object itself: the first goes down two levels from root,
    // the second already finds the component on leaf. From mid the upward search finds nothing,
    // because it does not look at children.
    EXPECT_EQ(root->getComponentInChildren<Part>(), p);
    EXPECT_EQ(leaf->getComponentInParent<Part>(), p);
    EXPECT_EQ(mid->getComponentInParent<Part>(), nullptr);
    EXPECT_EQ(world.findObjectOfType<Part>(), p);
    EXPECT_EQ(world.find("root/mid/leaf"), leaf);
    // Only mid is switched off and leaf keeps its own flag, so these searches must take inactive
    // ancestors into account. Passing true lifts that limit for getComponentInChildren.
    mid->setActive(false);
    EXPECT_EQ(root->getComponentInChildren<Part>(), nullptr);
    EXPECT_EQ(root->getComponentInChildren<Part>(true), p);
    EXPECT_EQ(world.findObjectOfType<Part>(), nullptr);
    EXPECT_EQ(world.find("root/mid/leaf"), nullptr) << "find sees active objects only";
}

}  // namespace
