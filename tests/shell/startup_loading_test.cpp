// The start-up scene, the advertising service's start and consent, and both loading bars.
#include "tests/menus/game_harness.h"

#include <cmath>

#include "promotion/AdsManager.h"
#include "shell/ads.h"
#include "shell/loading.h"

namespace {

using harness::Game;
namespace keys = shell::keys;

TEST(Startup, ServiceClearsReturnCodesAndWaitsForConsent) {
    Game g;
    g.run("launch");
    // Both codes are made non-zero after the launch, so the zeros read below can only come from
    // the frame that follows.
    shell::set(keys::selectionopen, 9);
    shell::set(keys::myselectionopen, 1);
    g.frames(1);
    EXPECT_EQ(shell::get(keys::selectionopen), 0);
    EXPECT_EQ(shell::get(keys::myselectionopen), 0);
    EXPECT_TRUE(g.shown("AdsManager/AdsCanvas/ConsentPanel"));
    EXPECT_TRUE(g.rt().ads.consentShown);
    EXPECT_FALSE(g.shown("Canvas/LoadingPanel"));
    EXPECT_TRUE(shell::adsExist(g.rt()));

    // The service's object survives every load; the menu can be opened without the consent having been given.
    ASSERT_TRUE(g.rt().loadSceneNow(1));
    g.frames(1);
    EXPECT_TRUE(g.shown("AdsManager/AdsCanvas/ConsentPanel"));
    EXPECT_TRUE(shell::adsExist(g.rt()));
    // Opening the menu scene must leave exactly one service object, neither losing the surviving
    // one nor adding a second beside it.
    EXPECT_EQ(g.rt().scriptsOf("AdsManager").size(), 1u);
}

// With the bar unable to fill, the splash timer alone opens the menu, about 3 s after the consent
// is accepted: still scene 0 at 2.9 s, scene 1 by 3.1 s.
TEST(Startup, SplashOpensTheMenuWhenTheBarIsSlow) {
    Game g;
    g.run("launch\nframes 1");
    // A speed of 0 keeps the bar from ever reaching 100, which leaves the timer as the only way
    // on.
    g.script<shell::Loading>("Loading").speed = 0;
    g.rt().setTimeScale(0);
    g.run("press @AdsManager.accept");
    EXPECT_EQ(g.rt().time.timeScale, 1.0f);   // the splash timer sets it when it is created
    g.seconds(2.9);
    EXPECT_EQ(g.rt().sceneIndex(), 0);
    g.seconds(0.2);
    EXPECT_EQ(g.rt().sceneIndex(), 1);
}

// Follows the bar through three quarters of its filling time, comparing label and fill with the
// amount at each stop, then lets the last quarter run out.
TEST(Startup, BarShowsItsProgressThenOpensTheMenu) {
    Game g;
    g.run("launch\nframes 1\npress @AdsManager.accept");
    auto& bar = g.script<shell::Loading>("Loading");
    ASSERT_GT(bar.speed, 0);
    // The speed is in percent per second, so the time left is the missing amount divided by it; a
    // bar at 0 with speed 100 would need 1 s.
    const double full = (100 - bar.currentamount) / bar.speed;   // seconds to fill
    EXPECT_LE(full, 1.0) << "the start-up bar keeps the player waiting";
    for (int i = 0; i < 3; ++i) {
        g.seconds(full / 4);
        float amount = bar.currentamount;
        // The label drops the fraction, so an amount of 37.9 reads "37%", while the fill below
        // keeps it.
        EXPECT_EQ(g.text("Canvas/LoadingPanel/LoadingText"), std::to_string(static_cast<int>(amount)) + "%");
        EXPECT_FLOAT_EQ(g.obj("Canvas/LoadingPanel/LoadingBarBack/LoadingBar").get<eng::Image>()->fillAmount,
                        amount / 100);
    }
    EXPECT_NEAR(bar.currentamount, 75, 2);
    EXPECT_EQ(g.rt().sceneIndex(), 0);
    // The extra 0.1 s covers the steps needed to cross 100 and load the next scene.
    g.seconds(full / 4 + 0.1);
    EXPECT_EQ(g.rt().sceneIndex(), 1);
}

TEST(Startup, LaterLaunchesSkipTheConsent) {
    Game g;
    // The consent is saved before the launch, because the service decides at its start whether to
    // show the panel.
    shell::set(keys::PolicyAccepted, 1);
    g.run("launch\nframes 1");
    EXPECT_FALSE(g.rt().ads.consentShown);
    EXPECT_FALSE(g.shown("AdsManager/AdsCanvas/ConsentPanel"));
    EXPECT_TRUE(g.shown("Canvas/LoadingPanel"));
}

TEST(Startup, SplashTubeSlidesAlongItsForwardAxis) {
    Game g;
    g.run("launch\nframes 1");
    eng::vec3 from = g.obj("SplashTube").transform.position();
    g.seconds(1);
    eng::vec3 to = g.obj("SplashTube").transform.position();
    EXPECT_NEAR(to.x - from.x, 1.0, 0.02);   // turned to face +X
    EXPECT_NEAR(to.z - from.z, 0.0, 1e-4);
    auto& piece = g.script<shell::LoadingSplash1>("LoadingSplash1");
    // Brings the total to 4 s after the first reading, long enough for the count to have reached
    // 100 and stopped. It may overshoot by part of a step, hence the range from 100 to just under
    // 101.
    g.seconds(3);
    EXPECT_GE(piece.currentamount, 100);
    EXPECT_LT(piece.currentamount, 101);       // stops counting at 100 but keeps moving
}

// The menu's loading bar opens the gameplay scene of the saved mode.
TEST(MenuLoading, SceneForEachMode) {
    // A case names its scene either by build index or, where the index is -1, by name; only mode 6
    // goes by name. Modes 0 and 7, outside the range 1 to 6, open scene 2 like Classic and Race.
    struct Case {
        int mode;
        int index;
        const char* name;
    };
    const Case cases[] = {{0, 2, nullptr}, {1, 2, nullptr}, {2, 2, nullptr}, {3, 3, nullptr},
                          {4, 3, nullptr}, {5, 4, nullptr}, {6, -1, "MyGamePlay"}, {7, 2, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Game g;
        g.openMenuWith({{keys::Mode, c.mode}, {keys::PolicyAccepted, 1}});
        auto& bar = g.script<shell::NewLOad>("NewLOad");
        ASSERT_GT(bar.speed, 0);
        const double full = (100 - bar.currentamount) / bar.speed;
        EXPECT_LE(full, 2.0) << "the level's loading bar keeps the player waiting";
        g.run("call MainMenu.GamePlay");
        // The menu must still be open 0.1 s before the computed filling time and gone 0.1 s after
        // it, which ties the scene change to the bar rather than to another timer.
        g.seconds(full - 0.1);
        EXPECT_EQ(g.rt().sceneIndex(), 1);
        g.seconds(0.2);
        if (c.name) EXPECT_EQ(g.rt().sceneName(), c.name);
        else EXPECT_EQ(g.rt().sceneIndex(), c.index);
    }
}

// At speed 10 the bar needs about 10 s, so the five-second request comes while it is still
// filling. The checks fall at 4.95, 5.05, 9.85 and 10.05 s, and the count stays at 1 to the end:
// the request is not repeated.
TEST(MenuLoading, SlowBarRequestsAnInterstitialAfterFiveSeconds) {
    Game g;
    g.openMenuWith({{keys::Mode, 1}, {keys::PolicyAccepted, 1}});
    g.script<shell::NewLOad>("NewLOad").speed = 10;
    g.run("call MainMenu.GamePlay");
    g.seconds(4.95);
    EXPECT_EQ(g.rt().ads.interstitials, 0);
    g.seconds(0.1);
    EXPECT_EQ(g.rt().ads.interstitials, 1);
    EXPECT_TRUE(g.shown("AdsManager/AdsCanvas/InterstitialCard"));   // the placeholder card
    g.seconds(4.8);
    EXPECT_EQ(g.rt().sceneIndex(), 1);
    g.seconds(0.2);
    EXPECT_EQ(g.rt().sceneIndex(), 2);
    EXPECT_EQ(g.rt().ads.interstitials, 1);
    g.seconds(1.6);
    EXPECT_FALSE(g.shown("AdsManager/AdsCanvas/InterstitialCard"));
}

// The amount goes from 99.5 to 100.5 in one step. That frame still shows the percentage, cut to
// "100%" with the fill held at 1, and only the next frame, which starts above 100, opens the
// scene.
TEST(MenuLoading, StepAcrossOneHundredShowsThePercentOnceThenGo) {
    Game g;
    g.openMenuWith({{keys::Mode, 3}});
    auto& bar = g.script<shell::NewLOad>("NewLOad");
    bar.currentamount = 99.5f;
    // Speed times the step length gives the gain per frame, so the inverse of the step length
    // makes it exactly 1 whatever the frame rate.
    bar.speed = 1.0f / g.rt().fixedDt;   // a step of 1
    g.run("call MainMenu.GamePlay\nframes 1");
    EXPECT_EQ(g.text("Canvas/LoadingPanel/LoadingText"), "100%");
    EXPECT_FLOAT_EQ(g.obj("Canvas/LoadingPanel/LoadingBarBack/LoadingBar").get<eng::Image>()->fillAmount, 1.0f);
    EXPECT_EQ(g.rt().sceneIndex(), 1);
    g.frames(1);
    EXPECT_EQ(g.rt().sceneIndex(), 3);
}

// A start-up bar alone in a scene of its own, with no scene to go on to.
struct LoneBar {
    // Only scene 0 is registered here, so a full bar's request for scene 1 finds nothing and the
    // bar stays in place to be inspected.
    eng::Runtime rt;
    explicit LoneBar(float amount, float speed = 0) {
        // The amounts are captured by value because the runtime keeps the builder, which may run
        // after the constructor's parameters are gone.
        rt.registerScene(0, "Only", [=](eng::Runtime& r) {
            eng::GameObject& bar = r.create("Bar");
            bar.add<eng::Image>();
            eng::GameObject& text = r.create("Text");
            text.add<eng::Text>();
            auto& l = r.create("Loading").add<shell::Loading>();
            l.loadingbar = &bar;
            l.textindicator = &text;
            l.currentamount = amount;
            l.speed = speed;
        });
        // A constructor cannot use the ASSERT macros, since they return from the function; a
        // failed load is therefore recorded without stopping the test.
        EXPECT_TRUE(rt.loadSceneNow(0));
    }
    std::string text() { return rt.find("Text")->get<eng::Text>()->text; }
    float fill() { return rt.find("Bar")->get<eng::Image>()->fillAmount; }
};

// A bar whose next scene is missing keeps showing "GO!" and asks again every frame.
TEST(LoadingBar, FullBarShowsGoAndRepeatsTheRequest) {
    // The bar starts at 100, so the very first step already takes the full branch, and two steps
    // must leave two log lines.
    LoneBar b(100);
    b.rt.step();
    b.rt.step();
    EXPECT_EQ(b.text(), "GO!");
    EXPECT_EQ(b.fill(), 1.0f);
    auto log = b.rt.log.take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "No scene with build index 1"), 2);
}

// What the bar shows at its ends and between them: never less than empty, never more than full, whatever the
// amount it was given.
TEST(LoadingBar, ShowsAnEmptyOrAFullBarAtItsEnds) {
    // The cases sit on both sides of each limit. At speed 60 one step carries 99.5 past 100 and
    // still shows a percentage, while 100.5 is full before the step and shows "GO!". Amounts of -3
    // and 250 check that the fill stays between 0 and 1.
    struct Case {
        float amount, speed;
        float fill;
        const char* text;   // null: not checked
    };
    const Case cases[] = {
        {0, 0, 0.0f, "0%"},           {-3, 0, 0.0f, nullptr}, {37.9f, 0, 0.379f, "37%"},
        {99.5f, 60, 1.0f, "100%"},    {100.5f, 0, 1.0f, "GO!"}, {250, 0, 1.0f, "GO!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        LoneBar b(c.amount, c.speed);
        b.rt.step();
        EXPECT_FLOAT_EQ(b.fill(), c.fill);
        if (c.text) {
            EXPECT_EQ(b.text(), c.text);
        }
    }
}

// Two games side by side: each runtime keeps its own service, and a request reaches the one asked about.
TEST(AdsService, EachRuntimeKeepsItsOwnService) {
    // Both games stay alive together, so a service held in one shared place would show up as a
    // request counted in the wrong runtime.
    Game first, second;
    first.run("launch");
    second.run("launch");
    ASSERT_TRUE(shell::adsExist(first.rt()));
    ASSERT_TRUE(shell::adsExist(second.rt()));
    EXPECT_TRUE(shell::showInterstitial(first.rt()));
    EXPECT_EQ(first.rt().ads.interstitials, 1);
    EXPECT_EQ(second.rt().ads.interstitials, 0);
}

// With no service the request reports false and counts nothing, both when made directly and when
// made through the loading bar's own operation.
TEST(AdsService, AbsentServiceRequestsNothing) {
    eng::Runtime rt;
    EXPECT_FALSE(shell::adsExist(rt));
    EXPECT_FALSE(shell::showInterstitial(rt));
    EXPECT_EQ(rt.ads.interstitials, 0);
    rt.registerScene(0, "Only", [](eng::Runtime& r) { r.create("Loading").add<shell::NewLOad>(); });
    ASSERT_TRUE(rt.loadSceneNow(0));
    // Calls the bar's operation by name instead of waiting five seconds for it.
    rt.scriptsOf("NewLOad")[0]->info().op("Showad")->call(*rt.scriptsOf("NewLOad")[0], {});
    EXPECT_EQ(rt.ads.interstitials, 0);
}

}  // namespace
