// The control-mode script: ride start, boost, barrier hits and health, style changes, poses and ride events.
#include "ride_fixture.h"

using namespace shell::keys;

namespace {

// Adds a reading of the pose to the shared ride fixture. The pose is a number in the animator: 0
// before the start, 1.2 for the normal ride, 7.2 while a barrier hit lasts. It is read from Char1,
// so it tells something only in tests that ride with that character.
struct Control : ridetest::Game {
    float anim() const { return obj("Player/Model/Characters/Char1")->get<eng::Animator>()->getFloat("anim"); }
};

// The one press has to set off the rider at 11, the enemy at 9 and the riding pose, and swap the
// start button for the gameplay interface. The static instancee must point at the script of the
// scene now loaded.
TEST_F(Control, StartButtonStartsTheRide) {
    play(2, 1);
    cmd("frames 2");
    EXPECT_FLOAT_EQ(follower().speed, 0);
    EXPECT_FLOAT_EQ(anim(), 0);
    cmd("press Canvas/HUD/StartButton");
    EXPECT_FLOAT_EQ(follower().speed, 11);
    EXPECT_FALSE(shown("Canvas/HUD/StartButton"));
    EXPECT_TRUE(shown("Canvas/GameplayUI"));
    EXPECT_FLOAT_EQ(anim(), 1.2f);
    EXPECT_FLOAT_EQ(obj("EnemyAI")->get<eng::SplineFollower>()->speed, 9);
    EXPECT_EQ(ride::ChangeControl::instancee.get(), &cc());
}

// The release sets 11 outright instead of going back to the speed before the boost, so it also
// ends a barrier stop early (0 to 11).
TEST_F(Control, BoostHoldsTwentyAndReleaseAlwaysGivesEleven) {
    play(1, 1);
    startRide();
    cmd("down Canvas/GameplayUI/RaceButton");
    EXPECT_FLOAT_EQ(follower().speed, 20);
    cmd("up Canvas/GameplayUI/RaceButton");
    EXPECT_FLOAT_EQ(follower().speed, 11);
    // Released during a barrier stop: 11 at once, before the recovery runs.
    cmd("down Canvas/GameplayUI/RaceButton");
    touch("Barrier", "barrier", true);
    EXPECT_FLOAT_EQ(follower().speed, 0);
    cmd("up Canvas/GameplayUI/RaceButton");
    EXPECT_FLOAT_EQ(follower().speed, 11);
    // The early release does not cancel the recovery: OffShake is still scheduled and will run
    // later.
    EXPECT_TRUE(cc().isInvoking("OffShake"));
}

// Each hit takes one health, from 4 left after the first to 0 after the fifth. The barrier's
// collider is switched off at the hit, which keeps a long touch from costing more.
TEST_F(Control, FiveBarriersUseUpHealthAndFailThroughTheLevelManager) {
    play(2, 1);
    startRide();
    for (int hit = 1; hit <= 5; ++hit) {
        SCOPED_TRACE(hit);
        eng::GameObject& barrier = touch("Barrier", "barrier", true);
        EXPECT_FALSE(barrier.get<eng::MeshCollider>()->enabled());
        EXPECT_EQ(ride::GameManagerSlide::HealthCount, 5 - hit);
        EXPECT_FLOAT_EQ(follower().speed, 0);
        EXPECT_FLOAT_EQ(anim(), 7.2f);
        frames(5);   // still touching: one barrier costs one health
        EXPECT_EQ(ride::GameManagerSlide::HealthCount, 5 - hit);
        // The two waits bracket the recovery: after 1.1 seconds no loss screen is up, and 0.1
        // later speed and pose are back. The fifth hit recovers in the same way, but brings the
        // loss screen with it.
        cmd("seconds 1.1");
        EXPECT_FALSE(shown("Canvas/LossScreen"));
        cmd("seconds 0.1");
        EXPECT_FLOAT_EQ(follower().speed, 11);
        EXPECT_FLOAT_EQ(anim(), 1.2f);
        EXPECT_EQ(shown("Canvas/LossScreen"), hit == 5);
    }
    cmd("seconds 3.1");
    EXPECT_TRUE(shown("Canvas/Fail"));
    EXPECT_EQ(text("Canvas/HUD/HealthText"), "0");
}

// The ride has not started, so the pose begins at 0 and the first call gives 1.2. The fifth call
// shows that the cycle wraps from 0 to 1.2 again.
TEST_F(Control, PoseCyclesAndHoldsDuringABarrierHit) {
    play(1, 1);
    cmd("frames 2");
    const float cycle[] = {1.2f, 2.2f, 3.2f, 0.0f, 1.2f};
    for (float expected : cycle) {
        cc().AnimChange();
        EXPECT_FLOAT_EQ(anim(), expected);
    }
    cc().player->setFloat("anim", 7.2f);
    cc().AnimChange();
    EXPECT_FLOAT_EQ(anim(), 7.2f);
}

// The change has two stages: the lying rider and the tube go at once behind the switch effect, and
// the standing rider is there a second later. When the ten seconds are over, rider, tube and
// camera height (3.5 back to 4) return, but the pose button stays off.
TEST_F(Control, SkateboardGivesAStandingRideForTenSeconds) {
    setPref(SelectTube, 2);
    play(1, 1, 2, 1);
    startRide();
    follower().speed = 0;   // stay clear of the course's own pick-ups
    touch("Board", "SkateBoard");
    EXPECT_FALSE(shown("Player/Model/Characters/Char1"));
    EXPECT_FALSE(shown("Player/Model/Tubes/Tube2"));
    EXPECT_TRUE(shown("Player/SwitchEffect"));
    cmd("seconds 1.0");
    EXPECT_TRUE(shown("Player/Model/Characters/Charsket1"));
    EXPECT_TRUE(shown("Player/Model/SkateBoard"));
    EXPECT_FALSE(obj("Canvas/GameplayUI/PoseButton")->activeSelf());
    EXPECT_FLOAT_EQ(obj("CameraRig")->get<eng::ChaseCamera>()->height, 3.5f);
    cmd("seconds 10.1");
    EXPECT_TRUE(shown("Player/Model/Characters/Char1"));
    EXPECT_TRUE(shown("Player/Model/Tubes/Tube2"));
    EXPECT_FALSE(shown("Player/Model/SkateBoard"));
    EXPECT_FLOAT_EQ(obj("CameraRig")->get<eng::ChaseCamera>()->height, 4);
    EXPECT_FALSE(obj("Canvas/GameplayUI/PoseButton")->activeSelf());
}

// In modes 1 and 3 the touch uses up the stop object, shows the tutorial and holds the rider for
// about five seconds. In modes 2 and 4 the object stays active and the speed stays 11.
TEST_F(Control, LevelOneStopOnlyInClassicAndBoat) {
    for (int mode : {1, 2, 3, 4}) {
        SCOPED_TRACE(mode);
        play(mode, 1);
        startRide();
        eng::GameObject& stop = touch("Stop", "levelone");
        bool stops = mode == 1 || mode == 3;
        EXPECT_EQ(stop.activeSelf(), !stops);
        EXPECT_EQ(shown("Canvas/Tutorial"), stops);
        EXPECT_FLOAT_EQ(follower().speed, stops ? 0 : 11);
        if (stops) {
            cmd("seconds 5.1");
            EXPECT_FALSE(shown("Canvas/Tutorial"));
            EXPECT_FLOAT_EQ(follower().speed, 11);
        }
    }
}

// The saved total goes up at the touch, from 40 to 41, while the label follows a frame later. The
// finish is bracketed in the same way: no congratulations at 1.9 seconds, but at 2.1, with the
// mode's completion counter at 1.
TEST_F(Control, CoinsRaiseTheRunningTotalAndCompleteEndsTheLevelTwoSecondsLater) {
    setPref(Coin, 40);
    play(3, 1);
    cmd("frames 2");
    touch("Coin", "coins");
    EXPECT_EQ(pref(Coin), 41);
    cmd("frames 1");
    EXPECT_EQ(text("Canvas/HUD/CoinsText"), "41");
    cmd("press Canvas/HUD/StartButton");
    cmd("seconds 3.1");
    cmd("press Canvas/ControlChoice/Buttons");
    eng::GameObject& finish = touch("Finish", "Complete");
    EXPECT_FALSE(finish.activeSelf());
    cmd("seconds 1.9");
    EXPECT_FALSE(shown("Canvas/CongratsScreen"));
    cmd("seconds 0.2");
    EXPECT_TRUE(shown("Canvas/CongratsScreen"));
    EXPECT_EQ(pref(levelcomplete3), 1);
}

// Once riding, the buttons a mode shows each do something there (boost, pose, look, skate, one pause), and
// the one that would do nothing (the skateboard style in a boat or on a dolphin) is not shown.
TEST_F(Control, EveryShownRideButtonActsInItsMode) {
    struct Case { int mode, level; bool challenge, skate, look; };
    const Case cases[] = {
        {1, 2, false, true, true},  {1, 14, true, true, false}, {2, 1, false, true, true}, {3, 2, false, false, true},
        {4, 2, false, false, true}, {5, 1, false, true, true},  {6, 1, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " level " + std::to_string(c.level));
        play(c.mode, c.level);
        if (c.challenge) {   // the gameplay interface comes at the end of the presentation
            cmd("frames 2");
            cmd("press Canvas/HUD/StartButton");
            // An assertion that ends the test, because the presses below need this interface to be
            // up.
            ASSERT_TRUE(runUntilShown("Canvas/GameplayUI", 30));
            cmd("seconds 3.1");
            cmd("press Canvas/ControlChoice/Buttons");
        } else {
            startRide();
        }
        follower().speed = 0;   // stay clear of the course's own pick-ups
        const std::string ui = "Canvas/GameplayUI/";
        EXPECT_TRUE(shown(ui + "RaceButton"));
        EXPECT_TRUE(shown(ui + "PoseButton"));
        EXPECT_EQ(shown(ui + "StyleButton"), c.skate);
        EXPECT_EQ(shown(ui + "LookButton"), c.look);

        cmd("down " + ui + "RaceButton");
        EXPECT_FLOAT_EQ(follower().speed, 20);
        cmd("up " + ui + "RaceButton");
        // AnimChange leaves 7.2 alone, so a press during a hit would look like a dead button. The
        // recovery takes about 1.2 seconds, hence the wait of 1.3.
        if (cc().player->getFloat("anim") == 7.2f) cmd("seconds 1.3");   // a barrier hit holds the pose until it ends
        float before = cc().player->getFloat("anim");
        cmd("press " + ui + "PoseButton");
        EXPECT_NE(cc().player->getFloat("anim"), before);
        if (c.look) {   // each press swaps the cap and the visor, from the first
            for (int press = 0; press < 2; ++press) {
                bool cap = shown("Player/Model/Looks/Cap");
                EXPECT_NE(shown("Player/Model/Looks/Visor"), cap);
                cmd("press " + ui + "LookButton");
                EXPECT_NE(shown("Player/Model/Looks/Cap"), cap) << "press " << press + 1;
            }
        }
        // This comes after the pose and look checks because the style press hides the lying rider,
        // on whom those checks depend. The standing rider appears only after the switch, so it is
        // looked for 1.1 seconds later.
        if (c.skate) {
            EXPECT_TRUE(cc().LayingPlayer->activeInHierarchy());
            cmd("press " + ui + "StyleButton");
            EXPECT_FALSE(cc().LayingPlayer->activeInHierarchy());
            cmd("seconds 1.1");
            EXPECT_TRUE(cc().SketingPlayer->activeInHierarchy());
        }
        // One pause button, the one of the mode's finish path, and it pauses.
        const bool riderPause = shown(ui + "RiderPauseButton");
        // The two values must differ, so both buttons shown fails just as none shown does.
        ASSERT_NE(riderPause, shown(ui + "PauseButton"));
        cmd("press " + ui + (riderPause ? "RiderPauseButton" : "PauseButton"));
        // Pausing leaves a time scale of 0.0001, not 0, so the check is for a small value. It
        // comes last in the pass since it all but stops the game's time.
        EXPECT_LT(rt->time.timeScale, 0.001f);
    }
}

}  // namespace
