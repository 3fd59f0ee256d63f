// Level start: riders and opponents on their paths, the Modern race start table, and the analytics objects.
#include "ride/levelsScript_Race_multi.h"
#include "ride_fixture.h"

using namespace shell::keys;

namespace {

// Checks the state a level is in before and just after the start button: which path each follower
// is on, where along it they begin, how fast the opponents go, which camera is in use and which
// analytics object is active. Each test walks a table of modes or levels, opens the scene with
// play and steps one frame before it reads anything. The start button is then pressed directly,
// without the control choice, because the speeds are set at the press.
struct LevelStart : ridetest::Game {
    eng::SplineFollower& of(const char* path) { return *obj(path)->get<eng::SplineFollower>(); }
};

TEST_F(LevelStart, OpponentsAndBoatJoinOnlyInModesTwoToFour) {
    struct Case { int mode; const char* slide; bool joined; int character; };
    const Case cases[] = {
        {1, "Levels/Level2/Slide", false, 1},
        {2, "Levels/Level2/Slide", true, 2},
        {3, "Levels/BoatLevels/BoatLevel2/Slide", true, 1},
        {4, "Levels/DolphinLevels/DolphinLevel2/Slide", true, 2},
        {6, "Levels/MyLevel2/Slide", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        play(c.mode, 2, 1, c.character);
        cmd("frames 1");
        auto* path = obj(c.slide)->get<eng::SplinePath>();
        // The player is put on the level's slide in each listed mode, including those where the
        // opponents stay hidden.
        EXPECT_EQ(follower().path(), path);
        EXPECT_EQ(shown("EnemyAI"), c.joined);
        EXPECT_EQ(shown("EnemyAI2"), c.joined);
        EXPECT_EQ(shown("Scenery/PoolBoat"), c.joined);
        EXPECT_EQ(shown("Scenery/posture"), c.joined);
        if (c.joined) {
            EXPECT_EQ(of("EnemyAI").path(), path);
            EXPECT_EQ(of("EnemyAI2").path(), path);
            // The saved character picks the figure: 2 shows Female and 1 shows Male.
            EXPECT_TRUE(shown(c.character == 2 ? "Scenery/posture/Female" : "Scenery/posture/Male"));
        }
        cmd("press Canvas/HUD/StartButton");
        // The first opponent gets speed 9 even where it is hidden. The second gets 10 only if it
        // joined, and otherwise stays at 0.
        EXPECT_FLOAT_EQ(of("EnemyAI").speed, 9);
        EXPECT_FLOAT_EQ(of("EnemyAI2").speed, c.joined ? 10 : 0);
    }
}

TEST_F(LevelStart, ModernRaceStartTable) {
    struct Case { int level; float player, opponents, speed1, speed2; };
    // Levels 6 to 10 repeat the start positions of levels 1 to 5 with faster opponents: level 1
    // has speeds 14 and 13, level 6 has 16 and 14.
    const Case cases[] = {
        {1, 0.61f, 0.615f, 14, 13}, {2, 0.44f, 0.44f, 15, 13}, {3, 0.25f, 0.25f, 16, 15}, {4, 0.05f, 0.05f, 15, 15},
        {5, 0.0001f, 0.0001f, 16, 16}, {6, 0.61f, 0.615f, 16, 14}, {7, 0.44f, 0.44f, 17, 15},
        {8, 0.25f, 0.25f, 18, 16}, {9, 0.05f, 0.05f, 19, 17}, {10, 0.0001f, 0.0001f, 19, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        play(5, c.level);
        cmd("frames 1");
        std::string lane = "Levels/ModernLevel" + std::to_string(c.level) + "/multislides/Lane";
        EXPECT_TRUE(shown(lane + "2"));
        // The player takes the middle lane, with the first opponent in lane 1 and the second in
        // lane 3.
        EXPECT_EQ(follower().path(), obj(lane + "2/Slide")->get<eng::SplinePath>());
        EXPECT_EQ(of("EnemyAI").path(), obj(lane + "1/Slide")->get<eng::SplinePath>());
        EXPECT_EQ(of("EnemyAI2").path(), obj(lane + "3/Slide")->get<eng::SplinePath>());
        EXPECT_NEAR(follower().position(), c.player, 1e-3);
        // The tolerance of 0.001 is finer than the 0.005 between player and opponents in levels 1
        // and 6, so mixing up the two columns would fail.
        EXPECT_NEAR(of("EnemyAI").position(), c.opponents, 1e-3);
        EXPECT_NEAR(of("EnemyAI2").position(), c.opponents, 1e-3);
        auto* chase = obj("CameraRig")->get<eng::ChaseCamera>();
        // Until the start button is pressed the intro camera is the one in use. The press swaps
        // the two, so both are checked on each side of it.
        EXPECT_FALSE(chase->enabled());
        EXPECT_FLOAT_EQ(chase->distance, 6);
        EXPECT_FLOAT_EQ(chase->height, 7.5f);
        EXPECT_TRUE(obj("IntroCamera")->get<eng::Camera>()->enabled());
        cmd("press Canvas/HUD/StartButton");
        EXPECT_FLOAT_EQ(of("EnemyAI").speed, c.speed1);
        EXPECT_FLOAT_EQ(of("EnemyAI2").speed, c.speed2);
        EXPECT_TRUE(chase->enabled());
        EXPECT_FALSE(obj("IntroCamera")->get<eng::Camera>()->enabled());
    }
}

TEST_F(LevelStart, ModernLevelOutsideTheTableSetsNothingButStillStarts) {
    // One level on each side of the table's 1 to 10. With no row to apply, the player stays at
    // position 0, but the cameras must still swap.
    for (int level : {0, 11}) {
        SCOPED_TRACE(level);
        play(5, level);
        cmd("frames 1");
        EXPECT_NEAR(follower().position(), 0, 1e-6);
        cmd("press Canvas/HUD/StartButton");
        EXPECT_FLOAT_EQ(of("EnemyAI").speed, 9);   // the start button's own opponent speed
        EXPECT_TRUE(obj("CameraRig")->get<eng::ChaseCamera>()->enabled());
        EXPECT_FALSE(obj("IntroCamera")->get<eng::Camera>()->enabled());
    }
}

TEST_F(LevelStart, AnalyticsObjectOfTheModeAndLevel) {
    struct Case { int mode, level; const char* expected; };
    const Case cases[] = {
        {1, 3, "Analytics/Classic3"}, {2, 10, "Analytics/Race10"}, {3, 1, "Analytics/Boat1"},
        {4, 10, "Analytics/Dolphin10"}, {1, 12, nullptr}, {2, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.level));
        play(c.mode, c.level);
        cmd("frames 1");
        // Collects all active objects instead of testing the expected one, so an extra active
        // object fails the row as well as a missing one. A null expectation means that none may be
        // active.
        std::vector<std::string> on;
        for (auto* o : obj("Analytics")->children())
            if (o->activeSelf()) on.push_back(o->path());
        if (c.expected) EXPECT_EQ(on, std::vector<std::string>{c.expected});
        else EXPECT_TRUE(on.empty());
    }
    for (int mode : {5, 6}) {   // no analytics objects in those scenes
        play(mode, 1);
        cmd("frames 1");
        EXPECT_EQ(rt->find("Analytics"), nullptr);
    }
}

}  // namespace
