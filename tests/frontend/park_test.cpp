// The park around the slides: it is laid out for every course, its ground lies under every slide, and no
// camera of a ride ever stands inside it (below the ground, in a tower, a palm or a hill).
#if SPLASH_HAVE_FRONTEND
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "engine/runtime.h"
#include "engine/scenario.h"
#include "frontend/park.h"
#include "scenes/game.h"

namespace {

eng::Camera* drawingCamera(eng::Runtime& rt) {
    eng::Camera* best = nullptr;
    for (auto* c : rt.findAll<eng::Camera>())
        if (c->enabled() && c->gameObject().activeInHierarchy() && (!best || c->depth > best->depth)) best = c;
    return best;
}

struct Ride {
    std::string dir;
    std::unique_ptr<eng::Runtime> rt;
    std::ostringstream log;
    explicit Ride(const std::string& setup) {
        char tmpl[] = "/tmp/splash-park-XXXXXX";
        dir = mkdtemp(tmpl);
        rt = std::make_unique<eng::Runtime>(dir + "/prefs.sqlite");
        game::registerGame(*rt);
        std::istringstream in(setup);
        eng::ScenarioRunner(*rt, log).run(in);
    }
    ~Ride() {
        rt.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

TEST(Park, EveryModesCoursesGetAParkAndNoCameraEntersIt) {
    struct Case { int mode, scene; const char* key; int level; };
    const Case cases[] = {{1, 2, "level", 1}, {1, 2, "level", 3}, {1, 2, "level", 12}, {2, 2, "levelrace", 4}, {3, 3, "levelboat", 2},
                          {4, 3, "levelDolphin", 5}, {5, 4, "levelModern", 1}, {5, 4, "levelModern", 6},
                          {5, 4, "levelModern", 10}};
    for (const Case& c : cases) {
        std::string name = "mode " + std::to_string(c.mode) + " level " + std::to_string(c.level);
        SCOPED_TRACE(name);
        std::ostringstream setup;
        setup << "pref PolicyAccepted 1\npref Mode " << c.mode << "\npref " << c.key << " " << c.level << "\nopen " << c.scene
              << "\nframes 5\npress @ChangeControl.startbtnclick\nseconds 3.2\npress @controlbutton.Select_control(0)\n";
        Ride r(setup.str());
        eng::Runtime& rt = *r.rt;
        fe::ParkLayout park = fe::parkLayout(rt);
        ASSERT_FALSE(park.empty()) << r.log.str();
        ASSERT_FALSE(park.slides.empty());
        for (auto& s : park.slides)
            for (auto& q : s) ASSERT_GT(q.y, park.ground + 3) << "a slide runs into the ground";
        EXPECT_EQ(park.towers.size(), park.slides.size()) << "a tower under each start";
        EXPECT_GT(park.palms.size(), 10u);
        int inside = 0;
        for (int f = 0; f < 60 * 45 && inside < 3; ++f) {
            rt.step();
            eng::Camera* cam = drawingCamera(rt);
            if (!cam) continue;
            eng::vec3 p = cam->transform().position();
            if (park.blocks(p, 0.3f)) {
                ++inside;
                ADD_FAILURE() << "camera " << cam->gameObject().path() << " inside the park at " << p.x << "," << p.y << ","
                              << p.z << " (ground " << park.ground << ") after " << rt.time.realtime << " s";
            }
        }
    }
}

TEST(Park, ScenesWithoutAParkLayOutNothing) {
    Ride r("pref PolicyAccepted 1\nopen 1\nframes 5\n");
    EXPECT_TRUE(fe::parkLayout(*r.rt).empty());
}

}  // namespace
#endif
