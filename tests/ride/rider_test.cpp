// The rider: dressing, start position, counters and labels, tilt, hurdles, its own completion, failure,
// pause and leaving.
#include "ride_fixture.h"

using namespace shell::keys;

namespace {

struct Rider : ridetest::Game {};

// Each case reopens the scene through play(), so dressing is checked from a fresh rider with the
// saved tube and character, not from what the previous case left showing. A null logLine means
// that case checks no log text.
TEST_F(Rider, DressesWithTheSavedCharacterAndTube) {
    struct Case { int tube, character; const char* tubeShown; const char* charShown; const char* logLine; };
    const Case cases[] = {
        {1, 1, "Player/Model/Tubes/Tube1", "Player/Model/Characters/Char1", "SelectChar 1 ha"},
        {1, 3, "Player/Model/Tubes/Tube1", "Player/Model/Characters/Char3", "SelectedTube 1 ha"},
        {6, 2, "Player/Model/Tubes/Tube6", "Player/Model/Characters/Char2", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charShown);
        play(1, 2, c.tube, c.character);
        cmd("frames 1");
        EXPECT_TRUE(shown(c.tubeShown));
        EXPECT_TRUE(shown(c.charShown));
        int chars = 0;
        for (int i = 1; i <= 3; ++i) chars += shown("Player/Model/Characters/Char" + std::to_string(i));
        // Counting all three characters catches a rider that shows the chosen one without hiding
        // the others.
        EXPECT_EQ(chars, 1);
        if (c.logLine) { EXPECT_NE(dump()["log"].dump().find(c.logLine), std::string::npos); }
    }
}

// The two page settings start at non-zero values so that a reset to 0 is visible. Opening the ride
// and running one frame is enough for all of this, since START is not pressed: the stored balloon
// total goes from 4 to 5 before any balloon is taken.
TEST_F(Rider, RideStartResetsTheReturnPageAndCountsABalloon) {
    setPref(selectionopen, 7);
    setPref(myselectionopen, 1);
    setPref(balloonscore, 4);
    play(1, 2);
    cmd("frames 1");
    EXPECT_EQ(pref(selectionopen), 0);
    EXPECT_EQ(pref(myselectionopen), 0);
    EXPECT_EQ(pref(balloonscore), 5);
    EXPECT_EQ(rt->screenSleepTimeout, -1);
    // The pedal reads as held although no press was sent to it, so the rider does not wait for a
    // touch on it.
    EXPECT_TRUE(obj("Canvas/GameplayUI/RaceButton")->get<eng::PedalControl>()->pressing);
    EXPECT_EQ(text("Canvas/HUD/HurdlesText"), "6");
}

TEST_F(Rider, CompletionPaysCoinsPlus500AndRecordsClassicProgress) {
    struct Case { int level, before, after; };
    // Columns are level, progress before, progress after. Finishing level 7 with 3 done jumps
    // straight to 7, level 3 with 5 done does not lower it, and level 10 leaves 9 as it is.
    const Case cases[] = {{7, 3, 7}, {10, 9, 9}, {3, 5, 5}, {1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        setPref(levelcomplete, c.before);
        setPref(coinscore, 10);
        setPref(balloonscore, 0);
        play(1, c.level);
        startRide();
        // The counters are overwritten after the start, so the sums below do not depend on what
        // the rider picked up on the way: 10 + 7 + 500 = 517 coins.
        pc().countcoin = 7;
        pc().countballoon = 2;
        cmd("call PlayerController.levelcomplete");
        cmd("call PlayerController.levelcomplete");   // a second call pays nothing more
        EXPECT_EQ(pref(coinscore), 10 + 7 + 500);
        // One balloon comes from the ride's start and two from the ride's own counter, so the
        // store, set to 0 before play(), ends at 3.
        EXPECT_EQ(pref(balloonscore), 1 + 2);
        EXPECT_EQ(pref(levelcomplete), c.after);
        EXPECT_EQ(pref(levelcomplete2), 0);
        EXPECT_TRUE(shown("Canvas/WinBanner"));
        EXPECT_FALSE(shown("Canvas/GameplayUI"));
        EXPECT_FALSE(shown("Canvas/HUD/Progress"));
        // The win banner gives way to the panel within this wait, and the game clock is stopped
        // once the panel is up.
        cmd("seconds 3.2");
        EXPECT_TRUE(shown("Canvas/CompletePanel"));
        EXPECT_FALSE(shown("Canvas/WinBanner"));
        EXPECT_FLOAT_EQ(rt->time.timeScale, 0);
    }
}

// The rider starts with six lives, so the sixth hurdle brings the label to 0 and ends the ride.
// The lose banner follows about two seconds later, which the checks at 1.9 and 2.1 seconds
// bracket, and the fail panel comes after the banner.
TEST_F(Rider, SixHurdlesFailTheRideWithoutPay) {
    setPref(coinscore, 30);
    play(1, 2);
    startRide();
    for (int i = 0; i < 6; ++i) {
        touch("hurdle", "Untagged");
        EXPECT_TRUE(ride::PlayerController::shake);
    }
    EXPECT_EQ(text("Canvas/HUD/HurdlesText"), "0");
    cmd("seconds 1.9");
    EXPECT_FALSE(shown("Canvas/LoseBanner"));
    cmd("seconds 0.2");
    EXPECT_TRUE(shown("Canvas/LoseBanner"));
    EXPECT_FALSE(shown("Canvas/GameplayUI"));
    cmd("seconds 3.2");
    EXPECT_TRUE(shown("Canvas/FailPanel"));
    EXPECT_FLOAT_EQ(rt->time.timeScale, 0);
    EXPECT_EQ(pref(coinscore), 30);
    // This 1 is the balloon counted when the ride opened; the failure adds nothing to it.
    EXPECT_EQ(pref(balloonscore), 1);
    // Waiting on the fail panel piles up no calls.
    size_t pending = rt->pendingCalls();
    cmd("seconds 20");
    // Fewer pending calls are fine, as some may run out during the wait; only growth would mean
    // that the panel keeps scheduling new ones.
    EXPECT_LE(rt->pendingCalls(), pending);
    EXPECT_TRUE(shown("Canvas/FailPanel"));
}

// Each pick-up and each hit counts into the HUD number whose caption names it: a coin into "COINS", a silver
// ring (tag "coins") into "ALL-TIME RINGS", a balloon into "BALLOONS", a barrier out of "HEALTH" and a hurdle
// out of "LIVES"; no other number moves.
TEST_F(Rider, EveryHudNumberCountsWhatItsCaptionSays) {
    play(1, 2);
    cmd("frames 2");   // not started: the rider stands at the start
    // The number drawn over a caption: the HUD label whose column holds the caption's middle.
    auto under = [&](const std::string& caption) {
        const eng::UiRect* c = obj("Canvas/HUD/Captions/" + caption)->get<eng::UiRect>();
        const float mid = (c->anchorMin.x + c->anchorMax.x) / 2;
        for (eng::GameObject* o : obj("Canvas/HUD")->children()) {
            const eng::UiRect* r = o->get<eng::UiRect>();
            // The label must span the caption's middle horizontally and have its lower edge above
            // the caption's. Looking it up by position rather than by name means that swapping two
            // labels on the HUD fails the test. The first match wins, and "none" can never equal
            // an expected number.
            if (o->get<eng::Text>() && r && r->anchorMin.x < mid && mid < r->anchorMax.x && r->anchorMin.y > c->anchorMin.y)
                return o->get<eng::Text>()->text;
        }
        return std::string("none");
    };
    const char* captions[] = {"COINS", "ALL-TIME RINGS", "BALLOONS", "HEALTH", "LIVES"};
    // Same order as captions: three counters that start empty, then full health and full lives.
    int counts[] = {0, 0, 0, 5, 6};
    // moves is the index into captions of the number that should change, and by is the change.
    struct Case { const char* name; const char* tag; bool mesh; int moves, by; };
    const Case cases[] = {{"Coin", "coin", false, 0, 1},  {"Token", "coins", false, 1, 1}, {"Balloon", "baloon", false, 2, 1},
                          {"Barrier", "barrier", true, 3, -1}, {"hurdle", "Untagged", false, 4, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        touch(c.name, c.tag, c.mesh);
        cmd("frames 1");
        // The counts carry over from case to case because the scene is not reopened. After the
        // barrier they are 1, 1, 1, 4, 6, and after the hurdle 1, 1, 1, 4, 5.
        counts[c.moves] += c.by;
        // All five labels are compared after each touch, so a pick-up that also moves another
        // number is caught.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(under(captions[i]), std::to_string(counts[i])) << captions[i];
    }
    EXPECT_EQ(pc().countcoin, 1);
    EXPECT_EQ(pc().countballoon, 1);
    EXPECT_EQ(pref(Coin), 1);   // the ring's all-time total
}

// The threshold itself does not count: 0.3 either way leaves the rider in place while -0.31 moves
// it. Past the threshold the speed does not depend on how far the tilt goes, so -0.31 and 0.6 both
// shift by about 0.5 s * 3.2 = 1.6 units, to opposite sides.
TEST_F(Rider, TiltBeyondThreeTenthsShiftsTheRiderAcross) {
    struct Case { float x; int sign; };
    for (Case c : {Case{-0.3f, 0}, Case{0.3f, 0}, Case{-0.31f, -1}, Case{0.6f, 1}}) {
        SCOPED_TRACE(c.x);
        play(1, 1);
        startRide();
        float before = follower().offset.x;
        cmd("tilt " + std::to_string(c.x));
        cmd("seconds 0.5");
        float moved = follower().offset.x - before;
        if (c.sign == 0) EXPECT_NEAR(moved, 0, 1e-4);
        else EXPECT_NEAR(moved, c.sign * 0.5f * 3.2f, 0.1f);
        cmd("tilt 0");
    }
}

// Growth needs both the sliderCheck flag and one of the late levels: level 12 without the flag and
// level 5 with it both stay at 0. The caps differ by level, 960 for 13 and 800 for 14.
TEST_F(Rider, ProgressSliderGrowsToTheCapOfLevels11To14) {
    struct Case { int level; bool allowed; float value; };
    for (Case c : {Case{13, true, 960}, Case{14, true, 800}, Case{12, false, 0}, Case{5, true, 0}}) {
        SCOPED_TRACE(c.level);
        ride::RideFlags::sliderCheck = c.allowed;
        play(1, c.level);
        // Long enough to reach either cap, so the exact comparison also shows that the value stops
        // there.
        frames(1200);
        EXPECT_FLOAT_EQ(obj("Canvas/HUD/Progress")->get<eng::Slider>()->value, c.value);
    }
    ride::RideFlags::sliderCheck = false;
}

TEST_F(Rider, PauseFreezesAtZero) {
    play(1, 2);
    startRide();
    cmd("press Canvas/GameplayUI/RiderPauseButton");
    EXPECT_FLOAT_EQ(rt->time.timeScale, 0);
    EXPECT_TRUE(shown("Canvas/PausePanel"));
    EXPECT_FALSE(shown("Canvas/GameplayUI"));
    EXPECT_FALSE(shown("Canvas/HUD/Progress"));
    cmd("press Canvas/PausePanel/Resume");
    EXPECT_FLOAT_EQ(rt->time.timeScale, 1);
    EXPECT_TRUE(shown("Canvas/GameplayUI"));
    EXPECT_TRUE(shown("Canvas/HUD/Progress"));
}

// The return page is set to 5 just before the button is pressed, to tell which exits write it:
// Home sets it to 0 and Next leaves it at 5. Restart's 5 in the table is not compared, because the
// new ride has already reset the page.
TEST_F(Rider, LeavingThroughRestartHomeAndNext) {
    struct Case { const char* button; const char* scene; int selection; };
    for (Case c : {Case{"Restart", "GamePlay", 5}, Case{"Home", "Main Menu", 0}, Case{"Next", "Main Menu", 5}}) {
        SCOPED_TRACE(c.button);
        play(1, 2);
        startRide();
        cmd("call PlayerController.levelcomplete");
        cmd("seconds 3.2");
        // This has to come after play(), since opening a ride sets the page back to 0.
        setPref(selectionopen, 5);
        cmd(std::string("press Canvas/CompletePanel/") + c.button);
        // The panel had stopped the clock, so the button itself must start it again; this is
        // checked before the frames that bring in the next scene.
        EXPECT_FLOAT_EQ(rt->time.timeScale, 1);
        cmd("frames 2");
        EXPECT_EQ(rt->sceneName(), c.scene);
        if (std::string(c.scene) == "GamePlay") EXPECT_EQ(pref(selectionopen), 0);   // the new ride resets it
        else EXPECT_EQ(pref(selectionopen), c.selection);
    }
}

// The flags are static and outlive a scene, so a fall in one ride would carry into the next if
// creating the rider did not clear them. Opening the scene is enough; the ride is not started.
TEST_F(Rider, CreationClearsTheFallOffFlags) {
    ride::RideFlags::touchFail = true;
    ride::RideFlags::sideDownFail = true;
    ride::RideFlags::sliderCheck = true;
    play(2, 1);
    EXPECT_FALSE(ride::RideFlags::touchFail);
    EXPECT_FALSE(ride::RideFlags::sideDownFail);
    EXPECT_TRUE(ride::RideFlags::sliderCheck);   // never cleared
    ride::RideFlags::sliderCheck = false;
}

TEST_F(Rider, StartsAtTheClassicLevelStart) {
    play(1, 4);
    cmd("frames 2");
    eng::vec3 start = obj("Levels/Level4/Start")->transform.position();
    EXPECT_LT(glm::length(obj("Player")->transform.position() - start), 0.01f);
    // Comparing the path component itself shows that the rider follows level 4's slide, and does
    // not merely stand near its start.
    EXPECT_EQ(follower().path(), obj("Levels/Level4/Slide")->get<eng::SplinePath>());
}

}  // namespace

namespace {

struct RiderProps : ridetest::Game {};

// Each touch() places a new object on the rider and runs one frame, so the reactions are checked
// right after entry. All of them share one scene, and r stays valid only while that scene is open.
TEST_F(RiderProps, TrackObjectsTheRiderReactsTo) {
    play(1, 2);
    cmd("frames 2");   // standing at the start, clear of the course's own items
    rt->setTimeScale(1);   // the scene waits for START at 0.0001; these reactions need time to run
    ride::PlayerController& r = pc();

    touch("Cube Collider", "Untagged");
    EXPECT_TRUE(r.Dummybanda->activeSelf());

    struct Swap { const char* name; eng::GameObject* on; eng::GameObject* off; };
    // Each row lists the object that should be switched on, then the one it replaces.
    const Swap swaps[] = {{"Transform1", r.Transformb.get(), r.Transforma.get()},
                          {"Transform2", r.Transformd.get(), r.Transformc.get()},
                          {"Transform3", r.Transformf.get(), r.Transforme.get()}};
    for (const Swap& s : swaps) {
        touch(s.name, "Untagged");
        EXPECT_TRUE(s.on->activeSelf()) << s.name;
        EXPECT_FALSE(s.off->activeSelf()) << s.name;
    }

    eng::AudioSource* camSound = r.cam->get<eng::AudioSource>();
    eng::GameObject& checkpoint = touch("checkpoint", "Untagged");
    EXPECT_FALSE(checkpoint.activeSelf());
    EXPECT_TRUE(camSound->playing());
    EXPECT_FLOAT_EQ(camSound->volume(), 0.3f);

    touch("Wave", "soundwaves");
    EXPECT_TRUE(r.wavesound->playing());

    eng::GameObject& backet = touch("backet", "Untagged");
    EXPECT_FALSE(backet.activeSelf());
    EXPECT_TRUE(shown("Canvas/Splash"));
    EXPECT_EQ(r.env->get<eng::AudioSource>()->plays(), 1);
    // The splash is on a timer and hides itself within this time, which is why the time scale was
    // raised above.
    seconds(1.5);
    EXPECT_FALSE(shown("Canvas/Splash"));
}

}  // namespace
