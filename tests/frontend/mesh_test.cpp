#if SPLASH_HAVE_FRONTEND
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/runtime.h"
#include "engine/spline.h"
#include "frontend/meshes.h"

namespace {

using eng::vec3;

TEST(Meshes, EveryNamedMeshIsWellFormedAndFitsItsSize) {
    vec3 size(2.0f, 3.0f, 4.0f);
    for (const std::string& name : fe::meshNames()) {
        if (name == "slide") continue;   // sized by its path, below
        fe::MeshData m = fe::buildMesh(name, size, 1, nullptr);
        ASSERT_FALSE(m.empty()) << name;
        EXPECT_EQ(m.idx.size() % 3, 0u) << name;
        for (uint32_t i : m.idx) ASSERT_LT(i, m.verts.size()) << name;
        for (auto& v : m.verts) {
            for (float f : {v.p[0], v.p[1], v.p[2], v.n[0], v.n[1], v.n[2]}) ASSERT_TRUE(std::isfinite(f)) << name;
            ASSERT_NEAR(std::sqrt(v.n[0] * v.n[0] + v.n[1] * v.n[1] + v.n[2] * v.n[2]), 1.0f, 1e-3f) << name;
        }
        vec3 extent = m.hi - m.lo;
        EXPECT_GT(extent.x + extent.y + extent.z, 0.5f) << name;
        EXPECT_LT(glm::length(extent), 2.5f * glm::length(size)) << name << " is far larger than its size";
    }
}

TEST(Meshes, TheTwentyFiveTubesAllLookDifferent) {
    std::set<std::vector<int>> looks;
    for (int v = 1; v <= 25; ++v) {
        fe::MeshData m = fe::buildMesh("torus", vec3(1.0f, 0.35f, 1.0f), v, nullptr);
        std::vector<int> paint;   // the colours around the ring, quantised
        for (size_t i = 0; i < m.verts.size(); i += 37)
            for (int c = 0; c < 3; ++c) paint.push_back(static_cast<int>(m.verts[i].c[c] * 20));
        looks.insert(paint);
    }
    EXPECT_EQ(looks.size(), 25u);
    EXPECT_EQ(fe::buildMesh("torus", vec3(1), 26, nullptr).verts.size(),
              fe::buildMesh("torus", vec3(1), 25, nullptr).verts.size());   // out of range: clamped, not empty
}

TEST(Meshes, TheSlideFollowsItsPathWithWaterInside) {
    eng::Runtime rt;
    auto& o = rt.create("Slide");
    auto& path = o.add<eng::SplinePath>();
    path.setPoints({{0, 10, 0}, {5, 8, 20}, {-5, 4, 40}, {0, 0, 60}});
    fe::MeshData m = fe::buildMesh("slide", vec3(3, 1, 1), 0, &path);
    ASSERT_FALSE(m.empty());
    EXPECT_LT(m.lo.z, 1.0f);
    EXPECT_GT(m.hi.z, 59.0f);
    int water = 0;
    for (auto& v : m.verts) water += static_cast<int>(v.kind) == fe::kWater;
    EXPECT_GT(water, 0);
    // Every point of the path has the trough below it, within the half width.
    for (float t : {0.0f, 0.3f, 0.7f, 1.0f}) {
        vec3 p = path.samples()[static_cast<size_t>(t * (path.samples().size() - 1))];
        float best = 1e9f;
        for (auto& v : m.verts) best = std::min(best, glm::length(vec3(v.p[0], v.p[1], v.p[2]) - p));
        EXPECT_LT(best, 1.6f) << "at " << t;
    }
    EXPECT_FALSE(fe::buildMesh("slide", vec3(3, 1, 1), 0, nullptr).empty());   // no path yet: a short piece
}

TEST(Meshes, AnUnknownNameStillShowsWhereTheObjectIs) {
    EXPECT_FALSE(fe::knownMesh("cubee"));
    EXPECT_FALSE(fe::buildMesh("cubee", vec3(1), 0, nullptr).empty());
}

}  // namespace
#endif
