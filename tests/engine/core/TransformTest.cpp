// Transforms: which stamps a change moves and which it leaves, and world values that
// stay right however changes and reads of the chain interleave.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/World.h"

namespace {

// A small tree and a separate root for checking change stamps. Stamps come from one growing
// counter, so a test notes changeStampNow() first: a stamp above that was moved by the change
// under test, one at or below it was not.
class TransformChanges : public ::testing::Test {
public:  // the table below reaches the objects from its lambdas
    // Members are initialised in the order they are declared, so the world must stand before the
    // objects it creates, and each parent before its children.
    sb::World world;
    // root -> mid -> leaf, and a sibling of mid
    sb::GameObject* root = world.createObject("root");
    sb::GameObject* mid = world.createObject("mid", root);
    sb::GameObject* leaf = world.createObject("leaf", mid);
    sb::GameObject* sibling = world.createObject("sibling", root);
    // Outside the tree, so changes inside it must not reach this one until something is moved
    // under it.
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
    // The leaf's own move counts as a pose change, not as a change below it, so its descendant
    // stamp stays.
    EXPECT_LE(t(leaf).descendantChangeStamp(), before);
    EXPECT_LE(t(other).descendantChangeStamp(), before);
    // The change took the newest stamp, and marking the ancestors drew no later one.
    EXPECT_EQ(sb::Transform::changeStampNow(), t(leaf).poseChangeStamp());
}

// The descendant stamps run up the tree, but this question runs down: a world pose depends on the
// object itself and on everything above it.
TEST_F(TransformChanges, AWorldPoseChangesWithAnyAncestorButNotWithADescendant) {
    struct Case {
        const char* what;
        void (*change)(TransformChanges&);
        bool leafMoved, midMoved;
    };
    // The cases run on one tree, one after another. The move under other must stay last, because
    // after it a change of root no longer reaches mid or leaf.
    const Case cases[] = {
        {"root moved", [](TransformChanges& f) { f.t(f.root).setPosition({0, 0, 5}); }, true, true},
        {"root scaled", [](TransformChanges& f) { f.t(f.root).setLocalScale({2, 2, 2}); }, true, true},
        {"mid rotated", [](TransformChanges& f) { f.t(f.mid).setLocalEulerAngles({0, 90, 0}); }, true, true},
        {"leaf moved", [](TransformChanges& f) { f.t(f.leaf).setLocalPosition({0, 1, 0}); }, true, false},
        {"sibling moved", [](TransformChanges& f) { f.t(f.sibling).setLocalPosition({0, 1, 0}); }, false, false},
        {"mid moved under other", [](TransformChanges& f) { f.t(f.mid).setParent(&f.t(f.other), false); }, true, true},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so that the changes of earlier cases do not count.
        const uint64_t before = sb::Transform::changeStampNow();
        c.change(*this);
        EXPECT_EQ(t(leaf).worldPoseChangedSince(before), c.leafMoved) << c.what;
        EXPECT_EQ(t(mid).worldPoseChangedSince(before), c.midMoved) << c.what;
    }
}

TEST_F(TransformChanges, MovingUnderAnotherParentStampsBothAncestorChains) {
    const uint64_t before = sb::Transform::changeStampNow();
    // Takes leaf from the chain mid, root to the chain of other alone.
    t(leaf).setParent(&t(other));
    EXPECT_GT(t(leaf).parentChangeStamp(), before);
    EXPECT_GT(t(mid).descendantChangeStamp(), before) << "the old parent lost a child";
    EXPECT_GT(t(root).descendantChangeStamp(), before);
    EXPECT_GT(t(other).descendantChangeStamp(), before) << "the new parent gained one";
    // The sibling shares the root but lies on neither chain, so it must stay unmarked.
    EXPECT_LE(t(sibling).descendantChangeStamp(), before);
}

}  // namespace

// World values are cached and refreshed lazily; whatever order changes and reads come
// in, they must equal the product of the local poses along the chain.
class WorldPoses : public ::testing::Test {
public:
    sb::World world;
    // a -> b -> c -> d, and e elsewhere
    sb::GameObject* a = world.createObject("a");
    sb::GameObject* b = world.createObject("b", a);
    sb::GameObject* c = world.createObject("c", b);
    sb::GameObject* d = world.createObject("d", c);
    sb::GameObject* e = world.createObject("e");
    sb::Transform& t(sb::GameObject* o) { return o->transform(); }

    // The rightmost factor acts first on a point: scale, then rotation, then translation.
    static glm::mat4 localMatrix(const sb::Transform& x) {
        return glm::translate(glm::mat4(1.0f), x.localPosition()) * glm::mat4_cast(x.localRotation()) *
               glm::scale(glm::mat4(1.0f), x.localScale());
    }
    // Computed from scratch, nothing cached.
    static glm::mat4 expectedWorld(const sb::Transform& x) {
        // Walks up to the root and multiplies on the way back, parent on the left; for c this is
        // local(a) * local(b) * local(c).
        return x.parent() ? expectedWorld(*x.parent()) * localMatrix(x) : localMatrix(x);
    }
    // Multiplies the rotations themselves instead of taking them from the world matrix, which can
    // be sheared when a scaled parent has rotated children. Normalising keeps rounding errors from
    // growing along the chain.
    static glm::quat expectedRotation(const sb::Transform& x) {
        return x.parent() ? glm::normalize(expectedRotation(*x.parent()) * x.localRotation()) : x.localRotation();
    }
    // Compares each object's cached values with the ones computed from scratch. The reads also
    // refresh the caches, so every step that follows starts with values that its change must make
    // stale.
    void expectConsistent(const char* what) {
        for (sb::GameObject* o : {a, b, c, d, e}) {
            const glm::mat4 got = t(o).localToWorldMatrix(), want = expectedWorld(t(o));
            // glm matrices are indexed by column first.
            for (int col = 0; col < 4; ++col)
                for (int row = 0; row < 4; ++row)
                    ASSERT_NEAR(got[col][row], want[col][row], 1e-4f) << what << ", object " << o->name();
            const glm::quat q = t(o).rotation(), wq = expectedRotation(t(o));
            // q and -q are the same rotation, so the dot product may be 1 or -1; its absolute
            // value is 1 when the rotations agree.
            ASSERT_NEAR(std::abs(glm::dot(q, wq)), 1.0f, 1e-5f) << what << ", object " << o->name();
        }
    }
};

TEST_F(WorldPoses, EveryReadFollowsEveryEarlierChangeOfTheChain) {
    t(b).setLocalPosition({1, 2, 3});
    t(c).setLocalEulerAngles({0, 90, 0});
    t(d).setLocalPosition({0, 0, 4});
    expectConsistent("set up");  // everything cached now
    struct Step {
        const char* what;
        void (*change)(WorldPoses&);
    };
    // The steps build on each other and depend on their order: c leaves b for e, b then moves
    // without it, and c comes back before d is placed.
    const Step steps[] = {
        {"root moved", [](WorldPoses& f) { f.t(f.a).setPosition({0, 0, 10}); }},
        {"root moved twice between reads", [](WorldPoses& f) {
             // The second move meets caches that are already stale. The next read must still give
             // 12, not 11.
             f.t(f.a).setPosition({0, 0, 11});
             f.t(f.a).setPosition({0, 0, 12});
         }},
        {"middle rotated after the leaf was read", [](WorldPoses& f) {
             (void)f.t(f.d).position();
             f.t(f.b).setLocalEulerAngles({0, 0, 30});
         }},
        {"root and leaf moved, leaf read in between", [](WorldPoses& f) {
             // The leaf is refreshed with the root as it was, and then the root is scaled. The
             // fresh leaf value must be seen as stale again.
             f.t(f.d).setLocalPosition({1, 0, 4});
             (void)f.t(f.d).localToWorldMatrix();
             f.t(f.a).setLocalScale({2, 1, 1});
         }},
        {"grandparent moved, only the parent read since", [](WorldPoses& f) {
             f.t(f.a).setPosition({5, 0, 0});
             (void)f.t(f.c).rotation();
         }},
        {"middle moved under another root, keeping its local pose", [](WorldPoses& f) {
             // d goes along with c, so both must follow the turn of e from now on and no longer a
             // or b.
             f.t(f.c).setParent(&f.t(f.e), false);
             f.t(f.e).setLocalEulerAngles({90, 0, 0});
         }},
        {"old parent moved after losing its child", [](WorldPoses& f) { f.t(f.b).setLocalPosition({-7, 0, 0}); }},
        {"moved back, keeping its world pose", [](WorldPoses& f) { f.t(f.c).setParent(&f.t(f.b), true); }},
        {"world position set on a deep child", [](WorldPoses& f) { f.t(f.d).setPosition({3, 3, 3}); }},
    };
    for (const Step& s : steps) {
        s.change(*this);
        expectConsistent(s.what);
    }
    // The checks above only compare world values with the local ones; this one shows that d really
    // ended at the position asked for.
    EXPECT_NEAR(glm::length(t(d).position() - glm::vec3(3, 3, 3)), 0, 1e-4f);
}

TEST_F(WorldPoses, HasChangedFollowsTheChainUntilClearedAndCanBeRaisedAgain) {
    EXPECT_TRUE(t(d).hasChanged()) << "a new transform reads as changed";
    // Clears all five flags, so whatever reads as changed below comes from the moves in this test.
    for (sb::GameObject* o : {a, b, c, d, e}) t(o).setHasChanged(false);
    EXPECT_FALSE(t(d).hasChanged());
    t(b).setLocalPosition({0, 1, 0});
    EXPECT_TRUE(t(d).hasChanged()) << "an ancestor moved";
    EXPECT_TRUE(t(b).hasChanged());
    EXPECT_FALSE(t(a).hasChanged()) << "a descendant's change is not the ancestor's";
    EXPECT_FALSE(t(e).hasChanged());
    t(d).setHasChanged(false);
    // d reads as unchanged even though b, whose move had raised it, has not been cleared: clearing
    // counts from now on for this transform alone.
    EXPECT_FALSE(t(d).hasChanged());
    t(d).setParent(&t(e));
    EXPECT_TRUE(t(d).hasChanged()) << "moved under another parent";
    // Raises the flag by hand, with no change of pose.
    t(e).setHasChanged(true);
    EXPECT_TRUE(t(e).hasChanged());
}
