// Every camera of every bundled level (the sanitizer build's sample of them, tests/sweep.h), ridden by the bot:
// the chase camera (through every pad, lift and cut-scene trigger), the intro cameras, the level-one stop's
// tutorial camera, the cut-scene cameras and the challenge openings' shots. Whenever the drawing camera changes,
// the one that stops drawing and the one that starts are checked where they stand, and every camera that moves
// (the chase camera, the intro shot that follows the rider) on every frame as it goes: none may stand inside a
// solid thing (a collider without a body, a vehicle's or tube's model, the park's ground and pieces).
#if SPLASH_HAVE_FRONTEND
#include <gtest/gtest.h>

#include <set>

#include <glm/glm.hpp>

#include "bot/autoplay.h"
#include "engine/runtime.h"
#include "frontend/park.h"
#include "tests/sweep.h"

namespace {

struct Solids {
    int loads = -1;
    fe::ParkLayout park;
    std::vector<eng::Collider*> colliders;
    std::vector<eng::MeshRenderer*> models;   // the boats, dolphins and tubes, as boxes of their size
    std::vector<eng::Camera*> cameras;
    void refresh(eng::Runtime& rt) {
        if (rt.sceneLoads() == loads) return;
        loads = rt.sceneLoads();
        park = fe::parkLayout(rt);
        colliders.clear();
        models.clear();
        cameras.clear();
        for (eng::Collider* c : rt.colliders())
            if (!c->isTrigger && !c->body()) colliders.push_back(c);
        for (auto* m : rt.findAll<eng::MeshRenderer>())
            if (m->mesh == "boat" || m->mesh == "dolphin" || m->mesh == "torus") models.push_back(m);
        for (auto* c : rt.findAll<eng::Camera>()) cameras.push_back(c);
    }
    eng::Camera* drawing() const {
        eng::Camera* best = nullptr;
        for (eng::Camera* c : cameras)
            if (c->enabled() && c->gameObject().activeInHierarchy() && (!best || c->depth > best->depth)) best = c;
        return best;
    }
    // What solid thing `p` lies in, or "".
    std::string inside(eng::vec3 p) const {
        for (eng::Collider* c : colliders)
            if (c->enabled() && c->gameObject().activeInHierarchy() && eng::segmentHit(*c, p, p) == 0)
                return c->gameObject().path();
        for (eng::MeshRenderer* m : models) {
            const eng::GameObject& o = m->gameObject();
            if (!m->enabled() || !o.activeInHierarchy()) continue;
            eng::vec3 local = o.transform.inverseTransformPoint(p);
            eng::vec3 half = glm::abs(m->size) * 0.5f + 0.1f;
            if (std::fabs(local.x) < half.x && std::fabs(local.z) < half.z && local.y > -half.y && local.y < half.y * 2)
                return o.path();
        }
        if (!park.empty() && park.blocks(p, 0.2f)) return "the park";
        return "";
    }
};

void walkCameras(int mode, int count) {
    for (int level : sweep::levels(count)) {
        SCOPED_TRACE(std::to_string(mode) + ":" + std::to_string(level));
        Solids solids;
        eng::Camera* last = nullptr;
        eng::vec3 lastAt{0.0f};
        std::vector<std::string> faults;
        std::set<std::string> seen;
        auto fault = [&](const std::string& what, eng::Runtime& rt) {
            if (faults.size() < 5) faults.push_back(what + " at " + std::to_string(rt.time.time) + " s");
        };
        bot::Options opt;
        opt.watch = [&](eng::Runtime& rt) {
            solids.refresh(rt);
            eng::Camera* cam = solids.drawing();
            eng::vec3 at = cam ? cam->transform().position() : eng::vec3(0.0f);
            if (cam != last) {
                if (last) {
                    std::string in = solids.inside(lastAt);
                    if (!in.empty()) fault(last->gameObject().path() + " ends inside " + in, rt);
                }
                if (cam) {
                    seen.insert(cam->gameObject().path());
                    std::string in = solids.inside(at);
                    if (!in.empty()) fault(cam->gameObject().path() + " starts inside " + in, rt);
                }
            } else if (cam && glm::distance(at, lastAt) > 1e-3f) {   // the chase camera, a shot that follows
                std::string in = solids.inside(at);
                if (!in.empty()) fault(cam->gameObject().path() + " moves inside " + in, rt);
            }
            last = cam;
            lastAt = at;
        };
        bot::Result r = bot::rideLevel(mode, level, opt);
        EXPECT_TRUE(r.finished) << r.json();
        EXPECT_GE(seen.size(), 1u);
        for (const std::string& f : faults) ADD_FAILURE() << f;
    }
}

TEST(CameraWalk, Classic) { walkCameras(1, 14); }
TEST(CameraWalk, Race) { walkCameras(2, 10); }
TEST(CameraWalk, Boat) { walkCameras(3, 10); }
TEST(CameraWalk, Dolphin) { walkCameras(4, 10); }
TEST(CameraWalk, Modern) { walkCameras(5, 10); }
TEST(CameraWalk, MyLevels) { walkCameras(6, 6); }

}  // namespace
#endif
