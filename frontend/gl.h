// Small OpenGL helpers: shader programs and uploaded meshes. Shaders are written to GLSL ES 3.00 and get their
// #version line from shaderPrelude(), so that one source serves desktop GL 3.3 core and GLES 3.0 / WebGL 2.
#pragma once
#include "frontend/gl_api.h"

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

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    // The indices of the water's triangles at the start of the mesh (a slide's): only they need the water's
    // pattern; 0 where the mesh does not begin with water or is water only.
    GLsizei waterFirst = 0;
    bool shortIndices = false;
    void upload(const MeshData& m);
    void draw(GLsizei first = 0, GLsizei n = -1) const;   // n indices from index `first` on (-1: to the end)
    void release();
};

}  // namespace fe
