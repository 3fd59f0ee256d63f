/*
 * Works out where everything in the water park stands, from the slides active in the scene, and
 * tells where a camera would hit something. parkLayout gathers the meshes, hashes them into a
 * signature, samples the slides into world points and takes the island's extent and height from
 * those. Towers and pools, then palms, then hills are placed in that order, since palms keep clear
 * of what stands before them. The random choices are seeded from the signature, so unchanged
 * slides give the same park again. Towers, palms and hills also leave entries in `solids`, which
 * blocks() tests.
 */
#include "frontend/park.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime.h"
#include "engine/spline.h"
#include "frontend/mesh_builder.h"
#include "frontend/park_parts.h"

namespace fe {
namespace {

using park::Rand;
using park::level;

constexpr float kMargin = 75;        // island beyond the slides (cut-scene cameras stand up to 60 beside them)
constexpr float kClear = 9;          // no palm, pool or pole this close (level) to a slide
constexpr float kGroundBelow = 7;    // the island lies this far below the lowest slide

unsigned mixInto(unsigned h, unsigned v) { return h ^ (v + 0x9e3779b9u + (h << 6) + (h >> 2)); }
unsigned bits(float f) { return static_cast<unsigned>(std::lround(f * 16.0f)); }

struct Found {
    const eng::MeshRenderer* park = nullptr;
    std::vector<std::pair<const eng::SplinePath*, glm::mat4>> slides;
    std::vector<std::pair<const eng::MeshRenderer*, glm::mat4>> floating;   // water surfaces and fans
};

Found findParkPieces(eng::Runtime& rt) {
    Found f;
    for (auto* mr : rt.renderLists().meshes) {
        auto& o = mr->gameObject();
        if (!mr->enabled() || !o.activeInHierarchy()) continue;
        if (mr->mesh == "park") f.park = mr;
        else if (mr->mesh == "slide") {
            // Two samples at least, so that later code can take the front, the back and a
            // direction between points.
            if (auto* sp = o.get<eng::SplinePath>(); sp && sp->samples().size() >= 2)
                f.slides.push_back({sp, o.transform.worldMatrix()});
        } else if (mr->mesh == "water" || mr->mesh == "fan") {
            f.floating.push_back({mr, o.transform.worldMatrix()});
        }
    }
    return f;
}

// Needs `f.park` set; parkLayout checks that first. A slide counts by its number of samples, its
// world position (column 3 of the matrix) and its last sample in its own coordinates. The mix
// depends on the order of the pieces in the lists.
unsigned signatureOf(const Found& f) {
    unsigned h = mixInto(0x51ed, static_cast<unsigned>(f.park->variant));
    for (auto& [sp, m] : f.slides) {
        h = mixInto(h, static_cast<unsigned>(sp->samples().size()));
        for (int k = 0; k < 3; ++k) h = mixInto(h, bits(m[3][k]) ^ bits(sp->samples().back()[k]));
    }
    for (auto& [mr, m] : f.floating)
        for (int k = 0; k < 3; ++k) h = mixInto(h, bits(m[3][k]));
    return h;
}

// Measures to the points, not to the line between them. At about 1.5 apart that errs little: a
// spot 9 from the line is at most about 9.03 from the nearest point.
bool nearSlides(const ParkLayout& p, vec3 at, float clear) {
    for (auto& s : p.slides)
        for (auto& q : s)
            if (level(q, at) < clear) return true;
    return false;
}

void placeTowersAndPools(ParkLayout& p) {
    for (auto& s : p.slides) {
        // The tower stands under the slide's start tub, its deck just below the tub's floor.
        vec3 a = s.front(), ahead = s.size() > 1 ? s[1] - s[0] : vec3(0, 0, 1);
        ahead.y = 0;
        // A first step that is straight down or of no length has no level direction, and
        // normalising it would give NaN, so +z stands in.
        ahead = glm::length(ahead) > 1e-4f ? glm::normalize(ahead) : vec3(0, 0, 1);
        vec3 c = a - ahead * (kStartTub * 0.5f);
        const float top = a.y - 0.45f;
        p.towers.push_back({vec3(c.x, p.ground, c.z), 2.6f, top});
        // The camera solid is round while the tower is square: 2.6 x 1.42 = 3.69 just reaches the
        // column's corners.
        p.solids.push_back({vec3(c.x, p.ground, c.z), 2.6f * 1.42f + 0.2f, top - p.ground + 0.6f, false});
        // Looks up to three points back because the last sample can be in the list twice, which
        // would leave no direction between the last two points.
        vec3 e = s.back(), before = s[s.size() > 4 ? s.size() - 4 : 0];
        vec2 t = glm::length(vec2(e.x - before.x, e.z - before.z)) > 1e-3f ? glm::normalize(vec2(e.x - before.x, e.z - before.z))
                                                                         : vec2(0, 1);
        // The centre is 5 past the slide's end and half the length is 10, so the pool runs from 5
        // behind the end to 15 beyond it. The angle turns the pool's own +z onto `t`.
        p.pools.push_back({vec3(e.x + t.x * 5, p.ground, e.z + t.y * 5), vec2(7, 10), std::atan2(t.x, t.y)});
    }
    // A few pools beside the paths, where nothing else stands.
    Rand r{p.signature | 1u};
    for (int i = 0; i < 6; ++i) {
        const auto& s = p.slides[r.s % p.slides.size()];
        vec3 q = s[static_cast<size_t>(r.in(0.15f, 0.85f) * float(s.size() - 1))];
        float side = r.next() < 0.5f ? -1.0f : 1.0f;
        vec3 c(q.x + side * r.in(16, 26), p.ground, q.z + r.in(-8, 8));
        if (nearSlides(p, c, 14)) continue;
        bool clash = std::any_of(p.pools.begin(), p.pools.end(), [&](const ParkLayout::Pool& o) { return level(o.centre, c) < 22; });
        if (!clash) p.pools.push_back({c, vec2(r.in(5, 8), r.in(4, 6)), r.in(0, kPi)});
    }
}

void placePalms(ParkLayout& p, const ParkLook& look) {
    Rand r{p.signature * 2654435761u + 7u};
    float area = (p.hi.x - p.lo.x) * (p.hi.y - p.lo.y);
    // The margins make the island at least 150 x 150 = 22,500 square units, so 55 palms per 10,000
    // ask for 123 or more, up to the cap of 150.
    int wanted = std::min(150, static_cast<int>(area / 10000.0f * float(look.palms)));
    for (int tries = 0; tries < wanted * 6 && static_cast<int>(p.palms.size()) < wanted; ++tries) {
        vec3 at(r.in(p.lo.x + 12, p.hi.x - 12), p.ground, r.in(p.lo.y + 12, p.hi.y - 12));
        if (nearSlides(p, at, kClear)) continue;
        auto near = [&](vec3 c, float d) { return level(c, at) < d; };
        if (std::any_of(p.pools.begin(), p.pools.end(), [&](auto& o) { return near(o.centre, 13); })) continue;
        if (std::any_of(p.towers.begin(), p.towers.end(), [&](auto& o) { return near(o.base, 8); })) continue;
        if (std::any_of(p.palms.begin(), p.palms.end(), [&](auto& o) { return near(o.base, 4.5f); })) continue;
        float h = r.in(7, 12);
        p.palms.push_back({at, h, r.in(0.05f, 0.25f), r.in(0, 2 * kPi)});
        p.solids.push_back({at, 0.7f, h, false});
        p.solids.push_back({at + vec3(0, h, 0), 2.2f, 0, true});
    }
}

void placeHills(ParkLayout& p, const ParkLook& look) {
    Rand r{p.signature * 40503u + 11u};
    vec2 c = (p.lo + p.hi) * 0.5f, half = (p.hi - p.lo) * 0.5f;
    int n = look.spires ? 22 : 14;
    for (int i = 0; i < n; ++i) {
        float a = (float(i) + r.in(-0.3f, 0.3f)) / float(n) * 2 * kPi;
        float out = r.in(1.25f, 1.7f);
        // An ellipse scaled by 1.25 still clears the rounded shore on the diagonals (1.25 x 0.84 =
        // 1.05 on the scale of Ground::rim), and the 40 on top moves the centres further out.
        vec2 at = c + vec2(std::cos(a) * half.x, std::sin(a) * half.y) * out + vec2(std::cos(a), std::sin(a)) * 40.0f;
        float radius = look.spires ? r.in(8, 18) : r.in(45, 90), height = look.spires ? r.in(35, 80) : r.in(25, 60);
        p.hills.push_back({vec3(at.x, p.ground - 1.5f, at.y), radius, height});
        p.solids.push_back({vec3(at.x, p.ground - 1.5f, at.y), radius, height, false});
    }
}

}  // namespace

const ParkLook& parkLook(int variant) {
    // Each row follows the field order of ParkLook, so a field added there needs its value at the
    // same place in all five rows.
    static const ParkLook looks[5] = {
        // day
        {{0.74f, 0.88f, 1.0f}, {0.18f, 0.46f, 0.92f}, {1.0f, 0.97f, 0.9f}, {0.5f, 0.55f, 0.6f}, 50,
         rgb(0x6CC04A), rgb(0xF0DCA0), rgb(0xE9E1CF), rgb(0x2C8FD0), rgb(0x4E9448), rgb(0xFFFFFF), rgb(0xFF7043),
         rgb(0xFFF3E0), 55, false, false},
        // evening
        {{1.0f, 0.80f, 0.58f}, {0.22f, 0.34f, 0.70f}, {1.0f, 0.85f, 0.66f}, {0.58f, 0.56f, 0.62f}, 20,
         rgb(0x5FAE45), rgb(0xE8C990), rgb(0xE0D2BC), rgb(0x2F7FBF), rgb(0x4C7F4A), rgb(0xFFE9D6), rgb(0x26A69A),
         rgb(0xFFF8E1), 55, false, false},
        // sunset
        {{1.0f, 0.58f, 0.36f}, {0.28f, 0.20f, 0.50f}, {1.0f, 0.72f, 0.5f}, {0.6f, 0.52f, 0.6f}, 7,
         rgb(0x5E9E44), rgb(0xE8B98A), rgb(0xDCC4B0), rgb(0x3A6FA8), rgb(0x5A5F7A), rgb(0xFFC1A6), rgb(0x7E57C2),
         rgb(0xFFE0B2), 50, false, false},
        // tropical
        {{0.72f, 0.95f, 0.96f}, {0.08f, 0.52f, 0.86f}, {1.0f, 0.98f, 0.9f}, {0.52f, 0.57f, 0.6f}, 60,
         rgb(0x7CCB52), rgb(0xF6E3A8), rgb(0xFFF1D0), rgb(0x14BFC0), rgb(0x3F9A52), rgb(0xFFFFFF), rgb(0xFFB300),
         rgb(0xFFFDE7), 110, true, false},
        // lagoon
        {{0.98f, 0.76f, 0.86f}, {0.32f, 0.28f, 0.70f}, {1.0f, 0.9f, 0.88f}, {0.58f, 0.55f, 0.66f}, 28,
         rgb(0x58B65A), rgb(0xF2D7B0), rgb(0xF5E6D8), rgb(0x129C9A), rgb(0x8C7B6E), rgb(0xFFE4F0), rgb(0xEC407A),
         rgb(0xFCE4EC), 80, true, true},
    };
    return looks[std::clamp(variant, 0, 4)];
}

float ParkLayout::dryRadius(vec3 at) const {
    if (empty()) return 0;
    const vec2 c = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
    const float least = std::min(half.x, half.y);
    // Also catches a layout made with `full` false, whose extent is zero and would be divided by
    // below.
    if (least <= 1) return 0;
    // The ground is level up to a rim of 0.9 (see Ground), and a coarse tile (32 units, 46 across) is level where
    // all its corners are. The rim grows by at most distance / least half extent (a 4-norm is at most the 2-norm).
    float dx = std::fabs(at.x - c.x) / half.x, dz = std::fabs(at.z - c.y) / half.y;
    float rim = std::pow(std::pow(dx, 4.0f) + std::pow(dz, 4.0f), 0.25f);
    // With half extents 300 x 300 and `at` in the centre: 0.9 - 46 / 300 = 0.747, times 300 gives
    // 224 dry units around.
    return std::max(0.0f, (0.9f - 46.0f / least - rim) * least);
}

bool ParkLayout::blocks(vec3 p, float margin) const {
    if (empty()) return false;
    // Ask a full layout: without the layout work the ground is 0 and there are no solids.
    if (p.y < ground + margin) return true;
    for (const ParkSolid& s : solids) {
        if (s.sphere) {
            if (glm::length(p - s.base) < s.radius + margin) return true;
        } else if (p.y > s.base.y - margin && p.y < s.base.y + s.height + margin &&
                   level(p, s.base) < s.radius + margin) {
            return true;
        }
    }
    return false;
}

ParkLayout parkLayout(eng::Runtime& rt, bool full) {
    ParkLayout p;
    Found f = findParkPieces(rt);
    if (!f.park || f.slides.empty()) return p;
    p.look = std::clamp(f.park->variant, 0, 4);
    p.signature = signatureOf(f);
    // Such a layout is not empty(), yet it holds only the look and the signature.
    if (!full) return p;
    float lowest = 1e30f;
    p.lo = vec2(1e30f);
    p.hi = vec2(-1e30f);
    for (auto& [sp, m] : f.slides) {
        std::vector<vec3> pts;
        const auto& all = sp->samples();
        // Every third sample, then the last one whatever the count, so that the pool and the
        // extent reach the true end.
        for (size_t i = 0; i < all.size(); i += 3) pts.push_back(vec3(m * glm::vec4(all[i], 1)));
        pts.push_back(vec3(m * glm::vec4(all.back(), 1)));
        for (auto& q : pts) {
            lowest = std::min(lowest, q.y);
            p.lo = glm::min(p.lo, vec2(q.x, q.z));
            p.hi = glm::max(p.hi, vec2(q.x, q.z));
        }
        p.slides.push_back(std::move(pts));
    }
    p.ground = lowest - kGroundBelow;
    p.lo -= vec2(kMargin);
    p.hi += vec2(kMargin);
    vec3 run = p.slides.front().back() - p.slides.front().front();
    if (glm::length(vec2(run.x, run.z)) > 1) p.courseDir = glm::normalize(vec3(run.x, 0, run.z));
    for (auto& [mr, m] : f.floating) {
        ParkLayout::Stand s{};
        bool water = mr->mesh == "water";
        vec3 h = mr->size * 0.5f;
        for (int k = 0; k < 4; ++k) {
            // Bit 0 of k picks the x side and bit 1 the z side, so corners 0 and 3 are opposite;
            // stands() relies on this order. A fan has all four at its origin.
            vec3 local = water ? vec3(k & 1 ? h.x * 0.85f : -h.x * 0.85f, 0, k & 2 ? h.z * 0.85f : -h.z * 0.85f) : vec3(0);
            s.corners[k] = vec3(m * glm::vec4(local, 1));
        }
        s.basin = water;
        if (s.corners[0].y > p.ground + 0.5f) p.stands.push_back(s);
    }
    placeTowersAndPools(p);
    const ParkLook& look = parkLook(p.look);
    placePalms(p, look);
    placeHills(p, look);
    return p;
}

}  // namespace fe
