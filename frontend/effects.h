// What the picture adds to the ride's events, without touching the ride: a coin or balloon taken pops (it
// swells and fades, with a burst of sparkles), a hurdle hit flies off tumbling, a barrier hit is knocked aside
// and stays there, both with a splash; water sprays behind the moving rider, and a boost widens the view and
// draws speed streaks. The events are read from the scene: a pick-up hidden while its level is shown, a
// barrier whose collider was switched off, the rider's follower speed.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "frontend/meshes.h"

namespace eng { class Runtime; class GameObject; class ParticleEffect; }

namespace fe {

// Whether a rider (the object its follower moves) is drawn: its models ("Model") are shown. A hidden rider
// throws no spray and shows none of its particle effects.
bool riderShown(const eng::GameObject& rider);
// The particle effects drawn this frame: enabled, shown, and not on a hidden rider.
std::vector<const eng::ParticleEffect*> shownParticleEffects(eng::Runtime& rt);

class Effects {
public:
    // Once per drawn frame, at `now` seconds of real time.
    void update(eng::Runtime& rt, float now);
    void clear();

    // A copy of a taken or hit object drawn on for a moment, with its placement and colour this frame.
    struct Ghost {
        std::string mesh;
        eng::vec3 size{1.0f};
        int variant = 0;
        eng::vec4 color{1.0f};
        glm::mat4 model{1.0f};
    };
    const std::vector<Ghost>& ghosts() const { return ghosts_; }
    // Where a knocked barrier is drawn instead of where it stands (false: it was not knocked).
    bool knocked(const eng::GameObject& o, glm::mat4& model) const;
    // This frame's sparkles, splash drops and spray (centre, radius, colour), and the speed streaks (from, to).
    struct Drop { eng::vec3 at; float radius; eng::vec4 color; };
    const std::vector<Drop>& drops() const { return drops_; }
    // 0 at riding speed, 1 at full boost (eased); widens the field of view and draws streaks.
    float boost() const { return boost_; }
    eng::vec3 riderAt() const { return riderAt_; }
    eng::vec3 riderAhead() const { return riderAhead_; }

private:
    enum class Kind { Coin, Balloon, Hurdle, Barrier };
    struct Watched { Kind kind; bool shown; bool live; glm::mat4 world; };
    struct Event {
        Kind kind;
        float start;
        glm::mat4 world;
        std::string mesh;
        eng::vec3 size;
        int variant;
        eng::vec4 color;
        eng::vec3 fling;   // sideways, away from the rider
    };
    void watch(eng::Runtime& rt, float now);
    void spray(eng::Runtime& rt, float now);
    void burst(const Event& e, float age);

    std::unordered_map<uint64_t, Watched> watched_;
    std::unordered_map<uint64_t, Event> knocked_;   // barriers, by object id
    std::vector<Event> events_;
    std::vector<Ghost> ghosts_;
    std::vector<Drop> drops_;
    float boost_ = 0, last_ = 0, lastSpray_ = 0;
    eng::vec3 riderAt_{0.0f}, riderAhead_{0, 0, 1};
};

}  // namespace fe
