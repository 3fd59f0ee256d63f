/*
 * Carries out the components' per-frame behaviour and writes their fields into the state dump. An
 * audio source keeps its own play state and passes play, stop and volume on to the runtime's
 * backend when there is one. The chase camera moves in the late step of the frame: it works out
 * its place behind the target, smooths towards it, then shortens the line of sight where a solid
 * collider blocks it.
 */
#include "engine/components.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/reflect.h"
#include "engine/reflect_impl.h"
#include "engine/runtime.h"

namespace eng {

using nlohmann::json;

void Camera::inspect(json& c) const { c["Camera"] = {{"enabled", enabled()}}; }
void Light::inspect(json& c) const { c["Light"] = {{"enabled", enabled()}}; }

float Animator::getFloat(const std::string& name) const {
    auto it = floats.find(name);
    return it == floats.end() ? 0.0f : it->second;
}

// The whole map is replaced, so a parameter set since but absent from initial reads 0 again.
void Animator::rebind() {
    floats = initial;
    clipTime = 0;
    ++rebinds;
}

void Animator::inspect(json& c) const {
    json f = json::object();
    for (auto& [k, v] : floats) f[k] = numberJson(v);
    c["Animator"] = {{"enabled", enabled()}, {"floats", f}};
}

void AudioSource::play() {
    playing_ = true;
    ++plays_;
    Runtime& r = gameObject().runtime();
    startedAt_ = r.time.realtime;
    if (r.audio) r.audio->play(*this);
}

// A one-shot that ran out has already cleared playing_, so the backend gets no stop for it.
void AudioSource::stop() {
    if (!playing_) return;
    playing_ = false;
    Runtime& r = gameObject().runtime();
    if (r.audio) r.audio->stop(*this);
}

void AudioSource::setVolume(float v) {
    volume_ = v < 0 ? 0 : (v > 1 ? 1 : v);
    Runtime& r = gameObject().runtime();
    if (r.audio) r.audio->volumeChanged(*this);
}

void AudioSource::setEnabled(bool on) {
    Component::setEnabled(on);
    if (!on) stop();
}

void AudioSource::frameUpdate(float) {
    if (playing_ && !loop && gameObject().runtime().time.realtime - startedAt_ >= clipLength) playing_ = false;
}

void AudioSource::inspect(json& c) const {
    c["AudioSource"] = {{"playing", playing_}, {"volume", numberJson(volume_)}, {"plays", plays_}};
}

void MeshRenderer::inspect(json& c) const { c["Material"] = {{"offset", toJson(textureOffset)}}; }

const SlideWalls::Opening* SlideWalls::openingAt(float distance, int side) const {
    for (const Opening& o : openings)
        if (o.side == side && distance >= o.from && distance <= o.to) return &o;
    return nullptr;
}

void VehicleController::inspect(json& c) const { c["VehicleController"] = {{"steerByTilt", steerByTilt}}; }

void VehicleController::frameUpdate(float dt) {
    if (steerByTilt || steer == 0) return;
    transform().translate(vec3(steer * sideSpeed * dt, 0, 0), Space::Self);
}

void PedalControl::inspect(json& c) const { c["PedalControl"] = {{"pressing", pressing}}; }

void ChaseCamera::inspect(json& c) const {
    c["ChaseCamera"] = {{"enabled", enabled()}, {"height", numberJson(height)}, {"distance", numberJson(distance)}};
}

void ChaseCamera::frameLate(float dt) {
    GameObject* t = target.get();
    if (!t) return;
    vec3 tp = t->transform.position();
    vec3 fwd = t->transform.forward();
    fwd.y = 0;
    // Looking straight up or down leaves no flat heading, and normalizing a zero vector would give
    // NaN.
    if (glm::dot(fwd, fwd) < 1e-6f) fwd = vec3(0, 0, 1);
    fwd = glm::normalize(fwd);
    vec3 want = tp - fwd * distance + vec3(0, height, 0);
    vec3 cur = transform().position();
    // The share of the remaining way covered this frame: damping 8 at dt 0.05 gives 0.4. The cap
    // at 1 prevents overshoot after a long frame, and the first placement snaps.
    float k = damping <= 0 || !placed_ ? 1.0f : std::min(1.0f, damping * dt);
    vec3 p = (dt <= 0 && damping > 0 && placed_) ? cur : cur + (want - cur) * k;
    placed_ = true;
    vec3 look = tp + vec3(0, 1.0f, 0);
    if (keepClear) p = clearWay(look, p);
    transform().setPosition(p);
    transform().lookAt(look);
}

// The list is rebuilt when the collider count or the scene changes. The cached spheres are only a
// cheap first test; segmentHit decides, and the nearest hit limits the camera.
vec3 ChaseCamera::clearWay(vec3 from, vec3 to) {
    Runtime& rt = gameObject().runtime();
    if (rt.colliderCount() != solidsFrom_ || rt.sceneLoads() != solidsScene_) {
        solids_.clear();
        for (Collider* c : rt.colliders()) {
            if (c->isTrigger || c->body()) continue;
            Solid s{c->weak_from_this()};
            boundingSphere(*c, s.centre, s.radius);
            solids_.push_back(s);
        }
        solidsFrom_ = rt.colliderCount();
        solidsScene_ = rt.sceneLoads();
    } else if (!solids_.empty()) {
        // One sphere is refreshed per call, in turn, so with 50 solids a moved collider's sphere
        // may lag by up to 50 calls.
        Solid& s = solids_[nextRefresh_++ % solids_.size()];
        if (auto c = s.collider.lock()) boundingSphere(static_cast<Collider&>(*c), s.centre, s.radius);
    }
    const vec3 d = to - from;
    const float dd = std::max(glm::dot(d, d), 1e-9f);
    float first = 2;
    for (const Solid& s : solids_) {
        float u = std::clamp(glm::dot(s.centre - from, d) / dd, 0.0f, 1.0f);
        vec3 gap = from + d * u - s.centre;
        if (glm::dot(gap, gap) > s.radius * s.radius) continue;   // the segment passes outside its sphere
        auto c = s.collider.lock();
        if (!c || c->removed() || !c->enabled() || !c->gameObject().activeInHierarchy()) continue;
        first = std::min(first, segmentHit(static_cast<Collider&>(*c), from, to));
    }
    if (first > 1) return to;
    float len = glm::length(to - from);
    // With a length of 6, a hit at 0.5 and a clearance of 0.6, the camera stops at 0.4 of the way;
    // the floor at 0 keeps it from passing behind the look point.
    float keep = len > 1e-4f ? std::max(0.0f, first - clearance / len) : 0.0f;
    return from + (to - from) * keep;
}

}  // namespace eng
