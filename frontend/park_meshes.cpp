// The park's meshes: the island's ground and paths, pools, towers, palms, hills and stands, the sea and the
// clouds, built from its layout (park.cpp).
#include "frontend/park.h"

#include <algorithm>
#include <cmath>

#include "frontend/mesh_builder.h"
#include "frontend/park_parts.h"

namespace fe {

namespace {

using park::Rand;
using park::level;
using park::noise;

// The island's height and colour at a point: flat inside, a beach sloping into the sea at its rim.
struct Ground {
    const ParkLayout& p;
    const ParkLook& look;
    vec2 c, half;
    // Divides by the half extents, which the margin in parkLayout keeps at 75 or more. The 4-norm
    // rounds the corners: at a corner of the extent both parts are 1 and the result is 1.19, out
    // in the sea.
    float rim(float x, float z) const {   // 0 at the centre, 1 on the shore (a rounded rectangle)
        float dx = std::fabs(x - c.x) / half.x, dz = std::fabs(z - c.y) / half.y;
        return std::pow(std::pow(dx, 4.0f) + std::pow(dz, 4.0f), 0.25f);
    }
    // The three parts meet without a step: level up to 0.9, 1.2 lower at the shore, 4.2 lower at
    // 1.1. dryRadius() counts on the 0.9, so change both together.
    float height(float x, float z) const {
        float d = rim(x, z);
        if (d < 0.9f) return p.ground;
        if (d < 1.0f) return p.ground - (d - 0.9f) * 12.0f;
        return p.ground - 1.2f - (d - 1.0f) * 30.0f;
    }
    vec4 colour(float x, float z) const {
        float d = rim(x, z), n = noise(x, z, 23.0f), fine = noise(x + 300, z, 6.0f);
        vec4 grass = look.grass * (0.86f + 0.2f * n + 0.06f * fine);
        if (look.sandy) grass = glm::mix(look.sand, grass, glm::smoothstep(0.5f, 0.7f, n));
        grass.w = 1;
        vec4 sand = look.sand * (0.95f + 0.08f * fine);
        sand.w = 1;
        // The sand is complete at 0.9, just where the ground starts to slope.
        return glm::mix(grass, sand, glm::smoothstep(0.84f, 0.9f, d));
    }
};

// A grid over the rectangle from a to b, its cells shrunk to fit: a 160-unit tile takes 8 x 8
// cells at 20 and 5 x 5 at 32. Positions, normals and colours come from g at world points, so
// tiles of the same detail join without a seam.
MeshData groundTile(const Ground& g, vec2 a, vec2 b, float cell) {
    Builder bl;
    bl.kind = kFixed;
    bl.m.oneSided = true;   // seen from above
    int nx = std::max(1, static_cast<int>(std::ceil((b.x - a.x) / cell))), nz = std::max(1, static_cast<int>(std::ceil((b.y - a.y) / cell)));
    uint32_t first = static_cast<uint32_t>(bl.m.verts.size());
    for (int j = 0; j <= nz; ++j)
        for (int i = 0; i <= nx; ++i) {
            float x = a.x + (b.x - a.x) * i / nx, z = a.y + (b.y - a.y) * j / nz;
            float e = 1.0f;
            vec3 n = glm::normalize(vec3(g.height(x - e, z) - g.height(x + e, z), 2 * e, g.height(x, z - e) - g.height(x, z + e)));
            bl.vert({x, g.height(x, z), z}, n, g.colour(x, z));
        }
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            uint32_t v = first + j * (nx + 1) + i;
            // Corners in this order turn counter-clockwise seen from above, which a one-sided mesh
            // needs to show at all.
            bl.tri(v, v + nx + 1, v + 1);
            bl.tri(v + 1, v + nx + 1, v + nx + 2);
        }
    return std::move(bl.m);
}

// Paths under the slides, a little above the grass: straight runs of up to 30 units that stay within 0.1 of the
// slide's line, in pieces of about 100 units, so that what is out of view is skipped whole.
void paths(const ParkLayout& p, const ParkLook& look, std::vector<MeshPart>& out) {
    for (auto& s : p.slides) {
        // Hides park::level inside this function; here it drops point i to just above the ground.
        auto level = [&](size_t i) { return vec3(s[i].x, p.ground + 0.06f, s[i].z); };
        std::vector<vec3> pts;
        for (size_t from = 0; from < s.size();) {
            pts.push_back(level(from));
            // The next point is taken untested, so each pass moves on even where points lie more
            // than 30 apart.
            size_t to = from + 1;
            for (size_t next = to + 1; next < s.size(); ++next) {   // how far the run from `from` may reach
                vec3 a = level(from), d = level(next) - a;
                if (glm::length(d) > 30.0f) break;
                bool close = true;
                for (size_t k = from + 1; k < next && close; ++k) {
                    vec3 q = level(k) - a;
                    // The distance from the point to the nearest spot on the run: the projection
                    // is held to 0..1, and 1e-6 avoids a division by zero where the run returns to
                    // its start. With d = (10, 0, 0), q = (5, 0, 0.05) is 0.05 off and passes.
                    close = glm::length(q - d * std::clamp(glm::dot(q, d) / std::max(glm::dot(d, d), 1e-6f), 0.0f, 1.0f)) < 0.1f;
                }
                if (!close) break;
                to = next;
            }
            if (to >= s.size()) break;
            if (to + 1 == s.size()) {
                pts.push_back(level(to));
                break;
            }
            from = to;
        }
        Builder b;
        float length = 0;
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            if (b.m.empty()) {
                b = Builder{};
                b.kind = kFixed;
                b.m.oneSided = true;   // seen from above
                length = 0;
            }
            vec3 d = pts[i + 1] - pts[i];
            vec3 side = glm::normalize(vec3(-d.z, 0, d.x)) * 2.0f;
            b.quad(pts[i] - side, pts[i] + side, pts[i + 1] + side, pts[i + 1] - side, look.path);
            length += glm::length(d);
            // The check follows the quad, so a piece overshoots 100 by up to one run; the last run
            // closes its piece however short it is.
            if (length > 100.0f || i + 2 == pts.size()) {
                out.push_back({std::move(b.m), {}, {}});
                b.m = MeshData{};
            }
        }
    }
}

void pool(Builder& b, const ParkLayout::Pool& q, const ParkLook& look) {
    mat4 save = b.xf;
    b.xf = glm::rotate(glm::translate(mat4(1.0f), q.centre), q.angle, vec3(0, 1, 0));
    b.kind = kFixed;
    const float rim = 0.8f, y = 0.35f;
    vec4 stone = rgb(0xF5F1EA);
    // The end walls cover the corners and the side walls fit between them: with half (7, 10) they
    // are 15.6 and 20 long.
    b.box({0, y * 0.5f, q.half.y + rim * 0.5f}, {q.half.x * 2 + rim * 2, y, rim}, stone);
    b.box({0, y * 0.5f, -q.half.y - rim * 0.5f}, {q.half.x * 2 + rim * 2, y, rim}, stone);
    b.box({q.half.x + rim * 0.5f, y * 0.5f, 0}, {rim, y, q.half.y * 2}, stone);
    b.box({-q.half.x - rim * 0.5f, y * 0.5f, 0}, {rim, y, q.half.y * 2}, stone);
    b.kind = kWater;
    vec4 water = glm::mix(look.sea, rgb(0x7FE3FF), 0.55f);
    b.quad({-q.half.x, y * 0.6f, -q.half.y}, {-q.half.x, y * 0.6f, q.half.y}, {q.half.x, y * 0.6f, q.half.y},
           {q.half.x, y * 0.6f, -q.half.y}, water);
    b.xf = save;
}

void tower(Builder& b, const ParkLayout::Tower& t, const ParkLook& look) {
    b.kind = kFixed;
    float h = t.top - t.base.y;
    // Rounding down keeps bands 4 units high or more: a height of 14 gives 3 bands of 4.67. A
    // tower lower than 4 still gets one.
    int bands = std::max(1, static_cast<int>(h / 4.0f));
    for (int i = 0; i < bands; ++i) {
        float y0 = t.base.y + h * i / bands, y1 = t.base.y + h * (i + 1) / bands;
        b.box({t.base.x, (y0 + y1) * 0.5f, t.base.z}, {t.half * 2, y1 - y0, t.half * 2}, i % 2 ? look.towerB : look.towerA);
    }
    // The deck: planks of warm wood, a darker seam between each two.
    const float deck = t.half * 2 + 1.6f;
    b.box({t.base.x, t.top - 0.3f, t.base.z}, {deck, 0.5f, deck}, rgb(0x9A6A3E));
    // The planks rise 0.03 above the board beneath, and the 0.08 left between them shows its
    // darker wood as the seams.
    for (int k = 0; k < 7; ++k)
        b.box({t.base.x - deck * 0.5f + deck * (k + 0.5f) / 7, t.top - 0.04f, t.base.z}, {deck / 7 - 0.08f, 0.04f, deck},
              k % 2 ? rgb(0xC9955E) : rgb(0xD7A56B));
    for (int k = 0; k < 4; ++k) {   // railing posts on the platform's corners
        float x = (k & 1 ? 1.0f : -1.0f) * (t.half + 0.7f), z = (k & 2 ? 1.0f : -1.0f) * (t.half + 0.7f);
        b.cylinder({t.base.x + x, 0, t.base.z + z}, 0.08f, 0.08f, t.top, t.top + 1.0f, rgb(0xFFFFFF), 6);
    }
}

void palm(Builder& b, const ParkLayout::Palm& q) {
    b.kind = kFixed;
    const vec4 bark = rgb(0x9C7048), barkDark = rgb(0x7A5434), leaf = rgb(0x2FA84F), leafTip = rgb(0x7FD65A);
    vec3 lean(std::cos(q.turn) * q.lean, 0, std::sin(q.turn) * q.lean);
    const int segs = b.detail >= 1.0f ? 3 : 2;
    vec3 at = q.base;
    for (int i = 0; i < segs; ++i) {   // a trunk that bends away as it rises
        float f = float(i + 1) / segs;
        // The sideways shift grows with the square of f: a palm 10 high with a lean of 0.2 shifts
        // 0.22, 0.89 and 2 at its three joints.
        vec3 next = q.base + vec3(0, q.height * f, 0) + lean * (q.height * f * f);
        float r0 = 0.32f - 0.12f * float(i) / segs, r1 = 0.32f - 0.12f * f;
        mat4 save = b.xf;
        vec3 d = next - at;
        vec3 axis = glm::cross(vec3(0, 1, 0), glm::normalize(d));
        // The cross product's length is the sine of the tilt; rounding may lift it above 1, where
        // asin gives NaN.
        float ang = std::asin(std::min(1.0f, glm::length(axis)));
        b.xf = glm::translate(mat4(1.0f), at);
        if (glm::length(axis) > 1e-4f) b.xf = glm::rotate(b.xf, ang, glm::normalize(axis));
        b.cylinder({0, 0, 0}, r0, r1, 0, glm::length(d), i % 2 ? bark : barkDark, 5, false);
        b.xf = save;
        at = next;
    }
    const int leaves = 6;
    for (int l = 0; l < leaves; ++l) {   // drooping fronds, each a strip of four quads
        float a = q.turn + l * 2 * kPi / leaves;
        vec3 dir(std::cos(a), 0, std::sin(a)), side = vec3(-dir.z, 0, dir.x);
        vec3 prev = at;
        const int steps = b.detail >= 1.0f ? 2 : 1;   // far palms: one quad a frond
        for (int k = 1; k <= steps; ++k) {
            float f = float(k) / float(steps);
            // The frond arcs up a little, then droops: half way out it is 0.15 below the crown, at
            // its tip 1.5.
            vec3 p = at + dir * (f * 4.2f) + vec3(0, 0.9f * f - 2.4f * f * f, 0);
            // Half widths at both ends of the step; w0 repeats the w1 of the step before, so the
            // quads join. With two steps they run 0.22, 0.74 and 0.05, the last from the lower
            // bound.
            float w0 = 0.75f * std::sin(kPi * (f - 1.0f / float(steps)) * 0.9f + 0.3f), w1 = 0.75f * std::sin(kPi * f * 0.9f + 0.3f);
            vec4 c = glm::mix(leaf, leafTip, f);
            b.quad(prev - side * std::max(0.1f, w0), prev + side * std::max(0.1f, w0), p + side * std::max(0.05f, w1),
                   p - side * std::max(0.05f, w1), c);
            prev = p;
        }
    }
    if (b.detail >= 1.0f) b.sphere(at + vec3(0.2f, -0.3f, 0.1f), vec3(0.45f, 0.3f, 0.45f), rgb(0x6B4A2B), 4, 2);   // coconuts
}

void hill(Builder& b, const ParkLayout::Hill& h, const ParkLook& look) {
    b.kind = kFixed;
    std::vector<std::vector<vec3>> rings;
    const int around = 12, up = look.spires ? 5 : 4;
    for (int j = 0; j <= up; ++j) {
        float f = float(j) / up;
        // A round hill follows a cosine down to radius 0, so it closes itself. A spire narrows to
        // 45 % and its last ring to 18 %, which leaves an opening for the flat top.
        float r = look.spires ? h.radius * (1.0f - 0.55f * f) * (j == up ? 0.4f : 1.0f) : h.radius * std::cos(f * kPi * 0.5f);
        std::vector<vec3> ring;
        for (int i = 0; i <= around; ++i) {
            float a = float(i) / around * 2 * kPi;
            // Three bulges of up to 15 % that fade out towards the top; the base's x shifts them
            // around, so they point differently from hill to hill.
            float bump = 1.0f + 0.15f * std::sin(a * 3 + h.base.x) * (1 - f);
            ring.push_back(h.base + vec3(std::cos(a) * r * bump, h.height * f, std::sin(a) * r * bump));
        }
        rings.push_back(ring);
    }
    // As many points as the other rings have, all on one spot, so that the loft draws the cap.
    if (look.spires) rings.push_back(std::vector<vec3>(around + 1, h.base + vec3(0, h.height, 0)));   // the spire's flat top
    vec4 low = look.spires ? look.hill * 0.85f : look.hill * 0.8f, top = look.spires ? rgb(0x4CAF50) : look.hill * 1.1f;
    low.w = top.w = 1;
    // `r` counts rings, so the cap gives f = 1.2 and must not reach the mix. Only the top ring (f
    // = 1) and the cap are green: ring 4 gives exactly 0.8, which is not above it.
    b.loft(rings, [&](size_t r, float) { float f = float(r) / up; return look.spires && f > 0.8f ? top : glm::mix(low, look.spires ? look.hill : top, f); });
}

void stands(Builder& b, const ParkLayout& p) {
    b.kind = kFixed;
    const vec4 steel = rgb(0xB8C4CC), white = rgb(0xF5F5F5);
    for (auto& s : p.stands) {
        int legs = s.basin ? 4 : 1;
        for (int k = 0; k < legs; ++k)
            b.cylinder({s.corners[k].x, 0, s.corners[k].z}, 0.25f, 0.25f, p.ground, s.corners[k].y - 0.05f, steel, 6, false);
        if (s.basin) {   // a shallow tray under the surface
            vec3 c = (s.corners[0] + s.corners[3]) * 0.5f;
            // The corners stand at 0.85 of the half size, so 8.5 between them means a surface 10
            // wide.
            float w = level(s.corners[0], s.corners[1]) / 0.85f, d = level(s.corners[0], s.corners[2]) / 0.85f;
            vec3 across = s.corners[1] - s.corners[0];
            mat4 save = b.xf;
            // A turn about y takes +x to (cos, 0, -sin), hence the minus sign.
            b.xf = glm::rotate(glm::translate(mat4(1.0f), c), std::atan2(-across.z, across.x), vec3(0, 1, 0));
            b.box({0, -0.3f, 0}, {w + 0.4f, 0.5f, d + 0.4f}, white);
            b.xf = save;
        }
    }
}

}  // namespace

std::vector<MeshPart> buildPark(const ParkLayout& p) {
    std::vector<MeshPart> out;
    if (p.empty()) return out;
    const ParkLook& look = parkLook(p.look);
    vec2 lo = p.lo - vec2(25.0f), hi = p.hi + vec2(25.0f);
    Ground g{p, look, (p.lo + p.hi) * 0.5f, (p.hi - p.lo) * 0.5f};
    const float tile = 160;   // few, large pieces: each draw has its cost on a software renderer
    for (float z = lo.y; z < hi.y; z += tile)
        for (float x = lo.x; x < hi.x; x += tile) {
            vec2 a(x, z), b(std::min(x + tile, hi.x), std::min(z + tile, hi.y));
            // The clamped point is the tile's nearest to the centre and so has its smallest rim
            // value; beyond 1.12 the whole tile is at least 4.8 below the island's level.
            if (g.rim(std::clamp(g.c.x, a.x, b.x), std::clamp(g.c.y, a.y, b.y)) > 1.12f) continue;   // all under the sea
            out.push_back({groundTile(g, a, b, 20.0f), {}, groundTile(g, a, b, 32.0f)});
        }
    paths(p, look, out);
    {
        Builder b;
        for (auto& q : p.pools) pool(b, q, look);
        for (auto& t : p.towers) tower(b, t, look);
        stands(b, p);
        out.push_back({std::move(b.m), {}, {}});
    }
    // Palms in patches of about a tile, each patch one piece with a coarse copy.
    std::vector<std::vector<const ParkLayout::Palm*>> patches;
    std::vector<vec2> corners;
    for (auto& q : p.palms) {
        vec2 cell(std::floor((q.base.x - lo.x) / 100.0f), std::floor((q.base.z - lo.y) / 100.0f));
        // `corners` and `patches` run side by side: the same index means the same 100-unit cell.
        auto it = std::find(corners.begin(), corners.end(), cell);
        if (it == corners.end()) {
            corners.push_back(cell);
            patches.push_back({});
            it = corners.end() - 1;
        }
        patches[it - corners.begin()].push_back(&q);
    }
    for (auto& patch : patches) {
        Builder fine, coarse;
        coarse.detail = kCoarseDetail;
        for (auto* q : patch) {
            palm(fine, *q);
            palm(coarse, *q);
        }
        out.push_back({std::move(fine.m), {}, std::move(coarse.m), 160.0f});   // a few pixels tall further off
    }
    Builder sectors[4];   // the hills in four pieces, by their side of the island; seen from outside only
    for (Builder& b : sectors) b.m.oneSided = true;
    vec2 mid = (p.lo + p.hi) * 0.5f;
    for (auto& h : p.hills) {
        // The angle runs from 0 to 2 pi inclusive; the upper end would give sector 4, so the clamp
        // puts it in 3.
        float a = std::atan2(h.base.z - mid.y, h.base.x - mid.x) + kPi;
        hill(sectors[std::clamp(static_cast<int>(a / (kPi * 0.5f)), 0, 3)], h, look);
    }
    for (Builder& b : sectors)
        if (!b.m.empty()) out.push_back({std::move(b.m), {}, {}});
    return out;
}

// The rings widen outwards, which spends the triangles near the camera. For 600 the list ends 360,
// 500, 600; the strict comparison keeps a radius of 500 from appearing twice.
std::vector<float> seaRings(float radius) {
    const float radii[] = {0, 6, 14, 28, 50, 90, 150, 240, 360, 500, 700, 1000};
    std::vector<float> rs;
    for (float r : radii)
        if (r < radius) rs.push_back(r);
    rs.push_back(radius);
    return rs;
}

MeshData buildSea(const ParkLook& look, float radius) {
    Builder b;
    b.kind = kTinted;
    const int around = kSeaAround;
    const std::vector<float> rs = seaRings(radius);
    // The centre ring is 41 vertices on one spot. Its flat triangles are kept so that each ring
    // has the same 240 indices, as kSeaRingIndices states.
    for (size_t j = 0; j < rs.size(); ++j)
        for (int i = 0; i <= around; ++i) {
            float a = float(i) / around * 2 * kPi;
            float x = std::cos(a) * rs[j], z = std::sin(a) * rs[j];
            b.vert({x, 0, z}, {0, 1, 0}, look.sea, {x / 14.0f, z / 14.0f});
        }
    for (size_t j = 0; j + 1 < rs.size(); ++j)
        for (int i = 0; i < around; ++i) {
            uint32_t a = static_cast<uint32_t>(j * (around + 1) + i), c = a + around + 1;
            // Seen from above these corners turn clockwise, so oneSided has to stay false here or
            // the sea would disappear from above.
            b.tri(a, c, a + 1);
            b.tri(a + 1, c, c + 1);
        }
    return std::move(b.m);
}

MeshData buildClouds(const ParkLook& look, float radius) {
    Builder b;
    b.kind = kSky;
    Rand r{12345u};
    for (int i = 0; i < 11; ++i) {
        float a = (i + r.in(-0.3f, 0.3f)) / 11.0f * 2 * kPi, d = radius * r.in(0.75f, 1.0f);
        vec3 c(std::cos(a) * d, r.in(70, 140), std::sin(a) * d);
        float size = r.in(14, 30);
        for (int k = 0; k < 4; ++k) {
            vec3 off(r.in(-1.6f, 1.6f) * size, r.in(-0.1f, 0.35f) * size, r.in(-0.6f, 0.6f) * size);
            vec3 rad = vec3(r.in(0.8f, 1.2f), r.in(0.45f, 0.6f), r.in(0.7f, 1.0f)) * size;
            vec4 top = look.cloud, bottom = glm::mix(look.cloud, vec4(0.72f, 0.76f, 0.85f, 1), 0.6f);
            // The normal picks the shade: below -0.6 the greyer lower colour, above 0.5 the
            // cloud's own.
            b.sphere(c + off, rad, [&](vec3 n) { return glm::mix(bottom, top, glm::smoothstep(-0.6f, 0.5f, n.y)); }, 6, 3);
        }
    }
    return std::move(b.m);
}

}  // namespace fe
