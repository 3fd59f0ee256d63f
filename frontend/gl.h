// Small OpenGL helpers: shader programs and uploaded meshes. Shaders are written to GLSL ES 3.00 and get their
// #version line from shaderPrelude(), so that one source serves desktop GL 3.3 core and GLES 3.0 / WebGL 2.
#pragma once
#include "frontend/gl_api.h"

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/meshes.h"

namespace fe {

std::string shaderPrelude();
// Compiles and links; attributes are bound to locations 0, 1, ... in the order given. 0 and error on failure.
GLuint buildProgram(const char* vertexSrc, const char* fragmentSrc, const std::vector<const char*>& attributes,
                    std::string& error);
// A program built the first time it is wanted, one variant of a shader pair: `define` ("MODE", "PATTERN") set to
// `variant` in front of the fragment source (and of the vertex source when `bothStages`). A failure is kept in
// `failed`, so that it is not tried again, with its reason in `error`, or on standard error when that is null.
GLuint buildVariant(const char* define, int variant, bool bothStages, const char* vertexSrc, const char* fragmentSrc,
                    const std::vector<const char*>& attributes, bool& failed, std::string* error);

// The box a mesh's vertices lie in; meshes uploaded with the same box store equal points alike, so that pieces of
// one model meet without a crack.
struct MeshBox {
    eng::vec3 lo{1e30f}, hi{-1e30f};
    eng::vec2 uvLo{1e30f}, uvHi{-1e30f};   // and the box of its texture coordinates
    void add(const MeshData& m);
};

// How a mesh's positions and texture coordinates are stored: in 16-bit steps across its box (positions from the
// box's middle, texture coordinates from its low corner). `decode` brings a stored position back (it goes after
// the model's placement), `uvMap` stored texture coordinates (scale, then offset).
struct MeshCoding {
    eng::vec3 mid{0.0f}, step{1.0f};
    eng::vec2 uvLo{0.0f}, uvSize{1.0f};
    explicit MeshCoding(const MeshBox& box);
    void position(const float p[3], int16_t out[3]) const;
    void uv(const float uv[2], uint16_t out[2]) const;
    glm::mat4 decode() const;
    eng::vec4 uvMap() const { return {uvSize.x, uvSize.y, uvLo.x, uvLo.y}; }
};

// A mesh in the driver's buffers, which keep a copy of every buffer: 18 bytes a vertex instead of 28, with the
// positions and texture coordinates stored as MeshCoding says.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei start = 0;   // the mesh's first index in its index buffer (buffers a MeshBatch shares)
    GLsizei count = 0;
    glm::mat4 decode{1.0f};
    eng::vec4 uvMap{1.0f, 1.0f, 0.0f, 0.0f};
    // The indices of the water's triangles at the start of the mesh (a slide's): only they need the water's
    // pattern; 0 where the mesh does not begin with water or is water only.
    GLsizei waterFirst = 0;
    bool shortIndices = false;
    bool oneSided = false;   // as MeshData::oneSided: the triangles facing away may be left out
    bool ownsBuffers = true;  // false for the meshes of a batch but its first: they share its buffers
    void upload(const MeshData& m);                      // across the mesh's own box
    void upload(const MeshData& m, const MeshBox& box);  // across a box shared with other pieces
    // n indices from index `first` on (-1: to the end); n may reach past the mesh's own into those of the meshes
    // after it in a batch's shared index buffer. bind false: its vertex array is bound already.
    // instances: copies drawn at once (an instanced draw; the program places each).
    void draw(GLsizei first = 0, GLsizei n = -1, bool bind = true, GLsizei instances = 1) const;
    void release();   // of a batch's meshes, release them all together
};

// Meshes coded across one box uploaded into shared buffers: a vertex array with its vertex and index buffer for
// every run of meshes that fits two-byte indices, each mesh a range of the index buffer. The driver keeps some
// kilobytes for every vertex array and buffer, which for a park of a few hundred pieces in two or three levels of
// detail adds up to megabytes. Each mesh added, and the MeshData it came from, must stay where it is until finish().
class MeshBatch {
public:
    explicit MeshBatch(const MeshBox& box) : box_(box) {}
    void add(const MeshData& m, GpuMesh& out);   // an empty mesh is left as it is
    void finish();

private:
    MeshBox box_;
    std::vector<std::pair<const MeshData*, GpuMesh*>> meshes_;
};

}  // namespace fe
