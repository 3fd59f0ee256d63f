// The Classic start button and the scripted openings of levels 11 to 14, on the presentation rig.
#include "shell/keys.h"
#include "track/gamecontroller.h"
#include "scenes/track_pieces.h"
#include "track_fixture.h"

using namespace trackfix;
using track::gamecontroller;

namespace {

// Builds a course with the challenge rig, presses the start button and checks which controller
// operations run, and when. Opening::open hooks the runtime so that each operation of this
// controller lands in calls with its game time since the press; it must come before press, which
// uses the rig. names and when read that list, and kChains holds the order and times expected for
// levels 11 to 14. Further tests cover labels, levels without a chain and the alternative
// countdown.
struct Opening : Stage {
    Course c;
    GameObject *gameplay = nullptr, *shown = nullptr;
    scenes::pieces::ChallengeRig rig;
    std::vector<std::pair<std::string, double>> calls;   // gamecontroller operations and when they ran
    double pressedAt = 0;

    void open(int level) {
        // The level must be stored before the build, since the controller sets up its panels and
        // labels from it.
        shell::set(shell::keys::level, level);
        rt.build([&] {
            c = makeCourse(rt);
            GameObject& canvas = obj("Canvas");
            canvas.add<eng::Canvas>();
            gameplay = &obj("GameplayUI", &canvas);
            shown = &panelObj("ShownRider");
            scenes::pieces::ChallengeInputs in;
            in.world = c.root;
            in.canvas = &canvas;
            in.gameplay = gameplay;
            in.rider = c.rider;
            in.riderShown = shown;
            in.path = c.path;
            rig = scenes::pieces::challengeRig(in);
        });
        rt.onOperation = [this](const eng::Script& s, const std::string& op) {
            if (&s == rig.controller) calls.push_back({op, rt.time.gameClock - pressedAt});
        };
        rt.step();
    }
    void press() {
        // Read before the bindings run, so the click itself is recorded at 0 s.
        pressedAt = rt.time.gameClock;
        rt.runBindings(rig.startButton->get<eng::Button>()->onClick);
    }
    gamecontroller& gc() { return *rig.controller; }
    // Flashes fall between the chain steps, so comparisons of order leave falsesplash out unless
    // withFlash is set.
    std::vector<std::string> names(bool withFlash) const {
        std::vector<std::string> out;
        for (auto& [n, t] : calls)
            if (withFlash || n != "falsesplash") out.push_back(n);
        return out;
    }
    // Gives the first run of an operation, or -1 when it has not run, which the waiting loops test
    // with < 0.
    double when(const std::string& op) const {
        for (auto& [n, t] : calls)
            if (n == op) return t;
        return -1;
    }
};

struct Chain {
    int level;
    std::vector<std::pair<std::string, double>> steps;   // operation, seconds after the start button
    std::string last;
};

struct OpeningTest : ::testing::Test, Opening {};

const Chain kChains[] = {
    {11,
     {{"Playerfalse", 5}, {"camera_s", 5.5}, {"camera_s1", 8.5}, {"camera_s2", 11.5}, {"camera_s3", 14.5},
      {"camera_s4", 17.5}, {"ballon_s", 19.5}, {"false_ballons", 23.5}, {"chalfalse", 24.5}},
     "chalfalse"},
    {12,
     {{"playerfalse_12", 1}, {"camera_12", 1.5}, {"camera_12_1", 2.5}, {"camera_12_2", 5.5}, {"camera_12_3", 8.5},
      {"level12", 11.5}, {"player_false_12", 16.5}, {"ballonsari", 17.5}},
     "ballonsari"},
    {13,
     {{"level_13", 3}, {"level_13_1", 6}, {"level_13_2", 9}, {"count3_true", 12}, {"level13", 15},
      {"ballons_false", 20}, {"chalgame", 21}},
     "chalgame"},
    {14,
     {{"level_14", 1}, {"level_14_1", 4}, {"level_14_2", 5}, {"level_14_3", 8}, {"level14", 9}, {"baalonsput", 13}},
     "baalonsput"},
};

TEST(Openings, RunInOrderAndStartTheRaceOnTime) {
    for (const auto& ch : kChains) {
        SCOPED_TRACE(ch.level);
        Opening o;
        o.open(ch.level);
        auto& gc = o.gc();
        EXPECT_EQ(o.rt.time.timeScale, 0.0001f);
        EXPECT_TRUE(gc.Mode2->activeSelf());
        EXPECT_TRUE(gc.startBtn->activeSelf());
        // At scale 0.0001 these 60 s give only 0.006 s of game time, far below the earliest step
        // at 1 s.
        o.run(60);   // frozen until the start button
        EXPECT_TRUE(o.calls.empty());
        o.press();
        EXPECT_EQ(o.rt.time.timeScale, 1.0f);
        EXPECT_FALSE(gc.startBtn->activeSelf());
        // The 40 s cap ends the loop if the chain stalls; the longest one takes 24.5 s. The checks
        // come before each step, so they hold right up to the last operation.
        while (o.when(ch.last) < 0 && o.rt.time.gameClock - o.pressedAt < 40) {
            EXPECT_FALSE(o.gameplay->activeSelf());
            EXPECT_FALSE(gamecontroller::slidercheck);
            o.rt.step();
        }
        std::vector<std::string> expected{"startbtnclick"};
        for (auto& [n, t] : ch.steps) expected.push_back(n);
        EXPECT_EQ(o.names(false), expected);
        // 0.02 s leaves room for one step of 1/60 s, about 0.017 s.
        for (auto& [n, t] : ch.steps) EXPECT_NEAR(o.when(n), t, 0.02) << n;
        // The race: gameplay interface, race panel, racing riders, slider.
        EXPECT_TRUE(o.gameplay->activeSelf());
        EXPECT_TRUE(gamecontroller::slidercheck);
        EXPECT_TRUE(gc.chal[1]->activeSelf());
        EXPECT_TRUE(gc.players[1]->activeSelf());
        EXPECT_FALSE(gc.players[0]->activeSelf());
        int shots = 0;
        for (auto* list : {&gc.cameras, &gc.level_12_cameras, &gc.level_13_cameras, &gc.level_14_cameras})
            for (auto& cam : *list) shots += cam->activeSelf();
        EXPECT_EQ(shots, 0);
        EXPECT_EQ(o.names(true).size() - o.names(false).size(), ch.level == 11 ? 4u : 0u);   // the flashes
    }
}

TEST_F(OpeningTest, LevelElevenShowsTheRacersAndHidesThePresentedRidersAndBalloons) {
    open(11);
    press();
    run(24.6);
    auto& gc = this->gc();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(gc.waypoints[i]->activeSelf()) << i;
    for (int i = 4; i < 8; ++i) EXPECT_TRUE(gc.waypoints[i]->activeSelf()) << i;
    for (auto& b : gc.ballons) EXPECT_FALSE(b->activeSelf());
    EXPECT_FALSE(gc.chal[0]->activeSelf());
    // The racers ride the course.
    auto* f = gc.waypoints[4]->get<eng::SplineFollower>();
    ASSERT_NE(f, nullptr);
    double p = f->position();
    run(1);
    EXPECT_GT(f->position(), p);
}

TEST_F(OpeningTest, LevelElevenFlashesForFourHundredthsOfASecondAtACut) {
    open(11);
    press();
    // The cut is due at 8.5 s but may land a step later, so the loop waits until it is recorded.
    // The flash lasts 0.04 s, and the 0.05 s run afterwards is three steps.
    run(8.5);
    while (when("camera_s1") < 0) rt.step();
    EXPECT_TRUE(gc().splas_h->activeSelf());
    run(0.05);
    EXPECT_FALSE(gc().splas_h->activeSelf());
}

TEST_F(OpeningTest, SetUpHidesLabelsByLevel) {
    struct Case { int level; int hiddenLabels; bool finalWords; } cases[] = {{12, 1, false}, {13, 2, false}, {14, 3, true}};
    for (auto k : cases) {
        SCOPED_TRACE(k.level);
        Opening o;
        o.open(k.level);
        auto& gc = o.gc();
        for (int i = 0; i < 3; ++i) {
            // Labels are hidden from index 0 upward: for level 13 with two hidden, indices 0 and 1
            // are off and 2 is on.
            EXPECT_EQ(gc.playerss[i]->gameObject().activeSelf(), i >= k.hiddenLabels) << i;
            EXPECT_EQ(gc.coins[i]->gameObject().activeSelf(), i >= k.hiddenLabels) << i;
        }
        EXPECT_EQ(gc.FINALWORDS->gameObject().activeSelf(), k.finalWords);
        EXPECT_FALSE(gc.rotatebutton[0]->gameObject().activeSelf());
        EXPECT_TRUE(gc.rotatebutton[1]->gameObject().activeSelf());
    }
}

TEST(Openings, OrdinaryLevelsOnlyWaitForTheStartButtonAndLevelsAboveFourteenRunNoChain) {
    for (int level : {1, 10, 15}) {
        SCOPED_TRACE(level);
        Opening o;
        o.open(level);
        auto& gc = o.gc();
        EXPECT_EQ(gc.Mode2->activeSelf(), level > 10);
        EXPECT_TRUE(gc.startBtn->activeSelf());
        EXPECT_FALSE(o.gameplay->activeSelf());
        o.press();
        EXPECT_EQ(o.rt.time.timeScale, 1.0f);
        EXPECT_FALSE(gc.startBtn->activeSelf());
        o.run(30);
        // 30 s is longer than the chains in kChains, so level 15 shows that nothing is pending:
        // its gameplay interface stays hidden, while levels 1 and 10 have it.
        EXPECT_EQ(o.gameplay->activeSelf(), level <= 10);
        EXPECT_EQ(o.names(true), std::vector<std::string>{"startbtnclick"});
        EXPECT_FALSE(gamecontroller::slidercheck);
    }
}

TEST(Openings, AlternativeCountdownEndsInTheLevelsIntroduction) {
    struct Case { int level; const char* next; } cases[] = {{12, "level12"}, {13, "level13"}, {11, "level14"}};
    for (auto k : cases) {
        SCOPED_TRACE(k.level);
        Opening o;
        o.open(k.level);
        o.press();
        // Clearing drops the recorded click but keeps pressedAt. No step has run since the press,
        // so the countdown's times still start at 0.
        o.calls.clear();
        o.gc().counting3();
        o.run(4.1);
        EXPECT_NEAR(o.when("counting0"), 3, 0.05);
        // The press also starts the level's own chain, but that reaches level12 at 11.5 s and
        // level13 at 15 s, so a call near 4 s comes from the countdown.
        EXPECT_NEAR(o.when(k.next), 4, 0.05);
    }
}

}  // namespace
