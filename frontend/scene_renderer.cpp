// The 3D scene's renderer: its programs, the view, the sky and the frame's drawing in order.
#include "frontend/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/runtime.h"
#include "frontend/park.h"
#include "frontend/scene_renderer_parts.h"

namespace fe {
namespace {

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

eng::Camera* activeCamera(eng::Runtime& rt) {
    eng::Camera* best = nullptr;
    for (auto* c : rt.renderLists().cameras)
        if (c->enabled() && c->gameObject().activeInHierarchy() && (!best || c->depth > best->depth)) best = c;
    return best;
}

}  // namespace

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
    const bool lights = k >= kPatterns && k < kPrograms;
    const std::string vs = std::string("#define POINT_LIGHTS ") + (lights ? "1" : "0") + "\n#define INSTANCES " +
                           std::to_string(k >= kPrograms ? kInstances : 0) + "\n" + kMeshVs;
    GLuint p = meshProgs_[k] = buildVariant("PATTERN", k % kPatterns, true, vs.c_str(), kMeshFs,
                                            {"aPos", "aNormal", "aColor", "aUV", "aKind"}, meshFailed_[k], error);
    if (!p) return false;
    auto at = [p](const char* name) { return glGetUniformLocation(p, name); };
    meshLocs_[k] = {at("uViewProj"), at("uCamPos"), at("uFogColor"), at("uFog"), at("uSunDir"), at("uSunColor"),
                    at("uAmbient"), at("uTime"), at("uModel"), at("uNormalMat"), at("uColor"), at("uTexture"),
                    at("uTexOffset"), at("uTexScale"), at("uUnlit"), at("uLightCount"), at("uLightPos"),
                    at("uLightColor"), at("uLightRange"), at("uUvMap"), at("uModels"), at("uNormals"),
                    at("uColors")};
    if (frame_) frameUniforms(k);
    return true;
}

bool SceneRenderer::init(std::string& error) {
    if (!meshProgram(0, &error)) return false;   // the shader is sound (the other patterns are built when drawn)
    // The water's, which every ride draws, is built now too, while little else is in memory: what its linking
    // leaves behind in the heap is then taken up by what comes later instead of adding to the ride's peak.
    meshProgram(1);
    meshProgram(kPrograms);   // the plain instanced one: coins and the like, in every ride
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
    glFrontFace(front_ = GL_CCW);
    glCullFace(GL_BACK);
    culling_ = 0;
    gatherLights(rt, v);
    frame_ = &v;
    frameSeconds_ = t;
    for (int k = 0; k < kAllPrograms; ++k)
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
    drawItems(opaque_, true);
    // No flush here: waking a software renderer's threads (one a CPU) to start on the opaque models takes the
    // drawing thread's CPU from it while the rest is sent (docs/performance.md).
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
    sent_[k].valid = false;
    current_ = -1;
}

// ---- drawing

// The material's values, sent only where they differ from the program's last draw's: every call costs a
// browser's page its time. withColor false: the colour goes with the instances.
void SceneRenderer::sendMaterial(int k, const Item& it, bool withColor) {
    const MeshLocs& L = meshLocs_[k];
    SentMaterial& was = sent_[k];
    const SentMaterial now{it.color, it.mesh->uvMap, it.off, it.scale, it.tex, it.unlit ? 1 : 0, true};
    if (withColor && (!was.valid || now.color != was.color))
        glUniform4f(L.color, now.color.x, now.color.y, now.color.z, now.color.w);
    if (!was.valid || now.tex != was.tex) glUniform1i(L.tex, now.tex);
    if (!was.valid || now.off != was.off) glUniform2f(L.off, now.off.x, now.off.y);
    if (!was.valid || now.scale != was.scale) glUniform2f(L.scale, now.scale.x, now.scale.y);
    if (!was.valid || now.uvMap != was.uvMap) glUniform4f(L.uvMap, now.uvMap.x, now.uvMap.y, now.uvMap.z, now.uvMap.w);
    if (!was.valid || now.unlit != was.unlit) glUniform1i(L.unlit, now.unlit);
    was = now;
}

// The placements, normal matrices and colours of items[first] and of the items marked to go with it (2), which
// are then marked drawn (1).
void SceneRenderer::sendInstances(int k, const std::vector<Item>& items, size_t first, int copies) {
    models_.clear();
    normals_.clear();
    colors_.clear();
    for (size_t j = first; j < items.size(); ++j) {
        if (j > first && drawnAlong_[j] != 2) continue;
        if (j > first) drawnAlong_[j] = 1;
        const Item& c = items[j];
        const glm::mat4 placed = c.model * c.mesh->decode;
        const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(c.model)));
        models_.insert(models_.end(), &placed[0][0], &placed[0][0] + 16);
        normals_.insert(normals_.end(), &nm[0][0], &nm[0][0] + 9);
        colors_.insert(colors_.end(), &c.color.x, &c.color.x + 4);
    }
    const MeshLocs& L = meshLocs_[k];
    glUniformMatrix4fv(L.models, copies, GL_FALSE, models_.data());
    glUniformMatrix3fv(L.normals, copies, GL_FALSE, normals_.data());
    glUniform4fv(L.colors, copies, colors_.data());
}

bool SceneRenderer::alike(const Item& a, const Item& b) const {
    return a.mesh == b.mesh && a.firstIndex == b.firstIndex && a.indexCount == b.indexCount && a.tex == b.tex &&
           a.off == b.off && a.scale == b.scale && a.unlit == b.unlit && a.water == b.water &&
           (!a.mesh->oneSided ||
            (glm::determinant(glm::mat3(a.model)) > 0.0f) == (glm::determinant(glm::mat3(b.model)) > 0.0f));
}

void SceneRenderer::drawItems(const std::vector<Item>& items, bool instanced) {
    GLuint bound = 0;   // the vertex array bound by the last draw here
    drawnAlong_.assign(items.size(), 0);
    for (size_t i = 0; i < items.size(); ++i) {
        if (drawnAlong_[i]) continue;
        const Item& it = items[i];
        const GLsizei indices = it.indexCount >= 0 ? it.indexCount : it.mesh->count - it.firstIndex;
        int near[kMaxLights];
        const int lights = it.unlit ? 0 : lightsReaching(it, near);
        const int pattern = it.water ? 1 : (it.tex >= 0 && it.tex < kPatterns ? it.tex : 0);
        // The items further on that look the same (the coins of a course): drawn now, as copies of this one.
        int copies = 1;
        if (instanced && lights == 0) {
            for (size_t j = i + 1; j < items.size() && copies < kInstances; ++j) {
                if (drawnAlong_[j] || !alike(it, items[j])) continue;
                int other[kMaxLights];
                if (!items[j].unlit && lightsReaching(items[j], other) > 0) continue;
                drawnAlong_[j] = 2;   // marked for this draw
                ++copies;
            }
            // The instanced program is built only for a pattern that has copies to draw: a ride's water, whose
            // pieces are all different, never links one.
            if (copies > 1 && !meshProgram(kPrograms + pattern)) {
                for (size_t j = i + 1; j < items.size(); ++j)
                    if (drawnAlong_[j] == 2) drawnAlong_[j] = 0;
                copies = 1;
            }
        }
        const int k = copies > 1 ? kPrograms + pattern : programFor(pattern, lights > 0);
        if (k != current_) glUseProgram(meshProgs_[current_ = k]);
        sendMaterial(k, it, copies == 1);
        if (copies == 1) {
            const MeshLocs& L = meshLocs_[k];
            const glm::mat4 placed = it.model * it.mesh->decode;   // from the mesh's stored steps to the world
            glUniformMatrix4fv(L.model, 1, GL_FALSE, &placed[0][0]);
            glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(it.model)));
            glUniformMatrix3fv(L.normal, 1, GL_FALSE, &nm[0][0]);
            if (k >= kPatterns) setLights(k, near, lights);
        } else {
            sendInstances(k, items, i, copies);
        }
        triangles_ += static_cast<long>(indices / 3) * copies;
        // A one-sided mesh is drawn without the triangles that face away. The view is left-handed, so a triangle
        // that turns counter-clockwise around its normal shows clockwise on the screen, unless its placement
        // mirrors it.
        setCulling(!it.mesh->oneSided ? 0 : glm::determinant(glm::mat3(it.model)) > 0.0f ? 1 : 2);
        it.mesh->draw(it.firstIndex, it.indexCount, it.mesh->vao != bound, copies);
        bound = it.mesh->vao;
    }
    setCulling(0);
    if (front_ != GL_CCW) glFrontFace(front_ = GL_CCW);
}

void SceneRenderer::setCulling(int want) {
    if (want == culling_) return;
    if (want == 0) {
        glDisable(GL_CULL_FACE);   // the winding that counts as front is left as it is until culling wants another
    } else {
        if (culling_ == 0) glEnable(GL_CULL_FACE);
        const GLenum front = want == 1 ? GL_CW : GL_CCW;
        if (front != front_) glFrontFace(front_ = front);
    }
    culling_ = want;
}

// The program of a pattern, with the point lights' loop or without; the plain one where it could not be built.
int SceneRenderer::programFor(int pattern, bool lit) {
    if (lit && meshProgram(pattern + kPatterns)) return pattern + kPatterns;
    return meshProgram(pattern) ? pattern : 0;
}

}  // namespace fe
