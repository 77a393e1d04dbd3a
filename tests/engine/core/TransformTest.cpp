// Change tracking of transforms: which stamps a change moves, and which it leaves.
#include <gtest/gtest.h>

#include "engine/core/World.h"

namespace {

class TransformChanges : public ::testing::Test {
public:  // the table below reaches the objects from its lambdas
    sb::World world;
    // root -> mid -> leaf, and a sibling of mid
    sb::GameObject* root = world.createObject("root");
    sb::GameObject* mid = world.createObject("mid", root);
    sb::GameObject* leaf = world.createObject("leaf", mid);
    sb::GameObject* sibling = world.createObject("sibling", root);
    sb::GameObject* other = world.createObject("other");
    sb::Transform& t(sb::GameObject* o) { return o->transform(); }
};

TEST_F(TransformChanges, ALocalChangeStampsItselfAndEveryAncestorOnly) {
    const uint64_t before = sb::Transform::changeStampNow();
    t(leaf).setLocalPosition({1, 0, 0});
    EXPECT_GT(t(leaf).poseChangeStamp(), before);
    EXPECT_GT(t(mid).descendantChangeStamp(), before);
    EXPECT_GT(t(root).descendantChangeStamp(), before) << "the grandparent too, not only the parent";
    EXPECT_LE(t(mid).poseChangeStamp(), before) << "an ancestor's own pose did not change";
    EXPECT_LE(t(sibling).poseChangeStamp(), before);
    EXPECT_LE(t(leaf).descendantChangeStamp(), before);
    EXPECT_LE(t(other).descendantChangeStamp(), before);
    EXPECT_EQ(sb::Transform::changeStampNow(), t(leaf).poseChangeStamp());
}

TEST_F(TransformChanges, AWorldPoseChangesWithAnyAncestorButNotWithADescendant) {
    struct Case {
        const char* what;
        void (*change)(TransformChanges&);
        bool leafMoved, midMoved;
    };
    const Case cases[] = {
        {"root moved", [](TransformChanges& f) { f.t(f.root).setPosition({0, 0, 5}); }, true, true},
        {"root scaled", [](TransformChanges& f) { f.t(f.root).setLocalScale({2, 2, 2}); }, true, true},
        {"mid rotated", [](TransformChanges& f) { f.t(f.mid).setLocalEulerAngles({0, 90, 0}); }, true, true},
        {"leaf moved", [](TransformChanges& f) { f.t(f.leaf).setLocalPosition({0, 1, 0}); }, true, false},
        {"sibling moved", [](TransformChanges& f) { f.t(f.sibling).setLocalPosition({0, 1, 0}); }, false, false},
        {"mid moved under other", [](TransformChanges& f) { f.t(f.mid).setParent(&f.t(f.other), false); }, true, true},
    };
    for (const Case& c : cases) {
        const uint64_t before = sb::Transform::changeStampNow();
        c.change(*this);
        EXPECT_EQ(t(leaf).worldPoseChangedSince(before), c.leafMoved) << c.what;
        EXPECT_EQ(t(mid).worldPoseChangedSince(before), c.midMoved) << c.what;
    }
}

TEST_F(TransformChanges, MovingUnderAnotherParentStampsBothAncestorChains) {
    const uint64_t before = sb::Transform::changeStampNow();
    t(leaf).setParent(&t(other));
    EXPECT_GT(t(leaf).parentChangeStamp(), before);
    EXPECT_GT(t(mid).descendantChangeStamp(), before) << "the old parent lost a child";
    EXPECT_GT(t(root).descendantChangeStamp(), before);
    EXPECT_GT(t(other).descendantChangeStamp(), before) << "the new parent gained one";
    EXPECT_LE(t(sibling).descendantChangeStamp(), before);
}

}  // namespace
