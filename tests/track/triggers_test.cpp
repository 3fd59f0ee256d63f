// Track triggers built with the track pieces: pads, camera lift, cut-scenes, tutorial, tunnels, obstacles,
// the camera intro and the random tube.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "ride/ChangeControl.h"
#include "shell/keys.h"
#include "track/falloff.h"
#include "scenes/track_pieces.h"
#include "track/triggers.h"
#include "track_fixture.h"

using namespace trackfix;
namespace pieces = scenes::pieces;

namespace {

// A course with a rider, a main camera and a control-mode script holding the in-ride UI panel.
struct Track : World {
    // The first rt.build in SetUp makes this shared scene; each test then adds its own pieces with
    // a further build on the same runtime.
    Course c;
    GameObject *camera = nullptr, *ui = nullptr;
    void SetUp() override {
        rt.build([&] {
            c = makeCourse(rt);
            camera = pieces::chaseCamera(*c.root, *c.rider).main;
            ui = &obj("GameplayUI");
            GameObject& control = obj("Control");
            auto& cc = control.add<ride::ChangeControl>();
            cc.GameplayUIPannal = *ui;
            cc.player = &control.add<eng::Animator>();
        });
        // A failed assertion here makes the test framework skip the test body, so no test runs
        // without the control script that was given the UI panel.
        rt.step();
        ASSERT_TRUE(ride::ChangeControl::instancee);
    }
    // Spots are given as a fraction of the path, so distances are divided by its length: on the
    // 400 unit course, at(50) becomes 50 / 400 = 0.125.
    pieces::Spot at(float z, float side = 0) const { return {c.path, z / c.path->length(), side, 0}; }
    void riderTo(float z) { c.follower->setPosition(z / c.path->length()); }
    float speed() const { return c.follower->speed; }
    // Passes the rider through the trigger at z, one frame inside.
    void pass(float z) {
        riderTo(z);
        rt.step();
        // The jump of 20 units and the extra frame take the rider out again, so that a later pass
        // over the same z counts as a new entry.
        riderTo(z + 20);
        rt.step();
    }
};

// Each trigger is passed twice in quick succession. The whole loop takes 16 frames, about 0.27 s,
// so the delayed returns of the pads, which come seconds later, cannot change the values being
// read.
TEST_F(Track, PadsLiftAndCutSceneActOnlyOnTheFirstEntry) {
    GameObject *boost = nullptr, *fast = nullptr, *lift = nullptr, *cut = nullptr;
    rt.build([&] {
        boost = &pieces::boostPad(*c.root, at(50), *c.rider);
        fast = &pieces::fastPad(*c.root, at(100), *c.rider);
        lift = &pieces::cameraLift(*c.root, at(150), *camera);
        cut = pieces::cutScene(*c.root, at(200), *c.rider, *camera).trigger;
    });
    auto& chase = *camera->get<eng::ChaseCamera>();
    struct Case {
        const char* name;
        float z;
        std::function<float()> read;
        float value;
    } cases[] = {
        {"boost pad", 50, [&] { return speed(); }, 15},
        {"fast pad", 100, [&] { return speed(); }, 30},
        {"camera lift", 150, [&] { return chase.height; }, 10},
        {"cut-scene", 200, [&] { return speed(); }, 15},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Start values differ from what the triggers set, so a match after the pass can only come
        // from the trigger.
        c.follower->speed = 0;
        chase.height = 4;
        pass(k.z);
        EXPECT_EQ(k.read(), k.value);
        // Speed and height both become 3, a value no trigger here sets, so one expectation after
        // the second pass serves every case whichever of the two it reads.
        c.follower->speed = 3;
        chase.height = 3;
        // The cut-scene's first entry switches the main camera off. Turning it back on lets the
        // second pass show that it is not switched off again.
        camera->setActive(true);
        pass(k.z);   // second entry: nothing
        EXPECT_EQ(k.read(), 3.0f);
        EXPECT_TRUE(camera->activeSelf());
    }
    for (auto* o : {boost, fast, lift, cut}) EXPECT_FALSE(o->get<eng::BoxCollider>()->enabled()) << o->name;
}

// Both pads schedule their own return to 7 and neither cancels the other. The rider meets the fast
// pad after nearly 1 s and the boost pad 3 s later; the returns follow at about 8 s and 16 s,
// inside the 20 s loop.
TEST_F(Track, FastPadThenBoostPadReturnBothToSeven) {
    rt.build([&] {
        pieces::fastPad(*c.root, at(20), *c.rider);
        pieces::boostPad(*c.root, at(110), *c.rider);
    });
    riderTo(10);
    c.follower->speed = 11;
    std::vector<std::pair<double, float>> changes;   // (seconds, new speed)
    float last = speed();
    for (int i = 0; i < 60 * 20; ++i) {
        rt.step();
        if (speed() != last) changes.push_back({rt.time.time, last = speed()});
        // By now the boost pad's return has set the speed to 7, and the later return to 7 would
        // not show as a change. Raising the speed to 11 makes it visible, and updating last as
        // well keeps this manual step out of the list.
        if (i == 60 * 10) c.follower->speed = last = 11;   // e.g. the boost button released in between
    }
    ASSERT_EQ(changes.size(), 4u);
    double t0 = changes[0].first;
    EXPECT_EQ(changes[0].second, 30);
    EXPECT_EQ(changes[1].second, 15);   // 90 units on at 30 per second
    EXPECT_NEAR(changes[1].first - t0, 3.0, 0.05);
    EXPECT_EQ(changes[2].second, 7);    // the boost pad's return
    EXPECT_NEAR(changes[2].first - changes[1].first, 4.0, 0.02);
    EXPECT_EQ(changes[3].second, 7);    // the fast pad's return, 15 s after it
    EXPECT_NEAR(changes[3].first - t0, 15.0, 0.02);
}

// pass spends one frame after the entry, so the two checks fall about 3.92 s and 4.12 s after it,
// on either side of the 4 s return.
TEST_F(Track, CameraLiftReturnsToFourAfterFourSeconds) {
    rt.build([&] { pieces::cameraLift(*c.root, at(50), *camera); });
    auto& chase = *camera->get<eng::ChaseCamera>();
    pass(50);
    EXPECT_EQ(chase.height, 10);
    run(3.9);
    EXPECT_EQ(chase.height, 10);
    run(0.2);
    EXPECT_EQ(chase.height, 4);
}

TEST_F(Track, CutSceneReturnsByModeOrAtTheReturnTrigger) {
    // back is the delay in seconds of the timed return in that mode; 0 means the mode has none and
    // waits for the return trigger.
    struct Case { int mode; double back; } cases[] = {{3, 10}, {4, 10}, {5, 8}, {1, 0}, {2, 0}};
    for (auto k : cases) {
        SCOPED_TRACE(k.mode);
        // The mode is stored before the cut-scene is built and entered, so the case's value is in
        // place whenever it is read.
        shell::set(shell::keys::Mode, k.mode);
        pieces::CutScene cs;
        pieces::Spot back = at(300);
        rt.build([&] { cs = pieces::cutScene(*c.root, at(200), *c.rider, *camera, &back); });
        camera->setActive(true);
        ui->setActive(true);
        riderTo(200);
        rt.step();
        riderTo(220);
        EXPECT_FALSE(camera->activeSelf());
        EXPECT_TRUE(cs.finishCamera->activeSelf());
        EXPECT_FALSE(ui->activeSelf());
        EXPECT_EQ(speed(), 15);
        // Standing still at 220 keeps the rider short of the return trigger at 300, so in the
        // timed modes only the timer can bring the camera back.
        c.follower->speed = 0;
        if (k.back > 0) {
            run(k.back - 0.1);
            EXPECT_FALSE(camera->activeSelf());
            run(0.2);
            EXPECT_TRUE(camera->activeSelf());
            EXPECT_FALSE(cs.finishCamera->activeSelf());
            EXPECT_TRUE(ui->activeSelf());
            EXPECT_EQ(speed(), 12);
        } else {
            // Twice the longest timed return, which shows that modes 1 and 2 have none. The speeds
            // also tell the two ways back apart: 12 from the timer, 10 from the trigger.
            run(20);
            EXPECT_FALSE(camera->activeSelf());
            pass(300);   // only the return trigger brings the main camera back
            EXPECT_TRUE(camera->activeSelf());
            EXPECT_FALSE(cs.finishCamera->activeSelf());
            EXPECT_TRUE(ui->activeSelf());
            EXPECT_EQ(speed(), 10);
        }
        // Every case builds its triggers at the same places on the same course, so the used ones
        // are switched off to leave the next case only its own.
        cs.trigger->setActive(false);
        cs.returnTrigger->setActive(false);
    }
}

// The lights follow the rider's place, on at the entry and off at the far end 30 units on, while
// the model swap runs on a timer and outlasts the tunnel.
TEST_F(Track, TunnelSwitchesLightsAndSwapsTheModelForTenSeconds) {
    pieces::Tunnel tn;
    GameObject *outside = nullptr, *inside = nullptr;
    rt.build([&] {
        outside = &obj("Outside", c.model);
        inside = &obj("Inside", c.model);
        inside->setActive(false);
        pieces::riderSensors(*c.rider, *c.model, {}, nullptr);
        tn = pieces::tunnel(*c.root, at(100), 30, {outside, inside});
    });
    auto lightsOn = [&] {
        int n = 0;
        // enabled() adds 1 for a lit lamp and 0 for a dark one, so the sum is the number lit.
        for (auto* l : tn.lights) n += l->get<eng::Light>()->enabled();
        return n;
    };
    // Empties the log so that the count of "ddd" further down covers just the entry and exit
    // frames.
    rt.log.take();
    EXPECT_EQ(lightsOn(), 0);
    riderTo(100);
    rt.step();
    EXPECT_EQ(lightsOn(), 3);
    EXPECT_FALSE(outside->activeSelf());
    EXPECT_TRUE(inside->activeSelf());
    riderTo(130);
    rt.step();
    EXPECT_EQ(lightsOn(), 0);
    auto log = rt.log.take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "ddd"), 2);
    run(9.9);
    EXPECT_TRUE(inside->activeSelf());
    run(0.2);
    EXPECT_TRUE(outside->activeSelf());
    EXPECT_FALSE(inside->activeSelf());
}

TEST_F(Track, ObstacleWakesAndGoesAwayAfterOneAndAHalfSeconds) {
    GameObject* duck = nullptr;
    rt.build([&] { duck = &pieces::enemy(*c.root, at(60)); });
    riderTo(60);
    rt.step();
    EXPECT_TRUE(duck->get<eng::Animator>()->enabled());
    // The checks at 1.4 s and 1.6 s after the entry frame bracket the 1.5 s delay.
    run(1.4);
    EXPECT_TRUE(duck->activeSelf());
    run(0.2);
    EXPECT_FALSE(duck->activeSelf());
}

// Rides the furnished course from start to end without placing the rider by hand, and notes each
// piece by its effect on speed, camera, panels or models.
TEST_F(Track, EveryPieceOfAFurnishedCourseIsMetByRiding) {
    pieces::Furnished f;
    GameObject *outside = nullptr, *inside = nullptr, *tutorial = nullptr;
    // Mode 1 has no timed return from the cut-scene, so the main camera can be active at the end
    // only if the rider met the return trigger.
    shell::set(shell::keys::Mode, 1);
    rt.build([&] {
        outside = &obj("Outside", c.model);
        inside = &obj("Inside", c.model);
        inside->setActive(false);
        tutorial = &panelObj("TutorialPanel");
        pieces::slideColliders(*c.root, *c.path, 6);
        pieces::riderSensors(*c.rider, *c.model,
                             {&panelObj("Fail"), &panelObj("Lose"), &panelObj("Buttons", true), &panelObj("Water", true),
                              &panelObj("Down", true)},
                             tutorial);
        f = pieces::furnish({c.root, c.path, 6, c.rider, camera, {outside, inside}, true});
    });
    c.follower->speed = 11;
    // Effects last many frames, and a set keeps one entry for each, so the final comparison names
    // exactly what was missed.
    std::set<std::string> seen;
    auto& chase = *camera->get<eng::ChaseCamera>();
    // The 120 s limit ends the loop if the rider stalls; reachedEnd then fails below instead of
    // the test hanging.
    while (!c.follower->reachedEnd() && rt.time.realtime < 120) {
        rt.step();
        if (speed() == 15) seen.insert("boost");
        if (speed() == 30) seen.insert("fast");
        if (chase.height == 10) seen.insert("lift");
        if (tutorial->activeSelf()) seen.insert("tutorial");
        if (f.tunnel.lights[0]->get<eng::Light>()->enabled() && inside->activeSelf()) seen.insert("tunnel");
        if (!f.obstacle->activeSelf()) seen.insert("obstacle");
        if (f.cut.finishCamera->activeSelf() && !ui->activeSelf()) seen.insert("cut-scene");
        // Checked on every frame, so the ride stops at the first touch that counts as a fail.
        ASSERT_FALSE(track::touch::fail);
    }
    EXPECT_TRUE(c.follower->reachedEnd());
    EXPECT_EQ(seen, (std::set<std::string>{"boost", "fast", "lift", "tutorial", "tunnel", "obstacle", "cut-scene"}));
    EXPECT_TRUE(camera->activeSelf());   // the return trigger brought the main camera back
    EXPECT_FALSE(f.tunnel.lights[0]->get<eng::Light>()->enabled());
}

TEST_F(World, CameraIntroHandsOverAfterEightSeconds) {
    GameObject *cam1 = nullptr, *anim = nullptr;
    rt.build([&] {
        cam1 = &obj("Cam1");
        anim = &panelObj("AnimCam");
        auto& s = obj("Intro").add<track::SwitchCamera>();
        s.Cam1 = cam1;
        s.AnimCam = anim;
    });
    rt.step();
    EXPECT_FALSE(cam1->activeSelf());
    EXPECT_TRUE(anim->activeSelf());
    // With the first frame already run, the checks come at about 7.9 s and 8.1 s, around the 8 s
    // hand-over.
    run(7.9);
    EXPECT_TRUE(anim->activeSelf());
    run(0.2);
    EXPECT_TRUE(cam1->activeSelf());
    EXPECT_FALSE(anim->activeSelf());
}

TEST_F(World, RandomTubeShowsExactlyOneOfThreeAboutEquallyOften) {
    const int n = 900;
    std::vector<std::array<GameObject*, 3>> tubes(n);
    rt.build([&] {
        for (int i = 0; i < n; ++i) {
            GameObject& holder = obj("Holder");
            auto& s = holder.add<track::RandonSelect>();
            for (int k = 0; k < 3; ++k) {
                tubes[i][k] = &obj("Tube" + std::to_string(k + 1), &holder);
                // All three tubes start hidden, so any tube found active was shown by the script.
                tubes[i][k]->setActive(false);
            }
            s.Tube1 = tubes[i][0];
            s.Tube2 = tubes[i][1];
            s.Tube3 = tubes[i][2];
        }
    });
    rt.step();
    std::map<int, int> count;
    for (auto& t : tubes) {
        int shown = 0, which = 0;
        for (int k = 0; k < 3; ++k)
            if (t[k]->activeSelf()) ++shown, which = k + 1;
        ASSERT_EQ(shown, 1);
        ++count[which];
    }
    // Each tube is expected 300 times, give or take 90. The standard deviation is about 14, so a
    // fair choice practically never leaves the range 210 to 390.
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(count[k], n / 3, n / 10) << k;
    auto log = rt.log.take();
    ASSERT_EQ(log.size(), size_t(n));
    // rfind with position 0 can match only at the start of the string, which makes this a prefix
    // check.
    EXPECT_EQ(log[0].rfind("Value of Random Range Tube is = ", 0), 0u);
}

// The tutorial shows once per data folder: the flag lives in the preference file.
TEST(Tutorial, ShowsOncePerDataFolderAndHoldsSlowTimeForTwoAndAHalfRealSeconds) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("track_tutorial_" + std::to_string(::getpid()));
    // A folder left by an earlier run could already hold the flag, and the first launch would then
    // show no tutorial.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string file = (dir / "prefs.sqlite").string();
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch);
        // Each launch gets a new runtime on the same file. The first is destroyed at the end of
        // its loop pass, so only what was stored carries over.
        eng::Runtime rt(file);
        resetFlags();
        Course c;
        GameObject* panel = nullptr;
        rt.build([&] {
            c = makeCourse(rt);
            panel = &rt.create("TutorialPanel");
            panel->setActive(false);
            pieces::riderSensors(*c.rider, *c.model, {}, panel);
            pieces::tutorialStop(*c.root, {c.path, 0.25f, 0, 0});
        });
        // 0.5 is neither the tutorial's 0.1 nor the 1.0 set at its end, so the second launch can
        // prove that time was left alone.
        rt.setTimeScale(0.5f);
        rt.step();
        rt.log.take();
        c.follower->setPosition(0.25);
        rt.step();
        if (launch == 1) {
            EXPECT_FALSE(panel->activeSelf());
            EXPECT_EQ(rt.time.timeScale, 0.5f);
            EXPECT_TRUE(rt.log.take().empty());
            continue;
        }
        EXPECT_TRUE(panel->activeSelf());
        EXPECT_EQ(rt.time.timeScale, 0.1f);
        EXPECT_EQ(shell::get(shell::keys::Tutorial), 1);
        EXPECT_EQ(rt.log.take(), std::vector<std::string>{"Collision Detect huiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"});
        double t0 = rt.time.realtime;
        while (rt.time.timeScale == 0.1f && rt.time.realtime - t0 < 10) rt.step();
        // The wait is measured in real time: at scale 0.1, 2.5 real seconds are only 0.25 s of
        // game time. The loop above gives up after 10 s.
        EXPECT_NEAR(rt.time.realtime - t0, 2.5, 0.03);
        EXPECT_EQ(rt.time.timeScale, 1.0f);
        EXPECT_FALSE(panel->activeSelf());
    }
    fs::remove_all(dir);
}

}  // namespace
