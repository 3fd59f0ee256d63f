// Falling off the slide: the contact volume leaving the "slide" colliders, the side volume meeting them,
// and the lose banner and fail panel on their times.
#include "scenes/course.h"
#include "track/falloff.h"
#include "track/steering.h"
#include "scenes/track_pieces.h"
#include "track_fixture.h"

using namespace trackfix;
namespace pieces = scenes::pieces;

namespace {

// A rider on a straight slide of "slide" boxes, with the fall-off volumes, steering buttons and panels.
struct Rig {
    // FailsOnlyAfterTheContactIsLostLongEnough unpacks these nine members by position in a
    // structured binding, so a new member breaks it, and swapping two of the same type silently
    // swaps their meaning there.
    eng::Runtime rt;
    Course c;
    GameObject *failPanel = nullptr, *losepnl = nullptr, *buttons = nullptr, *water = nullptr, *downcube = nullptr;
    pieces::RiderSensors sensors;
    pieces::Steering steer;

    Rig() {
        // The flags are static and outlive a runtime, so they are cleared before the scene is
        // built and again on destruction; otherwise a failure in one test would carry into the
        // next.
        resetFlags();
        auto panel = [&](const char* name, bool shown) -> GameObject& {
            GameObject& o = rt.create(name);
            o.setActive(shown);
            return o;
        };
        rt.build([&] {
            c = makeCourse(rt);
            pieces::slideColliders(*c.root, *c.path, 4.0f);
            failPanel = &panel("FailPanel", false);
            losepnl = &panel("LosePanel", false);
            water = &panel("WaterEffect", true);
            downcube = &panel("DownCube", true);
            GameObject& canvas = rt.create("Canvas");
            canvas.add<eng::Canvas>();
            steer = pieces::steering(canvas, *c.rider, *c.model);
            buttons = steer.buttons;
            // The steering has to be built first because its button group is one of the objects
            // handed to the sensors, which hide it when the banner shows.
            sensors = pieces::riderSensors(*c.rider, *c.model, {failPanel, losepnl, buttons, water, downcube}, nullptr);
        });
        c.follower->setPosition(0.1);
        rt.step();
    }
    ~Rig() { resetFlags(); }
    void run(double seconds) {
        // Rounding keeps a quotient such as 5.9999 from losing a step. The loop counts steps and
        // not game time, so it also ends when a failure has frozen the clock.
        for (long i = 0, n = std::lround(seconds / rt.fixedDt); i < n; ++i) rt.step();
    }
    void sideways(float dx) { c.rider->transform.translate({dx, 0, 0}, eng::Space::World); }
};

struct FallOff : ::testing::Test, Rig {};

// Contact may be lost for 2 s normally and for 1 s after a topple; the cases lie 0.1 s to either
// side of each limit.
struct Timing {
    const char* name;
    bool toppled;
    double off;          // seconds off the slide before coming back
    bool banner;         // the lose banner shows
};

TEST_F(FallOff, FailsOnlyAfterTheContactIsLostLongEnough) {
    const Timing cases[] = {
        {"back within 1.9 s", false, 1.9, false},
        {"off for 2.1 s", false, 2.1, true},
        {"toppled, back within 0.9 s", true, 0.9, false},
        {"toppled, off for 1.1 s", true, 1.1, true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Each case needs its own rig because a failure leaves the banner or fail panel up and the
        // time scale at zero. The constructor clears the flags, so sideDownFail has to be raised
        // after it.
        Rig r;
        auto& [rt, c, failPanel, losepnl, buttons, water, downcube, sensors, steer] = r;
        auto run = [&](double t) { r.run(t); };
        auto sideways = [&](float d) { r.sideways(d); };
        ride::RideFlags::sideDownFail = tc.toppled;
        run(1.0);
        EXPECT_FALSE(track::touch::fail);
        EXPECT_TRUE(water->activeSelf());
        sideways(6);
        rt.step();
        EXPECT_TRUE(track::touch::fail);
        EXPECT_FALSE(water->activeSelf());
        // The single step above already spent one frame off the slide. For 1.9 s that makes 1 +
        // 113 = 114 steps of 1/60 s.
        run(tc.off - 1.0 / 60);
        sideways(-6);
        run(0.2);
        // The flag follows the contact and drops on return even when the banner is already up; the
        // banner still runs on to the fail panel.
        EXPECT_FALSE(track::touch::fail);
        EXPECT_TRUE(water->activeSelf());
        EXPECT_EQ(losepnl->activeSelf(), tc.banner);
        EXPECT_EQ(buttons->activeSelf(), !tc.banner);
        run(3.2);
        EXPECT_EQ(failPanel->activeSelf(), tc.banner);
        EXPECT_EQ(rt.time.timeScale, tc.banner ? 0.0f : 1.0f);
    }
}

TEST_F(FallOff, BannerAtTwoSecondsThenFailPanelAndFrozenGame) {
    sideways(6);
    run(1.95);
    EXPECT_FALSE(losepnl->activeSelf());
    run(0.1);
    EXPECT_TRUE(losepnl->activeSelf());
    EXPECT_FALSE(buttons->activeSelf());
    run(3.0);
    // The steps so far add up to 5.05 s and the panel is up by 5.15 s, so it follows the
    // two-second banner by about 3 s.
    EXPECT_FALSE(failPanel->activeSelf());
    run(0.1);
    EXPECT_TRUE(failPanel->activeSelf());
    EXPECT_FALSE(losepnl->activeSelf());
    EXPECT_EQ(rt.time.timeScale, 0.0f);
    run(5.0);   // frozen: nothing more runs
    EXPECT_TRUE(failPanel->activeSelf());
    EXPECT_FALSE(losepnl->activeSelf());
}

TEST_F(FallOff, ToppledButOnTheSlideNeverFails) {
    ride::RideFlags::sideDownFail = true;
    // Six seconds is far beyond the one-second limit of a toppled rider, so the topple alone must
    // not start the countdown.
    run(6.0);
    EXPECT_FALSE(losepnl->activeSelf());
    EXPECT_FALSE(downcube->activeSelf());
}

TEST_F(FallOff, RidingTheWholeSegmentedSlideKeepsContact) {
    c.follower->speed = 20;
    for (int i = 0; i < 60 * 15; ++i) {
        rt.step();
        // Checked in every frame because a gap between two slide boxes could drop the contact for
        // a single step and be gone by the end.
        ASSERT_FALSE(track::touch::fail) << "frame " << i;
        ASSERT_TRUE(water->activeSelf());
    }
    // Shows that the rider really crossed many boxes and did not pass by standing still.
    EXPECT_GT(c.follower->position(), 0.7);
}

TEST_F(FallOff, SteeredPastTheEdgeFailsAndSteeredBackInTimeDoesNot) {
    c.follower->speed = 11;
    auto press = [&](GameObject* b, bool down) { rt.runBindings(down ? b->get<eng::Button>()->onDown : b->get<eng::Button>()->onUp); };
    // Out to the right (edge at 2 units, plus the volume's half width) and back again within 1.9 s.
    press(steer.right, true);
    run(0.5);
    EXPECT_FALSE(track::touch::fail);
    run(0.5);
    EXPECT_TRUE(track::touch::fail);
    press(steer.right, false);
    press(steer.left, true);
    // One second to the left undoes the second of drift to the right. The 3 s that follow outlast
    // the two-second limit, so a countdown that was not cancelled would show.
    run(1.0);
    press(steer.left, false);
    run(3.0);
    EXPECT_FALSE(track::touch::fail);
    EXPECT_FALSE(losepnl->activeSelf());
    // Out to the left and staying out.
    press(steer.left, true);
    run(1.5);
    press(steer.left, false);
    EXPECT_TRUE(track::touch::fail);
    run(2.0);
    EXPECT_TRUE(losepnl->activeSelf());
    run(3.2);
    EXPECT_TRUE(failPanel->activeSelf());
    EXPECT_EQ(rt.time.timeScale, 0.0f);
}

TEST_F(FallOff, LeaningDoesNotToppleButLyingOnTheSideDoes) {
    steer.lean->setEnabled(false);   // the test holds the model's pose
    for (float z : {65.0f, 295.0f}) {   // the fullest leans of the buttons
        c.model->transform.setLocalEulerAngles({0, 0, z});
        run(0.2);
        EXPECT_FALSE(track::sidedownfial::downfail);
    }
    c.model->transform.setLocalEulerAngles({0, 0, 90});
    run(0.1);
    EXPECT_TRUE(track::sidedownfial::downfail);
    EXPECT_FALSE(downcube->activeSelf());
    EXPECT_FALSE(losepnl->activeSelf());
    sideways(6);   // after a topple one second off the slide is enough
    // 1.1 s is past the toppled limit and short of the normal 2 s, so the banner proves that the
    // topple shortened the wait.
    run(1.1);
    EXPECT_TRUE(losepnl->activeSelf());
}

TEST_F(FallOff, StartClearsTheFlag) {
    track::touch::fail = true;
    rt.build([&] { rt.create("Another").add<track::touch>(); });
    rt.step();
    EXPECT_FALSE(track::touch::fail);
}

}  // namespace

namespace {

// The rider's volumes on a generated course with bends and drops, as the gameplay scenes build it.
TEST(FallOffOnCourse, StaysOnTheBedOfAGeneratedCourseUntilSteeredOff) {
    eng::Runtime rt;
    resetFlags();
    scenes::BuiltCourse built;
    GameObject *rider = nullptr, *losepnl = nullptr;
    eng::SplineFollower* follower = nullptr;
    rt.build([&] {
        GameObject& level = rt.create("Level");
        scenes::CourseParams p;
        p.coins = p.balloons = p.hurdles = p.barriers = 0;
        p.skateboard = false;
        built = scenes::buildCourse(rt, scenes::generateCourse(p), level, {}, "coin");
        rider = &rt.create("Rider");
        rider->tag = "Player";
        follower = &rider->add<eng::SplineFollower>();
        follower->setPath(built.path);
        GameObject& model = rt.create("Model", rider);
        auto panel = [&](const char* n, bool on) -> GameObject* {
            GameObject& o = rt.create(n);
            o.setActive(on);
            return &o;
        };
        losepnl = panel("LosePanel", false);
        pieces::riderSensors(*rider, model,
                             {panel("FailPanel", false), losepnl, panel("Buttons", true), panel("Water", true),
                              panel("DownCube", true)},
                             nullptr);
    });
    follower->speed = 20;
    rt.step();
    while (!follower->reachedEnd()) {
        rt.step();
        ASSERT_FALSE(track::touch::fail) << "at " << follower->position();
    }
    EXPECT_FALSE(track::sidedownfial::downfail);
    follower->setPosition(0.5);
    follower->speed = 0;
    rt.step();
    rider->transform.translate({10, 0, 0});   // well past the edge
    // 130 steps are about 2.17 s, just past the two-second limit.
    for (int i = 0; i < 130; ++i) rt.step();
    EXPECT_TRUE(losepnl->activeSelf());
    resetFlags();
}

}  // namespace
