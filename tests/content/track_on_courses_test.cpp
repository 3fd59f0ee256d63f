// The track pieces where a player meets them, on the real gameplay scenes and bundled courses: falling off the
// slide's edge, the boost and fast pads, the tutorial stop, and the openings of Classic levels 11 to 14.
#include "tests/menus/game_harness.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "bot/autoplay.h"
#include "engine/spline.h"
#include "ride/ride_flags.h"
#include "scenes/level_file.h"

namespace {

using harness::Game;
namespace keys = shell::keys;

struct OnCourse : ::testing::Test {
    Game g;
    void SetUp() override {
        ride::RideFlags::touchFail = ride::RideFlags::sideDownFail = false;
        ride::RideFlags::sliderCheck = false;
    }
    void play(int mode, int level) {
        shell::set(keys::Mode, mode);
        shell::set(shell::modeInfo(mode)->levelCounter, level);
        shell::set(keys::SelectTube, 1);
        shell::set(keys::SelectChar, 1);
        g.run("open " + std::to_string(shell::modeInfo(mode)->sceneIndex));
    }
    // The start button and the lean buttons, as the bot presses them.
    void start() {
        bot::Pilot p(g.rt());
        for (int i = 0; i < 400 && !p.chose(); ++i) {
            p.update();
            g.frames(1);
        }
        ASSERT_TRUE(p.chose());
    }
    // A lean button held down or let go, as a finger does.
    void hold(const char* button, bool down) {
        auto* b = g.obj(std::string("Canvas/GameplayUI/GamePlayButtons/") + button).get<eng::Button>();
        b->pressed = down;
        g.rt().runBindings(down ? b->onDown : b->onUp);
    }
    eng::SplineFollower& follower() { return *g.obj("Player").get<eng::SplineFollower>(); }
    double now() { return g.rt().time.time; }
    // Frames until `done` holds (false after `limit` game seconds).
    template <class F>
    bool until(F done, double limit) {
        double end = now() + limit;
        while (now() < end) {
            if (done()) return true;
            g.frames(1);
        }
        return done();
    }
};

TEST_F(OnCourse, SteeringOffTheEdgeFailsAfterTwoSecondsUnlessTheRiderComesBackSooner) {
    for (bool comeBack : {true, false}) {
        SCOPED_TRACE(comeBack ? "back within 1.9 s" : "stays off");
        play(1, 1);
        start();
        hold("Right", true);
        ASSERT_TRUE(until([] { return ride::RideFlags::touchFail; }, 5));
        double off = now();
        EXPECT_GT(follower().offset.x, 3.5f);   // past the edge of the 7-wide slide
        hold("Right", false);
        if (comeBack) {
            hold("Left", true);
            ASSERT_TRUE(until([] { return !ride::RideFlags::touchFail; }, 1.9));
            hold("Left", false);
            EXPECT_LT(now() - off, 1.9);
            g.seconds(4);
            EXPECT_FALSE(g.shown("Canvas/LoseBanner"));
            EXPECT_FALSE(g.shown("Canvas/FailPanel"));
            EXPECT_FLOAT_EQ(g.rt().time.timeScale, 1);
        } else {
            ASSERT_TRUE(until([&] { return g.shown("Canvas/LoseBanner"); }, 3));
            EXPECT_NEAR(now() - off, 2.0, 0.05);
            EXPECT_FALSE(g.shown("Canvas/GameplayUI"));
            ASSERT_TRUE(until([&] { return g.shown("Canvas/FailPanel"); }, 4));
            EXPECT_NEAR(now() - off, 2.0 + 3.1, 0.05);
            EXPECT_FLOAT_EQ(g.rt().time.timeScale, 0);
        }
    }
}

// With the lean buttons chosen they move the rider across the slide; with tilt chosen the tilt does, and the
// lean buttons are hidden.
TEST_F(OnCourse, SteeringIsRealWithEitherControl) {
    for (bool tilt : {false, true}) {
        SCOPED_TRACE(tilt ? "tilt" : "buttons");
        play(1, 1);
        g.run("frames 3\npress Canvas/HUD/StartButton\nseconds 3.1");
        g.run(tilt ? "press Canvas/ControlChoice/Tilt" : "press Canvas/ControlChoice/Buttons");
        EXPECT_EQ(g.shown("Canvas/GameplayUI/GamePlayButtons/Left"), !tilt);
        float x0 = follower().offset.x;
        if (tilt) g.rt().input.acceleration.x = -0.8f;
        else hold("Left", true);
        g.seconds(0.5);
        float moved = follower().offset.x - x0;
        EXPECT_GT(std::fabs(moved), 1.2f);
        if (tilt) g.rt().input.acceleration.x = 0;
        else hold("Left", false);
        float x1 = follower().offset.x;
        g.seconds(0.5);
        EXPECT_NEAR(follower().offset.x, x1, 0.1f);   // let go: the rider keeps its line (one frame of lag)
    }
}

// Race 1 opens with the camera intro: the chase camera gives way to the intro shot for 8 seconds.
TEST_F(OnCourse, CameraIntroHoldsTheChaseCameraForEightSeconds) {
    play(2, 1);
    g.frames(1);
    EXPECT_FALSE(g.shown("CameraRig"));
    EXPECT_TRUE(g.shown("Levels/Level1/Track/CameraIntro/IntroShot"));
    bot::Pilot p(g.rt());
    while (now() < 7.9) {
        p.update();
        g.frames(1);
    }
    EXPECT_FALSE(g.shown("CameraRig"));
    while (now() < 8.1) {
        p.update();
        g.frames(1);
    }
    EXPECT_TRUE(g.shown("CameraRig"));
    EXPECT_FALSE(g.shown("Levels/Level1/Track/CameraIntro/IntroShot"));
}

// A player's level that starts part-way along its path: the ride begins at its start, and the bot finishes it.
TEST_F(OnCourse, LevelFileStartPutsTheRiderPartWayAlong) {
    std::filesystem::create_directories(g.dir() + "/levels");
    std::ofstream(g.dir() + "/levels/late.json") << R"({"path": {"generate": {"seed": 3, "length": 700}}, "start": 300,
        "items": [{"kind": "coin", "at": 100}, {"kind": "coin", "at": 340, "until": 360, "count": 5}, {"kind": "finish", "at": 680}]})";
    scenes::setUserDataDir(g.dir());
    shell::set(keys::Mode, 6);
    shell::set(keys::Mylevel, 7);
    g.run("open MyGamePlay");
    g.frames(2);
    scenes::setUserDataDir("");
    float len = follower().path()->length();
    EXPECT_NEAR(follower().position() * len, 300, 1);
    bot::Result r = bot::ride(g.rt(), bot::Options{});
    EXPECT_TRUE(r.finished);
    EXPECT_LT(r.seconds, 45);   // about 380 of the path to ride
    EXPECT_EQ(r.coins, 5);      // the coin before the start is never met
}

// The bot rides over the pads of Classic 2 (boost) and Classic 6 (fast pad).
TEST_F(OnCourse, PadsGiveTheirSpeedsAndReturnToSeven) {
    struct Case {
        int level;
        float speed;
        double hold;
    };
    for (const Case c : {Case{2, 15, 4}, Case{6, 30, 15}}) {
        SCOPED_TRACE(c.level);
        play(1, c.level);
        bot::Pilot p(g.rt());
        double since = -1;
        bool returned = false;
        for (int i = 0; i < 60 * 120 && !returned; ++i) {
            p.update();
            g.frames(1);
            float v = follower().speed;
            if (since < 0 && v == c.speed) since = now();
            if (since >= 0 && v != c.speed) {
                EXPECT_FLOAT_EQ(v, 7);
                EXPECT_NEAR(now() - since, c.hold, 0.05);
                returned = true;
            }
        }
        EXPECT_TRUE(returned);
    }
}

TEST_F(OnCourse, TutorialFreezesOnceForTwoAndAHalfRealSecondsPerDataFolder) {
    for (int ride = 1; ride <= 2; ++ride) {
        SCOPED_TRACE(ride);
        play(1, 1);
        bot::Pilot p(g.rt());
        bool seen = false;
        double shownAt = -1, hiddenAt = -1;
        for (int i = 0; i < 60 * 40; ++i) {
            p.update();
            g.frames(1);
            bool on = g.shown("Canvas/TutorialPanel");
            if (on && shownAt < 0) {
                shownAt = g.rt().time.realtime;
                EXPECT_FLOAT_EQ(g.rt().time.timeScale, 0.1f);
            }
            if (on) { EXPECT_FLOAT_EQ(g.rt().time.timeScale, 0.1f); }
            if (!on && shownAt >= 0 && hiddenAt < 0) hiddenAt = g.rt().time.realtime;
            seen = seen || on;
        }
        EXPECT_EQ(shell::get(keys::Tutorial), 1);
        if (ride == 1) {
            ASSERT_TRUE(seen);
            EXPECT_NEAR(hiddenAt - shownAt, 2.5, 0.05);
            EXPECT_FLOAT_EQ(g.rt().time.timeScale, 1);
        } else {
            EXPECT_FALSE(seen);   // the same data folder: never again
        }
    }
}

TEST_F(OnCourse, ChallengeOpeningsReachTheRaceStartOnTime) {
    struct Case {
        int level;
        double raceStart;
    };
    for (const Case c : {Case{11, 24.5}, Case{12, 17.5}, Case{13, 21}, Case{14, 13}}) {
        SCOPED_TRACE(c.level);
        ride::RideFlags::sliderCheck = false;
        play(1, c.level);
        g.frames(1);
        EXPECT_TRUE(g.shown("Canvas/ChallengeUI/Mode2"));
        bot::Pilot p(g.rt());
        double pressed = -1;
        for (int i = 0; i < 60 * 40 && !ride::RideFlags::sliderCheck; ++i) {
            p.update();
            if (p.started() && pressed < 0) pressed = now();
            g.frames(1);
        }
        ASSERT_TRUE(ride::RideFlags::sliderCheck);
        EXPECT_NEAR(now() - pressed, c.raceStart, 0.05);
        EXPECT_TRUE(g.shown("Canvas/ChallengeUI/Challenge1"));   // the challenge panel of the race start
        EXPECT_TRUE(g.shown("Player/Model"));                     // the rider is back for the race
    }
}

}  // namespace
