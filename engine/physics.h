// Colliders, rigid bodies and overlap detection.
//
// Shapes: boxes (oriented with their object), spheres, and mesh colliders approximated by their box bounds.
// A collider takes part in contacts when it is enabled and its object is active in the hierarchy.
// Only bodies move: a collider whose object (or an ancestor) carries a Rigidbody is tested against every
// other collider; two colliders without a body never meet, as in common engines.
// Each frame (step 3) the runtime finds the overlapping pairs and delivers, to the scripts on both objects:
//   onTriggerEnter / onTriggerStay / onTriggerExit when either collider is a trigger,
//   onCollisionEnter when neither is, on the first frame of contact.
// A pair that ends because a collider was disabled, deactivated or destroyed ends without an exit.
#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/object.h"

namespace eng {

class Rigidbody;

class Collider : public Component {
public:
    const char* typeName() const override { return "Collider"; }
    void inspect(nlohmann::json& c) const override;
    bool isTrigger = false;
    vec3 center{0.0f};
    enum class Shape { Box, Sphere } shape = Shape::Box;
    vec3 size{1.0f};        // box
    float radius = 0.5f;    // sphere
    bool mesh = false;      // a mesh collider approximated by its box bounds
    Rigidbody* body() const;   // the body on this object or the nearest ancestor, or null
};

class BoxCollider : public Collider {
public:
    BoxCollider() = default;
    explicit BoxCollider(vec3 s, bool trigger = false) { size = s; isTrigger = trigger; }
};
class SphereCollider : public Collider {
public:
    explicit SphereCollider(float r = 0.5f, bool trigger = false) { shape = Shape::Sphere; radius = r; isTrigger = trigger; }
};
class MeshCollider : public Collider {
public:
    explicit MeshCollider(vec3 bounds = vec3(1.0f), bool trigger = false) { size = bounds; mesh = true; isTrigger = trigger; }
};

class Rigidbody : public Component {
public:
    const char* typeName() const override { return "Rigidbody"; }
    void inspect(nlohmann::json& c) const override;
    bool isKinematic = true;
    bool useGravity = true;
    vec3 velocity{0.0f};
    enum Constraint : unsigned {
        FreezePositionX = 1, FreezePositionY = 2, FreezePositionZ = 4,
        FreezeRotationX = 8, FreezeRotationY = 16, FreezeRotationZ = 32,
    };
    unsigned constraints = 0;
    bool ticks() const override { return true; }
    void frameUpdate(float dt) override;   // a non-kinematic body falls under gravity
};

// World-space overlap of two colliders (exact for box/box, box/sphere and sphere/sphere).
bool overlaps(const Collider& a, const Collider& b);

// Where the segment from `from` to `to` first meets the collider's shape, as a fraction of the way (0 when it
// starts inside); a value above 1 when it does not meet it.
float segmentHit(const Collider& c, vec3 from, vec3 to);

// A sphere around the collider's shape in the world.
void boundingSphere(const Collider& c, vec3& centre, float& radius);

class Physics {
public:
    void step(Runtime& rt);          // find contacts and deliver events
    void clear() { pairs_.clear(); }
    // Pairs whose bounds the last step compared (those whose extents overlap on its sweep axis).
    size_t candidates() const { return candidates_; }
private:
    // A collider in play this step, with its body (its own or an ancestor's) and its bounds in the world.
    struct Entry {
        Collider* c;
        Rigidbody* body;
        vec3 lo, hi;
    };
    struct PairState { std::weak_ptr<Component> a, b; bool trigger; };
    using Pairs = std::map<std::pair<uint64_t, uint64_t>, PairState>;   // by collider serials
    enum class Ev { Enter, Stay, Exit, Collide };
    struct Event { std::weak_ptr<Component> a, b; Ev ev; };

    // The step's four stages: gather the colliders in play, pair those that overlap, tell the pairs that began,
    // lasted or ended from the last step's, and deliver the events to the scripts on both objects.
    void gather(Runtime& rt, std::vector<Entry>& all, std::vector<size_t>& dynamic) const;
    Pairs pair(const std::vector<Entry>& all, const std::vector<size_t>& dynamic);
    static std::vector<size_t> nearBodies(const std::vector<Entry>& all, const std::vector<size_t>& dynamic);
    std::vector<Event> diff(const Pairs& now) const;
    void deliver(Runtime& rt, const std::vector<Event>& events) const;

    size_t candidates_ = 0;
    Pairs pairs_;
};

}  // namespace eng
