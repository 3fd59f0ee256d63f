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

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    bool shortIndices = false;
    void upload(const MeshData& m);
    void draw(GLsizei first = 0) const;   // from index `first` on
    void release();
};

}  // namespace fe
