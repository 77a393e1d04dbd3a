// World bounds of renderers under rotation, scale and parenting, and the shapes
// of the built-in primitives.
#include <gtest/gtest.h>

#include "tests/support/ExpectGlm.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"

namespace {

using sb::test::expectVecNear;

struct PoseCase {
    const char* what;
    glm::vec3 parentPos, parentEuler, parentScale;
    glm::vec3 childPos, childEuler, childScale;
    glm::vec3 expectCenter, expectSize;  // worked out by hand
};

class RendererBounds : public ::testing::TestWithParam<PoseCase> {};

TEST_P(RendererBounds, RotatedScaledChildOfUnitCube) {
    const PoseCase& c = GetParam();
    sb::World w;
    auto* parent = w.createObject("Parent");
    parent->transform().setLocalPosition(c.parentPos);
    parent->transform().setLocalEulerAngles(c.parentEuler);
    parent->transform().setLocalScale(c.parentScale);
    auto* child = w.createObject("Child", parent);
    child->transform().setLocalPosition(c.childPos);
    child->transform().setLocalEulerAngles(c.childEuler);
    child->transform().setLocalScale(c.childScale);
    auto* r = child->addComponent<sb::MeshRenderer>();
    r->setMesh(sb::Mesh::primitive(sb::PrimitiveType::Cube));

    const sb::Bounds b = r->bounds();
    expectVecNear(b.center, c.expectCenter);
    expectVecNear(b.size(), c.expectSize);
}

const float r2 = std::sqrt(2.0f);
INSTANTIATE_TEST_SUITE_P(
    Cases, RendererBounds,
    ::testing::Values(
        PoseCase{"plain", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {1, 1, 1}},
        // Scale (2, 1, 4) turned a quarter about y: x and z sizes swap.
        PoseCase{"quarter turn", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 90, 0}, {2, 1, 4}, {0, 0, 0}, {4, 1, 2}},
        // A unit cube turned 45 degrees about y spans the diagonal sqrt(2) on x and z.
        PoseCase{"eighth turn", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 45, 0}, {1, 1, 1}, {0, 0, 0}, {r2, 1, r2}},
        // Parent at x 10 turned 90 about y and scaled 2 on its x: the child's local
        // z offset 3 points along world +x... rotated: local +z -> world +x, local +x -> world -z.
        PoseCase{"child of turned, scaled parent", {10, 0, 0}, {0, 90, 0}, {2, 1, 1}, {0, 0, 3}, {0, 0, 0}, {1, 1, 5},
                 {13, 0, 0}, {5, 1, 2}},
        // Track-piece style: a 10-long child under a parent scaled 3 on z.
        PoseCase{"length along z", {0, 0, 20}, {0, 0, 0}, {1, 1, 3}, {0, 0, 0}, {0, 0, 0}, {4, 1, 10}, {0, 0, 20},
                 {4, 1, 30}}),
    [](const auto& info) {
        std::string n = info.param.what;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(RendererBoundsMatchCorners, ArbitraryPoseEqualsBoxAroundTransformedCorners) {
    sb::World w;
    auto* parent = w.createObject("Parent");
    parent->transform().setLocalPosition({3, -2, 7});
    parent->transform().setLocalEulerAngles({30, 20, 10});
    parent->transform().setLocalScale({1.5f, 0.5f, 2});
    auto* child = w.createObject("Child", parent);
    child->transform().setLocalPosition({1, 2, -1});
    child->transform().setLocalEulerAngles({-15, 70, 40});
    child->transform().setLocalScale({2, 3, 0.5f});
    auto* r = child->addComponent<sb::MeshRenderer>();
    r->setMesh(sb::Mesh::primitive(sb::PrimitiveType::Cube));

    glm::vec3 lo(1e9f), hi(-1e9f);
    for (int i = 0; i < 8; ++i) {
        glm::vec3 corner((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        glm::vec3 wp = child->transform().transformPoint(corner);
        lo = glm::min(lo, wp);
        hi = glm::max(hi, wp);
    }
    const sb::Bounds b = r->bounds();
    expectVecNear(b.min(), lo);
    expectVecNear(b.max(), hi);

    // Moving the parent moves the bounds (no stale cache).
    parent->transform().setPosition({0, 0, 0});
    EXPECT_GT(glm::length(r->bounds().center - b.center), 1.0f);
}

TEST(RendererBoundsMatchCorners, NoMeshGivesZeroBoxAtPosition) {
    sb::World w;
    auto* o = w.createObject("Empty");
    o->transform().setPosition({4, 5, 6});
    auto* r = o->addComponent<sb::MeshRenderer>();
    expectVecNear(r->bounds().center, {4, 5, 6});
    expectVecNear(r->bounds().size(), {0, 0, 0});
}

struct PrimitiveCase {
    sb::PrimitiveType type;
    glm::vec3 size;
    bool closed;
};

class Primitives : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(Primitives, SizeIndicesAndOutwardWinding) {
    const auto& c = GetParam();
    auto mesh = sb::Mesh::primitive(c.type);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh, sb::Mesh::primitive(c.type)) << "primitives are shared";
    expectVecNear(mesh->bounds().size(), c.size, 1e-3f);
    expectVecNear(mesh->bounds().center, {0, 0, 0}, 1e-3f);
    ASSERT_EQ(mesh->indices().size() % 3, 0u);
    ASSERT_GT(mesh->triangleCount(), 0u);
    EXPECT_EQ(mesh->normals().size(), mesh->positions().size());
    EXPECT_EQ(mesh->uvs().size(), mesh->positions().size());
    const auto& p = mesh->positions();
    for (size_t t = 0; t < mesh->indices().size(); t += 3) {
        const uint32_t a = mesh->indices()[t], b = mesh->indices()[t + 1], cc = mesh->indices()[t + 2];
        ASSERT_LT(std::max({a, b, cc}), p.size());
        // Counter-clockwise seen from the front, in left-handed axes.
        const glm::vec3 face = glm::cross(p[cc] - p[a], p[b] - p[a]);
        ASSERT_GT(glm::length(face), 0) << "degenerate triangle " << t / 3;
        if (c.closed) {
            // Convex, centred at the origin: fronts face away from the centre.
            const glm::vec3 centroid = (p[a] + p[b] + p[cc]) / 3.0f;
            EXPECT_GT(glm::dot(face, centroid), 0) << "triangle " << t / 3 << " faces inwards";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, Primitives,
                         ::testing::Values(PrimitiveCase{sb::PrimitiveType::Cube, {1, 1, 1}, true},
                                           PrimitiveCase{sb::PrimitiveType::Sphere, {1, 1, 1}, true},
                                           PrimitiveCase{sb::PrimitiveType::Cylinder, {1, 2, 1}, true},
                                           PrimitiveCase{sb::PrimitiveType::Capsule, {1, 2, 1}, true},
                                           PrimitiveCase{sb::PrimitiveType::Plane, {10, 0, 10}, false},
                                           PrimitiveCase{sb::PrimitiveType::Quad, {1, 1, 0}, false}),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param.type)); });

TEST(PrimitivesFacing, PlaneFacesUpQuadFacesTheDefaultCamera) {
    for (auto [type, want] : {std::pair{sb::PrimitiveType::Plane, glm::vec3(0, 1, 0)},
                              std::pair{sb::PrimitiveType::Quad, glm::vec3(0, 0, -1)}}) {
        auto m = sb::Mesh::primitive(type);
        const auto& p = m->positions();
        const auto& i = m->indices();
        for (size_t t = 0; t < i.size(); t += 3) {
            const glm::vec3 face = glm::normalize(glm::cross(p[i[t + 2]] - p[i[t]], p[i[t + 1]] - p[i[t]]));
            expectVecNear(face, want);
        }
        EXPECT_EQ(sb::Mesh::primitive(m->name()), m);
    }
    EXPECT_EQ(sb::Mesh::primitive("Teapot"), nullptr);
}

}  // namespace

// The bending shader moves vertices only, so ground made of a scaled-up Plane bends
// in straight pieces as long as its rows are apart. Scaled 10 times along z (100
// units of track), rows at most 2 units apart keep the bend's kinks under a third
// of a degree at the strongest bend of a run (_Curve_Z 0.0012: 2 * 0.0012 * 2 rad).
TEST(PrimitivesTessellation, APlaneScaledUpAsGroundHasRowsAndColumnsAtMostTwoUnitsApart) {
    auto plane = sb::Mesh::primitive(sb::PrimitiveType::Plane);
    for (int axis : {0, 2}) {
        std::vector<float> at;
        for (const glm::vec3& p : plane->positions()) at.push_back(p[axis] * 10);
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end(), [](float a, float b) { return std::fabs(a - b) < 1e-3f; }), at.end());
        float widest = 0;
        for (size_t i = 1; i < at.size(); ++i) widest = std::max(widest, at[i] - at[i - 1]);
        EXPECT_LE(widest, 2.0f) << "axis " << axis;
        EXPECT_NEAR(at.front(), -50, 1e-3f);
        EXPECT_NEAR(at.back(), 50, 1e-3f);
    }
}
