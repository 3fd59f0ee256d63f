// The end panels' real-time cover with its interstitial request, and the finish fireworks.
#include "ride/FailPauseComp.h"
#include "ride/Finisnanim.h"
#include "ride_fixture.h"

namespace ride {
// Starts the fireworks sequence directly on a given component, so the test needs no ride to the
// finish to see it run.
struct FinisnanimProbe {
    static void run(Finisnanim& f) { f.startSequence("Fireworks", f.Fireworks()); }
};
}  // namespace ride

namespace {

struct Sequences : ridetest::Game {};

// Each panel's cover is checked at 1.95, 2.05 and 2.55 s of real time: no request yet, one request
// with the cover still up, then the cover gone.
TEST_F(Sequences, EndPanelCoverCountsRealTimeAtTimeScaleZero) {
    for (const char* panelPath : {"Canvas/FailPanel", "Canvas/Fail", "Canvas/PausePanel", "Canvas/Complete"}) {
        SCOPED_TRACE(panelPath);
        play(1, 1);
        cmd("frames 2");
        rt->setTimeScale(0);
        // The count is taken just before the panel opens, so requests from earlier rounds of the
        // loop cannot upset the comparison.
        int before = rt->ads.interstitials;
        obj(panelPath)->setActive(true);
        std::string cover = std::string(panelPath) + "/LoadingScreen";
        EXPECT_TRUE(shown(cover));
        seconds(1.95);
        EXPECT_EQ(rt->ads.interstitials, before);
        seconds(0.1);
        EXPECT_EQ(rt->ads.interstitials, before + 1);
        EXPECT_TRUE(shown(cover));
        seconds(0.5);
        EXPECT_FALSE(shown(cover));
        // The cover must leave the clock stopped: it ends on its own timing and the panel beneath
        // it still holds the game.
        EXPECT_FLOAT_EQ(rt->time.timeScale, 0);
    }
}

TEST_F(Sequences, CoverRunsWithoutTheAdvertisingService) {
    rt->registerScene(9, "Bare", [](eng::Runtime& r) {
        eng::GameObject& panel = r.create("Panel");
        eng::GameObject& cover = r.create("Cover", &panel);
        cover.setActive(false);
        panel.add<ride::FailPauseComp>().LoadingScreen = &cover;
        panel.setActive(false);
    });
    ASSERT_TRUE(rt->loadSceneNow(9));   // no launch: the service was never started
    obj("Panel")->setActive(true);
    EXPECT_TRUE(shown("Panel/Cover"));
    seconds(2.6);
    EXPECT_FALSE(shown("Panel/Cover"));
    EXPECT_EQ(rt->ads.interstitials, 0);
}

// The waits add up to 1.86 s of scaled time. That fits one pair every 0.2 s: the first by 0.21 s,
// the ninth at 1.8 s, so 18 lit. The second spent at time scale 0 adds none.
TEST_F(Sequences, FireworksComeOnInPairsAndWaitAtTimeScaleZero) {
    play(1, 1);
    cmd("frames 2");
    rt->setTimeScale(1);   // as START leaves it, with the rider still at the start
    auto* fw = obj("Levels/Level1/Items/Fireworks");
    auto lit = [&] {
        int n = 0;
        // Each child's active flag adds 0 or 1, so the sum is the number of fireworks switched on.
        for (auto* f : fw->children()) n += f->activeSelf();
        return n;
    };
    ride::FinisnanimProbe::run(*fw->get<ride::Finisnanim>());
    EXPECT_EQ(lit(), 0);
    seconds(0.21);
    EXPECT_EQ(lit(), 2);
    rt->setTimeScale(0);
    seconds(1);
    EXPECT_EQ(lit(), 2);
    rt->setTimeScale(1);
    seconds(1.65);
    EXPECT_EQ(lit(), 18);
}

}  // namespace
