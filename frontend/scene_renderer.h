// Draws the 3D scene from the enabled camera with the highest depth: sky, procedural meshes with their
// materials, point lights, particle sparkles and fog.
#pragma once
#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "frontend/effects.h"
#include "frontend/gl.h"
#include "frontend/park.h"

namespace eng { class Runtime; class Camera; }

namespace fe {

// Where a world point lands in a width x height image seen from the drawing camera: pixels from the bottom
// left; false when it lies behind the camera.
bool projectToScreen(eng::Runtime& rt, eng::vec3 world, int width, int height, eng::vec2& out);

class Frustum;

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
    // When the last frame's opaque models had all been sent.
    std::chrono::steady_clock::time_point opaqueSentAt() const { return opaqueSent_; }

private:
    struct View;
    View view(eng::Runtime& rt, int width, int height) const;
    // seaHidesSky: the park's sea is drawn already, and the sky only where the sea may leave the background.
    void sky(const View& v, bool seaHidesSky = false);
    void skyCells(const View& v, int& first, int& count) const;
    // A drawable piece with its bounds and bounding sphere; middle and coarse (when uploaded) are drawn instead
    // when the camera is farther than middleFrom and coarseFrom from the bounds; water: has kWater vertices.
    struct Part {
        GpuMesh gpu, middle, coarse;
        eng::vec3 center{0.0f}, lo{0.0f}, hi{0.0f};
        float radius = 0, middleFrom = 0, coarseFrom = 0, hideFrom = 0;
        bool water = false;
    };
    // What a mesh is built from: a slide's also names its path (the object and a signature of its points).
    struct MeshKey {
        std::string name;
        eng::vec3 size{0.0f};
        int variant = 0;
        const void* path = nullptr;
        unsigned pathSig = 0;
        float ground = kNoGround;   // where a slide's pillars end, in its own coordinates
        bool operator==(const MeshKey&) const = default;
    };
    struct MeshKeyHash { size_t operator()(const MeshKey& k) const; };
    static void addByDetail(const std::vector<MeshPart>& pieces, std::vector<Part>& parts);
    // One part to draw this frame, with its placement and material.
    struct Item {
        const GpuMesh* mesh = nullptr;
        glm::mat4 model{1.0f};
        eng::vec4 color{1.0f};
        int tex = 0;
        eng::vec2 off{0.0f}, scale{1.0f};
        bool unlit = false;
        float depth = 0;
        bool water = false;
        eng::vec3 center{0.0f};
        float radius = 0;
        GLsizei firstIndex = 0, indexCount = -1;   // the mesh's indices drawn (-1: to the end)
    };
    struct PointLight { eng::vec3 pos, color; float range, eyeDist; };
    // The uniforms of a mesh program, looked up once when it is built.
    struct MeshLocs {
        GLint viewProj, camPos, fogColor, fog, sunDir, sunColor, ambient, time, model, normal, color, tex, off, scale,
            unlit, lightCount, lightPos, lightColor, lightRange, uvMap, models, normals, colors;
    };
    struct SkyLocs { GLint invViewProj, camPos, horizon, zenith, sunDir, sun, half; };

    void releaseMeshes();
    const std::vector<Part>& mesh(const MeshKey& key);
    void frameUniforms(int program);
    bool meshProgram(int k, std::string* error = nullptr);   // builds pattern k's program when first wanted
    const View* frame_ = nullptr;   // the view of the frame being drawn (inside drawScene)
    float frameSeconds_ = 0;
    void gatherLights(eng::Runtime& rt, const View& v);
    void collectMeshes(eng::Runtime& rt, const View& v, const Frustum& frustum);
    void collectSparks(eng::Runtime& rt, const View& v, const Frustum& frustum, float seconds);
    void place(std::vector<Item>& out, const std::vector<Part>& parts, const Item& base, const View& v,
               const Frustum& frustum);
    static bool joinRun(Item& r, const Item& it);   // a far part into the draw before it
    // instanced: copies of one mesh alike in their material and lit by no point light go in one draw (opaque
    // items only: the blended ones keep their order).
    void drawItems(const std::vector<Item>& items, bool instanced = false);
    // The park around the slides: laid out and uploaded again only when the slides change.
    struct Park {
        ParkLayout layout;
        std::vector<Part> parts;
        GpuMesh sea, clouds;
        float radius = 0;   // of the sea and the clouds' ring
        std::vector<float> seaRings;   // the radii of the sea mesh's rings (seaRings(radius))
    };
    void updatePark(eng::Runtime& rt, float farClip);
    void applyParkLook(View& v) const;
    void collectPark(const View& v, const Frustum& frustum);
    void releasePark();
    int programFor(int pattern, bool lit);
    int lightsReaching(const Item& it, int* near) const;
    void setLights(int program, const int* near, int count);
    void setCulling(int want);   // 0 none, 1 or 2: the faces that look away culled (as culling_ says)

    // The mesh programs: one for each pattern (none, water, stripes, checks), and each again with the point
    // lights' loop (pattern + kPatterns).
    // Then each pattern's instanced program without the lights (kPrograms + pattern): up to kInstances copies of
    // one mesh in one draw.
    static constexpr int kPatterns = 4, kPrograms = kPatterns * 2, kAllPrograms = kPrograms + kPatterns,
                         kMaxLights = 8, kInstances = 16;
    GLuint meshProgs_[kAllPrograms] = {};
    bool meshFailed_[kAllPrograms] = {};
    MeshLocs meshLocs_[kAllPrograms] = {};
    GLuint skyProg_ = 0;
    SkyLocs skyLocs_ = {};
    GLuint skyVao_ = 0, skyIbo_ = 0;   // the sky's and the sun's indices (their vertices come from the indices alone)
    // A mesh's parts, or those of an equal mesh built before (slides of the same shape share one copy); shape:
    // a slide's path samples (its path may be gone with its scene).
    struct Cached {
        std::vector<Part> parts;
        const std::vector<Part>* same = nullptr;
        std::vector<eng::vec3> shape;
        const std::vector<Part>& get() const { return same ? *same : parts; }
    };
    std::unordered_map<MeshKey, Cached, MeshKeyHash> meshes_;
    MeshData sparkShape_, sparks_;   // one sparkle, and this frame's sparkles
    GpuMesh sparksGpu_;
    // This frame's work, kept between frames so that their storage is reused.
    std::vector<Item> opaque_, blended_;
    std::vector<PointLight> lights_;
    Park park_;
    Effects effects_;
    void collectGhosts(const View& v, const Frustum& frustum);
    void addStreaks(const View& v, float seconds);
    std::vector<int> litBy_[kAllPrograms];   // the lights last set on each program ({-1}: none set yet)
    int current_ = -1;                    // the program in use
    int culling_ = 0;                     // 0 none, 1 clockwise triangles in front, 2 counter-clockwise ones
    GLenum front_ = GL_CCW;               // the winding set as the front one
    // The material's uniforms each program was last drawn with (valid false: not since the frame's start).
    struct SentMaterial {
        eng::vec4 color{1.0f}, uvMap{1.0f};
        eng::vec2 off{0.0f}, scale{1.0f};
        int tex = 0, unlit = 0;
        bool valid = false;
    };
    SentMaterial sent_[kAllPrograms];
    // The opaque items of a frame drawn with another's instances already (reused between frames).
    std::vector<char> drawnAlong_;
    // The instances of one draw: placements, normal matrices and colours, in the layout glUniform*fv takes.
    std::vector<float> models_, normals_, colors_;
    // How an item is drawn besides its placement and colour: items alike in it can share an instanced draw.
    bool alike(const Item& a, const Item& b) const;
    void sendMaterial(int program, const Item& it, bool withColor);
    void sendInstances(int program, const std::vector<Item>& items, size_t first, int copies);
    std::chrono::steady_clock::time_point opaqueSent_{};
    int drawn_ = 0;
    long triangles_ = 0;
};

}  // namespace fe
