#include "frontend/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/runtime.h"
#include "engine/spline.h"

namespace fe {
namespace {

using eng::vec3;
using eng::vec4;

// Lighting and fog are worked out per vertex (the software renderer spends its time on pixels); the pixel
// shader only paints the material's pattern.
const char* kMeshVs = R"(
in vec3 aPos; in vec3 aNormal; in vec4 aColor; in vec2 aUV; in float aKind;
uniform mat4 uModel; uniform mat4 uViewProj; uniform mat3 uNormalMat;
uniform int uUnlit; uniform vec3 uCamPos; uniform vec2 uFog; uniform vec3 uSunDir; uniform vec3 uSunColor;
uniform vec3 uAmbient; uniform int uLightCount; uniform vec3 uLightPos[8]; uniform vec3 uLightColor[8];
uniform float uLightRange[8];
out vec4 vColor; out vec2 vUV; out float vKind; out vec3 vLight; out float vSpec; out float vFog;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vec3 n = normalize(uNormalMat * aNormal);
    vec3 toEye = uCamPos - w.xyz;
    float dist = length(toEye);
    if (dot(n, toEye) < 0.0) n = -n;   // both faces are lit as seen
    vLight = vec3(1.0);
    vSpec = 0.0;
    if (uUnlit == 0) {
        float d = dot(n, -uSunDir);
        vec3 light = uAmbient + uSunColor * max(d * 0.6 + 0.4, 0.0) * 0.75;
        for (int i = 0; i < 8; ++i) {
            if (i >= uLightCount) break;
            vec3 L = uLightPos[i] - w.xyz;
            float ld = length(L);
            float att = clamp(1.0 - ld / max(uLightRange[i], 0.01), 0.0, 1.0);
            light += uLightColor[i] * att * att * max(dot(n, L / max(ld, 0.001)) * 0.5 + 0.5, 0.0);
        }
        vLight = light;
        vSpec = pow(max(dot(reflect(uSunDir, n), toEye / max(dist, 0.001)), 0.0), 24.0) * (aKind > 0.5 && aKind < 1.5 ? 0.6 : 0.15);
    }
    float f = clamp((dist - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    vFog = f * f;
    vColor = aColor; vUV = aUV; vKind = aKind;
    gl_Position = uViewProj * w;
}
)";

// Built twice, with WATER 1 and WATER 0: the software renderer runs every branch of a shader for every pixel,
// so meshes without water get the variant that has no water pattern at all.
const char* kMeshFs = R"(
in vec4 vColor; in vec2 vUV; in float vKind; in vec3 vLight; in float vSpec; in float vFog;
uniform vec4 uColor; uniform int uTexture; uniform vec2 uTexOffset; uniform vec2 uTexScale;
uniform vec3 uFogColor; uniform float uTime;
out vec4 fragColor;
vec3 waterPattern(vec3 base, vec2 uv) {
    vec2 p = uv * uTexScale + uTexOffset;
    float a = sin(p.y * 9.0 + sin(p.x * 6.0 + uTime) * 1.6);
    float b = sin((p.y * 5.0 - p.x * 4.0) * 1.7 - uTime * 0.7);
    float s = smoothstep(0.72, 1.0, a * 0.5 + 0.5) * 0.55 + smoothstep(0.8, 1.0, b * 0.5 + 0.5) * 0.35;
    return mix(base, vec3(1.0), s);
}
void main() {
    int kind = int(vKind + 0.5);
    vec3 base = vColor.rgb;
    float alpha = vColor.a;
    if (kind == 0 || kind == 3) { base *= uColor.rgb; alpha *= uColor.a; }
#if WATER
    if (kind == 1 || (kind == 0 && uTexture == 1)) {   // the water's own pattern runs down the slide
        base = waterPattern(base, kind == 1 ? vec2(vUV.x, vUV.y - uTime * 0.9) : vUV);
    } else
#endif
    if (kind == 0 && uTexture == 2) {
        vec2 p = vUV * uTexScale + uTexOffset;
        base = mix(base, vec3(1.0), step(0.5, fract(p.x * 4.0)) * 0.45);
    } else if (kind == 0 && uTexture == 3) {
        vec2 p = floor((vUV * uTexScale + uTexOffset) * 8.0);
        base *= 0.8 + 0.2 * mod(p.x + p.y, 2.0);
    }
    fragColor = vec4(mix(base * vLight + vec3(vSpec), uFogColor, vFog), alpha);
}
)";

// The view ray is worked out per vertex: points of the far plane map linearly to the screen, so the
// interpolated ray is exact and each pixel only normalizes it. The sun's highlight uses repeated squaring
// instead of pow (the software renderer runs this for every sky pixel).
const char* kSkyVs = R"(
uniform mat4 uInvViewProj; uniform vec3 uCamPos;
out vec3 vRay;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
    vRay = far.xyz / far.w - uCamPos;
    gl_Position = vec4(p, 0.999, 1.0);
}
)";

const char* kSkyFs = R"(
in vec3 vRay;
uniform vec3 uHorizon; uniform vec3 uZenith; uniform vec3 uSunDir;
out vec4 fragColor;
void main() {
    vec3 dir = normalize(vRay);
    float t = clamp(dir.y, -1.0, 1.0);
    vec3 c;
    if (t >= 0.0) c = mix(uHorizon, uZenith, pow(max(t, 1e-6), 0.6));
    else c = mix(uHorizon, vec3(0.35, 0.72, 0.86), clamp(-t * 4.0, 0.0, 1.0));
    float s = max(dot(dir, -uSunDir), 0.0);
    float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8, s128 = s16 * s16;
    s128 *= s128; s128 *= s128;
    float s256 = s128 * s128;
    c += vec3(1.0, 0.95, 0.8) * (s256 * s128 * s16 * 0.9 + s8 * s4 * 0.12);
    fragColor = vec4(c, 1.0);
}
)";

int textureCode(const std::string& t) {
    if (t.empty()) return 0;
    if (t.find("water") != std::string::npos || t.find("wave") != std::string::npos) return 1;
    if (t.find("stripe") != std::string::npos) return 2;
    return 3;
}

void setMat4(GLuint p, const char* n, const glm::mat4& m) { glUniformMatrix4fv(glGetUniformLocation(p, n), 1, GL_FALSE, &m[0][0]); }
void setVec3(GLuint p, const char* n, vec3 v) { glUniform3f(glGetUniformLocation(p, n), v.x, v.y, v.z); }

eng::Camera* activeCamera(eng::Runtime& rt) {
    eng::Camera* best = nullptr;
    for (auto* c : rt.findAll<eng::Camera>())
        if (c->enabled() && c->gameObject().activeInHierarchy() && (!best || c->depth > best->depth)) best = c;
    return best;
}

}  // namespace

struct SceneRenderer::View {
    glm::mat4 viewProj{1.0f};
    vec3 eye{0.0f};
    vec3 horizon{0.6f, 0.85f, 1.0f}, zenith{0.15f, 0.45f, 0.95f};
    float farClip = 500;
    vec3 sunDir = glm::normalize(vec3(0.35f, -0.8f, 0.45f));
    vec3 sunColor{1.0f, 0.97f, 0.9f};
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

bool SceneRenderer::init(std::string& error) {
    std::string water = std::string("#define WATER 1\n") + kMeshFs, plain = std::string("#define WATER 0\n") + kMeshFs;
    meshProg_ = buildProgram(kMeshVs, water.c_str(), {"aPos", "aNormal", "aColor", "aUV", "aKind"}, error);
    if (!meshProg_) return false;
    plainProg_ = buildProgram(kMeshVs, plain.c_str(), {"aPos", "aNormal", "aColor", "aUV", "aKind"}, error);
    if (!plainProg_) return false;
    skyProg_ = buildProgram(kSkyVs, kSkyFs, {}, error);
    if (!skyProg_) return false;
    glGenVertexArrays(1, &skyVao_);
    return true;
}

void SceneRenderer::release() {
    for (auto& [k, parts] : meshes_)
        for (auto& m : parts) m.gpu.release();
    meshes_.clear();
    if (meshProg_) glDeleteProgram(meshProg_);
    if (plainProg_) glDeleteProgram(plainProg_);
    if (skyProg_) glDeleteProgram(skyProg_);
    if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
    meshProg_ = plainProg_ = skyProg_ = skyVao_ = 0;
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
    for (auto* l : rt.findAll<eng::Light>())
        if (l->enabled() && l->gameObject().activeInHierarchy() && l->kind == eng::Light::Kind::Directional) {
            v.sunDir = l->transform().forward();
            v.sunColor = l->color * l->intensity;
            break;
        }
    v.eye = eye;
    v.farClip = farClip;
    v.viewProj = glm::perspectiveLH_NO(glm::radians(fov), aspect, nearClip, farClip) * glm::lookAtLH(eye, eye + fwd, up);
    return v;
}

void SceneRenderer::drawSky(eng::Runtime& rt, int width, int height) {
    glDisable(GL_DEPTH_TEST);
    sky(view(rt, width, height));
}

void SceneRenderer::sky(const View& v) {
    glDepthMask(GL_FALSE);
    glUseProgram(skyProg_);
    setMat4(skyProg_, "uInvViewProj", glm::inverse(v.viewProj));
    setVec3(skyProg_, "uCamPos", v.eye);
    setVec3(skyProg_, "uHorizon", v.horizon);
    setVec3(skyProg_, "uZenith", v.zenith);
    setVec3(skyProg_, "uSunDir", v.sunDir);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
}

const std::vector<SceneRenderer::Part>& SceneRenderer::mesh(const std::string& key, const std::string& name, vec3 size,
                                                            int variant, const void* path) {
    auto it = meshes_.find(key);
    if (it != meshes_.end()) return it->second;
    if (meshes_.size() > 4000) {   // a scene that keeps inventing sizes: start over rather than grow
        for (auto& [k, parts] : meshes_)
            for (auto& m : parts) m.gpu.release();
        meshes_.clear();
    }
    std::vector<Part> parts;
    for (const MeshData& m : buildMeshParts(name, size, variant, static_cast<const eng::SplinePath*>(path))) {
        if (m.empty()) continue;
        Part p;
        p.gpu.upload(m);
        p.center = (m.lo + m.hi) * 0.5f;
        p.radius = glm::length(m.hi - m.lo) * 0.5f;
        p.water = std::any_of(m.verts.begin(), m.verts.end(), [](const Vertex& x) { return x.kind > 0.5f && x.kind < 1.5f; });
        parts.push_back(p);
    }
    return meshes_.emplace(key, std::move(parts)).first->second;
}

namespace {
// The six planes of the view volume (inside: dot(n, p) + d >= 0).
struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& m) {
        glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]),
            r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
        glm::vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
        for (int i = 0; i < 6; ++i) planes[i] = p[i] / std::max(1e-6f, glm::length(glm::vec3(p[i])));
    }
    bool sees(vec3 c, float r) const {
        for (auto& p : planes)
            if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
        return true;
    }
};
}  // namespace

void SceneRenderer::drawScene(eng::Runtime& rt, int width, int height, bool withSky) {
    View v = view(rt, width, height);
    float t = static_cast<float>(rt.time.realtime);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    // Point lights nearest the camera.
    std::vector<eng::Light*> lights;
    for (auto* l : rt.findAll<eng::Light>())
        if (l->enabled() && l->gameObject().activeInHierarchy() && l->kind == eng::Light::Kind::Point) lights.push_back(l);
    std::sort(lights.begin(), lights.end(), [&](eng::Light* a, eng::Light* b) {
        return glm::length(a->transform().position() - v.eye) < glm::length(b->transform().position() - v.eye);
    });
    int n = std::min<int>(8, static_cast<int>(lights.size()));
    std::vector<vec3> lp(8), lc(8);
    std::vector<float> lr(8);
    for (int i = 0; i < n; ++i) {
        lp[i] = lights[i]->transform().position();
        lc[i] = lights[i]->color * lights[i]->intensity;
        lr[i] = lights[i]->range;
    }
    // The same settings go to both variants of the mesh shader.
    struct Locs { GLint model, normal, color, tex, off, scale, unlit; };
    Locs locs[2];
    const GLuint progs[2] = {plainProg_, meshProg_};
    for (int k = 0; k < 2; ++k) {
        GLuint p = progs[k];
        glUseProgram(p);
        setMat4(p, "uViewProj", v.viewProj);
        setVec3(p, "uCamPos", v.eye);
        setVec3(p, "uFogColor", v.horizon);
        glUniform2f(glGetUniformLocation(p, "uFog"), v.farClip * 0.35f, v.farClip);
        setVec3(p, "uSunDir", v.sunDir);
        setVec3(p, "uSunColor", v.sunColor);
        setVec3(p, "uAmbient", vec3(0.5f, 0.55f, 0.6f));
        glUniform1f(glGetUniformLocation(p, "uTime"), t);
        glUniform1i(glGetUniformLocation(p, "uLightCount"), n);
        glUniform3fv(glGetUniformLocation(p, "uLightPos"), 8, &lp[0].x);
        glUniform3fv(glGetUniformLocation(p, "uLightColor"), 8, &lc[0].x);
        glUniform1fv(glGetUniformLocation(p, "uLightRange"), 8, lr.data());
        locs[k] = {glGetUniformLocation(p, "uModel"), glGetUniformLocation(p, "uNormalMat"),
                   glGetUniformLocation(p, "uColor"), glGetUniformLocation(p, "uTexture"),
                   glGetUniformLocation(p, "uTexOffset"), glGetUniformLocation(p, "uTexScale"),
                   glGetUniformLocation(p, "uUnlit")};
    }
    int current = -1;

    struct Item { const GpuMesh* mesh; glm::mat4 model; vec4 color; int tex; eng::vec2 off, scale; bool unlit; float depth; bool water = false; };
    Frustum frustum(v.viewProj);
    // One item per part in view; false when the whole mesh is out of view.
    auto place = [&](std::vector<Item>& out, const std::vector<Part>& parts, const Item& base) {
        const glm::mat4& m = base.model;
        float scale = std::max({glm::length(vec3(m[0])), glm::length(vec3(m[1])), glm::length(vec3(m[2]))});
        for (auto& part : parts) {
            vec3 c = vec3(m * glm::vec4(part.center, 1.0f));
            if (!frustum.sees(c, part.radius * scale)) continue;
            Item it = base;
            it.mesh = &part.gpu;
            it.water = part.water || it.tex == 1;
            it.depth = glm::length(c - v.eye);
            out.push_back(it);
        }
    };
    std::vector<Item> opaque, blended;
    char key[256];
    for (auto* mr : rt.findAll<eng::MeshRenderer>()) {
        auto& o = mr->gameObject();
        if (!mr->enabled() || !o.activeInHierarchy() || mr->mesh.empty()) continue;
        const void* path = nullptr;
        unsigned pathSig = 0;
        if (mr->mesh == "slide") {
            auto* sp = o.get<eng::SplinePath>();
            path = sp;
            if (sp) {
                pathSig = static_cast<unsigned>(sp->samples().size());
                for (auto& q : sp->points()) pathSig = pathSig * 31u + static_cast<unsigned>(q.x * 7 + q.y * 13 + q.z * 17);
            }
        }
        std::snprintf(key, sizeof key, "%s|%.3f|%.3f|%.3f|%d|%p|%u", mr->mesh.c_str(), mr->size.x, mr->size.y,
                      mr->size.z, mr->variant, path, pathSig);
        Item it;
        const std::vector<Part>& parts = mesh(key, mr->mesh, mr->size, mr->variant, path);
        it.model = o.transform.worldMatrix();
        if (auto* an = o.get<eng::Animator>(); an && an->enabled()) {
            float speed = an->floats.count("speed") ? an->getFloat("speed") : 1.0f;
            float ct = an->clipTime;
            if (an->clip == "spin")
                it.model = glm::rotate(it.model, glm::radians(ct * 180.0f * speed),
                                       mr->mesh == "fan" ? vec3(0, 0, 1) : vec3(0, 1, 0));
            else if (an->clip == "wave" || an->clip == "bob")
                it.model = glm::translate(it.model, vec3(0, std::sin(ct * 2.5f * speed) * 0.2f, 0));
            else if (an->clip == "ride")   // the rider rocks a little in the current
                it.model = glm::rotate(it.model, glm::radians(std::sin(ct * 3.0f * speed) * 4.0f), vec3(0, 0, 1));
            else if (an->clip == "pulse")
                it.model = glm::scale(it.model, vec3(1.0f + 0.08f * std::sin(ct * 6.0f * speed)));
        }
        it.color = mr->color;
        it.tex = textureCode(mr->texture.empty() && mr->mesh == "water" ? std::string("water") : mr->texture);
        it.off = mr->textureOffset;
        it.scale = mr->textureScale;
        it.unlit = mr->unlit;
        place(mr->color.w < 0.99f ? blended : opaque, parts, it);
    }
    // Sparkles of particle effects.
    static const vec3 dirs[12] = {{1, 1, 0}, {-1, 1, 0}, {0, 1, 1}, {0, 1, -1}, {1, 0.5f, 1}, {-1, 0.5f, -1},
                                  {1, 0.5f, -1}, {-1, 0.5f, 1}, {0.3f, 1.4f, 0.2f}, {-0.4f, 1.2f, 0.5f},
                                  {0.6f, 0.2f, -0.7f}, {-0.7f, 0.3f, 0.4f}};
    const std::vector<Part>& spark = mesh("spark", "sphere", vec3(0.18f), -1, nullptr);
    for (auto* pe : rt.findAll<eng::ParticleEffect>()) {
        if (!pe->enabled() || !pe->gameObject().activeInHierarchy()) continue;
        vec3 c = pe->transform().position();
        for (int i = 0; i < 12; ++i) {
            float ph = std::fmod(t * 0.9f + i * 0.083f, 1.0f);
            vec3 pos = c + glm::normalize(dirs[i]) * (0.2f + ph * 1.6f) + vec3(0, -ph * ph * 0.8f, 0);
            float s = 1.0f - ph;
            Item it{nullptr, glm::scale(glm::translate(glm::mat4(1.0f), pos), vec3(s)), pe->color, 0, {}, {1, 1}, true, 0};
            place(opaque, spark, it);
        }
    }
    triangles_ = 0;
    auto drawItems = [&](const std::vector<Item>& items) {
        for (auto& it : items) {
            triangles_ += it.mesh->count / 3;
            int k = it.water ? 1 : 0;
            if (k != current) glUseProgram(progs[current = k]);
            const Locs& L = locs[k];
            glUniformMatrix4fv(L.model, 1, GL_FALSE, &it.model[0][0]);
            glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(it.model)));
            glUniformMatrix3fv(L.normal, 1, GL_FALSE, &nm[0][0]);
            glUniform4f(L.color, it.color.x, it.color.y, it.color.z, it.color.w);
            glUniform1i(L.tex, it.tex);
            glUniform2f(L.off, it.off.x, it.off.y);
            glUniform2f(L.scale, it.scale.x, it.scale.y);
            glUniform1i(L.unlit, it.unlit ? 1 : 0);
            it.mesh->draw();
        }
    };
    // Near to far for the opaque ones (hidden pixels are then rejected before shading), far to near for the rest.
    std::sort(opaque.begin(), opaque.end(), [](const Item& a, const Item& b) { return a.depth < b.depth; });
    std::sort(blended.begin(), blended.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
    drawItems(opaque);
    if (withSky) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        sky(v);
        current = -1;
    }
    if (!blended.empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        drawItems(blended);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    drawn_ = static_cast<int>(opaque.size() + blended.size());
    glBindVertexArray(0);
}

}  // namespace fe
