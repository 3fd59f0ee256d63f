// What the 3D scene draws this frame: the scene's mesh renderers placed with the copy their distance calls for,
// the sparkles of particle effects and drops, the ghosts of taken objects and the streaks of a boost.
#include <cmath>
#include <string>
#include "engine/math.h"
#include "engine/runtime.h"
#include "engine/spline.h"
#include "frontend/figures.h"
#include "shell/names.h"

#include "frontend/scene_renderer_parts.h"

namespace fe {

namespace {

int textureCode(const std::string& t) {
    if (t.empty()) return 0;
    if (t.find("water") != std::string::npos || t.find("wave") != std::string::npos) return 1;
    if (t.find("stripe") != std::string::npos) return 2;
    return 3;
}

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

glm::mat4 leanDrawn(const eng::GameObject& o, const std::string& mesh, const glm::mat4& world) {
    constexpr float kLeanFree = 15.0f, kLeanShare = 1.0f / 3.0f;
    if (mesh != "torus" && mesh != "boat" && mesh != "dolphin" && mesh != "skateboard") return world;
    const eng::GameObject* m = o.parent();
    while (m && m->name != shell::names::Model) m = m->parent();
    if (!m) return world;
    float roll = eng::wrapDegrees(m->transform.localEulerAngles().z);
    if (roll > 180.0f) roll -= 360.0f;
    const float over = std::fabs(roll) - kLeanFree;
    if (over <= 0.0f) return world;
    const float back = std::copysign(over * (1.0f - kLeanShare), roll);   // the part of the roll the vehicle skips
    const glm::mat4 wm = m->transform.worldMatrix();
    return wm * glm::rotate(glm::mat4(1.0f), glm::radians(-back), vec3(0, 0, 1)) * glm::inverse(wm) * world;
}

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
        it.model = animated(o, mr->mesh, leanDrawn(o, mr->mesh, o.transform.worldMatrix()));
        if (o.tag == shell::tags::Barrier) effects_.knocked(o, it.model);   // hit: lying aside, not in the rider's way
        it.color = mr->color;
        it.tex = textureCode(mr->texture.empty() && mr->mesh == "water" ? std::string("water") : mr->texture);
        it.off = mr->textureOffset;
        it.scale = mr->textureScale;
        it.unlit = mr->unlit;
        place(mr->color.w < 0.99f ? blended_ : opaque_, mesh(key), it, v, frustum);
    }
}

// Adds `it` to the draw `r` when its indices follow r's in the same buffer, drawn alike; false when they do not.
bool SceneRenderer::joinRun(Item& r, const Item& it) {
    const GpuMesh& g = *r.mesh;
    if (g.vao != it.mesh->vao || g.shortIndices != it.mesh->shortIndices || g.oneSided != it.mesh->oneSided ||
        g.start + r.indexCount != it.mesh->start)
        return false;
    r.indexCount += it.mesh->count;
    r.water = r.water || it.water;
    r.depth = std::min(r.depth, it.depth);
    const float d = glm::length(it.center - r.center);   // the smallest sphere round both
    if (d + r.radius <= it.radius) {
        r.center = it.center;
        r.radius = it.radius;
    } else if (d + it.radius > r.radius) {
        const float radius = (d + r.radius + it.radius) * 0.5f;
        if (d > 1e-6f) r.center += (it.center - r.center) * ((radius - r.radius) / d);
        r.radius = radius;
    }
    return true;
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
    size_t run = SIZE_MAX;   // the item that the next part joins when their indices follow one another
    for (auto& part : parts) {
        vec3 c = vec3(m * glm::vec4(part.center, 1.0f));
        if (!frustum.sees(c, part.radius * scale)) {
            run = SIZE_MAX;
            continue;
        }
        Item it = base;
        it.depth = glm::length(c - v.eye);
        if (part.hideFrom > 0 && it.depth - part.radius * scale > part.hideFrom) {
            run = SIZE_MAX;
            continue;
        }
        it.center = c;
        it.radius = part.radius * scale;
        it.mesh = &part.gpu;
        if (part.middle.count || part.coarse.count) {
            float away = glm::length(localEye - glm::clamp(localEye, part.lo, part.hi));
            if (part.coarse.count && away > part.coarseFrom) it.mesh = &part.coarse;
            else if (part.middle.count && away > part.middleFrom) it.mesh = &part.middle;
        }
        it.water = part.water || it.tex == 1;
        // Away from the camera, where a piece is drawn from its middle or coarse copy, neighbouring pieces at the
        // same level go as one draw (their copies lie one after the other in the shared buffers, addByDetail),
        // the water and the rest together: each draw costs the page's thread its calls, and what the walls pay
        // for the water's pattern is small at that distance. Near pieces keep the two draws.
        if (it.mesh != &part.gpu) {
            if (run < out.size() && joinRun(out[run], it)) continue;
            it.indexCount = it.mesh->count;
            run = out.size();
            out.push_back(it);
            continue;
        }
        run = SIZE_MAX;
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

}  // namespace fe
