// What the files of the 3D scene's renderer share: the frame's view, the view volume, the shaders' sources and
// small uniform helpers (scene_renderer.cpp draws; scene_mesh_cache.cpp, scene_items.cpp, scene_lights.cpp and
// scene_park.cpp hold the mesh cache, what is drawn, the point lights and the park).
#pragma once
#include <algorithm>
#include <vector>

#include "frontend/scene_renderer.h"

namespace fe {

using eng::vec3;
using eng::vec4;

// The sky is a grid over the screen with its colour worked out per vertex (the gradient and the sun's wide
// glow change slowly), so each sky pixel only interpolates a colour. The sun's small bright disc is drawn by the
// same program, added on top: rings of vertices around its centre, each with the disc's brightness there (it
// falls off like cos(angle)^400 over 0.15 rad, to nothing at the outer ring), close enough that a pixel's
// interpolated brightness is within a step of its own. The vertices are indexed: the grid's first, row by row,
// then the sun's centre and its rings.
inline constexpr int kSkyCols = 32, kSkyRows = 18, kSunRings = 14, kSunSectors = 28;
inline constexpr int kSkyVertices = (kSkyCols + 1) * (kSkyRows + 1), kSunTriangles = kSunSectors * (2 * kSunRings - 1);

// The GLSL sources of the scene's programs (scene_shaders.cpp).
extern const char* const kMeshVs;
extern const char* const kMeshFs;
extern const char* const kSkyVs;
extern const char* const kSkyFs;

inline void setMat4(GLint at, const glm::mat4& m) { glUniformMatrix4fv(at, 1, GL_FALSE, &m[0][0]); }
inline void setVec3(GLint at, vec3 v) { glUniform3f(at, v.x, v.y, v.z); }

// One box for all the pieces of a model, so that they are stored alike and meet without a crack.
MeshBox sharedBox(const std::vector<MeshPart>& pieces);

struct SceneRenderer::View {
    glm::mat4 proj{1.0f}, viewProj{1.0f};
    vec3 eye{0.0f};
    vec3 horizon{0.6f, 0.85f, 1.0f}, zenith{0.15f, 0.45f, 0.95f};
    float farClip = 500;
    vec3 sunDir = glm::normalize(vec3(0.35f, -0.8f, 0.45f));
    vec3 sunColor{1.0f, 0.97f, 0.9f};
    vec3 ambient{0.5f, 0.55f, 0.6f};
    vec3 fwd{0, 0, 1}, up{0, 1, 0};
    float fov = 60, aspect = 1, nearClip = 0.1f;
    // A wider field of view (a boost's rush of speed).
    void widen(float degrees) {
        if (degrees <= 0.01f) return;
        fov = std::min(150.0f, fov + degrees);
        proj = glm::perspectiveLH_NO(glm::radians(fov), aspect, nearClip, farClip);
        viewProj = proj * glm::lookAtLH(eye, eye + fwd, up);
    }
};

// The six planes of the view volume (inside: dot(n, p) + d >= 0).
class Frustum {
public:
    explicit Frustum(const glm::mat4& m) {
        glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]),
            r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
        glm::vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
        for (int i = 0; i < 6; ++i) planes_[i] = p[i] / std::max(1e-6f, glm::length(glm::vec3(p[i])));
    }
    bool sees(vec3 c, float r) const {
        for (auto& p : planes_)
            if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
        return true;
    }

private:
    glm::vec4 planes_[6];
};

}  // namespace fe
