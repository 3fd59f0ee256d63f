#if SPLASH_HAVE_FRONTEND
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "engine/runtime.h"
#include "engine/spline.h"
#include "frontend/figures.h"
#include "frontend/gl.h"
#include "frontend/meshes.h"
#include "frontend/park.h"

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

// Where the slide's walls open, the wall on that side comes down and a red and white curb with posts marks
// it; the other side and the rest of the slide keep their full walls.
TEST(Meshes, AnOpeningInTheWallIsLowAndMarked) {
    eng::Runtime rt;
    auto& o = rt.create("Slide");
    auto& path = o.add<eng::SplinePath>();
    path.setPoints({{0, 0, 0}, {0, 0, 100}});   // straight along +Z: the rider's right is +X
    auto& walls = o.add<eng::SlideWalls>();
    walls.halfWidth = 3;
    walls.openings = {{40, 60, 1, false}};
    fe::MeshData m = fe::buildMesh("slide", vec3(6, 1.2f, 1), 0, &path);
    // The highest point of the trough and shell on each side, in and out of the opening (z is the distance
    // along the path; the start tub lies before 0).
    auto top = [&](float z0, float z1, int side) {
        float best = -1e9f;
        for (auto& v : m.verts)
            if (v.p[2] >= z0 && v.p[2] <= z1 && v.p[0] * float(side) > 2.5f && static_cast<int>(v.kind) != fe::kFixed)
                best = std::max(best, v.p[1]);
        return best;
    };
    EXPECT_LT(top(44, 56, 1), 0.5f * top(10, 30, 1));
    EXPECT_NEAR(top(44, 56, -1), top(10, 30, -1), 0.01f);
    EXPECT_NEAR(top(70, 90, 1), top(10, 30, 1), 0.01f);
    int marks = 0, stray = 0;
    for (auto& v : m.verts) {
        bool red = static_cast<int>(v.kind) == fe::kFixed && v.c[0] > 0.8f && v.c[1] < 0.4f;
        if (!red) continue;
        (v.p[0] > 2.5f && v.p[2] > 36 && v.p[2] < 64 ? marks : stray)++;
    }
    EXPECT_GT(marks, 20);
    EXPECT_EQ(stray, 0);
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

// Vertex positions rounded to a thousandth, as comparable keys.
std::set<std::tuple<long, long, long>> positions(const fe::MeshData& m) {
    std::set<std::tuple<long, long, long>> out;
    for (auto& v : m.verts) out.insert({std::lround(v.p[0] * 1000), std::lround(v.p[1] * 1000), std::lround(v.p[2] * 1000)});
    return out;
}

std::set<std::tuple<long, long, long>> shared(const fe::MeshData& a, const fe::MeshData& b) {
    auto pa = positions(a), pb = positions(b), out = decltype(pa){};
    for (auto& p : pa)
        if (pb.count(p)) out.insert(p);
    return out;
}

TEST(Meshes, FarCopiesAreLighterAndSlidePiecesOfAnyDetailMeetWithoutACrack) {
    for (const std::string& name : fe::meshNames()) {
        if (name == "slide") continue;
        auto parts = fe::buildMeshParts(name, vec3(2.0f, 3.0f, 4.0f), 1, nullptr);
        ASSERT_EQ(parts.size(), 1u) << name;
        const fe::MeshData& coarse = parts[0].coarse;
        if (coarse.empty()) continue;   // nothing round to simplify
        EXPECT_LT(coarse.idx.size(), parts[0].fine.idx.size()) << name;
        for (uint32_t i : coarse.idx) ASSERT_LT(i, coarse.verts.size()) << name;
        const fe::MeshData& fine = parts[0].fine;
        EXPECT_LT(glm::length(coarse.lo - fine.lo) + glm::length(coarse.hi - fine.hi), 0.15f * glm::length(fine.hi - fine.lo))
            << name << "'s far copy keeps its shape";
    }
    EXPECT_FALSE(fe::buildMeshParts("torus", vec3(1), 3, nullptr)[0].coarse.empty());

    eng::Runtime rt;
    auto& path = rt.create("Slide").add<eng::SplinePath>();
    path.setPoints({{0, 20, 0}, {15, 16, 30}, {-10, 10, 60}, {5, 5, 90}, {0, 0, 120}});
    auto pieces = fe::buildMeshParts("slide", vec3(3, 1, 1), 0, &path);
    ASSERT_GE(pieces.size(), 4u);
    auto level = [&](size_t i, int l) -> const fe::MeshData& {
        return l == 0 ? pieces[i].fine : l == 1 ? pieces[i].middle : pieces[i].coarse;
    };
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_LT(pieces[i].middle.idx.size(), pieces[i].fine.idx.size()) << i;
        EXPECT_LT(pieces[i].coarse.idx.size(), pieces[i].middle.idx.size()) << i;
        if (i + 1 == pieces.size()) continue;
        auto seam = shared(pieces[i].fine, pieces[i + 1].fine);
        ASSERT_GE(seam.size(), 20u) << "pieces " << i << " and " << i + 1 << " share their end ring";
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                EXPECT_EQ(shared(level(i, a), level(i + 1, b)), seam) << "piece " << i << " at " << a << ", next at " << b;
    }
}

// The driver keeps positions and texture coordinates in 16-bit steps across a box that a model's pieces share
// (a long slide's here): every point of every piece comes back within half a step, a tiny part of the model.
TEST(Meshes, StoredInSixteenBitStepsEveryPointComesBackClose) {
    eng::Runtime rt;
    auto& path = rt.create("Slide").add<eng::SplinePath>();
    path.setPoints({{0, 20, 0}, {150, 16, 30}, {-100, 10, 60}, {5, 5, 190}, {0, 0, 320}});
    auto pieces = fe::buildMeshParts("slide", vec3(3, 1, 1), 0, &path);
    fe::MeshBox box;
    for (auto& p : pieces) box.add(p.fine);
    const fe::MeshCoding coding(box);
    const vec3 size = box.hi - box.lo;
    const glm::mat4 decode = coding.decode();
    const eng::vec4 uvMap = coding.uvMap();
    for (auto& piece : pieces)
        for (const fe::MeshData* m : {&piece.fine, &piece.middle, &piece.coarse})
            for (const fe::Vertex& v : m->verts) {
                int16_t q[3];
                uint16_t t[2];
                coding.position(v.p, q);
                coding.uv(v.uv, t);
                vec3 back = vec3(decode * glm::vec4(q[0], q[1], q[2], 1.0f));
                for (int k = 0; k < 3; ++k) ASSERT_LE(std::fabs(back[k] - v.p[k]), size[k] / 65534.0f + 1e-4f) << k;
                for (int k = 0; k < 2; ++k)
                    ASSERT_NEAR(t[k] / 65535.0f * uvMap[k] + uvMap[k + 2], v.uv[k], uvMap[k] / 65535.0f + 1e-5f) << k;
            }
    // A flat or empty box still gives usable steps.
    fe::MeshBox flat;
    fe::MeshData quad = fe::buildMesh("water", vec3(4, 0, 4), 0, nullptr);
    flat.add(quad);
    const fe::MeshCoding plane(flat);
    EXPECT_GT(plane.step.y, 0.0f);
    EXPECT_TRUE(std::isfinite(plane.decode()[1][1]));
    const fe::MeshCoding none{fe::MeshBox{}};
    EXPECT_GT(none.step.x, 0.0f);
    EXPECT_GT(none.uvSize.x, 0.0f);
}

// A one-sided mesh is drawn without the triangles that face away, so wherever it is seen from, the first
// surface a line of sight meets must face the eye; otherwise a hole opens where the surface behind was. Lines of
// sight in every direction from places a camera takes: in the trough over the water, above, beside, below,
// beyond the slide's end and behind its start tub; for the park, around and above a hill and a rock spire.
struct Sight { vec3 eye; const char* where; };

// The faces of `m` that a line of sight from each place meets first, counted by whether they face away.
int facingAway(const fe::MeshData& m, const std::vector<Sight>& places, std::string& first) {
    int away = 0;
    for (const Sight& s : places)
        for (int a = 0; a < 48; ++a)
            for (int e = 1; e < 24; ++e) {
                float yaw = a * 6.2831853f / 48, pitch = e * 3.1415927f / 24 - 1.5707963f;
                vec3 dir(std::cos(pitch) * std::cos(yaw), std::sin(pitch), std::cos(pitch) * std::sin(yaw));
                float best = 1e30f, facing = 0;
                for (size_t t = 0; t + 2 < m.idx.size(); t += 3) {
                    const float* p[3] = {m.verts[m.idx[t]].p, m.verts[m.idx[t + 1]].p, m.verts[m.idx[t + 2]].p};
                    vec3 v0(p[0][0], p[0][1], p[0][2]), e1 = vec3(p[1][0], p[1][1], p[1][2]) - v0,
                         e2 = vec3(p[2][0], p[2][1], p[2][2]) - v0;
                    vec3 n = glm::cross(e1, e2);
                    if (glm::length(n) < 1e-9f) continue;   // no area: never drawn
                    vec3 q = glm::cross(dir, e2);
                    float det = glm::dot(e1, q);
                    if (std::fabs(det) < 1e-12f) continue;
                    vec3 o = s.eye - v0;
                    float u = glm::dot(o, q) / det;
                    vec3 r = glm::cross(o, e1);
                    float w = glm::dot(dir, r) / det, d = glm::dot(e2, r) / det;
                    if (u < 0 || w < 0 || u + w > 1 || d <= 1e-4f || d >= best) continue;
                    best = d;
                    facing = glm::dot(n, dir);
                }
                if (best < 1e30f && facing > 0 && away++ == 0) first = s.where;
            }
    return away;
}

TEST(Meshes, OneSidedMeshesFaceEveryEyeThatSeesThem) {
    eng::Runtime rt;
    auto& path = rt.create("Slide").add<eng::SplinePath>();
    path.setPoints({{0, 10, 0}, {4, 9, 12}, {-3, 7, 24}, {0, 6, 36}});
    auto pieces = fe::buildMeshParts("slide", vec3(3, 1, 1), 0, &path);
    const auto& pts = path.samples();
    vec3 start = pts.front(), end = pts.back(), mid = pts[pts.size() / 2];
    vec3 fwd = glm::normalize(end - start), right = glm::normalize(glm::cross(vec3(0, 1, 0), fwd));
    std::vector<Sight> places = {
        {mid + vec3(0, 0.8f, 0), "in the trough"},   {mid + vec3(0, 7, 0), "above"},
        {mid + right * 6.0f + vec3(0, 0.3f, 0), "beside"}, {mid + vec3(0, -5, 0), "below"},
        {mid - right * 4.0f - vec3(0, 3, 0), "below, aside"}, {end + fwd * 6.0f + vec3(0, 0.2f, 0), "beyond the end"},
        {start - fwd * 9.0f + vec3(0, 1, 0), "behind the start"}};
    ASSERT_GE(pieces.size(), 2u);
    for (int level = 0; level < 3; ++level) {   // the whole slide, its pieces all at one level of detail
        fe::MeshData whole;
        for (const fe::MeshPart& piece : pieces) {
            const fe::MeshData& m = level == 0 ? piece.fine : level == 1 ? piece.middle : piece.coarse;
            ASSERT_TRUE(m.oneSided);
            auto base = static_cast<uint32_t>(whole.verts.size());
            whole.verts.insert(whole.verts.end(), m.verts.begin(), m.verts.end());
            for (uint32_t i : m.idx) whole.idx.push_back(base + i);
        }
        std::string where;
        EXPECT_EQ(facingAway(whole, places, where), 0) << "level " << level << ", first seen " << where;
    }

    fe::ParkLayout park;
    park.look = 4;   // rock spires
    park.lo = {-30, -30};
    park.hi = {30, 30};
    park.hills = {{vec3(0, -1.5f, 0), 8, 30}};
    std::vector<Sight> around = {{vec3(20, 3, 0), "beside"}, {vec3(-12, 15, 14), "up beside"},
                                 {vec3(3, 60, 2), "above"}, {vec3(0.2f, 31, 0.1f), "just over the top"},
                                 {vec3(25, 1, 25), "on the ground"}};
    int oneSided = 0;
    for (const fe::MeshPart& piece : buildPark(park)) {
        if (!piece.fine.oneSided) continue;
        ++oneSided;
        std::string where;
        EXPECT_EQ(facingAway(piece.fine, around, where), 0) << "park piece seen from " << where;
    }
    EXPECT_GE(oneSided, 2);   // the ground and the hills
}

TEST(Meshes, AnUnknownNameStillShowsWhereTheObjectIs) {
    EXPECT_FALSE(fe::knownMesh("cubee"));
    EXPECT_FALSE(fe::buildMesh("cubee", vec3(1), 0, nullptr).empty());
}

// The rider's "Model" rolled by a held lean: the tube keeps only part of a hard roll, the rider all of it, and a
// small roll leaves both as the runtime placed them.
TEST(Meshes, AHardLeanDrawsTheTubeInTheTroughAndTheRiderLeaning) {
    eng::Runtime rt;
    eng::GameObject& root = rt.create("Player");
    root.transform.localPosition = {3, 1, -2};
    root.transform.setLocalEulerAngles({0, 40, 0});
    eng::GameObject& model = rt.create("Model", &root);
    eng::GameObject& tube = rt.create("Tube1", &rt.create("Tubes", &model));
    eng::GameObject& rider = rt.create("Char1", &model);
    rider.transform.localPosition = {0, 0.1f, -0.3f};
    eng::GameObject& loose = rt.create("Spare");   // a tube outside any rider
    // The roll of a drawn placement about the rider's forward axis, in degrees.
    auto rollOf = [&](const glm::mat4& m) {
        const vec3 up = glm::normalize(vec3(m[1])), side = root.transform.right();
        return glm::degrees(std::atan2(-glm::dot(up, side), glm::dot(up, root.transform.up())));
    };
    const struct { float roll, tube; } cases[] = {{0, 0}, {10, 10}, {-15, -15}, {62, 15 + 47 / 3.0f}, {-62, -15 - 47 / 3.0f}};
    for (auto c : cases) {
        model.transform.setLocalEulerAngles({0, 0, c.roll});
        const glm::mat4 tw = tube.transform.worldMatrix(), rw = rider.transform.worldMatrix();
        const glm::mat4 drawn = fe::leanDrawn(tube, "torus", tw);
        EXPECT_NEAR(rollOf(drawn), c.tube, 0.05f) << c.roll;
        EXPECT_NEAR(glm::length(vec3(drawn[3]) - vec3(tw[3])), 0.0f, 1e-4f) << c.roll;   // it stays where it rides
        EXPECT_EQ(fe::leanDrawn(rider, "character", rw), rw) << c.roll;
        EXPECT_NEAR(rollOf(rw), c.roll, 0.05f) << c.roll;
        loose.transform.setLocalEulerAngles({0, 0, c.roll});
        EXPECT_EQ(fe::leanDrawn(loose, "torus", loose.transform.worldMatrix()), loose.transform.worldMatrix());
    }
}

}  // namespace
#endif
