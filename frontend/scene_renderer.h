// Draws the 3D scene from the enabled camera with the highest depth: sky, procedural meshes with their
// materials, point lights, particle sparkles and fog.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "frontend/gl.h"

namespace eng { class Runtime; class Camera; }

namespace fe {

// Where a world point lands in a width x height image seen from the drawing camera: pixels from the bottom
// left; false when it lies behind the camera.
bool projectToScreen(eng::Runtime& rt, eng::vec3 world, int width, int height, eng::vec2& out);

class SceneRenderer {
public:
    bool init(std::string& error);   // needs a current GL context
    void release();
    // Draws into the bound framebuffer of the given size (the caller clears and sets the viewport).
    void drawSky(eng::Runtime& rt, int width, int height);
    // withSky: the sky is drawn after the opaque models, only where they left the background (cheaper than first).
    void drawScene(eng::Runtime& rt, int width, int height, bool withSky = false);
    glm::mat4 viewProjection(eng::Runtime& rt, int width, int height) const;
    size_t cachedMeshes() const { return meshes_.size(); }
    int drawnLastFrame() const { return drawn_; }
    long trianglesLastFrame() const { return triangles_; }

private:
    struct View;
    View view(eng::Runtime& rt, int width, int height) const;
    void sky(const View& v);
    // A drawable piece with its bounds and bounding sphere; middle and coarse (when uploaded) are drawn instead
    // when the camera is farther than middleFrom and coarseFrom from the bounds; water: has kWater vertices.
    struct Part {
        GpuMesh gpu, middle, coarse;
        eng::vec3 center{0.0f}, lo{0.0f}, hi{0.0f};
        float radius = 0, middleFrom = 0, coarseFrom = 0;
        bool water = false;
    };
    void releaseMeshes();
    const std::vector<Part>& mesh(const std::string& key, const std::string& name, eng::vec3 size, int variant,
                                  const void* path);

    static constexpr int kPatterns = 4;   // the mesh program for no pattern, water, stripes and checks
    GLuint meshProgs_[kPatterns] = {};
    GLuint skyProg_ = 0, sunProg_ = 0;
    GLuint skyVao_ = 0;
    std::unordered_map<std::string, std::vector<Part>> meshes_;
    MeshData sparkShape_, sparks_;   // one sparkle, and this frame's sparkles
    GpuMesh sparksGpu_;
    int drawn_ = 0;
    long triangles_ = 0;
};

}  // namespace fe
