// The water park drawn around the slides of a scene that holds a "park" mesh: an island of grass (or sand)
// with paths under the slides, splash pools at their ends, a tower under each start, palms, poles under the
// floating pieces beside the slides, hills or rock spires out in the sea, the sea itself up to the horizon
// and clouds. The layout is worked out from the slides in view, so that it fits every course; it has no
// effect on the ride. The park mesh's variant picks the look (0 day, 1 evening, 2 sunset, 3 tropical,
// 4 lagoon).
#pragma once
#include <vector>

#include "engine/math.h"
#include "frontend/meshes.h"

namespace eng { class Runtime; }

namespace fe {

struct ParkLook {
    eng::vec3 horizon, zenith, sunColor, ambient;
    float sunHeight;   // degrees above the horizon; the sun stands ahead of the course, a little to the side
    eng::vec4 grass, sand, path, sea, hill, cloud, towerA, towerB;
    int palms;         // palms per 10,000 square units of island
    bool sandy;        // the island is a beach with grass patches
    bool spires;       // rock spires instead of round hills
};
const ParkLook& parkLook(int variant);

// A solid piece of the park, for keeping cameras out: a vertical cylinder (towers, trunks, hills, poles) or a
// sphere (palm crowns).
struct ParkSolid {
    eng::vec3 base;   // bottom centre (a sphere's centre)
    float radius = 0, height = 0;
    bool sphere = false;
};

struct ParkLayout {
    int look = -1;                                   // -1: the scene has no park
    unsigned signature = 0;                          // changes when the slides or the look change
    float ground = 0;                                // the island's height
    eng::vec2 lo{0.0f}, hi{0.0f};                    // the island's extent (x, z)
    eng::vec3 courseDir{0, 0, 1};                    // from the first slide's start to its end, level
    std::vector<std::vector<eng::vec3>> slides;      // world points of every slide, about 1.5 apart
    struct Stand { eng::vec3 corners[4]; bool basin; };
    struct Tower { eng::vec3 base; float half, top; };          // a square column from the ground up to `top`
    struct Pool { eng::vec3 centre; eng::vec2 half; float angle; };
    struct Palm { eng::vec3 base; float height, lean, turn; };
    struct Hill { eng::vec3 base; float radius, height; };
    std::vector<Tower> towers;
    std::vector<Pool> pools;
    std::vector<Palm> palms;
    std::vector<Hill> hills;
    std::vector<Stand> stands;                       // floating water surfaces and fans, held up from the ground
    std::vector<ParkSolid> solids;
    bool empty() const { return look < 0; }
    // Whether a point lies below the ground or inside a solid piece, `margin` included.
    bool blocks(eng::vec3 p, float margin = 0.3f) const;
    // How far around `at` (level) the island's ground surely lies above the sea, with the coarse copies of its
    // tiles too; 0 off the island.
    float dryRadius(eng::vec3 at) const;
};

// The park of the scene as it is now (look -1 when it holds no active "park" mesh). Cheap when only the
// signature is wanted: pass `full` false to skip the layout work.
ParkLayout parkLayout(eng::Runtime& rt, bool full = true);

// The island's meshes in world coordinates, in pieces that can be culled: ground tiles (with a coarse copy),
// paths, pools, towers, palms, stands and hills.
std::vector<MeshPart> buildPark(const ParkLayout& park);
// The sea, a disc of `radius` around the origin at height 0 (placed under the camera each frame), and the
// clouds, a ring around the origin (also moved with the camera: they stand for the far sky).
MeshData buildSea(const ParkLook& look, float radius);
// The sea's rings from its centre out (the last is `radius`); the triangles between ring j and ring j + 1 start
// at index j * kSeaRingIndices of its mesh.
std::vector<float> seaRings(float radius);
inline constexpr int kSeaAround = 40, kSeaRingIndices = kSeaAround * 6;
MeshData buildClouds(const ParkLook& look, float radius);

}  // namespace fe
