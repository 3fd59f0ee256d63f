// The point lights of the scene: gathered each frame, and set on a program for each model they reach.
#include "engine/runtime.h"

#include "frontend/scene_renderer_parts.h"

namespace fe {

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
