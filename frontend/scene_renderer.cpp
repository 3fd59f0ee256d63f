#include "frontend/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/runtime.h"
#include "engine/spline.h"
#include "frontend/figures.h"
#include "frontend/park.h"
#include "shell/names.h"

namespace fe {
namespace {

using eng::vec3;
using eng::vec4;

// Everything but the material's pattern is worked out per vertex: lighting, fog and the material colour
// give each vertex its final colour twice, without the pattern (vBase) and where the pattern is full
// (vMark). Lighting and fog are affine in the surface colour, so the pixel shader only has to find how much
// pattern a pixel has and mix the two. The software renderer spends its time on pixels, and runs every
// branch of a shader for each, so there is one program per pattern (PATTERN 0 none, 1 water, 2 stripes,
// 3 checks) and the plain one interpolates four values only.
// Each pattern's program comes in two: with the loop over point lights (POINT_LIGHTS 1), for the meshes a light
// reaches, and without it. The software renderer runs the vertex shader on the drawing thread, and the loop
// cost it a fifth of that thread's frame even when no light was set, as its count is only known when it runs.
const char* kMeshVs = R"(
in vec3 aPos; in vec3 aNormal; in vec4 aColor; in vec2 aUV; in float aKind;
uniform mat4 uModel; uniform mat4 uViewProj; uniform mat3 uNormalMat;
uniform int uUnlit; uniform vec3 uCamPos; uniform vec2 uFog; uniform vec3 uFogColor; uniform vec3 uSunDir;
uniform vec3 uSunColor; uniform vec3 uAmbient;
#if POINT_LIGHTS
uniform int uLightCount; uniform vec3 uLightPos[8]; uniform vec3 uLightColor[8]; uniform float uLightRange[8];
#endif
uniform vec4 uColor; uniform int uTexture; uniform vec2 uTexOffset; uniform vec2 uTexScale; uniform float uTime;
uniform vec4 uUvMap;   // the mesh's stored texture coordinates (0..1 across its box) to its own: scale, offset
out vec3 vBase; out float vAlpha;
#if PATTERN
out vec3 vMark; out vec2 vP;
#endif
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vec3 n = normalize(uNormalMat * aNormal);
    vec3 toEye = uCamPos - w.xyz;
    float dist = length(toEye);
    if (dot(n, toEye) < 0.0) n = -n;   // both faces are lit as seen
    int kind = int(aKind + 0.5);
    vec3 light = vec3(1.0);
    float shine = 0.0;
    if (uUnlit == 0 && kind != 4) {
        float d = dot(n, -uSunDir);
        light = uAmbient + uSunColor * max(d * 0.6 + 0.4, 0.0) * 0.75;
#if POINT_LIGHTS
        for (int i = 0; i < 8; ++i) {
            if (i >= uLightCount) break;
            vec3 L = uLightPos[i] - w.xyz;
            float ld = length(L);
            float att = clamp(1.0 - ld / max(uLightRange[i], 0.01), 0.0, 1.0);
            light += uLightColor[i] * att * att * max(dot(n, L / max(ld, 0.001)) * 0.5 + 0.5, 0.0);
        }
#endif
        float r = max(dot(reflect(uSunDir, n), toEye / max(dist, 0.001)), 0.0);
        float r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
        shine = r8 * r8 * r8 * (kind == 1 ? 0.6 : 0.15);   // r^24
    }
    float f = kind == 4 ? 0.0 : clamp((dist - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    f *= f;
    vec3 base = aColor.rgb;
    vAlpha = aColor.a;
    if (kind == 0 || kind == 3) { base *= uColor.rgb; vAlpha *= uColor.a; }
    vBase = mix(base * light + vec3(shine), uFogColor, f);
#if PATTERN
    vec3 mark = base;   // vertices the pattern does not apply to
    vec2 uv = aUV * uUvMap.xy + uUvMap.zw;
#if PATTERN == 1
    if (kind == 1 || (kind == 0 && uTexture == 1)) mark = vec3(1.0);   // the water's own pattern runs down the slide
    if (kind == 1) uv.y -= uTime * 0.9;
#elif PATTERN == 2
    if (kind == 0) mark = mix(base, vec3(1.0), 0.45);
#else
    if (kind == 0) mark = base * 0.8;
#endif
    vMark = mix(mark * light + vec3(shine), uFogColor, f);
    vP = uv * uTexScale + uTexOffset;
#endif
    gl_Position = uViewProj * w;
}
)";

const char* kMeshFs = R"(
in vec3 vBase; in float vAlpha;
#if PATTERN
in vec3 vMark; in vec2 vP;
#endif
uniform float uTime;
out vec4 fragColor;
#if PATTERN == 1
// sin(x) to within 0.06 in a few operations (a parabola per half period): the pattern only thresholds it.
float wave(float x) {
    float v = fract(x * 0.15915494 + 0.5) * 2.0 - 1.0;
    return 4.0 * v * (1.0 - abs(v));
}
#endif
void main() {
#if PATTERN == 1
    float a = wave(vP.y * 9.0 + wave(vP.x * 6.0 + uTime) * 1.6);
    float b = wave((vP.y * 5.0 - vP.x * 4.0) * 1.7 - uTime * 0.7);
    float s = smoothstep(0.72, 1.0, a * 0.5 + 0.5) * 0.55 + smoothstep(0.8, 1.0, b * 0.5 + 0.5) * 0.35;
    // Far off, a crest is narrower than a pixel: the pattern fades to its average instead of shimmering (moire).
    vec2 fw = fwidth(vP);
    s = mix(s, 0.1, smoothstep(0.03, 0.15, max(fw.x, fw.y)));
    fragColor = vec4(mix(vBase, vMark, s), vAlpha);
#elif PATTERN == 2
    fragColor = vec4(mix(vBase, vMark, step(0.5, fract(vP.x * 4.0))), vAlpha);
#elif PATTERN == 3
    vec2 c = floor(vP * 8.0);
    fragColor = vec4(mix(vMark, vBase, mod(c.x + c.y, 2.0)), vAlpha);
#else
    fragColor = vec4(vBase, vAlpha);
#endif
}
)";

// The sky is a grid over the screen with its colour worked out per vertex (the gradient and the sun's wide
// glow change slowly), so each sky pixel only interpolates a colour. The sun's small bright disc is drawn by the
// same program, added on top: rings of vertices around its centre, each with the disc's brightness there (it
// falls off like cos(angle)^400 over 0.15 rad, to nothing at the outer ring), close enough that a pixel's
// interpolated brightness is within a step of its own. The vertices are indexed: the grid's first, row by row,
// then the sun's centre and its rings.
const int kSkyCols = 32, kSkyRows = 18, kSunRings = 14, kSunSectors = 28;
const int kSkyVertices = (kSkyCols + 1) * (kSkyRows + 1), kSunTriangles = kSunSectors * (2 * kSunRings - 1);
const char* kSkyVs = R"(
uniform mat4 uInvViewProj; uniform vec3 uCamPos;
uniform vec3 uHorizon; uniform vec3 uZenith; uniform vec3 uSunDir;
uniform vec4 uSun; uniform vec2 uHalf;   // the sun's centre in clip space; its disc's half size in device units
uniform vec2 uSunRing[SUN_RINGS + 1];      // the disc's rings from its centre out: radius, brightness
uniform vec2 uSunSector[SUN_SECTORS];      // the directions of the rings' vertices
out vec3 vColor;
void main() {
    if (gl_VertexID >= SKY_COLS_1 * SKY_ROWS_1) {   // the sun
        int k = gl_VertexID - SKY_COLS_1 * SKY_ROWS_1 - 1;
        int ring = k < 0 ? 0 : k / SUN_SECTORS + 1, sector = k < 0 ? 0 : k - (ring - 1) * SUN_SECTORS;
        vec2 at = uSunRing[ring];
        vColor = vec3(1.0, 0.95, 0.8) * at.y;
        gl_Position = vec4(uSun.xy / uSun.w + uSunSector[sector] * at.x * uHalf, 1.0, 1.0);
        return;
    }
    int row = gl_VertexID / SKY_COLS_1, col = gl_VertexID - row * SKY_COLS_1;
    vec2 p = vec2(float(col) / float(SKY_COLS_1 - 1), float(row) / float(SKY_ROWS_1 - 1)) * 2.0 - 1.0;
    vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCamPos);
    float t = clamp(dir.y, -1.0, 1.0);
    vec3 c;
    if (t >= 0.0) c = mix(uHorizon, uZenith, pow(max(t, 1e-6), 0.6));
    else c = mix(uHorizon, vec3(0.35, 0.72, 0.86), clamp(-t * 4.0, 0.0, 1.0));
    float s = max(dot(dir, -uSunDir), 0.0);
    c += vec3(1.0, 0.95, 0.8) * pow(s, 12.0) * 0.12;
    vColor = c;
    gl_Position = vec4(p, 1.0, 1.0);   // on the far plane: only where nothing was drawn
}
)";

const char* kSkyFs = R"(
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// The sky's indices: two triangles a grid cell (cells row by row from the bottom of the screen), then the sun's
// triangles, a fan around its centre and two a sector between each pair of rings.
std::vector<uint16_t> skyIndices() {
    std::vector<uint16_t> idx;
    auto grid = [](int col, int row) { return static_cast<uint16_t>(row * (kSkyCols + 1) + col); };
    for (int row = 0; row < kSkyRows; ++row)
        for (int col = 0; col < kSkyCols; ++col)
            idx.insert(idx.end(), {grid(col, row), grid(col + 1, row), grid(col + 1, row + 1), grid(col, row),
                                   grid(col + 1, row + 1), grid(col, row + 1)});
    auto sun = [](int ring, int sector) {
        return static_cast<uint16_t>(kSkyVertices + (ring == 0 ? 0 : 1 + (ring - 1) * kSunSectors + sector % kSunSectors));
    };
    for (int s = 0; s < kSunSectors; ++s) idx.insert(idx.end(), {sun(0, 0), sun(1, s), sun(1, s + 1)});
    for (int ring = 1; ring < kSunRings; ++ring)
        for (int s = 0; s < kSunSectors; ++s)
            idx.insert(idx.end(), {sun(ring, s), sun(ring + 1, s), sun(ring + 1, s + 1), sun(ring, s),
                                   sun(ring + 1, s + 1), sun(ring, s + 1)});
    return idx;
}

int textureCode(const std::string& t) {
    if (t.empty()) return 0;
    if (t.find("water") != std::string::npos || t.find("wave") != std::string::npos) return 1;
    if (t.find("stripe") != std::string::npos) return 2;
    return 3;
}

void setMat4(GLint at, const glm::mat4& m) { glUniformMatrix4fv(at, 1, GL_FALSE, &m[0][0]); }
void setVec3(GLint at, vec3 v) { glUniform3f(at, v.x, v.y, v.z); }

// One box for all the pieces of a model, so that they are stored alike and meet without a crack.
MeshBox sharedBox(const std::vector<MeshPart>& pieces) {
    MeshBox box;
    for (const MeshPart& piece : pieces) box.add(piece.fine);
    return box;
}

eng::Camera* activeCamera(eng::Runtime& rt) {
    eng::Camera* best = nullptr;
    for (auto* c : rt.renderLists().cameras)
        if (c->enabled() && c->gameObject().activeInHierarchy() && (!best || c->depth > best->depth)) best = c;
    return best;
}

}  // namespace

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

bool projectToScreen(eng::Runtime& rt, vec3 world, int width, int height, eng::vec2& out) {
    SceneRenderer probe;
    glm::vec4 c = probe.viewProjection(rt, width, height) * glm::vec4(world, 1.0f);
    if (c.w <= 1e-5f) return false;
    out = {(c.x / c.w * 0.5f + 0.5f) * width, (c.y / c.w * 0.5f + 0.5f) * height};
    return true;
}

glm::mat4 SceneRenderer::viewProjection(eng::Runtime& rt, int width, int height) const {
    return view(rt, width, height).viewProj;
}

// A program is built when it is first drawn: each one linked costs the driver's memory (a software renderer
// keeps its code and compiles variants from it), and a scene may never show some of the patterns, or no light.
bool SceneRenderer::meshProgram(int k, std::string* error) {
    if (meshProgs_[k] || meshFailed_[k]) return meshProgs_[k] != 0;
    const std::string vs = std::string("#define POINT_LIGHTS ") + (k >= kPatterns ? "1" : "0") + "\n" + kMeshVs;
    GLuint p = meshProgs_[k] = buildVariant("PATTERN", k % kPatterns, true, vs.c_str(), kMeshFs,
                                            {"aPos", "aNormal", "aColor", "aUV", "aKind"}, meshFailed_[k], error);
    if (!p) return false;
    auto at = [p](const char* name) { return glGetUniformLocation(p, name); };
    meshLocs_[k] = {at("uViewProj"), at("uCamPos"), at("uFogColor"), at("uFog"), at("uSunDir"), at("uSunColor"),
                    at("uAmbient"), at("uTime"), at("uModel"), at("uNormalMat"), at("uColor"), at("uTexture"),
                    at("uTexOffset"), at("uTexScale"), at("uUnlit"), at("uLightCount"), at("uLightPos"),
                    at("uLightColor"), at("uLightRange"), at("uUvMap")};
    if (frame_) frameUniforms(k);
    return true;
}

bool SceneRenderer::init(std::string& error) {
    if (!meshProgram(0, &error)) return false;   // the shader is sound (the other patterns are built when drawn)
    // The water's, which every ride draws, is built now too, while little else is in memory: what its linking
    // leaves behind in the heap is then taken up by what comes later instead of adding to the ride's peak.
    meshProgram(1);
    const std::string skyVs = "#define SKY_COLS_1 " + std::to_string(kSkyCols + 1) + "\n#define SKY_ROWS_1 " +
                              std::to_string(kSkyRows + 1) + "\n#define SUN_RINGS " + std::to_string(kSunRings) +
                              "\n#define SUN_SECTORS " + std::to_string(kSunSectors) + "\n" + kSkyVs;
    skyProg_ = buildProgram(skyVs.c_str(), kSkyFs, {}, error);
    if (!skyProg_) return false;
    auto sky = [this](const char* name) { return glGetUniformLocation(skyProg_, name); };
    skyLocs_ = {sky("uInvViewProj"), sky("uCamPos"), sky("uHorizon"), sky("uZenith"), sky("uSunDir"), sky("uSun"),
                sky("uHalf")};
    // The rings lie closer together towards the middle, where the brightness bends most.
    float rings[2 * (kSunRings + 1)], sectors[2 * kSunSectors];
    for (int i = 0; i <= kSunRings; ++i) {
        const double r = std::pow(double(i) / kSunRings, 1.4), r2 = r * r;
        rings[2 * i] = static_cast<float>(r);
        rings[2 * i + 1] = static_cast<float>(std::exp2(-6.5 * r2) * std::clamp(1.0 - r2, 0.0, 1.0) * 0.9);
    }
    for (int i = 0; i < kSunSectors; ++i) {
        sectors[2 * i] = static_cast<float>(std::cos(i * 2 * M_PI / kSunSectors));
        sectors[2 * i + 1] = static_cast<float>(std::sin(i * 2 * M_PI / kSunSectors));
    }
    glUseProgram(skyProg_);
    glUniform2fv(sky("uSunRing"), kSunRings + 1, rings);
    glUniform2fv(sky("uSunSector"), kSunSectors, sectors);
    glUseProgram(0);
    glGenVertexArrays(1, &skyVao_);
    glGenBuffers(1, &skyIbo_);
    glBindVertexArray(skyVao_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyIbo_);
    const std::vector<uint16_t> idx = skyIndices();
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint16_t)), idx.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    return true;
}

void SceneRenderer::release() {
    releaseMeshes();
    for (GLuint& p : meshProgs_) {
        if (p) glDeleteProgram(p);
        p = 0;
    }
    for (bool& f : meshFailed_) f = false;
    if (skyProg_) glDeleteProgram(skyProg_);
    if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
    if (skyIbo_) glDeleteBuffers(1, &skyIbo_);
    skyProg_ = skyVao_ = skyIbo_ = 0;
}

SceneRenderer::View SceneRenderer::view(eng::Runtime& rt, int width, int height) const {
    View v;
    float aspect = height > 0 ? float(width) / float(height) : 1.0f;
    vec3 eye{0, 6, -12}, fwd = glm::normalize(vec3(0, -0.4f, 1)), up{0, 1, 0};
    float fov = 60, nearClip = 0.1f, farClip = 500;
    if (eng::Camera* c = activeCamera(rt)) {
        auto& t = c->transform();
        eye = t.position();
        fwd = t.forward();
        up = t.up();
        fov = std::clamp(c->fov, 5.0f, 170.0f);
        nearClip = std::max(0.01f, c->nearClip);
        farClip = std::max(nearClip + 1.0f, c->farClip);
        vec3 cc(c->clearColor);
        v.horizon = glm::mix(cc, vec3(1.0f), 0.25f);
        v.zenith = cc * vec3(0.45f, 0.7f, 1.0f);
    }
    for (auto* l : rt.renderLists().lights)
        if (l->enabled() && l->gameObject().activeInHierarchy() && l->kind == eng::Light::Kind::Directional) {
            v.sunDir = l->transform().forward();
            v.sunColor = l->color * l->intensity;
            break;
        }
    v.eye = eye;
    v.fwd = fwd;
    v.up = up;
    v.fov = fov;
    v.aspect = aspect;
    v.nearClip = nearClip;
    v.farClip = farClip;
    v.proj = glm::perspectiveLH_NO(glm::radians(fov), aspect, nearClip, farClip);
    v.viewProj = v.proj * glm::lookAtLH(eye, eye + fwd, up);
    return v;
}

void SceneRenderer::drawSky(eng::Runtime& rt, int width, int height) {
    glDisable(GL_DEPTH_TEST);
    View v = view(rt, width, height);
    updatePark(rt, v.farClip);
    applyParkLook(v);
    sky(v);
}

// The run of sky cells (row by row from the bottom of the screen) that the sea does not cover whole. The sea
// covers the directions whose rays meet its plane within its radius and the far plane: a convex cone, so a cell
// whose four corners lie inside lies inside whole, and there the sky would only fail the depth test.
void SceneRenderer::skyCells(const View& v, int& first, int& count) const {
    const glm::mat4 inv = glm::inverse(v.viewProj);
    const float height = v.eye.y - (park_.layout.ground - 0.4f), reach = park_.radius * 0.97f, far = v.farClip * 0.97f;
    bool covered[kSkyRows + 1][kSkyCols + 1];
    for (int j = 0; j <= kSkyRows; ++j)
        for (int i = 0; i <= kSkyCols; ++i) {
            glm::vec4 f = inv * glm::vec4(float(i) / kSkyCols * 2 - 1, float(j) / kSkyRows * 2 - 1, 1.0f, 1.0f);
            vec3 d = glm::normalize(vec3(f) / f.w - v.eye);
            covered[j][i] = height > 0 && d.y < 0 && height * glm::length(glm::vec2(d.x, d.z)) < reach * -d.y &&
                            height < far * -d.y;
        }
    int lo = kSkyCols * kSkyRows, hi = -1;
    for (int j = 0; j < kSkyRows; ++j)
        for (int i = 0; i < kSkyCols; ++i)
            if (!(covered[j][i] && covered[j][i + 1] && covered[j + 1][i] && covered[j + 1][i + 1])) {
                lo = std::min(lo, j * kSkyCols + i);
                hi = std::max(hi, j * kSkyCols + i);
            }
    first = hi < 0 ? 0 : lo;
    count = hi < 0 ? 0 : hi - lo + 1;
}

void SceneRenderer::sky(const View& v, bool seaHidesSky) {
    const SkyLocs& L = skyLocs_;
    glDepthMask(GL_FALSE);
    glUseProgram(skyProg_);
    setMat4(L.invViewProj, glm::inverse(v.viewProj));
    setVec3(L.camPos, v.eye);
    setVec3(L.horizon, v.horizon);
    setVec3(L.zenith, v.zenith);
    setVec3(L.sunDir, v.sunDir);
    glBindVertexArray(skyVao_);
    int first = 0, count = kSkyCols * kSkyRows;
    if (seaHidesSky) skyCells(v, first, count);
    auto cells = [](int n) { return reinterpret_cast<const void*>(static_cast<size_t>(n) * 6 * sizeof(uint16_t)); };
    if (count > 0) glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, cells(first));
    glm::vec4 sun = v.viewProj * glm::vec4(v.eye - v.sunDir * (v.farClip * 0.5f), 1.0f);
    if (sun.w > 1e-4f) {   // in front of the camera
        const float angle = 0.15f;
        glUniform4f(L.sun, sun.x, sun.y, sun.z, sun.w);
        glUniform2f(L.half, std::tan(angle) * v.proj[0][0], std::tan(angle) * v.proj[1][1]);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glDrawElements(GL_TRIANGLES, kSunTriangles * 3, GL_UNSIGNED_SHORT, cells(kSkyCols * kSkyRows));
        glDisable(GL_BLEND);
    }
    glDepthMask(GL_TRUE);
}

void SceneRenderer::releaseMeshes() {
    releasePark();
    for (auto& [k, cached] : meshes_)
        for (auto& m : cached.parts) {
            m.gpu.release();
            m.middle.release();
            m.coarse.release();
        }
    meshes_.clear();
    sparksGpu_.release();
}

size_t SceneRenderer::MeshKeyHash::operator()(const MeshKey& k) const {
    size_t h = std::hash<std::string>()(k.name);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    for (int i = 0; i < 3; ++i) mix(std::hash<float>()(k.size[i]));
    mix(static_cast<size_t>(k.variant));
    mix(std::hash<const void*>()(k.path));
    mix(k.pathSig);
    mix(std::hash<float>()(k.ground));
    return h;
}

const std::vector<SceneRenderer::Part>& SceneRenderer::mesh(const MeshKey& key) {
    auto it = meshes_.find(key);
    if (it != meshes_.end()) return it->second.get();
    if (meshes_.size() > 4000) releaseMeshes();   // a scene that keeps inventing sizes: start over rather than grow
    std::vector<vec3> shape;
    if (key.path) {   // a slide on another path of the same shape (side by side lanes) has the same mesh
        shape = static_cast<const eng::SplinePath*>(key.path)->samples();
        for (auto& [k, cached] : meshes_)
            if (!cached.same && k.path && k.name == key.name && k.size == key.size && k.variant == key.variant &&
                k.ground == key.ground && k.pathSig == key.pathSig && cached.shape == shape)
                return meshes_.emplace(key, Cached{{}, &cached.parts, {}}).first->second.get();
    }
    const std::string& name = key.name;
    std::vector<Part> parts;
    const std::vector<MeshPart> pieces = buildMeshParts(name, key.size, key.variant,
                                                        static_cast<const eng::SplinePath*>(key.path), 20.0f, key.ground);
    parts.reserve(pieces.size());
    MeshBatch batch(sharedBox(pieces));
    for (const MeshPart& piece : pieces) {
        const MeshData& m = piece.fine;
        if (m.empty()) continue;
        Part& p = parts.emplace_back();
        batch.add(m, p.gpu);
        batch.add(piece.middle, p.middle);
        batch.add(piece.coarse, p.coarse);
        p.lo = m.lo;
        p.hi = m.hi;
        p.center = (m.lo + m.hi) * 0.5f;
        p.radius = glm::length(m.hi - m.lo) * 0.5f;
        // Past coarseFrom the coarse copy is drawn: a slide is then some forty pixels wide at most, anything
        // else some forty pixels across, and their facets no longer show. A slide's middle copy serves from
        // a piece away.
        p.middleFrom = name == "slide" ? 10.0f : 0.0f;
        p.coarseFrom = name == "slide" ? 45.0f : p.radius * 14.0f;
        p.water = std::any_of(m.verts.begin(), m.verts.end(), [](const Vertex& x) { return x.water(); });
    }
    batch.finish();
    return meshes_.emplace(key, Cached{std::move(parts), nullptr, std::move(shape)}).first->second.get();
}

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

void SceneRenderer::drawScene(eng::Runtime& rt, int width, int height, bool withSky) {
    View v = view(rt, width, height);
    updatePark(rt, v.farClip);
    applyParkLook(v);
    float t = static_cast<float>(rt.time.realtime);
    effects_.update(rt, t);
    v.widen(effects_.boost() * 14.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);   // whatever the frame did before: the models set it as each wants
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    culling_ = 0;
    gatherLights(rt, v);
    frame_ = &v;
    frameSeconds_ = t;
    for (int k = 0; k < kPrograms; ++k)
        if (meshProgs_[k]) frameUniforms(k);
    Frustum frustum(v.viewProj);
    opaque_.clear();
    blended_.clear();
    collectMeshes(rt, v, frustum);
    collectPark(v, frustum);
    collectGhosts(v, frustum);
    collectSparks(rt, v, frustum, t);
    triangles_ = 0;
    // Near to far for the opaque ones (hidden pixels are then rejected before shading), far to near for the rest.
    std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) { return a.depth < b.depth; });
    std::sort(blended_.begin(), blended_.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
    drawItems(opaque_);
    // No flush here: the rest of the frame takes a tenth of the time to send, and waking a software renderer's
    // threads (one a CPU) to start on the opaque models took the drawing thread's CPU from it in every other
    // frame, until they were done.
    opaqueSent_ = std::chrono::steady_clock::now();
    if (withSky) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        sky(v, !park_.layout.empty());   // after the opaque models, the sea among them
        current_ = -1;
    }
    if (!blended_.empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        drawItems(blended_);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    drawn_ = static_cast<int>(opaque_.size() + blended_.size());
    frame_ = nullptr;
    glBindVertexArray(0);
}

// ---- the frame's settings

// Point lights, nearest the camera first; each mesh is lit by the (at most kMaxLights) first ones that reach it.
void SceneRenderer::gatherLights(eng::Runtime& rt, const View& v) {
    lights_.clear();
    for (auto* l : rt.renderLists().lights)
        if (l->enabled() && l->gameObject().activeInHierarchy() && l->kind == eng::Light::Kind::Point) {
            vec3 p = l->transform().position();
            lights_.push_back({p, l->color * l->intensity, l->range, glm::length(p - v.eye)});
        }
    std::sort(lights_.begin(), lights_.end(), [](const PointLight& a, const PointLight& b) { return a.eyeDist < b.eyeDist; });
}

// The frame's settings go to every program of the mesh shader (built later: when it is built).
void SceneRenderer::frameUniforms(int k) {
    const View& v = *frame_;
    const MeshLocs& L = meshLocs_[k];
    glUseProgram(meshProgs_[k]);
    setMat4(L.viewProj, v.viewProj);
    setVec3(L.camPos, v.eye);
    setVec3(L.fogColor, v.horizon);
    glUniform2f(L.fog, v.farClip * 0.35f, v.farClip);
    setVec3(L.sunDir, v.sunDir);
    setVec3(L.sunColor, v.sunColor);
    setVec3(L.ambient, v.ambient);
    glUniform1f(L.time, frameSeconds_);
    litBy_[k] = {-1};
    current_ = -1;
}

// ---- what is drawn

namespace {
// The placement an animator's clip gives a model this frame.
glm::mat4 animated(const eng::GameObject& o, const std::string& mesh, glm::mat4 model) {
    auto* an = o.get<eng::Animator>();
    if (!an || !an->enabled()) return model;
    float speed = an->floats.count("speed") ? an->getFloat("speed") : 1.0f;
    float ct = an->clipTime;
    if (an->clip == "spin")
        return glm::rotate(model, glm::radians(ct * 180.0f * speed), mesh == "fan" ? vec3(0, 0, 1) : vec3(0, 1, 0));
    if (an->clip == "wave" || an->clip == "bob") return glm::translate(model, vec3(0, std::sin(ct * 2.5f * speed) * 0.2f, 0));
    if (an->clip == "ride")   // the rider rocks a little in the current
        return glm::rotate(model, glm::radians(std::sin(ct * 3.0f * speed) * 4.0f), vec3(0, 0, 1));
    if (an->clip == "pulse") return glm::scale(model, vec3(1.0f + 0.08f * std::sin(ct * 6.0f * speed)));
    return model;
}

// A character's mesh variant with the pose its animator's "anim" asks for; the waving and flailing poses move
// in four steps a little over a second.
int posedCharacter(const eng::GameObject& o, int who, float seconds) {
    auto* an = o.get<eng::Animator>();
    int pose = an && an->floats.count("anim") ? poseOf(an->getFloat("anim")) : kPoseStand;
    int phase = pose == kPoseWave || pose == kPoseHit ? static_cast<int>(seconds * 3.5f) & 3 : 0;
    return characterVariant(who, pose, phase);
}
}  // namespace

void SceneRenderer::collectMeshes(eng::Runtime& rt, const View& v, const Frustum& frustum) {
    MeshKey key;
    for (auto* mr : rt.renderLists().meshes) {
        auto& o = mr->gameObject();
        if (!mr->enabled() || !o.activeInHierarchy() || mr->mesh.empty() || mr->mesh == "park") continue;
        key.name = mr->mesh;
        key.size = mr->size;
        key.variant = mr->variant;
        key.path = nullptr;
        key.pathSig = 0;
        if (mr->mesh == "slide") {
            auto* sp = o.get<eng::SplinePath>();
            key.path = sp;
            if (sp) {
                key.pathSig = static_cast<unsigned>(sp->samples().size());
                for (auto& q : sp->points()) key.pathSig = key.pathSig * 31u + static_cast<unsigned>(q.x * 7 + q.y * 13 + q.z * 17);
            }
            // The pillars stand on the park's ground (whole units, so that a bobbing slide keeps its mesh).
            key.ground = park_.layout.empty() ? kNoGround : std::floor(park_.layout.ground - o.transform.position().y);
        } else {
            key.ground = kNoGround;
        }
        if (mr->mesh == "character") key.variant = posedCharacter(o, mr->variant, static_cast<float>(rt.time.realtime));
        Item it;
        it.model = animated(o, mr->mesh, o.transform.worldMatrix());
        if (o.tag == shell::tags::Barrier) effects_.knocked(o, it.model);   // hit: lying aside, not in the rider's way
        it.color = mr->color;
        it.tex = textureCode(mr->texture.empty() && mr->mesh == "water" ? std::string("water") : mr->texture);
        it.off = mr->textureOffset;
        it.scale = mr->textureScale;
        it.unlit = mr->unlit;
        place(mr->color.w < 0.99f ? blended_ : opaque_, mesh(key), it, v, frustum);
    }
}

// One item per part in view, with the copy its distance calls for.
void SceneRenderer::place(std::vector<Item>& out, const std::vector<Part>& parts, const Item& base, const View& v,
                          const Frustum& frustum) {
    const glm::mat4& m = base.model;
    float scale = std::max({glm::length(vec3(m[0])), glm::length(vec3(m[1])), glm::length(vec3(m[2]))});
    if (scale < 1e-6f) return;   // shrunk to nothing
    vec3 localEye(0.0f);
    if (parts.size() > 1 || (parts.size() == 1 && parts[0].coarse.count))
        localEye = vec3(glm::inverse(m) * glm::vec4(v.eye, 1.0f));
    for (auto& part : parts) {
        vec3 c = vec3(m * glm::vec4(part.center, 1.0f));
        if (!frustum.sees(c, part.radius * scale)) continue;
        Item it = base;
        it.depth = glm::length(c - v.eye);
        if (part.hideFrom > 0 && it.depth - part.radius * scale > part.hideFrom) continue;
        it.center = c;
        it.radius = part.radius * scale;
        it.mesh = &part.gpu;
        if (part.middle.count || part.coarse.count) {
            float away = glm::length(localEye - glm::clamp(localEye, part.lo, part.hi));
            if (part.coarse.count && away > part.coarseFrom) it.mesh = &part.coarse;
            else if (part.middle.count && away > part.middleFrom) it.mesh = &part.middle;
        }
        it.water = part.water || it.tex == 1;
        if (it.mesh->waterFirst > 0) {
            // The water with its pattern, then the rest (walls, pillars) with the plain program: the pattern would
            // leave them as they are, and costs every pixel it runs on.
            Item rest = it;
            it.indexCount = it.mesh->waterFirst;
            rest.firstIndex = it.mesh->waterFirst;
            rest.tex = 0;
            rest.water = false;
            rest.depth += 1e-3f;   // right after the water, which hides the trough under it
            out.push_back(it);
            out.push_back(rest);
            continue;
        }
        out.push_back(it);
    }
}

// Sparkles of particle effects, all in one mesh made afresh each frame (one draw instead of one per sparkle).
void SceneRenderer::collectSparks(eng::Runtime& rt, const View& v, const Frustum& frustum, float t) {
    static const vec3 dirs[12] = {{1, 1, 0}, {-1, 1, 0}, {0, 1, 1}, {0, 1, -1}, {1, 0.5f, 1}, {-1, 0.5f, -1},
                                  {1, 0.5f, -1}, {-1, 0.5f, 1}, {0.3f, 1.4f, 0.2f}, {-0.4f, 1.2f, 0.5f},
                                  {0.6f, 0.2f, -0.7f}, {-0.7f, 0.3f, 0.4f}};
    if (sparkShape_.empty()) sparkShape_ = buildMesh("sphere", vec3(0.18f), -1, nullptr);
    sparks_.verts.clear();
    sparks_.idx.clear();
    float nearestSpark = 1e30f;
    for (const eng::ParticleEffect* pe : shownParticleEffects(rt)) {
        vec3 c = pe->transform().position();
        if (!frustum.sees(c, 3.0f)) continue;
        nearestSpark = std::min(nearestSpark, glm::length(c - v.eye));
        for (int i = 0; i < 12; ++i) {
            float ph = std::fmod(t * 0.9f + i * 0.083f, 1.0f);
            vec3 pos = c + glm::normalize(dirs[i]) * (0.2f + ph * 1.6f) + vec3(0, -ph * ph * 0.8f, 0);
            float size = 1.0f - ph;
            auto first = static_cast<uint32_t>(sparks_.verts.size());
            for (Vertex x : sparkShape_.verts) {
                for (int k = 0; k < 3; ++k) x.p[k] = pos[k] + x.p[k] * size;
                for (int k = 0; k < 4; ++k) x.c[k] = pe->color[k];
                x.kind = kFixed;
                sparks_.verts.push_back(x);
            }
            for (uint32_t j : sparkShape_.idx) sparks_.idx.push_back(first + j);
        }
    }
    for (const Effects::Drop& d : effects_.drops()) {   // pops, splashes and spray
        if (!frustum.sees(d.at, d.radius)) continue;
        nearestSpark = std::min(nearestSpark, glm::length(d.at - v.eye));
        auto first = static_cast<uint32_t>(sparks_.verts.size());
        float k = d.radius / 0.09f;
        for (Vertex x : sparkShape_.verts) {
            for (int j = 0; j < 3; ++j) x.p[j] = d.at[j] + x.p[j] * k;
            for (int j = 0; j < 4; ++j) x.c[j] = d.color[j];
            x.kind = kFixed;
            sparks_.verts.push_back(x);
        }
        for (uint32_t j : sparkShape_.idx) sparks_.idx.push_back(first + j);
    }
    addStreaks(v, t);
    if (sparks_.empty()) return;
    sparksGpu_.upload(sparks_);
    Item it;
    it.mesh = &sparksGpu_;
    it.unlit = true;
    it.depth = nearestSpark;
    opaque_.push_back(it);
}

// ---- effects

// Copies of taken and hit objects, fading as they go (drawn blended).
void SceneRenderer::collectGhosts(const View& v, const Frustum& frustum) {
    MeshKey key;
    for (const Effects::Ghost& g : effects_.ghosts()) {
        key.name = g.mesh;
        key.size = g.size;
        key.variant = g.variant;
        Item it;
        it.model = g.model;
        it.color = g.color;
        place(blended_, mesh(key), it, v, frustum);
    }
}

// Streaks of speed rushing past the camera while a boost lasts.
void SceneRenderer::addStreaks(const View& v, float seconds) {
    float b = effects_.boost();
    if (b < 0.05f) return;
    vec3 right = glm::normalize(glm::cross(v.up, v.fwd) + vec3(1e-6f)), up = glm::cross(v.fwd, right);
    const int n = 28;
    for (int i = 0; i < n; ++i) {
        float a = float(i) / n * 6.2831853f + std::sin(float(i) * 12.9898f) * 0.2f;
        float r = 1.1f + std::fmod(float(i) * 0.618f, 1.0f) * 1.6f;
        float d = 9.0f - std::fmod(seconds * 22.0f + float(i) * 3.7f, 9.0f);   // rushing towards the camera
        vec3 c = v.eye + v.fwd * (d + 0.6f) + (right * std::cos(a) * 1.5f + up * std::sin(a)) * r;
        vec3 across = (right * -std::sin(a) * 1.5f + up * std::cos(a)) * 0.012f, along = v.fwd * (1.2f * b + 0.3f);
        auto first = static_cast<uint32_t>(sparks_.verts.size());
        vec3 corners[4] = {c - across, c + across, c + across + along, c - across + along};
        for (vec3 p : corners) {
            Vertex x{{p.x, p.y, p.z}, {v.fwd.x, v.fwd.y, v.fwd.z}, {1, 1, 1, 1}, {0, 0}, float(kFixed)};
            sparks_.verts.push_back(x);
        }
        sparks_.idx.insert(sparks_.idx.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
}

// ---- the park

void SceneRenderer::releasePark() {
    for (auto& p : park_.parts) {
        p.gpu.release();
        p.coarse.release();
    }
    park_.sea.release();
    park_.clouds.release();
    park_ = Park{};
}

void SceneRenderer::updatePark(eng::Runtime& rt, float farClip) {
    ParkLayout now = parkLayout(rt, false);
    if (now.empty()) {
        if (!park_.layout.empty()) releasePark();
        return;
    }
    if (now.signature == park_.layout.signature && park_.radius == farClip * 0.98f) return;
    releasePark();
    park_.layout = parkLayout(rt);
    park_.radius = farClip * 0.98f;
    const ParkLook& look = parkLook(park_.layout.look);
    const std::vector<MeshPart> pieces = buildPark(park_.layout);
    park_.parts.reserve(pieces.size());
    MeshBatch batch(sharedBox(pieces));
    for (const MeshPart& piece : pieces) {
        if (piece.fine.empty()) continue;
        Part& p = park_.parts.emplace_back();
        batch.add(piece.fine, p.gpu);
        batch.add(piece.coarse, p.coarse);
        p.lo = piece.fine.lo;
        p.hi = piece.fine.hi;
        p.center = (p.lo + p.hi) * 0.5f;
        p.radius = glm::length(p.hi - p.lo) * 0.5f;
        p.coarseFrom = piece.hideFrom > 0 ? 25.0f : 70.0f;   // palms: coarse unless among them
        p.hideFrom = piece.hideFrom;
        p.water = std::any_of(piece.fine.verts.begin(), piece.fine.verts.end(), [](const Vertex& x) { return x.kind > 0.5f && x.kind < 1.5f; });
    }
    batch.finish();
    park_.sea.upload(buildSea(look, park_.radius));
    park_.seaRings = seaRings(park_.radius);
    park_.clouds.upload(buildClouds(look, park_.radius * 0.8f));
}

// The park's sky and sun: the sun stands to the left of the course, ahead of it (low suns further aside, so that
// what faces the rider is not all against the light).
void SceneRenderer::applyParkLook(View& v) const {
    if (park_.layout.empty()) return;
    const ParkLook& look = parkLook(park_.layout.look);
    v.horizon = look.horizon;
    v.zenith = look.zenith;
    v.sunColor = look.sunColor;
    v.ambient = look.ambient;
    vec3 ahead = park_.layout.courseDir, left(-ahead.z, 0, ahead.x);
    float e = glm::radians(look.sunHeight), aside = glm::mix(1.2f, 0.45f, std::clamp(look.sunHeight / 50.0f, 0.0f, 1.0f));
    vec3 toSun = glm::normalize(ahead + left * aside);
    v.sunDir = -glm::normalize(toSun * std::cos(e) + vec3(0, std::sin(e), 0));
}

void SceneRenderer::collectPark(const View& v, const Frustum& frustum) {
    if (park_.layout.empty()) return;
    Item base;
    place(opaque_, park_.parts, base, v, frustum);
    // The sea and the clouds go with the camera; the sea's pattern stays where it is in the world.
    float g = park_.layout.ground;
    Item sea;
    sea.mesh = &park_.sea;
    sea.model = glm::translate(glm::mat4(1.0f), vec3(v.eye.x, g - 0.4f, v.eye.z));
    sea.color = vec4(1.0f);
    sea.tex = 1;
    sea.off = eng::vec2(v.eye.x, v.eye.z) / 14.0f;
    sea.depth = 1e6f;   // last of the opaque ones: most of it lies behind the rest
    sea.water = true;
    sea.radius = park_.radius;
    sea.center = vec3(v.eye.x, g, v.eye.z);
    // Rings of the sea that lie under the island's ground whole are left out: they would only fail the depth test.
    const float dry = park_.layout.dryRadius(v.eye);
    const std::vector<float>& rings = park_.seaRings;
    for (size_t j = 0; j + 1 < rings.size() && rings[j + 1] < dry; ++j)
        sea.firstIndex = static_cast<GLsizei>((j + 1) * kSeaRingIndices);
    opaque_.push_back(sea);
    Item clouds;
    clouds.mesh = &park_.clouds;
    clouds.model = glm::translate(glm::mat4(1.0f), vec3(v.eye.x, g, v.eye.z));
    clouds.unlit = true;
    clouds.depth = 2e6f;
    opaque_.push_back(clouds);
}

// ---- drawing

void SceneRenderer::drawItems(const std::vector<Item>& items) {
    for (auto& it : items) {
        triangles_ += (it.indexCount >= 0 ? it.indexCount : it.mesh->count - it.firstIndex) / 3;
        int near[kMaxLights];
        const int lights = it.unlit ? 0 : lightsReaching(it, near);
        const int k = programFor(it.water ? 1 : (it.tex >= 0 && it.tex < kPatterns ? it.tex : 0), lights > 0);
        if (k != current_) glUseProgram(meshProgs_[current_ = k]);
        const MeshLocs& L = meshLocs_[k];
        const glm::mat4 placed = it.model * it.mesh->decode;   // from the mesh's stored steps to the world
        glUniformMatrix4fv(L.model, 1, GL_FALSE, &placed[0][0]);
        glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(it.model)));
        glUniformMatrix3fv(L.normal, 1, GL_FALSE, &nm[0][0]);
        glUniform4f(L.color, it.color.x, it.color.y, it.color.z, it.color.w);
        glUniform1i(L.tex, it.tex);
        glUniform2f(L.off, it.off.x, it.off.y);
        glUniform2f(L.scale, it.scale.x, it.scale.y);
        const eng::vec4& uv = it.mesh->uvMap;
        glUniform4f(L.uvMap, uv.x, uv.y, uv.z, uv.w);
        glUniform1i(L.unlit, it.unlit ? 1 : 0);
        if (k >= kPatterns) setLights(k, near, lights);
        // A one-sided mesh is drawn without the triangles that face away. The view is left-handed, so a triangle
        // that turns counter-clockwise around its normal shows clockwise on the screen, unless its placement
        // mirrors it.
        setCulling(!it.mesh->oneSided ? 0 : glm::determinant(glm::mat3(it.model)) > 0.0f ? 1 : 2);
        it.mesh->draw(it.firstIndex, it.indexCount);
    }
    setCulling(0);
}

void SceneRenderer::setCulling(int want) {
    if (want == culling_) return;
    if (want == 0) {
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
    } else {
        if (culling_ == 0) glEnable(GL_CULL_FACE);
        glFrontFace(want == 1 ? GL_CW : GL_CCW);
    }
    culling_ = want;
}

// The program of a pattern, with the point lights' loop or without; the plain one where it could not be built.
int SceneRenderer::programFor(int pattern, bool lit) {
    if (lit && meshProgram(pattern + kPatterns)) return pattern + kPatterns;
    return meshProgram(pattern) ? pattern : 0;
}

// The (at most kMaxLights) point lights that reach an item, nearest the camera first: their indices in lights_.
int SceneRenderer::lightsReaching(const Item& it, int* near) const {
    int count = 0;
    for (int i = 0; i < static_cast<int>(lights_.size()) && count < kMaxLights; ++i)
        if (glm::length(lights_[i].pos - it.center) < lights_[i].range + it.radius) near[count++] = i;
    return count;
}

// Sets the lights that reach an item on its program (one with the lights' loop), unless they are set already.
void SceneRenderer::setLights(int k, const int* near, int count) {
    std::vector<int>& set = litBy_[k];
    if (static_cast<int>(set.size()) == count && std::equal(set.begin(), set.end(), near)) return;
    const MeshLocs& L = meshLocs_[k];
    vec3 pos[kMaxLights], col[kMaxLights];
    float range[kMaxLights];
    for (int i = 0; i < count; ++i) {
        pos[i] = lights_[near[i]].pos;
        col[i] = lights_[near[i]].color;
        range[i] = lights_[near[i]].range;
    }
    glUniform1i(L.lightCount, count);
    if (count) {
        glUniform3fv(L.lightPos, count, &pos[0].x);
        glUniform3fv(L.lightColor, count, &col[0].x);
        glUniform1fv(L.lightRange, count, range);
    }
    set.assign(near, near + count);
}

}  // namespace fe
