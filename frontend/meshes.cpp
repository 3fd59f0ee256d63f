#include "frontend/meshes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "engine/components.h"
#include "engine/spline.h"
#include "frontend/figures.h"
#include "frontend/mesh_builder.h"

namespace fe {
namespace {

const vec4 kWhite{1, 1, 1, 1}, kGrey = rgb(0xB8C4CC), kDark = rgb(0x2B2F36), kGold = rgb(0xFFC83A),
           kGoldRim = rgb(0xE89A10), kRed = rgb(0xF0383A), kWood = rgb(0x8A5A34), kLeaf = rgb(0x3CB84A),
           kWaterBlue = rgb(0x4FC3F7);

void tube(Builder& b, vec3 s, int variant) {
    float r = std::min(s.y, s.x * 0.4f) * 0.5f;
    float R = std::max(0.05f, s.x * 0.5f - r);
    TubeLook look = tubeLook(variant);
    b.torus({0, 0, 0}, R, r, [&](float u, float v) { return tubeColor(look, u, v); });
}

// A path's local samples, with the sideways and up direction at each.
struct Frame { vec3 p, right, up; float dist; };
std::vector<Frame> frames(const std::vector<vec3>& pts) {
    std::vector<Frame> out;
    float d = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        vec3 t = pts[std::min(i + 1, pts.size() - 1)] - pts[i == 0 ? 0 : i - 1];
        if (glm::length(t) < 1e-6f) t = vec3(0, 0, 1);
        t = glm::normalize(t);
        vec3 r = glm::cross(vec3(0, 1, 0), t);
        r = glm::length(r) < 1e-4f ? vec3(1, 0, 0) : glm::normalize(r);
        vec3 u = glm::normalize(glm::cross(t, r));
        if (i) d += glm::length(pts[i] - pts[i - 1]);
        out.push_back({pts[i], r, u, d});
    }
    return out;
}

// The openings in a slide's walls (SlideWalls on the path's object), by distance along the mesh's frames,
// which start `from` units before the path does (the start tub).
const vec4 kGapRed = rgb(0xE53935);
constexpr float kGapDrop = 0.8f;    // how much of its height a wall loses where it opens
constexpr float kGapRamp = 2.0f;    // units over which it comes down and goes up again
struct WallGaps {
    const eng::SlideWalls* walls = nullptr;
    float from = 0;
    // 0 where the wall stands, 1 where it is down, between on the ramps.
    float lowered(float dist, int side) const {
        if (!walls) return 0;
        float d = dist - from, most = 0;
        for (const auto& o : walls->openings) {
            if (o.side != side || d < o.from - kGapRamp || d > o.to + kGapRamp) continue;
            float in = std::min(d - (o.from - kGapRamp), (o.to + kGapRamp) - d) / kGapRamp;
            most = std::max(most, std::clamp(in, 0.0f, 1.0f));
        }
        return most;
    }
    // Red and white bands, a unit each, along an open side.
    static vec4 stripe(float dist) { return static_cast<int>(std::floor(dist)) % 2 ? kWhite : kGapRed; }
};

// The rings of a slide piece: the trough's inside, the shell around it and the water's surface, each ring at
// the frame `at` gives it, with `v` the texture's distance along the slide there.
struct SlideRings {
    std::vector<std::vector<vec3>> inner, outer, water;
    std::vector<float> v;
    std::vector<size_t> at;
};

// Rings between path samples `first` and `last` (inclusive) in one of three levels of detail: 0 has a ring at
// every sample, 1 and 2 at every second and third one with fewer segments across. The end rings are the same in
// all three, so pieces of any two levels meet without a crack.
SlideRings slideRings(vec3 s, const std::vector<Frame>& fr, size_t first, size_t last, int level, const WallGaps& gaps) {
    float w = s.x > 0 ? s.x : 3, h = s.y > 0 ? s.y : 1;
    // Where a wall opens it comes down to a low lip: each side of a ring has a height of its own.
    auto ring = [&](const Frame& f, float halfW, float height, float drop, float a0, float a1, int n) {
        const float left = gaps.lowered(f.dist, -1), right = gaps.lowered(f.dist, 1);
        std::vector<vec3> r;
        for (int k = 0; k <= n; ++k) {
            float th = a0 + (a1 - a0) * float(k) / n;
            float open = th < 0 ? left : right;
            float x = halfW * std::sin(th), y = height * (1 - open * kGapDrop) * (1 - std::cos(th)) - drop;
            r.push_back(f.p + f.right * x + f.up * y);
        }
        return r;
    };
    static const int inners[3] = {12, 8, 6}, outers[3] = {8, 5, 4}, waters[3] = {6, 4, 3};
    const size_t step = static_cast<size_t>(level) + 1;
    SlideRings rs;
    for (size_t i = first; i <= last; i = (i == last ? last + 1 : std::min(last, i + step))) rs.at.push_back(i);
    for (size_t r = 0; r < rs.at.size(); ++r) {
        const Frame& f = fr[rs.at[r]];
        int l = r == 0 || r + 1 == rs.at.size() ? 0 : level;   // end rings always in full detail
        rs.inner.push_back(ring(f, w * 0.5f, h, 0.25f, -kPi / 2, kPi / 2, inners[l]));
        // The shell runs the other way round, so that its triangles face out, the trough's face in.
        rs.outer.push_back(ring(f, w * 0.5f + 0.12f, h + 0.12f, 0.37f, kPi / 2, -kPi / 2, outers[l]));
        rs.water.push_back(ring(f, w * 0.5f * 0.96f, h, 0.18f, -kPi * 0.3f, kPi * 0.3f, waters[l]));
        rs.v.push_back(f.dist / 3.0f);
    }
    return rs;
}

// The water, the trough, the shell and the lips between them.
void loftTrough(Builder& b, const SlideRings& rs, const std::vector<Frame>& fr, size_t last) {
    // Water first: it hides the trough under it, so those pixels are not shaded twice.
    b.kind = kWater;
    b.loft(rs.water, [&](size_t, float u) {
        float e = std::fabs(u - 0.5f) * 2;
        return glm::mix(rgb(0x29B6F6), rgb(0xB3E5FC), e * e);
    }, &rs.v);
    b.kind = kTintedPlain;
    const size_t troughFrom = b.m.idx.size();
    b.loft(rs.inner, [&](size_t r, float u) {
        bool band = static_cast<int>(fr[rs.at[r]].dist / 2.0f) % 2;
        bool lip = u <= 0.0f || u >= 1.0f;
        return lip ? kWhite : (band ? vec4(0.93f, 0.97f, 1.0f, 1) : kWhite);
    }, &rs.v);
    // The trough's floor lies under the water, which is opaque and hides it from above (from below the shell
    // does): its triangles within 45 degrees of the bottom are left out, except at the slide's open end, seen
    // from beyond it.
    if (last + 1 < fr.size()) {
        auto underWater = [&b](uint32_t i) { return b.m.verts[i].uv[0] >= 0.25f - 1e-4f && b.m.verts[i].uv[0] <= 0.75f + 1e-4f; };
        size_t kept = troughFrom;
        for (size_t t = troughFrom; t < b.m.idx.size(); t += 3) {
            const uint32_t* tri = &b.m.idx[t];
            if (underWater(tri[0]) && underWater(tri[1]) && underWater(tri[2])) continue;
            std::copy_n(tri, 3, &b.m.idx[kept]);
            kept += 3;
        }
        b.m.idx.resize(kept);
    }
    b.loft(rs.outer, [&](size_t, float) { return vec4(0.8f, 0.85f, 0.9f, 1); }, &rs.v);
    // The lips: flat strips from the shell's top edges to the trough's, facing up.
    std::vector<std::vector<vec3>> lipLeft, lipRight;
    for (size_t r = 0; r < rs.inner.size(); ++r) {
        lipLeft.push_back({rs.outer[r].back(), rs.inner[r].front()});
        lipRight.push_back({rs.inner[r].back(), rs.outer[r].front()});
    }
    b.loft(lipLeft, [](size_t, float) { return kWhite; }, &rs.v);
    b.loft(lipRight, [](size_t, float) { return kWhite; }, &rs.v);
}

// Where a wall is down, a red and white curb along its lip, and a striped post at each end of the gap, in their
// own colours (not the slide's tint), so that the open side reads from afar.
void gapCurbs(Builder& b, const SlideRings& rs, const std::vector<Frame>& fr, int level, const WallGaps& gaps) {
    b.kind = kFixed;
    for (int side : {-1, 1}) {
        std::vector<std::vector<vec3>> curb;
        std::vector<float> curbDist;
        auto flush = [&] {
            if (curb.size() >= 2) b.loft(curb, [&](size_t r, float) { return gaps.stripe(curbDist[r]); });
            curbDist.clear();
            curb.clear();
        };
        for (size_t r = 0; r < rs.inner.size(); ++r) {
            const Frame& f = fr[rs.at[r]];
            const float down = gaps.lowered(f.dist, side);
            if (down < 0.5f) {
                flush();
                continue;
            }
            const auto& inner = rs.inner[r];
            const auto& outer = rs.outer[r];
            vec3 in = side < 0 ? inner.front() : inner.back(), out = side < 0 ? outer.back() : outer.front();
            vec3 lift = f.up * 0.06f, wide = (out - in) * 0.6f;
            // Flat on the lip, then turned up at its outer edge, facing the trough.
            vec3 rim = out + wide + lift, top = rim + f.up * 0.3f;
            curbDist.push_back(f.dist);
            if (side < 0) curb.push_back({top, rim, in - wide * 0.5f + lift});
            else curb.push_back({in - wide * 0.5f + lift, rim, top});
            bool edge = gaps.lowered(f.dist - 1.5f, side) < 0.5f || gaps.lowered(f.dist + 1.5f, side) < 0.5f;
            bool ringEnd = r == 0 || r + 1 == rs.inner.size();
            if (edge && !ringEnd && std::fabs(gaps.lowered(f.dist - 0.75f, side) - gaps.lowered(f.dist + 0.75f, side)) > 0.2f) {
                vec3 base = out + wide;
                int seg = level ? 5 : 8;
                for (int k = 0; k < 4; ++k)
                    b.cylinder(base + vec3(0, 0.35f * float(k), 0), 0.12f, 0.12f, 0, 0.35f, k % 2 ? kWhite : kGapRed, seg, k == 3);
            }
        }
        flush();
    }
}

// The slide's ends: at the open end the cut between trough and shell, seen from both sides; at the start the
// back wall of the start tub, the trough's cross-section closed and facing both ways.
void slideEnds(Builder& b, const SlideRings& rs, const std::vector<Frame>& fr, size_t first, size_t last) {
    b.kind = kTintedPlain;
    if (last + 1 == fr.size()) {
        std::vector<vec3> shell(rs.outer.back().rbegin(), rs.outer.back().rend());
        b.loft({rs.inner.back(), shell}, [](size_t, float) { return kWhite; });
        b.loft({shell, rs.inner.back()}, [](size_t, float) { return kWhite; });
    }
    if (first == 0) {
        const std::vector<vec3>& rim = rs.outer.front();
        vec3 mid = (rim.front() + rim.back()) * 0.5f, n = glm::normalize(glm::cross(rim.back() - rim.front(), rim[rim.size() / 2] - mid));
        for (float side : {1.0f, -1.0f}) {
            uint32_t c = b.vert(mid, n * side, kWhite);
            for (size_t k = 0; k + 1 < rim.size(); ++k) {
                uint32_t p0 = b.vert(rim[k], n * side, kWhite), p1 = b.vert(rim[k + 1], n * side, kWhite);
                if (side > 0) b.tri(c, p0, p1);
                else b.tri(c, p1, p0);
            }
        }
    }
}

// The slide between path samples `first` and `last` (inclusive) of the resampled frames, in one of three levels
// of detail (slideRings), with pillars under it about every 14 units.
void slidePiece(Builder& b, vec3 s, const std::vector<Frame>& fr, size_t first, size_t last, float lowest,
                float ground, int level, const WallGaps& gaps) {
    level = std::clamp(level, 0, 2);
    const SlideRings rs = slideRings(s, fr, first, last, level, gaps);
    loftTrough(b, rs, fr, last);
    gapCurbs(b, rs, fr, level, gaps);
    slideEnds(b, rs, fr, first, last);
    b.kind = kFixed;
    for (size_t i = first + 1; i <= last; ++i) {
        const Frame& f = fr[i];
        if (std::floor(f.dist / 14) == std::floor(fr[i - 1].dist / 14)) continue;
        float top = f.p.y - 0.4f, bottom = ground > kNoGround * 0.5f ? ground : lowest - 6;
        if (top - bottom > 0.5f) b.cylinder({f.p.x, 0, f.p.z}, 0.22f, 0.22f, bottom, top, kGrey, level ? 4 : 8, false);
    }
}

std::vector<MeshPart> slide(vec3 s, const eng::SplinePath* path, float pieceLength, float ground) {
    std::vector<vec3> pts;
    if (path && path->samples().size() >= 2) {
        const auto& all = path->samples();   // every ~0.5 units: keep one in three, and the end
        for (size_t i = 0; i < all.size(); i += 3) pts.push_back(all[i]);
        if ((all.size() - 1) % 3) pts.push_back(all.back());
    } else {
        pts = {{0, 0, 0}, {0, 0, 10}};
    }
    // A level start tub of kStartTub units behind the first point, where the rider waits for its start: the
    // chase camera looks down into its water rather than past the slide's open end.
    vec3 back = pts[0] - pts[1];
    back.y = 0;
    const bool tub = glm::length(back) > 1e-4f;
    if (tub) {
        back = glm::normalize(back);
        pts.insert(pts.begin(), {pts[0] + back * kStartTub, pts[0] + back * (kStartTub * 0.5f)});
    }
    auto fr = frames(pts);
    WallGaps gaps;
    if (path) gaps.walls = path->gameObject().get<eng::SlideWalls>();
    gaps.from = tub ? kStartTub : 0;
    float lowest = 1e30f;
    for (auto& p : pts) lowest = std::min(lowest, p.y);
    std::vector<MeshPart> parts;
    size_t first = 0;
    while (first + 1 < fr.size()) {
        size_t last = first + 1;
        while (last + 1 < fr.size() && fr[last].dist - fr[first].dist < pieceLength) ++last;
        Builder fine, middle, coarse;
        for (Builder* b : {&fine, &middle, &coarse}) b->m.oneSided = true;
        slidePiece(fine, s, fr, first, last, lowest, ground, 0, gaps);
        slidePiece(middle, s, fr, first, last, lowest, ground, 1, gaps);
        slidePiece(coarse, s, fr, first, last, lowest, ground, 2, gaps);
        parts.push_back({std::move(fine.m), std::move(middle.m), std::move(coarse.m)});
        first = last;
    }
    return parts;
}

// ---- the meshes by name

// variant -1: a coarse one for sparkles, a few pixels across
void makeSphere(Builder& b, vec3 s, int variant) {
    if (variant < 0) b.sphere({0, 0, 0}, s * 0.5f, kWhite, 4, 3);
    else b.sphere({0, 0, 0}, s * 0.5f, kWhite);
}

void makeCylinder(Builder& b, vec3 s, int /*variant*/) {
    b.cylinder({0, 0, 0}, s.x * 0.5f, s.x * 0.5f, -s.y * 0.5f, s.y * 0.5f, kWhite);
}

void makeCone(Builder& b, vec3 s, int /*variant*/) {
    b.cylinder({0, 0, 0}, s.x * 0.5f, 0, -s.y * 0.5f, s.y * 0.5f, kWhite);
}

void makeSkateboard(Builder& b, vec3 s, int variant) {
    b.box({0, s.y * 0.7f, 0}, {s.x, s.y * 0.3f, s.z}, rgb(variant % 2 ? 0x2FB8FF : 0xFF6B35));
    b.kind = kFixed;
    b.box({0, s.y * 0.86f, 0}, {s.x * 0.8f, s.y * 0.04f, s.z * 0.7f}, kDark);
    for (int i = 0; i < 4; ++i) {
        float x = (i & 1 ? 0.35f : -0.35f) * s.x, z = (i & 2 ? 0.33f : -0.33f) * s.z;
        b.sphere({x, s.y * 0.25f, z}, vec3(s.x * 0.12f, s.y * 0.25f, s.y * 0.25f), kWhite, 10, 6);
    }
}

// Variant 0 is a coin that pays: a gold disc with a raised face; variant 1 a token that only counts: a silver
// ring, open in the middle, told apart from a coin at a glance.
void makeCoin(Builder& b, vec3 s, int variant) {
    b.kind = kTinted;   // the material's colour over a light paint: a rim a shade darker than the face
    mat4 save = b.xf;
    b.xf = glm::rotate(b.xf, kPi / 2, vec3(1, 0, 0));   // face +Z
    if (variant == 1) {
        b.torus({0, 0, 0}, s.x * 0.36f, s.x * 0.12f, [](float, float) { return vec4(1); }, 24, 10);
    } else {
        b.cylinder({0, 0, 0}, s.x * 0.5f, s.x * 0.5f, -s.z * 0.06f, s.z * 0.06f, vec4(0.86f, 0.8f, 0.78f, 1), 16);
        b.cylinder({0, 0, 0}, s.x * 0.36f, s.x * 0.36f, -s.z * 0.09f, s.z * 0.09f, vec4(1.0f, 1.0f, 0.92f, 1), 16);
    }
    b.xf = save;
}

void makeBalloon(Builder& b, vec3 s, int variant) {
    static const int paints[5] = {0xFF3B5C, 0x3BA4FF, 0x43D65A, 0xFFD23F, 0xC061FF};
    vec4 c = rgb(paints[((variant % 5) + 5) % 5]);
    b.sphere({0, s.y * 0.1f, 0}, {s.x * 0.42f, s.y * 0.5f, s.x * 0.42f}, c);
    b.cylinder({0, 0, 0}, s.x * 0.08f, 0.0f, -s.y * 0.46f, -s.y * 0.36f, c, 8);
    b.kind = kFixed;
    b.cylinder({0, 0, 0}, 0.015f, 0.015f, -s.y * 1.1f, -s.y * 0.42f, kWhite, 4, false);
}

void makeHurdle(Builder& b, vec3 s, int /*variant*/) {
    b.kind = kFixed;
    b.cylinder({-s.x * 0.5f, 0, 0}, 0.06f, 0.06f, 0, s.y, kWhite, 8);
    b.cylinder({s.x * 0.5f, 0, 0}, 0.06f, 0.06f, 0, s.y, kWhite, 8);
    b.kind = kTinted;
    for (int i = 0; i < 6; ++i) {
        float x0 = -s.x * 0.5f + s.x * i / 6.0f;
        b.box({x0 + s.x / 12, s.y * 0.85f, 0}, {s.x / 6, s.y * 0.22f, std::min(0.15f, s.z)}, i % 2 ? kWhite : kRed);
    }
}

void makeBarrier(Builder& b, vec3 s, int /*variant*/) {
    for (int i = 0; i < 5; ++i) {
        float x0 = -s.x * 0.5f + s.x * i / 5.0f;
        b.box({x0 + s.x / 10, 0, 0}, {s.x / 5, s.y, s.z}, i % 2 ? kWhite : rgb(0xFF3030));
    }
}

void makePad(Builder& b, vec3 s, int /*variant*/) {
    b.box({0, 0, 0}, {s.x, std::min(s.y, 0.1f), s.z}, rgb(0xFF8A00));
    b.kind = kFixed;
    for (int i = 0; i < 3; ++i) {   // chevrons pointing forward (+Z)
        float z = -s.z * 0.3f + s.z * 0.3f * i, y = std::min(s.y, 0.1f) * 0.5f + 0.01f;
        b.quad({-s.x * 0.4f, y, z - s.z * 0.1f}, {-s.x * 0.4f, y, z}, {0, y, z + s.z * 0.12f}, {0, y, z + 0.02f},
               rgb(0xFFF176));
        b.quad({0, y, z + 0.02f}, {0, y, z + s.z * 0.12f}, {s.x * 0.4f, y, z}, {s.x * 0.4f, y, z - s.z * 0.1f},
               rgb(0xFFF176));
    }
}

void makeTunnel(Builder& b, vec3 s, int /*variant*/) {
    std::vector<std::vector<vec3>> rings;
    std::vector<float> v;
    int n = std::max(2, static_cast<int>(s.z / 0.5f));
    for (int i = 0; i <= n; ++i) {
        float z = -s.z * 0.5f + s.z * i / n;
        std::vector<vec3> r;
        for (int k = 0; k <= 18; ++k) {
            float th = kPi * k / 18.0f;
            r.push_back({std::cos(th) * s.x * 0.5f, std::sin(th) * s.y, z});
        }
        rings.push_back(r);
        v.push_back(z);
    }
    b.loft(rings, [&](size_t i, float) { return static_cast<int>(v[i] * 0.5f + 100) % 2 ? rgb(0x7E57C2) : rgb(0x9575CD); }, &v);
}

// Variant 0, the finish: two chequered rows over white posts; 1, a gate on the way: one row of stripes.
void makeArch(Builder& b, vec3 s, int variant) {
    b.kind = kFixed;
    const bool gate = variant == 1;
    float t = std::max(0.2f, s.x * 0.06f);
    for (float x : {-0.5f, 0.5f}) b.box({s.x * x, s.y * 0.5f, 0}, {t, s.y, t}, gate ? rgb(0x1E88E5) : kWhite);
    int cols = gate ? 6 : 12, rows = gate ? 1 : 2;
    for (int i = 0; i < cols; ++i)
        for (int j = 0; j < rows; ++j)
            b.box({-s.x * 0.5f + s.x * (i + 0.5f) / cols, s.y - t * (0.5f + j), 0}, {s.x / cols, t, t * 0.6f}, gate ? (i % 2 ? rgb(0x29B6F6) : kGold) : (i + j) % 2 ? kWhite : kDark);
}

void makePool(Builder& b, vec3 s, int /*variant*/) {
    float rim = std::min(0.5f, s.x * 0.05f);
    b.kind = kTintedPlain;
    b.box({0, s.y * 0.5f, s.z * 0.5f}, {s.x, s.y, rim}, kWhite);
    b.box({0, s.y * 0.5f, -s.z * 0.5f}, {s.x, s.y, rim}, kWhite);
    b.box({s.x * 0.5f, s.y * 0.5f, 0}, {rim, s.y, s.z}, kWhite);
    b.box({-s.x * 0.5f, s.y * 0.5f, 0}, {rim, s.y, s.z}, kWhite);
    b.kind = kWater;
    b.quad({-s.x * 0.5f, s.y * 0.8f, -s.z * 0.5f}, {-s.x * 0.5f, s.y * 0.8f, s.z * 0.5f},
           {s.x * 0.5f, s.y * 0.8f, s.z * 0.5f}, {s.x * 0.5f, s.y * 0.8f, -s.z * 0.5f}, kWaterBlue);
}

void makeTree(Builder& b, vec3 s, int variant) {
    b.kind = kFixed;
    b.cylinder({0, 0, 0}, s.x * 0.08f, s.x * 0.06f, 0, s.y * 0.45f, kWood, 8);
    b.kind = kTintedPlain;
    if (variant % 2) {
        b.sphere({0, s.y * 0.65f, 0}, {s.x * 0.45f, s.y * 0.35f, s.x * 0.45f}, kLeaf, 12, 8);
    } else {
        for (int i = 0; i < 3; ++i)
            b.cylinder({0, 0, 0}, s.x * (0.5f - i * 0.1f), 0, s.y * (0.3f + i * 0.2f), s.y * (0.65f + i * 0.17f),
                       glm::mix(kLeaf, rgb(0x7BD96A), i * 0.3f), 12);
    }
}

void makeFan(Builder& b, vec3 s, int /*variant*/) {
    mat4 save = b.xf;
    b.xf = glm::rotate(b.xf, kPi / 2, vec3(1, 0, 0));
    b.cylinder({0, 0, 0}, s.x * 0.08f, s.x * 0.08f, -0.1f, 0.1f, kGrey, 12);
    b.xf = save;
    for (int i = 0; i < 4; ++i) {
        b.xf = glm::rotate(save, kPi / 2 * i, vec3(0, 0, 1));
        b.box({0, s.y * 0.27f, 0}, {s.x * 0.12f, s.y * 0.42f, 0.04f}, kWhite);
    }
    b.xf = save;
}

void makeFlag(Builder& b, vec3 s, int /*variant*/) {
    b.kind = kFixed;
    b.cylinder({0, 0, 0}, 0.05f, 0.05f, 0, s.y, kGrey, 8);
    b.kind = kTinted;
    b.box({s.x * 0.5f, s.y * 0.85f, 0}, {s.x, s.y * 0.25f, 0.03f}, kRed);
}

void makeWater(Builder& b, vec3 s, int /*variant*/) {
    b.kind = kTinted;
    int n = 8;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            float x0 = -s.x * 0.5f + s.x * i / n, x1 = x0 + s.x / n, z0 = -s.z * 0.5f + s.z * j / n, z1 = z0 + s.z / n;
            uint32_t a = b.vert({x0, 0, z0}, {0, 1, 0}, kWaterBlue, {x0 / 4, z0 / 4});
            uint32_t c = b.vert({x0, 0, z1}, {0, 1, 0}, kWaterBlue, {x0 / 4, z1 / 4});
            uint32_t d = b.vert({x1, 0, z1}, {0, 1, 0}, kWaterBlue, {x1 / 4, z1 / 4});
            uint32_t e = b.vert({x1, 0, z0}, {0, 1, 0}, kWaterBlue, {x1 / 4, z0 / 4});
            b.tri(a, c, d);
            b.tri(a, d, e);
        }
}

// "box", and any unknown name: a typo still shows where the object is
void makeBox(Builder& b, vec3 s, int /*variant*/) {
    b.box({0, 0, 0}, s, kWhite);
}

}  // namespace

TubeLook tubeLook(int variant) {
    // Each look its own pair of paints and a pattern that reads from above at the shop's size; neighbours in
    // the shop's grid differ in both. Tube 1 is the classic red and white ring, tube 25 the rainbow.
    static const TubeLook looks[25] = {
        {rgb(0xF23B3B), rgb(0xFFFFFF), 0}, {rgb(0xFFD21F), rgb(0x2F5BEA), 1}, {rgb(0x22C55E), rgb(0xFFFFFF), 3},
        {rgb(0x38A5FF), rgb(0xFFFFFF), 4}, {rgb(0x8B5CF6), rgb(0xFFD21F), 2}, {rgb(0xFF8A1F), rgb(0x1E2A78), 0},
        {rgb(0xFF8FC8), rgb(0xFFFFFF), 1}, {rgb(0x14B8A6), rgb(0xFF8A1F), 3}, {rgb(0x26282E), rgb(0x9BE22D), 4},
        {rgb(0xF5F7FA), rgb(0xF23B3B), 2}, {rgb(0x1E2A78), rgb(0xFFC83A), 0}, {rgb(0x9BE22D), rgb(0xEC4899), 3},
        {rgb(0x22D3EE), rgb(0x8B5CF6), 1}, {rgb(0xFF6F61), rgb(0x8CF0C8), 4}, {rgb(0xE8B020), rgb(0x26282E), 2},
        {rgb(0xEC4899), rgb(0xFFFFFF), 0}, {rgb(0x8B5A2B), rgb(0xFFF1C1), 3}, {rgb(0x2F5BEA), rgb(0xFF8A1F), 1},
        {rgb(0x8CF0C8), rgb(0x1E2A78), 2}, {rgb(0xB44CE0), rgb(0x22D3EE), 4}, {rgb(0xB8C4CC), rgb(0xF23B3B), 3},
        {rgb(0xF23B3B), rgb(0xFFD21F), 4}, {rgb(0x26282E), rgb(0xFFFFFF), 1}, {rgb(0xC4B5FD), rgb(0xFF4F9A), 0},
        {rgb(0xFF3B3B), rgb(0xFFFFFF), 5},
    };
    return looks[std::clamp(variant, 1, 25) - 1];
}

vec4 tubeColor(const TubeLook& look, float u, float v) {
    auto odd = [](float x) { return static_cast<int>(std::floor(x)) % 2 != 0; };
    switch (look.pattern) {
        case 0: return v > 0.3f && v < 0.7f ? look.trim : look.paint;   // the inner half
        case 1: return odd(u * 8) ? look.trim : look.paint;
        case 2: return odd(u * 4) ? look.trim : look.paint;
        case 3: return odd(u * 16 + v * 4) ? look.trim : look.paint;
        case 4: return odd(u * 10) == odd(v * 4) ? look.paint : look.trim;
        default: return hsv(std::floor(u * 8) / 8, 0.8f, 1.0f);       // rainbow
    }
}

const std::vector<std::string>& meshNames() {
    static const std::vector<std::string> names = {
        "box", "sphere", "cylinder", "cone", "torus", "character", "skateboard", "boat", "dolphin", "coin", "balloon",
        "hurdle", "barrier", "pad", "tunnel", "arch", "pool", "tree", "fan", "flag", "water", "slide"};
    return names;
}

bool knownMesh(const std::string& name) {
    auto& n = meshNames();
    return std::find(n.begin(), n.end(), name) != n.end();
}

std::vector<MeshPart> buildMeshParts(const std::string& name, vec3 size, int variant, const eng::SplinePath* path,
                                     float pieceLength, float ground) {
    if (name == "slide") return slide(glm::max(glm::abs(size), vec3(0.01f)), path, pieceLength, ground);
    std::vector<MeshPart> one(1);
    one[0].fine = buildMesh(name, size, variant, path);
    MeshData coarse = buildMesh(name, size, variant, path, kCoarseDetail);
    if (coarse.idx.size() * 5 < one[0].fine.idx.size() * 4) one[0].coarse = std::move(coarse);   // worth having
    return one;
}

MeshData buildMesh(const std::string& name, vec3 s, int variant, const eng::SplinePath* path, float detail) {
    s = glm::max(glm::abs(s), vec3(0.01f));
    if (name == "slide") {   // swept along its path, in one piece
        std::vector<MeshPart> parts = slide(s, path, 1e9f, kNoGround);
        return parts.empty() ? MeshData{} : std::move(parts.front().fine);
    }
    using Make = void (*)(Builder&, vec3, int);
    static const std::unordered_map<std::string, Make> makers = {
        {"sphere", makeSphere},
        {"cylinder", makeCylinder},
        {"cone", makeCone},
        {"torus", tube},
        {"character", character},
        {"skateboard", makeSkateboard},
        {"boat", boat},
        {"dolphin", dolphin},
        {"coin", makeCoin},
        {"balloon", makeBalloon},
        {"hurdle", makeHurdle},
        {"barrier", makeBarrier},
        {"pad", makePad},
        {"tunnel", makeTunnel},
        {"arch", makeArch},
        {"pool", makePool},
        {"tree", makeTree},
        {"fan", makeFan},
        {"flag", makeFlag},
        {"water", makeWater},
        {"box", makeBox},
    };
    Builder b;
    b.detail = std::clamp(detail, 0.1f, 1.0f);
    auto it = makers.find(name);
    (it != makers.end() ? it->second : makeBox)(b, s, variant);
    return std::move(b.m);
}

}  // namespace fe
