// Procedural meshes: every mesh the scenes name is generated here from its name, size and variant.
// Standing things (character, tree, hurdle, arch, flag) have their base at y = 0; the rest are centred.
// Vertex colours carry the mesh's own paint; `kind` says how the material applies to a vertex.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math.h"

namespace eng { class SplinePath; }

namespace fe {

enum VertexKind : int {
    kTinted = 0,      // colour x material colour, material texture applies
    kWater = 1,       // own colour, water pattern scrolled by the material's texture offset
    kFixed = 2,       // own colour only
    kTintedPlain = 3, // colour x material colour, no texture
    kSky = 4,         // own colour, neither lit nor fogged (clouds: they stand for the far sky)
};

struct Vertex {
    float p[3], n[3], c[4], uv[2], kind;
    bool water() const { return kind > 0.5f && kind < 1.5f; }   // of kind kWater (kinds are stored as floats)
};

struct MeshData {
    std::vector<Vertex> verts;
    std::vector<uint32_t> idx;
    eng::vec3 lo{1e30f}, hi{-1e30f};   // bounds
    // Every triangle is seen only from its front, the side its corners turn counter-clockwise around (the
    // right-hand rule gives its normal): the renderer leaves out the triangles that face away. A surface seen
    // from both sides carries a second, reversed copy of its triangles.
    bool oneSided = false;
    bool empty() const { return idx.empty(); }
};

// One piece of a mesh; `middle` and `coarse`, when not empty, are copies with fewer triangles for drawing
// farther away (every mesh with round shapes has a coarse one, slide pieces have both).
struct MeshPart {
    MeshData fine, middle, coarse;
    float hideFrom = 0;   // not drawn at all past this distance (0: always drawn)
};

// The mesh for a renderer's (mesh, size, variant); `path` is the SplinePath on the same object ("slide").
// A long slide comes in pieces of about `pieceLength` units, so that what is out of view can be skipped; its
// pillars reach down to `ground` (in the slide's own coordinates; kNoGround: 6 below its lowest point).
constexpr float kNoGround = -1e30f;
// A slide is drawn with a level tub of this length behind its first point, closed at the back, where a rider
// waits for its start; the park's start tower stands under it.
constexpr float kStartTub = 4.0f;
std::vector<MeshPart> buildMeshParts(const std::string& name, eng::vec3 size, int variant, const eng::SplinePath* path,
                                     float pieceLength = 20.0f, float ground = kNoGround);
// An unknown name gives a box so that a typo still shows where the object is. `detail` below 1 gives round
// shapes fewer segments.
MeshData buildMesh(const std::string& name, eng::vec3 size, int variant, const eng::SplinePath* path,
                   float detail = 1.0f);
constexpr float kCoarseDetail = 0.4f;   // the detail of the coarse copies
bool knownMesh(const std::string& name);
const std::vector<std::string>& meshNames();

// The two paints of tube look 1..25 (also used for the shop's pictures) and its pattern: 0 a trim ring on the
// inner half, 1 eight segments, 2 four quarters (a lifebuoy), 3 a spiral, 4 checks, 5 rainbow segments.
struct TubeLook { eng::vec4 paint, trim; int pattern; };
TubeLook tubeLook(int variant);
// The colour of a tube look at (u around, v across the tube from the outer equator over the top), both 0..1.
// The shop's ring pictures draw the same patterns (frontend/ui_renderer.cpp, MODE 3).
eng::vec4 tubeColor(const TubeLook& look, float u, float v);

}  // namespace fe
