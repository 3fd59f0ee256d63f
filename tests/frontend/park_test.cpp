// The park around the slides: it is laid out for every course, its ground lies under every slide, and no
// camera of a ride ever stands inside it (below the ground, in a tower, a palm or a hill).
#if SPLASH_HAVE_FRONTEND
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "engine/runtime.h"
#include "engine/scenario.h"
#include "engine/spline.h"
#include "frontend/effects.h"
#include "frontend/park.h"
#include "scenes/game.h"

namespace {

// Picks the enabled camera of greatest depth whose object is active in the hierarchy. On equal
// depths the first one found stays, and the result is null when no camera qualifies, so callers
// test it before use.
eng::Camera* drawingCamera(eng::Runtime& rt) {
    eng::Camera* best = nullptr;
    for (auto* c : rt.findAll<eng::Camera>())
        if (c->enabled() && c->gameObject().activeInHierarchy() && (!best || c->depth > best->depth)) best = c;
    return best;
}

// One scripted run of the game on its own preference store in a fresh temporary folder, so no test
// sees values another one saved. The constructor has already run the whole setup script when it
// returns; the test then reads or steps `rt` from there.
struct Ride {
    std::string dir;
    std::unique_ptr<eng::Runtime> rt;
    std::ostringstream log;
    explicit Ride(const std::string& setup) {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/splash-park-XXXXXX";
        dir = mkdtemp(tmpl);
        rt = std::make_unique<eng::Runtime>(dir + "/prefs.sqlite");
        scenes::registerGame(*rt);
        std::istringstream in(setup);
        eng::ScenarioRunner(*rt, log).run(in);
    }
    ~Ride() {
        // The runtime goes before the folder that holds its store. The error code overload below
        // keeps a failed removal from throwing out of the destructor.
        rt.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// The rider's water effect and spray show while it is shown, and not while its models are hidden (the
// challenge levels before START, where the rider waits unseen).
TEST(Park, TheRidersWaterShowsOnlyWhileTheRiderIsShown) {
    struct Case { int level; const char* start; bool shown; };
    const Case cases[] = {{1, "press @gamecontroller.startbtnclick\nseconds 3.2\npress @controlbutton.Select_control(0)\nseconds 2\n", true},
                          {12, "frames 30\n", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("Classic level " + std::to_string(c.level));
        // The preferences stand before `open`, so they are already stored when the scene loads.
        Ride r("pref PolicyAccepted 1\npref Mode 1\npref level " + std::to_string(c.level) + "\nopen 2\nframes 5\n" + c.start);
        eng::Runtime& rt = *r.rt;
        eng::GameObject* water = rt.find("Player/WaterEffect");
        // The effect's own object is active in both cases, so its active flag cannot explain a
        // difference in what is drawn; the Model checked next is what differs.
        ASSERT_TRUE(water && water->activeInHierarchy());
        ASSERT_EQ(rt.find("Player/Model")->activeInHierarchy(), c.shown);
        auto shown = fe::shownParticleEffects(rt);
        bool drawn = std::any_of(shown.begin(), shown.end(), [&](auto* pe) { return &pe->gameObject() == water; });
        EXPECT_EQ(drawn, c.shown);
        if (c.shown) {   // riding: spray behind the rider
            fe::Effects fx;
            fx.update(rt, 10.0f);
            fx.update(rt, 10.05f);
            size_t near = 0;
            // Each comparison adds 0 or 1, so this counts the drops less than 4 units from the
            // player; at least six are needed.
            for (auto& d : fx.drops()) near += glm::length(d.at - rt.find("Player")->transform.position()) < 4.0f;
            EXPECT_GT(near, 5u);
        }
    }
}

TEST(Park, EveryModesCoursesGetAParkAndNoCameraEntersIt) {
    struct Case { int mode, scene; const char* key; int level; };
    // Modes 1 and 2 share scene 2 but keep their level under different keys, so each case names
    // its own. {3, 3, "levelboat", 2} becomes "pref Mode 3", "pref levelboat 2" and "open 3".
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
        // Laid out once, after the setup has run; every camera position of the ride below is
        // tested against this same layout.
        fe::ParkLayout park = fe::parkLayout(rt);
        ASSERT_FALSE(park.empty()) << r.log.str();
        ASSERT_FALSE(park.slides.empty());
        for (auto& s : park.slides)
            for (auto& q : s) ASSERT_GT(q.y, park.ground + 3) << "a slide runs into the ground";
        EXPECT_EQ(park.towers.size(), park.slides.size()) << "a tower under each start";
        EXPECT_GT(park.palms.size(), 10u);
        int inside = 0;
        // Up to 2700 steps, ended early at the third hit, so a camera stuck inside something does
        // not flood the output.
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

// The sea is not drawn within the dry radius around the camera: every ground tile corner there (of the fine and
// of the coarse copies, whose cells are at most 46 units across) must lie above the sea, 0.4 below the ground.
TEST(Park, TheGroundCoversTheSeaWithinTheDryRadius) {
    for (int level : {1, 6, 10}) {
        SCOPED_TRACE("Modern level " + std::to_string(level));
        Ride r("pref PolicyAccepted 1\npref Mode 5\npref levelModern " + std::to_string(level) +
               "\nopen 4\nframes 5\npress @ChangeControl.startbtnclick\nseconds 3.2\npress @controlbutton.Select_control(0)\n");
        eng::Runtime& rt = *r.rt;
        fe::ParkLayout park = fe::parkLayout(rt);
        ASSERT_FALSE(park.empty()) << r.log.str();
        std::vector<eng::vec3> corners;
        // The pieces carry no name, so ground tiles are told apart by having a coarse copy and a
        // `hideFrom` of 0.
        for (const fe::MeshPart& piece : fe::buildPark(park))
            if (!piece.coarse.empty() && piece.hideFrom == 0)   // a ground tile
                for (const fe::MeshData* m : {&piece.fine, &piece.coarse})
                    for (const fe::Vertex& v : m->verts) corners.push_back({v.p[0], v.p[1], v.p[2]});
        // Without corners the search below would pass having compared nothing.
        ASSERT_FALSE(corners.empty());
        // `lo` and `hi` are flat: their y is the world's z.
        eng::vec3 middle((park.lo.x + park.hi.x) * 0.5f, park.ground + 5, (park.lo.y + park.hi.y) * 0.5f);
        EXPECT_GT(park.dryRadius(middle), 40.0f) << "the island's middle is dry far around";
        // A full width from the middle is half a width past the edge: with x from -30 to 30, the
        // point lies at 60.
        EXPECT_EQ(park.dryRadius(middle + eng::vec3(park.hi.x - park.lo.x, 0, 0)), 0.0f) << "off the island";
        std::vector<eng::vec3> at = {middle};
        // 2400 steps sampled every 20 give at most 120 camera places, besides the middle.
        for (int f = 0; f < 60 * 40; f += 20) {
            for (int k = 0; k < 20; ++k) rt.step();
            if (eng::Camera* cam = drawingCamera(rt)) at.push_back(cam->transform().position());
        }
        int wet = 0;
        for (eng::vec3 p : at) {
            float dry = park.dryRadius(p);
            if (dry <= 0) continue;   // the whole sea is drawn
            // Distance is measured on the ground plane. The extra 46 takes in the far corners of
            // cells that only reach into the circle: with a dry radius of 40, corners up to 86
            // away count. `++wet` comes last, so it counts only sunken corners, and just the first
            // three of a level are reported.
            for (eng::vec3 c : corners)
                if (glm::length(eng::vec2(c.x - p.x, c.z - p.z)) < dry + 46 && c.y < park.ground - 0.4f && ++wet < 4)
                    ADD_FAILURE() << "a ground corner at " << c.x << "," << c.y << "," << c.z << " lies under the sea within "
                                  << dry << " of " << p.x << "," << p.z;
        }
    }
}

TEST(Park, ScenesWithoutAParkLayOutNothing) {
    // Scene 1 holds the menu pages, where an empty layout is the proper answer and not a failure.
    Ride r("pref PolicyAccepted 1\nopen 1\nframes 5\n");
    EXPECT_TRUE(fe::parkLayout(*r.rt).empty());
}

}  // namespace
#endif
