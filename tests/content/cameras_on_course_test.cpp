// The view a player gets, on the bundled courses ridden by the bot: the drawing camera never sits inside a
// solid thing (the slide's bed, an arch, the finish banner), never looks at the rider through one, and never
// looks from under the slide; the intro cameras of Race and Modern frame the riders waiting at the start.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "bot/autoplay.h"
#include "engine/runtime.h"
#include "engine/spline.h"
#include "scenes/game.h"
#include "shell/keys.h"
#include "tests/sweep.h"

namespace {

// The scene's cameras and the solid colliders without a body (what the chase camera keeps clear of), found
// once per scene.
struct SceneView {
    int loads = -1;
    std::vector<eng::Camera*> cameras;
    std::vector<eng::Collider*> solids;
    void refresh(eng::Runtime& rt) {
        if (rt.sceneLoads() == loads) return;
        loads = rt.sceneLoads();
        cameras.clear();
        solids.clear();
        for (eng::GameObject* o : rt.allObjects())
            if (auto* c = o->get<eng::Camera>()) cameras.push_back(c);
        for (eng::Collider* c : rt.colliders())
            if (!c->isTrigger && !c->body()) solids.push_back(c);
    }
    // The camera that draws: the enabled one with the highest depth.
    eng::Camera* drawing() const {
        eng::Camera* best = nullptr;
        for (eng::Camera* c : cameras)
            if (c->enabled() && c->gameObject().activeInHierarchy() && (!best || c->depth > best->depth)) best = c;
        return best;
    }
};

// What is wrong with the view this frame, or "".
std::string badView(eng::Runtime& rt, SceneView& view) {
    view.refresh(rt);
    eng::Camera* cam = view.drawing();
    eng::GameObject* player = rt.find("Player");
    if (!cam || !player) return "";
    eng::vec3 eye = cam->transform().position();
    eng::vec3 rider = player->transform.position() + eng::vec3(0, 1.0f, 0);
    const bool chase = cam->gameObject().path().rfind("CameraRig", 0) == 0;
    for (eng::Collider* c : view.solids) {
        if (!c->enabled() || !c->gameObject().activeInHierarchy()) continue;
        if (eng::segmentHit(*c, eye, eye) == 0) return "inside " + c->gameObject().path();
        // The chase camera's own view of the rider; a shot of something else may look past the slide.
        if (chase && eng::segmentHit(*c, eye, rider) <= 1) return "looks through " + c->gameObject().path();
    }
    if (auto* f = player->get<eng::SplineFollower>(); f && f->path()) {
        const eng::SplinePath& path = *f->path();
        float t = path.nearest(eye);
        eng::vec3 under = path.point(t);
        float side = glm::length(glm::vec2(eye.x - under.x, eye.z - under.z));
        if (side < 3.5f && eye.y < under.y - 0.3f) return "under the slide";
    }
    return "";
}

using sweep::Level;

void rideAndWatch(const std::vector<Level>& levels) {
    for (const Level& c : levels) {
        SCOPED_TRACE(std::to_string(c.mode) + ":" + std::to_string(c.level));
        bot::Options opt;
        SceneView view;
        std::string first;
        int frames = 0, bad = 0;
        opt.watch = [&](eng::Runtime& rt) {
            ++frames;
            std::string why = badView(rt, view);
            if (why.empty()) return;
            ++bad;
            if (first.empty()) first = why + " at " + std::to_string(rt.time.time) + " s";
        };
        bot::Result r = bot::rideLevel(c.mode, c.level, opt);
        EXPECT_TRUE(r.finished) << r.json();
        EXPECT_EQ(bad, 0) << bad << " of " << frames << " frames; first: " << first;
    }
}

// Courses with checkpoint arches, both finishes, cut-scenes, steep drops and the challenge openings.
TEST(CamerasOnCourse, NoFrameLooksFromInsideOrUnderTheTrackInClassic) {
    rideAndWatch({{1, 1}, {1, 4}, {1, 7}, {1, 10}, {1, 11}, {1, 14}});
}

TEST(CamerasOnCourse, NoFrameLooksFromInsideOrUnderTheTrackInTheOtherModes) {
    rideAndWatch({{2, 1}, {2, 3}, {3, 4}, {5, 1}, {5, 6}});
}

// The intro camera is the drawing camera while the riders wait, and they stand in the middle of its view,
// in front of it, with nothing solid between.
TEST(CamerasOnCourse, IntroCamerasFrameTheRidersAtTheStart) {
    struct Case { int mode, level, scene; };
    const Case cases[] = {{2, 1, 2}, {5, 1, 4}, {5, 4, 4}, {5, 6, 4}, {5, 10, 4}, {3, 4, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + ":" + std::to_string(c.level));
        eng::Runtime rt;
        scenes::registerGame(rt);
        shell::set(shell::keys::PolicyAccepted, 1);
        shell::set(shell::keys::Mode, c.mode);
        shell::set(shell::modeInfo(c.mode)->levelCounter, c.level);
        ASSERT_TRUE(rt.loadSceneNow(c.scene));
        for (int i = 0; i < 30; ++i) rt.step();
        SceneView view;
        view.refresh(rt);
        eng::Camera* cam = view.drawing();
        ASSERT_NE(cam, nullptr);
        EXPECT_NE(cam->gameObject().path().rfind("CameraRig", 0), 0u) << "the chase camera draws";
        eng::vec3 eye = cam->transform().position();
        eng::vec3 fwd = cam->transform().forward();
        for (const char* who : {"Player", "EnemyAI", "EnemyAI2"}) {
            eng::GameObject* o = rt.find(who);
            if (!o || !o->activeInHierarchy()) continue;
            eng::vec3 to = o->transform.position() + eng::vec3(0, 0.6f, 0) - eye;
            float d = glm::length(to);
            EXPECT_GT(d, 4) << who;
            EXPECT_LT(d, 40) << who;
            EXPECT_GT(glm::dot(to / d, fwd), std::cos(glm::radians(40.0f))) << who << " is out of the picture";
        }
        EXPECT_EQ(badView(rt, view), "");
    }
}

}  // namespace

namespace {

// Once the ride moves the rider, a course's intro shot (Race 1, Boat 4, Dolphin 4) still shows it, near and in
// the middle of the picture, for as long as the shot draws.
TEST(CamerasOnCourse, IntroShotsKeepTheRiderInThePictureOnceTheRideMoves) {
    for (Level c : {Level{2, 1}, Level{3, 4}, Level{4, 4}}) {
        SCOPED_TRACE(std::to_string(c.mode) + ":" + std::to_string(c.level));
        bot::Options opt;
        SceneView view;
        int moving = 0;
        std::string first;
        opt.watch = [&](eng::Runtime& rt) {
            view.refresh(rt);
            eng::Camera* cam = view.drawing();
            eng::GameObject* player = rt.find("Player");
            auto* f = player ? player->get<eng::SplineFollower>() : nullptr;
            if (!cam || !f || f->speed <= 0 || cam->gameObject().name != "IntroShot") return;
            ++moving;
            const eng::vec3 eye = cam->transform().position(), to = player->transform.position() - eye;
            const float d = glm::length(to);
            if (first.empty() && (d > 40 || glm::dot(to / d, cam->transform().forward()) < std::cos(glm::radians(25.0f))))
                first = "the rider " + std::to_string(d) + " away, off the middle, at " + std::to_string(rt.time.time) + " s";
        };
        bot::Result r = bot::rideLevel(c.mode, c.level, opt);
        EXPECT_TRUE(r.finished) << r.json();
        EXPECT_GT(moving, 30) << "the intro shot never drew a moving ride";
        EXPECT_EQ(first, "");
    }
}

}  // namespace
