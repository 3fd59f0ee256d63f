// The level manager in the real gameplay scenes: level, vehicle and tube activation, completion counters,
// pause and resume, the end sequences and the Next, Restart and Home buttons.
#include "ride_fixture.h"

using namespace shell::keys;

namespace {

// The tests save a choice of mode, level and tube through play(), which brings up the gameplay
// scene, then drive the level manager by pressing buttons or by calling its operations by name. A
// call by name needs no panel on screen, so an ending can be tested without riding to it. Results
// are read back from the saved values, the scene index and what is shown.
struct LevelManager : ridetest::Game {};

TEST_F(LevelManager, ActivatesTheSavedLevelVehicleAndTube) {
    struct Case { int mode, level, tube; const char* root; const char* vehicle; };
    const Case cases[] = {
        {1, 3, 7, "Levels/Level3", "Player/Model/Tubes/Tube7"},
        {2, 10, 25, "Levels/Level10", "Player/Model/Tubes/Tube25"},
        {3, 2, 4, "Levels/BoatLevels/BoatLevel2", "Player/Model/Boat"},
        {4, 9, 4, "Levels/DolphinLevels/DolphinLevel9", "Player/Model/Dolphin"},
        {5, 6, 2, "Levels/ModernLevel6", "Player/Model/Tubes/Tube2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        play(c.mode, c.level, c.tube);
        cmd("frames 1");
        EXPECT_TRUE(shown(c.root));
        EXPECT_TRUE(shown(c.vehicle));
        int rootsShown = 0, tubesShown = 0;
        // Every object in the scene is counted, so a second level or tube left active fails the
        // test as well as a missing one. A level root is known by either of two scripts, since not
        // all roots carry LevelsScripts.
        for (auto* o : rt->allObjects()) {
            bool isRoot = o->get<ride::LevelsScripts>() || o->getByName("levelsScript_Race_multi");
            if (o->activeInHierarchy() && isRoot) ++rootsShown;
            if (o->activeInHierarchy() && o->parent() && o->parent()->name == "Tubes") ++tubesShown;
        }
        EXPECT_EQ(rootsShown, 1);
        // The boat and dolphin cases save tube 4 as well, and still no tube may show.
        EXPECT_EQ(tubesShown, c.mode == 3 || c.mode == 4 ? 0 : 1);
        EXPECT_TRUE(obj("Canvas/GameplayUI/RaceButton")->activeSelf());
    }
}

TEST_F(LevelManager, DolphinShowsOneModelByLevel) {
    for (int level : {1, 10}) {
        play(4, level);
        cmd("frames 1");
        // The model may be the Dolphin object's own mesh or one of its direct children, so both
        // are added up; exactly one may be there at either level.
        int models = obj("Player/Model/Dolphin")->get<eng::MeshRenderer>() ? 1 : 0;
        for (auto* d : obj("Player/Model/Dolphin")->children()) models += d->activeSelf() && d->get<eng::MeshRenderer>();
        EXPECT_EQ(models, 1) << level;
    }
}

// A choice out of range must not fall back to the first level or tube, and the race button is
// still expected to be on.
TEST_F(LevelManager, OutOfRangeChoicesActivateNothing) {
    play(1, 15, 30);   // level beyond the scene's roots, tube beyond 25
    cmd("frames 1");
    for (auto* o : obj("Levels")->children()) EXPECT_FALSE(o->activeSelf()) << o->name;
    for (auto* t : obj("Player/Model/Tubes")->children()) EXPECT_FALSE(t->activeSelf()) << t->name;
    EXPECT_TRUE(obj("Canvas/GameplayUI/RaceButton")->activeSelf());
}

// The saved tube is 5, but this mode draws its own. Exactly one tube may show in each run, and
// twelve runs that all gave Tube1 would mean that the draw is stuck at the first.
TEST_F(LevelManager, MyGamePlayShowsOneRandomTube) {
    int zeroDraws = 0;
    for (int run = 0; run < 12; ++run) {
        play(6, 1, 5);
        cmd("frames 1");
        int shownTubes = 0;
        for (auto* t : obj("Player/Model/Tubes")->children()) shownTubes += t->activeSelf();
        EXPECT_EQ(shownTubes, 1);
        zeroDraws += obj("Player/Model/Tubes/Tube1")->activeSelf();
    }
    EXPECT_LT(zeroDraws, 12);
}

// The counter goes up by one only while it is below the level played. For level 4, 3 becomes 4, 4
// and 6 stay, and 1 becomes 2 rather than jumping to 4.
TEST_F(LevelManager, CompletionRaisesTheModesCounterByOneAtMost) {
    struct Case { int mode, level, before, after; };
    const Case cases[] = {
        {2, 4, 3, 4}, {2, 4, 4, 4}, {2, 4, 6, 6}, {2, 4, 1, 2}, {1, 10, 9, 10}, {3, 5, 2, 3}, {6, 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.level) + " " + std::to_string(c.before));
        const shell::ModeInfo* m = shell::modeInfo(c.mode);
        setPref(m->completion, c.before);
        play(c.mode, c.level);
        cmd("frames 1");
        cmd("call GameManagerSlide.CompleteLevel");
        EXPECT_EQ(pref(m->completion), c.after);
        for (int other = 1; other <= 6; ++other)
            if (other != c.mode) { EXPECT_EQ(pref(shell::modeInfo(other)->completion), 0) << other; }
        // Saved values outlast the pass, and the next case expects the counters of all other modes
        // to be 0.
        setPref(m->completion, 0);
    }
}

TEST_F(LevelManager, CompletionSequenceEndsOnTheCompletePanelAtAlmostZeroTime) {
    play(2, 1);
    startRide();
    cmd("call GameManagerSlide.CompleteLevel");
    EXPECT_TRUE(shown("Canvas/CongratsScreen"));
    EXPECT_FALSE(obj("GameManager/GameplaySound")->get<eng::AudioSource>()->playing());
    // The waits bracket the three seconds of the congratulations: still up at 2.9, replaced by the
    // complete panel at 3.1. Only then is the time scale checked.
    seconds(2.9);
    EXPECT_TRUE(shown("Canvas/CongratsScreen"));
    seconds(0.2);
    EXPECT_FALSE(shown("Canvas/CongratsScreen"));
    EXPECT_TRUE(shown("Canvas/Complete"));
    EXPECT_FLOAT_EQ(rt->time.timeScale, 0.0001f);
}

TEST_F(LevelManager, FailureStopsOnlyTheWaterSound) {
    play(3, 1);
    startRide();
    // Started by hand, so that finding it silent after the failure shows that the failure stopped
    // it.
    obj("GameManager/WaveSound")->get<eng::AudioSource>()->play();
    cmd("call GameManagerSlide.Fail_Level");
    EXPECT_TRUE(obj("GameManager/GameplaySound")->get<eng::AudioSource>()->playing());
    EXPECT_FALSE(obj("GameManager/WaveSound")->get<eng::AudioSource>()->playing());
    seconds(3.1);
    EXPECT_TRUE(shown("Canvas/Fail"));
    EXPECT_FLOAT_EQ(rt->time.timeScale, 0.0001f);
}

// Both sounds play before the pause and both stop with it. Resuming starts the music alone, so the
// waves stay silent although they were playing before.
TEST_F(LevelManager, PauseUsesAlmostZeroAndResumeRestartsOnlyTheMusic) {
    play(2, 1);
    startRide();
    auto* music = obj("GameManager/GameplaySound")->get<eng::AudioSource>();
    auto* waves = obj("GameManager/WaveSound")->get<eng::AudioSource>();
    waves->play();
    cmd("press Canvas/GameplayUI/PauseButton");
    EXPECT_FLOAT_EQ(rt->time.timeScale, 0.0001f);
    EXPECT_TRUE(shown("Canvas/Pause"));
    EXPECT_FALSE(music->playing());
    EXPECT_FALSE(waves->playing());
    cmd("press Canvas/Pause/Resume");
    EXPECT_FLOAT_EQ(rt->time.timeScale, 1);
    EXPECT_FALSE(shown("Canvas/Pause"));
    EXPECT_TRUE(music->playing());
    EXPECT_FALSE(waves->playing());
}

// Next pays 500 in each case, then takes one of two ways. Modes 3 to 5 with a completion counter
// up to 9 go straight to the next level: the level counter rises from 4 to 5 and the mode's own
// scene loads. The others open scene 1 with the level unchanged and a saved number for the
// selection to open; mode 6 uses myselectionopen for that.
TEST_F(LevelManager, NextPaysAndLeavesByMode) {
    struct Case { int mode, done, selection, mySelection, scene, levelAfter; };
    const Case cases[] = {
        {1, 0, 1, 0, 1, 4}, {2, 0, 7, 0, 1, 4}, {6, 0, 0, 1, 1, 4},
        {3, 9, 0, 0, 3, 5}, {4, 9, 0, 0, 3, 5}, {5, 9, 0, 0, 4, 5},
        {3, 10, 8, 0, 1, 4}, {4, 12, 9, 0, 1, 4}, {5, 10, 10, 0, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " at " + std::to_string(c.done));
        const shell::ModeInfo* m = shell::modeInfo(c.mode);
        setPref(coinscore, 100);
        play(c.mode, 4);
        cmd("frames 1");
        // Set with the scene already running, so Next has to read the counter when it is called; a
        // value kept from the scene's start would send the cases with 10 and 12 the wrong way.
        setPref(m->completion, c.done);
        cmd("call GameManagerSlide.OnNextbtnclick");
        EXPECT_EQ(pref(coinscore), 600);
        bool straightOn = c.mode >= 3 && c.mode <= 5 && c.done <= 9;
        EXPECT_EQ(shown("Canvas/Loading"), straightOn);
        // Going straight on shows the loading screen for about three seconds before the scene
        // changes, while the menu is there a frame later.
        cmd(straightOn ? "seconds 3.1" : "frames 1");
        EXPECT_EQ(rt->sceneIndex(), c.scene);
        EXPECT_EQ(pref(selectionopen), c.selection);
        EXPECT_EQ(pref(myselectionopen), c.mySelection);
        EXPECT_EQ(pref(m->levelCounter), c.levelAfter);
        setPref(m->completion, 0);
    }
}

TEST_F(LevelManager, NextWithNoModeOnlyPays) {
    play(1, 1);
    // Cleared after play(), so that scene 2 is already up when Next finds no mode. The 500 are
    // paid, and the scene stays where it is.
    setPref(Mode, 0);
    cmd("frames 1");
    cmd("call GameManagerSlide.OnNextbtnclick");
    cmd("frames 1");
    EXPECT_EQ(pref(coinscore), 500);
    EXPECT_EQ(rt->sceneIndex(), 2);
}

// Pressing Next again while the next level loads pays nothing more and skips no level.
TEST_F(LevelManager, NextPaysOnceWhileTheNextLevelLoads) {
    for (int mode : {3, 4, 5}) {
        SCOPED_TRACE(mode);
        const shell::ModeInfo* m = shell::modeInfo(mode);
        setPref(coinscore, 0);
        play(mode, 2);
        startRide();
        cmd("call GameManagerSlide.CompleteLevel");
        cmd("seconds 3.1");
        ASSERT_TRUE(shown("Canvas/Complete"));
        // Two presses in a row and a third after 30 frames, all before the next scene is up.
        // Together they may pay 500 once and move the level from 2 to 3, not to 4 or 5.
        cmd("press Canvas/Complete/Next");
        cmd("press Canvas/Complete/Next");
        cmd("frames 30");
        cmd("press Canvas/Complete/Next");
        cmd("seconds 3.1");
        EXPECT_EQ(pref(coinscore), 500);
        EXPECT_EQ(pref(m->levelCounter), 3);
        EXPECT_EQ(rt->sceneIndex(), m->sceneIndex);
        setPref(m->completion, 0);
    }
    // A double press before the menu opens pays once too.
    setPref(coinscore, 0);
    play(2, 2);
    cmd("frames 1");
    // No frame runs between the two calls, so the second arrives before the menu scene can replace
    // this one.
    cmd("call GameManagerSlide.OnNextbtnclick");
    cmd("call GameManagerSlide.OnNextbtnclick");
    cmd("frames 1");
    EXPECT_EQ(pref(coinscore), 500);
    EXPECT_EQ(pref(selectionopen), 7);
}

TEST_F(LevelManager, RestartAndHome) {
    play(3, 2);
    cmd("frames 1");
    cmd("call GameManagerSlide.Restartgame");
    cmd("frames 1");
    EXPECT_EQ(rt->sceneIndex(), 3);
    // Both values are made non-zero first, so the zeros below show that Home clears them; Restart,
    // tested above, keeps the same scene.
    setPref(selectionopen, 8);
    setPref(myselectionopen, 1);
    cmd("call GameManagerSlide.OnHomebtnclikc");
    cmd("frames 1");
    EXPECT_EQ(rt->sceneIndex(), 1);
    EXPECT_EQ(pref(selectionopen), 0);
    EXPECT_EQ(pref(myselectionopen), 0);
}

// HealthCount is static and outlives a scene load, so without a reset at scene start the 1 set
// here would carry over into the restarted ride. The labels are checked a frame after the values
// change, since they follow them frame by frame.
TEST_F(LevelManager, HealthIsFiveAfterEverySceneStartAndLabelsFollow) {
    play(2, 1);
    cmd("frames 1");
    ride::GameManagerSlide::HealthCount = 1;
    setPref(Coin, 42);
    cmd("frames 1");
    EXPECT_EQ(text("Canvas/HUD/HealthText"), "1");
    EXPECT_EQ(text("Canvas/HUD/CoinsText"), "42");
    cmd("call GameManagerSlide.Restartgame");
    cmd("frames 2");
    EXPECT_EQ(ride::GameManagerSlide::HealthCount, 5);
    EXPECT_EQ(text("Canvas/HUD/HealthText"), "5");
}

TEST_F(LevelManager, SoundSwitchMutesTheRide) {
    struct Case { const char* value; bool muted; };
    // The switch is saved before play(), so starting the scene has to apply it. With "on" coming
    // after "off", a mute left over from the pass before would show up as a failure.
    for (Case c : {Case{"off", true}, Case{"on", false}, Case{"", false}}) {
        rt->prefs().setString(isVolume.name, c.value);
        play(1, 1);
        EXPECT_EQ(rt->audioMuted, c.muted) << c.value;
    }
}

}  // namespace
