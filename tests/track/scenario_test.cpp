// The track on the real gameplay scene, driven through the scenario runner in-process: the level 11 opening's
// race start, and falling off the slide by steering with the buttons.
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/scenario.h"
#include "scenes/game.h"
#include "shell/keys.h"
#include "track_fixture.h"

using namespace trackfix;
using nlohmann::json;

namespace {

// Runs a scenario and returns its dumps; errors fail the test.
std::vector<json> play(eng::Runtime& rt, const std::string& script) {
    std::ostringstream out;
    std::istringstream in(script);
    eng::ScenarioRunner runner(rt, out);
    EXPECT_EQ(runner.run(in), 0) << out.str();
    std::vector<json> dumps;
    std::istringstream lines(out.str());
    for (std::string l; std::getline(lines, l);) dumps.push_back(json::parse(l));
    return dumps;
}

bool shown(const json& dump, const std::string& path) {
    for (auto& o : dump["objects"])
        if (o["path"] == path) return o["active"].get<bool>() && o["visible"].get<bool>();
    ADD_FAILURE() << "no object " << path;
    return false;
}

const char* kStart = R"(
pref PolicyAccepted 1
pref Tutorial 1
pref Mode 1
open 2
frames 2
press Canvas/HUD/StartButton
seconds 3.1
press @controlbutton.Select_control(0)
)";

TEST_F(World, LevelElevenRaceStartsTwentyFourAndAHalfSecondsAfterTheStartButton) {
    scenes::registerGame(rt);
    // No control choice to press: it comes 3 s after the race start.
    std::string start(kStart);
    start = start.substr(0, start.find("seconds 3.1"));
    auto d = play(rt, "pref level 11\n" + start + R"(
seconds 24.4
dump
seconds 0.2
dump
)");
    // The dumps read the scene's game time, which before the start button advanced only at time scale 0.0001.
    // The control choice comes 3 s after the race start, so nothing stops the clock during the opening.
    ASSERT_EQ(d.size(), 2u);
    EXPECT_FALSE(d[0]["statics"]["gamecontroller.slidercheck"].get<bool>());
    EXPECT_FALSE(shown(d[0], "Canvas/ChallengeUI/Challenge1"));
    EXPECT_GT(d[0]["time"].get<double>(), 24.35);
    EXPECT_LT(d[0]["time"].get<double>(), 24.5);
    EXPECT_TRUE(d[1]["statics"]["gamecontroller.slidercheck"].get<bool>());
    EXPECT_TRUE(shown(d[1], "Canvas/ChallengeUI/Challenge1"));
    EXPECT_LT(d[1]["time"].get<double>(), 24.65);
}

TEST_F(World, SteeringOffTheSlideFailsAndComingBackInTimeDoesNot) {
    scenes::registerGame(rt);
    // Right until off the edge, then back left within 1.9 s: no failure.
    auto d = play(rt, std::string("pref level 1\n") + kStart + R"(
down Canvas/GameplayUI/GamePlayButtons/Right
seconds 1.6
up Canvas/GameplayUI/GamePlayButtons/Right
dump
down Canvas/GameplayUI/GamePlayButtons/Left
seconds 1.2
up Canvas/GameplayUI/GamePlayButtons/Left
dump
seconds 4
dump
down Canvas/GameplayUI/GamePlayButtons/Left
seconds 2
up Canvas/GameplayUI/GamePlayButtons/Left
seconds 2.2
dump
seconds 3.2
dump
)");
    ASSERT_EQ(d.size(), 5u);
    EXPECT_TRUE(d[0]["statics"]["touch.fail"].get<bool>());
    EXPECT_FALSE(d[1]["statics"]["touch.fail"].get<bool>());
    EXPECT_FALSE(d[2]["statics"]["touch.fail"].get<bool>());
    EXPECT_EQ(d[2]["timeScale"].get<double>(), 1.0);
    // Off to the left and staying off: the lose banner, then the frozen fail panel.
    EXPECT_TRUE(d[3]["statics"]["touch.fail"].get<bool>());
    EXPECT_EQ(d[3]["timeScale"].get<double>(), 1.0);
    EXPECT_EQ(d[4]["timeScale"].get<double>(), 0.0);
}

// The boost pad of Classic level 7 and the fast pad of Classic level 6, met by riding.
TEST(PadsOnTheCourse, GiveTheirSpeedAndReturnToSevenOnTime) {
    struct Case { int level; float speed; double back; } cases[] = {{7, 15, 4}, {6, 30, 15}};
    for (auto k : cases) {
        SCOPED_TRACE(k.level);
        eng::Runtime rt;
        resetFlags();
        scenes::registerGame(rt);
        std::ostringstream out;
        eng::ScenarioRunner runner(rt, out);
        int line = 0;
        for (const std::string& c : std::vector<std::string>{"pref PolicyAccepted 1", "pref Tutorial 1", "pref Mode 1",
                              "pref level " + std::to_string(k.level), "open 2", "frames 2",
                              "press Canvas/HUD/StartButton", "seconds 3.1", "press @controlbutton.Select_control(0)"})
            ASSERT_TRUE(runner.runLine(c, ++line)) << c << out.str();
        GameObject* rider = rt.find("Player");
        ASSERT_NE(rider, nullptr);
        auto* follower = rider->get<eng::SplineFollower>();
        double padAt = -1, backAt = -1;
        float last = follower->speed;
        while (rt.time.realtime < 90 && backAt < 0 && !follower->reachedEnd()) {
            rt.step();
            float now = follower->speed;
            if (now != last && now == k.speed && padAt < 0) padAt = rt.time.time;
            if (now != last && now == 7 && padAt >= 0) backAt = rt.time.time;
            last = now;
        }
        ASSERT_GE(padAt, 0) << "the pad was not met";
        EXPECT_NEAR(backAt - padAt, k.back, 0.03);
    }
    resetFlags();
}

// The tutorial stop of Classic level 1, on two launches sharing one data folder.
TEST(TutorialOnTheCourse, ShowsOnFirstLaunchOnlyAndHoldsSlowTimeForTwoAndAHalfRealSeconds) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("track_scenario_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch);
        eng::Runtime rt((dir / "prefs.sqlite").string());
        resetFlags();
        scenes::registerGame(rt);
        std::ostringstream out;
        eng::ScenarioRunner runner(rt, out);
        int line = 0;
        auto cmd = [&](const std::string& c) { EXPECT_TRUE(runner.runLine(c, ++line)) << c << out.str(); };
        for (const char* c : {"pref PolicyAccepted 1", "pref Mode 1", "pref level 1", "open 2", "frames 2",
                              "press Canvas/HUD/StartButton", "seconds 3.1", "press @controlbutton.Select_control(0)"})
            cmd(c);
        if (launch == 0) cmd("pref Tutorial 0");
        GameObject* panel = rt.find("Canvas/TutorialPanel");
        ASSERT_NE(panel, nullptr);
        double shownAt = -1, endedAt = -1;
        bool logged = false;
        while (rt.time.realtime < 20 && endedAt < 0) {
            cmd("frames 1");
            for (auto& l : rt.log.take()) logged |= l == "Collision Detect huiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii";
            if (shownAt < 0 && panel->activeSelf()) {
                shownAt = rt.time.realtime;
                EXPECT_EQ(rt.time.timeScale, 0.1f);
            }
            if (shownAt >= 0 && !panel->activeSelf()) {
                endedAt = rt.time.realtime;
                EXPECT_EQ(rt.time.timeScale, 1.0f);
            }
        }
        EXPECT_EQ(shell::get(shell::keys::Tutorial), 1);
        if (launch == 0) {
            ASSERT_GE(shownAt, 0);
            EXPECT_NEAR(endedAt - shownAt, 2.5, 0.03);
            EXPECT_TRUE(logged);
        } else {
            EXPECT_LT(shownAt, 0);
            EXPECT_FALSE(logged);
        }
    }
    resetFlags();
    fs::remove_all(dir);
}

}  // namespace
