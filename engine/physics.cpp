/*
 * Moves rigid bodies, answers geometric questions about colliders, and finds the contacts of each
 * step and reports them to scripts. The shape tests rest on two conversions into world space, an
 * oriented box and a sphere, and step() applies them only to pairs whose cheaper axis-aligned
 * bounds already overlap. A step turns the enabled colliders into entries, sweeps these for
 * overlapping pairs, and compares the result with the pairs kept from the previous step to choose
 * the events. Those kept pairs are what tells a new contact from a lasting one, so the comparison
 * must run before they are replaced. Events hold weak pointers, because a handler may destroy or
 * switch off what a later event refers to.
 */
#include "engine/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <nlohmann/json.hpp>

#include "engine/runtime.h"
#include "engine/script.h"

namespace eng {

using nlohmann::json;

void Collider::inspect(json& c) const { c["Collider"] = {{"enabled", enabled()}, {"trigger", isTrigger}}; }

// Starts at the collider's own object, so a body there wins over one on an ancestor. gather()
// applies the same rule through its cached lookup, and the two must stay in agreement.
Rigidbody* Collider::body() const {
    for (GameObject* o = &gameObject(); o; o = o->parent())
        if (auto* b = o->get<Rigidbody>()) return b;
    return nullptr;
}

void Rigidbody::inspect(json& c) const {
    // The order follows the Constraint bits: bit i selects names[i]. A value of 5 (1 + 4) lists
    // freezePositionX and freezePositionZ.
    static const char* names[] = {"freezePositionX", "freezePositionY", "freezePositionZ",
                                  "freezeRotationX", "freezeRotationY", "freezeRotationZ"};
    json list = json::array();
    for (unsigned i = 0; i < 6; ++i)
        if (constraints & (1u << i)) list.push_back(names[i]);
    c["Rigidbody"] = {{"kinematic", isKinematic}, {"constraints", list}};
}

void Rigidbody::frameUpdate(float dt) {
    if (isKinematic || dt <= 0) return;
    // Velocity changes before the position does, so the new speed already counts in this frame:
    // from rest with dt 0.1, velocity.y becomes -0.981 and the body moves down 0.0981.
    if (useGravity) velocity.y -= 9.81f * dt;
    // The freeze flags clear parts of a copy; the stored velocity keeps its components.
    vec3 v = velocity;
    if (constraints & FreezePositionX) v.x = 0;
    if (constraints & FreezePositionY) v.y = 0;
    if (constraints & FreezePositionZ) v.z = 0;
    transform().setPosition(transform().position() + v * dt);
}

namespace {

// A box in world space: its centre, unit axes, and the half length along each axis with scale
// already applied.
struct Obb {
    vec3 c;
    vec3 axis[3];
    vec3 half;
};

Obb worldBox(const Collider& col) {
    const Transform& t = col.transform();
    glm::mat4 m = t.worldMatrix();
    Obb b;
    b.c = vec3(m * vec4(col.center, 1.0f));
    vec3 s = col.size * 0.5f;
    for (int i = 0; i < 3; ++i) {
        // A column of the world matrix is the object's axis multiplied by its scale, so its length
        // gives the scale and dividing by it gives the direction. A size of 2 under a scale of 3
        // yields a half length of 3. An axis scaled to nothing has no direction, so a world axis
        // stands in and the division by zero is avoided.
        vec3 a = vec3(m[i]);
        float len = glm::length(a);
        b.axis[i] = len > 1e-9f ? a / len : vec3(i == 0, i == 1, i == 2);
        b.half[i] = s[i] * len;
    }
    return b;
}

// A sphere stays a sphere under uneven scale by taking the largest factor, with signs dropped:
// radius 0.5 under scale (1, -2, 1) becomes 1.
void worldSphere(const Collider& col, vec3& c, float& r) {
    const Transform& t = col.transform();
    c = t.transformPoint(col.center);
    vec3 s = glm::abs(t.lossyScale());
    r = col.radius * std::max(s.x, std::max(s.y, s.z));
}

// Separating axis test: two boxes are apart exactly when their projections are apart on one of 15
// axes, namely the three of each box and the nine cross products between them. The first gap found
// ends the test. The comparisons are strict, so boxes that just touch count as overlapping.
bool boxBox(const Obb& a, const Obb& b) {
    float R[3][3], AbsR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            R[i][j] = glm::dot(a.axis[i], b.axis[j]);
            // When two edges are nearly parallel their cross product is almost zero, and both
            // sides of the later comparison shrink to rounding noise. The small addition keeps
            // that noise from passing for a gap.
            AbsR[i][j] = std::fabs(R[i][j]) + 1e-6f;
        }
    vec3 d = b.c - a.c;
    // The offset between the centres is expressed in a's axes, so the later tests need only R and
    // these three numbers.
    float t[3] = {glm::dot(d, a.axis[0]), glm::dot(d, a.axis[1]), glm::dot(d, a.axis[2])};
    for (int i = 0; i < 3; ++i) {
        float ra = a.half[i], rb = b.half[0] * AbsR[i][0] + b.half[1] * AbsR[i][1] + b.half[2] * AbsR[i][2];
        if (std::fabs(t[i]) > ra + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = a.half[0] * AbsR[0][j] + a.half[1] * AbsR[1][j] + a.half[2] * AbsR[2][j], rb = b.half[j];
        if (std::fabs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + rb) return false;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The axis here is a's axis i crossed with b's axis j. It is perpendicular to both, so
            // a.half[i] and b.half[j] add nothing and only the other two half lengths of each box
            // appear.
            int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = a.half[i1] * AbsR[i2][j] + a.half[i2] * AbsR[i1][j];
            float rb = b.half[j1] * AbsR[i][j2] + b.half[j2] * AbsR[i][j1];
            if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
        }
    return true;
}

bool boxSphere(const Obb& b, vec3 c, float r) {
    vec3 d = c - b.c;
    vec3 closest = b.c;
    for (int i = 0; i < 3; ++i) {
        // Clamping the centre's offset along each axis gives the point of the box nearest to the
        // sphere. A centre inside the box is its own nearest point, so the distance is zero and
        // the test succeeds.
        float dist = std::clamp(glm::dot(d, b.axis[i]), -b.half[i], b.half[i]);
        closest += b.axis[i] * dist;
    }
    vec3 e = c - closest;
    return glm::dot(e, e) <= r * r;
}

// Conservative world bounds for the cheap first test, from the object's world matrix `m` (computed once
// per object and step). They are widened by a little more than float rounding can move them, so that the
// first test never turns away a pair that the exact test (which works from the transforms) would accept.
void bounds(const Collider& col, const glm::mat4& m, vec3& lo, vec3& hi) {
    vec3 c, e;
    if (col.shape == Collider::Shape::Sphere) {
        vec3 s = glm::abs(col.transform().lossyScale());
        c = vec3(m * vec4(col.center, 1.0f));
        e = vec3(col.radius * std::max(s.x, std::max(s.y, s.z)));
    } else {
        c = vec3(m * vec4(col.center, 1.0f));
        e = vec3(0.0f);
        vec3 half = col.size * 0.5f;
        // Each half edge adds the absolute value of its world components, which gives the tightest
        // axis-aligned box around the rotated one. A square with half length 1 turned by 45
        // degrees reaches about 1.414 along both axes of its plane.
        for (int i = 0; i < 3; ++i) e += glm::abs(vec3(m[i])) * half[i];
    }
    // Float rounding grows with the size of the coordinates, so the margin is mostly relative:
    // about 0.01 at a coordinate of 1000. The constant part covers shapes near the origin.
    vec3 slack = (glm::abs(c) + e) * 1e-5f + vec3(1e-6f);
    lo = c - e - slack;
    hi = c + e + slack;
}

}  // namespace

bool overlaps(const Collider& a, const Collider& b) {
    bool as = a.shape == Collider::Shape::Sphere, bs = b.shape == Collider::Shape::Sphere;
    if (as && bs) {
        vec3 ca, cb;
        float ra, rb;
        worldSphere(a, ca, ra);
        worldSphere(b, cb, rb);
        vec3 d = ca - cb;
        return glm::dot(d, d) <= (ra + rb) * (ra + rb);
    }
    if (as || bs) {
        const Collider& box = as ? b : a;
        const Collider& sph = as ? a : b;
        vec3 c;
        float r;
        worldSphere(sph, c, r);
        return boxSphere(worldBox(box), c, r);
    }
    return boxBox(worldBox(a), worldBox(b));
}

void boundingSphere(const Collider& c, vec3& centre, float& radius) {
    if (c.shape == Collider::Shape::Sphere) {
        worldSphere(c, centre, radius);
        return;
    }
    Obb box = worldBox(c);
    centre = box.c;
    // The distance from the centre to a corner: half lengths (1, 2, 2) give a radius of 3.
    radius = glm::length(box.half);
}

float segmentHit(const Collider& c, vec3 from, vec3 to) {
    constexpr float kMiss = 2.0f;
    vec3 d = to - from;
    if (c.shape == Collider::Shape::Sphere) {
        vec3 centre;
        float r;
        worldSphere(c, centre, r);
        vec3 m = from - centre;
        // Zero or negative means the start lies in or on the sphere, which counts as a hit at
        // fraction 0.
        float cc = glm::dot(m, m) - r * r;
        if (cc <= 0) return 0;
        float a = glm::dot(d, d), b = glm::dot(m, d);
        float disc = b * b - a * cc;
        // Zero length is ruled out before the division by a. A positive b means the segment heads
        // away from the centre, and a negative disc means its line passes the sphere by.
        if (a <= 0 || b > 0 || disc < 0) return kMiss;
        // The smaller root is the point of entry. From x = -3 to x = 1 through a unit sphere at
        // the origin, a = 16, b = -12, cc = 8 and disc = 16, so t = (12 - 4) / 16 = 0.5, which is
        // x = -1.
        float t = (-b - std::sqrt(disc)) / a;
        return t <= 1 ? t : kMiss;
    }
    // A box: the slabs along its three axes.
    Obb box = worldBox(c);
    // The interval starts as the whole segment and each slab narrows it. Starting at 0 makes a
    // segment that begins inside return 0.
    float enter = 0, leave = 1;
    vec3 rel = from - box.c;
    for (int i = 0; i < 3; ++i) {
        float o = glm::dot(rel, box.axis[i]), v = glm::dot(d, box.axis[i]);
        // A segment parallel to a slab never crosses its faces: it either lies between them
        // throughout, and the slab sets no limit, or misses the box.
        if (std::fabs(v) < 1e-9f) {
            if (std::fabs(o) > box.half[i]) return kMiss;
            continue;
        }
        float t0 = (-box.half[i] - o) / v, t1 = (box.half[i] - o) / v;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return kMiss;
    }
    return enter;
}

namespace {

bool live(const Collider* c) { return c->enabled() && !c->removed() && c->gameObject().activeInHierarchy(); }

template <class E>
bool apart(const E& d, const E& o) {
    return d.hi.x < o.lo.x || o.hi.x < d.lo.x || d.hi.y < o.lo.y || o.hi.y < d.lo.y || d.hi.z < o.lo.z ||
           o.hi.z < d.lo.z;
}

}  // namespace

// Only colliders inside the box around every body's colliders can meet a body: those and the bodies' own.
std::vector<size_t> Physics::nearBodies(const std::vector<Entry>& all, const std::vector<size_t>& dynamic) {
    // Reads the first body entry, so `dynamic` must not be empty; pair() returns before calling
    // here when it is.
    Entry around{nullptr, nullptr, all[dynamic[0]].lo, all[dynamic[0]].hi};
    for (size_t di : dynamic) {
        around.lo = glm::min(around.lo, all[di].lo);
        around.hi = glm::max(around.hi, all[di].hi);
    }
    std::vector<size_t> near;
    for (size_t j = 0; j < all.size(); ++j)
        if (all[j].body || !apart(around, all[j])) near.push_back(j);
    return near;
}

void Physics::step(Runtime& rt) {
    std::vector<Entry> all;
    std::vector<size_t> dynamic;
    gather(rt, all, dynamic);
    Pairs now = pair(all, dynamic);
    std::vector<Event> events = diff(now);
    // Replaced before any handler runs, so a clear() made during delivery acts on the new set and
    // is not overwritten afterwards.
    pairs_ = std::move(now);
    deliver(rt, events);
}

void Physics::gather(Runtime& rt, std::vector<Entry>& all, std::vector<size_t>& dynamic) const {
    // Nothing moves while contacts are found: each parent's world matrix and body (its own or an ancestor's)
    // are worked out once (colliders are mostly leaves under a few parents), and bodies are found by their
    // objects, without a cast per component.
    struct Parent {
        glm::mat4 world;
        Rigidbody* body;
    };
    std::unordered_map<const GameObject*, Rigidbody*> bodyOn;   // an object's first body, as get<Rigidbody>()
    for (Rigidbody* b : rt.rigidbodies()) bodyOn.emplace(&b->gameObject(), b);
    auto ownBody = [&](const GameObject* o) -> Rigidbody* {
        if (bodyOn.empty()) return nullptr;
        auto it = bodyOn.find(o);
        return it == bodyOn.end() ? nullptr : it->second;
    };
    std::unordered_map<const GameObject*, Parent> parents;
    // The lambda receives itself as `self` in order to recurse up the ancestors. Each result is
    // stored, so siblings share one walk to the root. References into an unordered_map stay valid
    // when it grows, which lets callers keep the returned one.
    auto parentOf = [&](auto& self, const GameObject* o) -> const Parent& {
        auto it = parents.find(o);
        if (it != parents.end()) return it->second;
        Parent p{o->transform.localMatrix(), ownBody(o)};
        if (const GameObject* up = o->parent()) {
            const Parent& q = self(self, up);
            p.world = q.world * p.world;
            if (!p.body) p.body = q.body;
        }
        return parents.emplace(o, p).first->second;
    };
    for (auto* c : rt.colliders()) {
        const GameObject& o = c->gameObject();
        if (!c->enabled() || !o.activeInHierarchy()) continue;
        Rigidbody* body = ownBody(&o);
        glm::mat4 m = o.transform.localMatrix();
        if (const GameObject* up = o.parent()) {   // Collider::body(): this object's or the nearest ancestor's
            const Parent& p = parentOf(parentOf, up);
            m = p.world * m;
            if (!body) body = p.body;
        }
        Entry e{c, body, {}, {}};
        bounds(*c, m, e.lo, e.hi);
        // The index is taken before the push, so it is the one this entry is about to get.
        if (e.body) dynamic.push_back(all.size());
        all.push_back(e);
    }
}

// Sweep along the axis the colliders spread most on: in order of their low ends, each collider meets only those
// still open there (whose high end lies beyond its low end). A collider with a body meets every open one; one
// without meets only the open bodies, so colliders that never move cost nothing against each other and the work
// grows with the pairs that overlap on the axis, not with the square of the bodies.
Physics::Pairs Physics::pair(const std::vector<Entry>& all, const std::vector<size_t>& dynamic) {
    Pairs now;
    candidates_ = 0;
    if (dynamic.empty()) return now;
    auto test = [&](size_t di, size_t j) {
        const Entry& d = all[di];
        const Entry& o = all[j];
        if (apart(d, o) || !overlaps(*d.c, *o.c)) return;
        const Collider* a = d.c;
        const Collider* b = o.c;
        // The sweep may meet a pair in either order. Sorting by serial gives it one key in every
        // step, which diff() relies on: serials 7 and 3 are always filed under {3, 7}.
        if (b->serial() < a->serial()) std::swap(a, b);
        now[{a->serial(), b->serial()}] = PairState{const_cast<Collider*>(a)->weak_from_this(), const_cast<Collider*>(b)->weak_from_this(),
                                a->isTrigger || b->isTrigger};
    };
    std::vector<size_t> near = nearBodies(all, dynamic);
    vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (size_t j : near) {
        lo = glm::min(lo, all[j].lo);
        hi = glm::max(hi, all[j].hi);
    }
    const vec3 spread = hi - lo;
    // Picks the axis with the largest spread; ties go to x, then y.
    const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : spread.y >= spread.z ? 1 : 2;
    std::vector<std::pair<float, size_t>> order;
    order.reserve(near.size());
    for (size_t j : near) order.emplace_back(all[j].lo[axis], j);
    std::sort(order.begin(), order.end());
    std::vector<size_t> openBodies, openStill;
    // Meets every entry of `open` still open at `from`; drops those that closed before it.
    auto meet = [&](std::vector<size_t>& open, size_t j, float from) {
        for (size_t k = 0; k < open.size();) {
            const size_t i = open[k];
            if (all[i].hi[axis] < from) {
                // Order within the open list doesn't matter, so the last entry fills the gap, and
                // k stays put to examine it next. Low ends only rise during the sweep, so a
                // dropped entry could not reach any later collider.
                open[k] = open.back();
                open.pop_back();
                continue;
            }
            ++k;
            if (all[i].body == all[j].body) continue;   // parts of one body never meet
            ++candidates_;
            test(i, j);
        }
    };
    // An entry is added only after it has met the others, so it never meets itself. With separate
    // bodies spanning 0 to 2, 1 to 3 and 2.5 to 4, the second meets the first; the third drops the
    // first and meets the second, giving two candidates.
    for (const auto& [from, j] : order) {
        meet(openBodies, j, from);
        if (all[j].body) {
            meet(openStill, j, from);
            openBodies.push_back(j);
        } else {
            openStill.push_back(j);
        }
    }
    return now;
}

std::vector<Physics::Event> Physics::diff(const Pairs& now) const {
    std::vector<Event> events;
    for (auto& [key, st] : now) {
        auto old = pairs_.find(key);
        // Triggers report every step of contact, while a solid pair reports only the step in which
        // it appears.
        if (st.trigger) events.push_back({st.a, st.b, old == pairs_.end() ? Ev::Enter : Ev::Stay});
        else if (old == pairs_.end()) events.push_back({st.a, st.b, Ev::Collide});
    }
    for (auto& [key, st] : pairs_) {
        // The pair is judged by the trigger flag stored when it was last found; solid pairs end
        // without an event.
        if (now.count(key) || !st.trigger) continue;
        auto a = st.a.lock(), b = st.b.lock();
        // A pair that ended because a collider went away ends quietly.
        if (a && b && live(static_cast<Collider*>(a.get())) && live(static_cast<Collider*>(b.get())))
            events.push_back({st.a, st.b, Ev::Exit});
    }
    return events;
}

void Physics::deliver(Runtime& rt, const std::vector<Event>& events) const {
    auto to = [&](GameObject& self, GameObject& other, Ev ev) {
        // A copy, since a handler may add or remove components on this object. Its shared pointers
        // also keep each script alive until the loop ends, and the checks below are repeated per
        // script because an earlier handler can disable a later one.
        auto comps = self.components();
        for (auto& c : comps) {
            auto* s = dynamic_cast<Script*>(c.get());
            if (!s || s->removed() || !s->enabled() || !self.activeInHierarchy()) continue;
            switch (ev) {
                case Ev::Enter: rt.guard(s, "onTriggerEnter", [&] { s->onTriggerEnter(other); }); break;
                case Ev::Stay: rt.guard(s, "onTriggerStay", [&] { s->onTriggerStay(other); }); break;
                case Ev::Exit: rt.guard(s, "onTriggerExit", [&] { s->onTriggerExit(other); }); break;
                case Ev::Collide: rt.guard(s, "onCollisionEnter", [&] { s->onCollisionEnter(other); }); break;
            }
        }
    };
    for (auto& e : events) {
        // The locked pointers keep both colliders alive while the handlers for this event run.
        auto a = e.a.lock(), b = e.b.lock();
        if (!a || !b) continue;
        auto* ca = static_cast<Collider*>(a.get());
        auto* cb = static_cast<Collider*>(b.get());
        // Exit events pass even if a collider has been switched off since diff() checked it, so
        // the end of a contact can still be reported.
        if (e.ev != Ev::Exit && (!live(ca) || !live(cb))) continue;   // switched off by an earlier event
        GameObject& oa = ca->gameObject();
        GameObject& ob = cb->gameObject();
        to(oa, ob, e.ev);
        if (&oa != &ob) to(ob, oa, e.ev);
    }
}

}  // namespace eng
