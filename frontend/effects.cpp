/*
 * Turns changes seen in the scene into short-lived visuals, rebuilt from scratch on each update.
 * Watching compares every tracked object with its state in the previous update and records an
 * event when it goes from shown to hidden; each event then yields a ghost copy and particles until
 * its life ends. Knocked barriers are kept apart from the events, so they stay displaced after the
 * burst is over. Spray also stores the rider's position and heading, which the next update's
 * watching uses to choose the side things fly to.
 */
#include "frontend/effects.h"

#include <algorithm>
#include <cmath>

#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/spline.h"
#include "frontend/mesh_builder.h"
#include "shell/names.h"

namespace fe {
namespace {

namespace tags = shell::tags;
using eng::vec3;
using eng::vec4;

constexpr float kRideSpeed = 11;   // the rider's cruising speed; a boost rides faster

// How long each kind of event is drawn.
float lifeOf(int kind) {
    // Indexed by the value of Kind, so the order must match that enum.
    static const float life[4] = {0.45f, 0.35f, 0.9f, 0.55f};   // coin, balloon, hurdle, barrier
    return life[kind];
}

// A stable pseudo-random number in [0, 1) for particle i of an event.
float hash01(uint32_t i, uint32_t salt) {
    // Unsigned wrap-around is part of the mixing. Keeping 16 bits makes the largest result
    // 65535/65536, so it stays below 1.
    uint32_t v = i * 747796405u + salt * 2891336453u;
    v = ((v >> ((v >> 28) + 4)) ^ v) * 277803737u;
    return float((v >> 8) & 0xFFFF) / 65536.0f;
}

// The shift is applied in front of world, so it follows world axes; the turn comes after it, so
// the object spins about its own origin and Z axis. At k = 0 the result is world itself.
glm::mat4 flung(const glm::mat4& world, vec3 fling, float k, float tumble) {
    // Out to the side and a little up, turning over as it goes; k runs from 0 to 1.
    float arc = std::sin(std::min(k, 1.0f) * kPi) * 0.8f;
    glm::mat4 m = glm::translate(glm::mat4(1.0f), fling * k + vec3(0, arc, 0)) * world;
    return glm::rotate(m, tumble * k, vec3(0, 0, 1));
}

}  // namespace

void Effects::clear() {
    watched_.clear();
    knocked_.clear();
    events_.clear();
    ghosts_.clear();
    drops_.clear();
}

// Uses the time stored by the latest update. Past the barrier's life k stays at 1, which holds the
// final pose.
bool Effects::knocked(const eng::GameObject& o, glm::mat4& model) const {
    auto it = knocked_.find(o.id());
    if (it == knocked_.end()) return false;
    float k = std::clamp((last_ - it->second.start) / lifeOf(int(Kind::Barrier)), 0.0f, 1.0f);
    k = 1 - (1 - k) * (1 - k);   // fast away, settling
    // The sign tips the top towards the side the barrier is flung to, whichever way its X axis
    // points.
    model = flung(model, it->second.fling, k, -1.35f * glm::sign(glm::dot(it->second.fling, vec3(model[0]))));
    return true;
}

void Effects::update(eng::Runtime& rt, float now) {
    last_ = now;
    ghosts_.clear();
    drops_.clear();
    // Watching comes before the event loop, so a new event is already drawn in this update, at age
    // 0.
    watch(rt, now);
    spray(rt, now);
    for (auto it = events_.begin(); it != events_.end();) {
        float age = now - it->start, life = lifeOf(int(it->kind));
        // A negative age means the clock was set back; such an event is dropped too.
        if (age > life || age < 0) {
            it = events_.erase(it);
            continue;
        }
        float k = age / life;
        Ghost g{it->mesh, it->size, it->variant, it->color, it->world};
        switch (it->kind) {
            case Kind::Coin:   // swells, rises and fades
                g.model = glm::scale(glm::translate(glm::mat4(1.0f), vec3(0, k * 0.9f, 0)) * it->world, vec3(1.0f + k * 1.2f));
                g.color.w *= 1 - k;
                break;
            case Kind::Balloon:
                g.model = glm::scale(it->world, vec3(1.0f + k * 0.8f));
                g.color.w *= (1 - k) * 0.8f;
                break;
            case Kind::Hurdle:
                g.model = flung(it->world, it->fling * 1.6f + vec3(0, 1.2f, 0), k, 2.6f);
                // Stays at full opacity until k = 0.6, where (1 - 0.6) * 2.5 = 1, then fades out.
                g.color.w *= std::min(1.0f, (1 - k) * 2.5f);
                break;
            // The empty mesh name suppresses the ghost, but the splash below still runs.
            case Kind::Barrier: g.mesh.clear(); break;   // drawn in place, knocked (see knocked())
        }
        if (!g.mesh.empty()) ghosts_.push_back(g);
        burst(*it, age);
        ++it;
    }
}

// Pick-ups hidden, hurdles hidden and barriers whose collider went off, while their level stays shown.
void Effects::watch(eng::Runtime& rt, float now) {
    // Mark and sweep: entries not met again in the mesh list are removed at the end.
    for (auto& [id, w] : watched_) w.live = false;
    for (auto* mr : rt.renderLists().meshes) {
        eng::GameObject& o = mr->gameObject();
        Kind kind;
        if (mr->mesh == "coin" && (o.tag == tags::Coin || o.tag == tags::Coins)) kind = Kind::Coin;
        else if (mr->mesh == "balloon") kind = Kind::Balloon;
        else if (o.name == shell::names::Hurdle) kind = Kind::Hurdle;
        else if (o.tag == tags::Barrier) kind = Kind::Barrier;
        else continue;
        // When the parent is hidden as well, the whole level went away and nothing was taken or
        // hit.
        bool parentShown = !o.parent() || o.parent()->activeInHierarchy();
        bool shown = o.activeInHierarchy();
        if (kind == Kind::Barrier) {
            auto* c = o.get<eng::MeshCollider>();
            shown = shown && (!c || c->enabled());
        }
        glm::mat4 world = o.transform.worldMatrix();
        auto it = watched_.find(o.id());
        // The first sighting only records the state, so an object that starts hidden causes no
        // event.
        if (it == watched_.end()) {
            watched_[o.id()] = {kind, shown, true, world};
            continue;
        }
        Watched& w = it->second;
        w.live = true;
        if (w.shown && !shown && parentShown) {
            vec3 at(world[3]);
            // The tiny offset avoids normalizing a zero vector when the X axis is scaled to
            // nothing.
            vec3 side = glm::normalize(vec3(world[0]) + vec3(1e-6f));
            float away = glm::dot(at - riderAt_, side) >= 0 ? 1.0f : -1.0f;
            // A pick-up or hurdle is drawn from where it was last shown, a barrier from where it
            // is now.
            Event e{kind, now, kind == Kind::Barrier ? world : w.world, mr->mesh, mr->size, mr->variant, mr->color,
                    side * away * (kind == Kind::Barrier ? 2.2f : 1.5f)};
            events_.push_back(e);
            if (kind == Kind::Barrier) knocked_[o.id()] = e;
        }
        if (kind == Kind::Barrier && shown) knocked_.erase(o.id());   // stood up again (a restart)
        w.shown = shown;
        if (shown) w.world = world;
    }
    for (auto it = watched_.begin(); it != watched_.end();) {   // destroyed with their scene
        if (!it->second.live) {
            knocked_.erase(it->first);
            it = watched_.erase(it);
        } else {
            ++it;
        }
    }
}

// The particles of an event at `age` seconds: gold sparkles for a coin (silver for a ring), confetti for a balloon, a splash of
// water for a hit.
void Effects::burst(const Event& e, float age) {
    // No particle state is kept: each position is computed again from the age, and the salt from
    // the start time keeps the random values the same throughout the event.
    vec3 at(e.world[3]);
    int n = e.kind == Kind::Coin ? 14 : e.kind == Kind::Balloon ? 16 : 22;
    float life = lifeOf(int(e.kind)), k = age / life;
    uint32_t salt = static_cast<uint32_t>(e.start * 1000.0f);
    for (int i = 0; i < n; ++i) {
        // The offsets of 100, 200 and 300 give each particle separate random values; n stays far
        // below 100, so they don't overlap.
        float a = hash01(i, salt) * 2 * kPi, up = hash01(i + 100, salt), speed = 2.5f + 3.0f * hash01(i + 200, salt);
        vec3 dir(std::cos(a) * (1 - up * 0.5f), 0.4f + up, std::sin(a) * (1 - up * 0.5f));
        vec3 p = at + dir * speed * age + vec3(0, -4.5f * age * age, 0);
        vec4 c;
        if (e.kind == Kind::Coin && e.variant == 1)   // a silver ring: silver sparkles
            c = hash01(i + 300, salt) < 0.5f ? vec4(0.8f, 0.84f, 0.9f, 1) : vec4(1);
        else if (e.kind == Kind::Coin) c = hash01(i + 300, salt) < 0.5f ? vec4(1, 0.85f, 0.2f, 1) : vec4(1, 1, 0.75f, 1);
        else if (e.kind == Kind::Balloon) c = glm::mix(e.color, vec4(1), hash01(i + 300, salt) * 0.5f);
        else c = hash01(i + 300, salt) < 0.6f ? vec4(0.85f, 0.95f, 1, 1) : vec4(0.5f, 0.8f, 1, 1);
        // The radius factor shrinks from 1.2 to 0.2 over the life, so it stays positive.
        drops_.push_back({p, (e.kind == Kind::Coin ? 0.09f : 0.12f) * (1.2f - k), c});
    }
}

// A rider without a model child counts as shown whenever it is active itself.
bool riderShown(const eng::GameObject& rider) {
    const eng::GameObject* model = rider.find(shell::names::Model);
    return rider.activeInHierarchy() && (!model || model->activeInHierarchy());
}

std::vector<const eng::ParticleEffect*> shownParticleEffects(eng::Runtime& rt) {
    std::vector<const eng::ParticleEffect*> out;
    for (auto* pe : rt.renderLists().particles) {
        if (!pe->enabled() || !pe->gameObject().activeInHierarchy()) continue;
        if (const eng::GameObject* up = pe->gameObject().parent(); up && up->tag == tags::Player && !riderShown(*up)) continue;
        out.push_back(pe);
    }
    return out;
}

// Spray behind a moving rider, heavier while boosting, and how much boost shows.
void Effects::spray(eng::Runtime& rt, float now) {
    // If several shown riders have followers, the last in the list is used.
    const eng::SplineFollower* rider = nullptr;
    for (auto* f : rt.renderLists().followers)
        if (f->gameObject().tag == tags::Player && riderShown(f->gameObject())) rider = f;
    float target = 0;
    if (rider) {
        const eng::Transform& t = rider->transform();
        riderAt_ = t.position();
        riderAhead_ = t.forward();
        // Speeds up to 12 give no boost; 15.5 gives 0.5, and 20 or more gives 1.
        if (rider->speed > kRideSpeed + 1) target = std::clamp((rider->speed - kRideSpeed) / 9.0f, 0.0f, 1.0f);
    }
    // The cap keeps a long gap between updates from jumping the boost: at 0.1 s it covers 40% of
    // the remaining distance.
    float dt = std::clamp(now - lastSpray_, 0.0f, 0.1f);
    lastSpray_ = now;
    boost_ += (target - boost_) * std::min(1.0f, dt * 4.0f);
    // Returning only after the easing lets the boost fade out even with no rider to spray.
    if (!rider || rider->speed < 1 || rt.time.timeScale < 0.5f) return;
    vec3 back = -riderAhead_, side = glm::normalize(glm::cross(vec3(0, 1, 0), riderAhead_) + vec3(1e-6f));
    int n = 12 + static_cast<int>(boost_ * 16);
    for (int i = 0; i < n; ++i) {
        // The fixed salt gives each drop a constant offset in a cycle of about 0.45 s, so the
        // drops are spread along the trail instead of leaving together.
        float ph = std::fmod(now * 2.2f + hash01(i, 7) , 1.0f);   // each drop's place in its short flight
        float s = (hash01(i, 11) - 0.5f) * 2;
        vec3 p = riderAt_ + back * (0.6f + ph * (1.6f + boost_)) + side * (s * (0.5f + ph * 0.8f)) +
                 vec3(0, -0.2f + ph * 0.9f - ph * ph * 1.1f, 0);
        drops_.push_back({p, 0.07f * (1.1f - ph), vec4(0.92f, 0.97f, 1, 1)});
    }
}

}  // namespace fe
