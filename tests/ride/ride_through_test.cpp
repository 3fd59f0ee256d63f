// Whole rides through the scenario runner, one per mode: the menu's choices, the gameplay scene, start,
// control choice, the ride to the finish, the end panels, and what Next, Restart and Home leave behind.
#include "bot/autoplay.h"
#include "ride_fixture.h"

using namespace shell::keys;
using nlohmann::json;

namespace {

struct RideThrough : ridetest::Game {
    // The dump's entry for an object path.
    static json objectAt(const json& d, const std::string& path) {
        for (auto& o : d["objects"])
            if (o["path"] == path) return o;
        return json();
    }
    static bool visible(const json& d, const std::string& path) {
        json o = objectAt(d, path);
        return !o.is_null() && o["visible"].get<bool>();
    }
    static std::string labelText(const json& d, const std::string& path) {
        json o = objectAt(d, path);
        return o.is_null() ? "?" : o["components"]["Text"]["text"].get<std::string>();
    }
    int playerCoins() const { return pc().countcoin; }
};

struct Ride {
    int mode, level, tube, character, doneBefore;
    const char* root;
    const char* vehicle;
    const char* endPanel;
    const char* button;        // pressed on the end panel
    const char* sceneAfter;
    int selectionAfter, mySelectionAfter;
    int doneAfter;             // the mode's completion counter after the ride
    int coinsFromNext;         // 500 when the button pays
};

TEST_F(RideThrough, EveryModeFromChoicesToTheNextScene) {
    const Ride rides[] = {
        {1, 3, 4, 2, 2, "Levels/Level3", "Player/Model/Tubes/Tube4", "Canvas/CompletePanel", "Next", "Main Menu", 0, 0, 3, 0},
        {1, 10, 9, 1, 9, "Levels/Level10", "Player/Model/Tubes/Tube9", "Canvas/Complete", "Next", "Main Menu", -1, 0, 10, 500},
        {2, 4, 12, 3, 3, "Levels/Level4", "Player/Model/Tubes/Tube12", "Canvas/Complete", "Next", "Main Menu", -1, 0, 4, 500},
        {3, 2, 5, 1, 1, "Levels/BoatLevels/BoatLevel2", "Player/Model/Boat", "Canvas/Complete", "Next", "GamePlay Boat", 0, 0, 2, 500},
        {4, 10, 5, 2, 10, "Levels/DolphinLevels/DolphinLevel10", "Player/Model/Dolphin", "Canvas/Complete", "Next", "Main Menu", -1, 0, 10, 500},
        {5, 5, 20, 1, 4, "Levels/ModernLevel5", "Player/Model/Tubes/Tube20", "Canvas/Complete", "Home", "Main Menu", 0, 0, 5, 0},
        {6, 1, 1, 3, 0, "Levels/MyLevel1", nullptr, "Canvas/Complete", "Restart", "MyGamePlay", 0, 0, 1, 0},
    };
    for (const Ride& r : rides) {
        SCOPED_TRACE("mode " + std::to_string(r.mode) + " level " + std::to_string(r.level));
        const shell::ModeInfo* m = shell::modeInfo(r.mode);
        setPref(coinscore, 1000);
        setPref(m->completion, r.doneBefore);
        play(r.mode, r.level, r.tube, r.character);
        startRide();
        json atStart = dump();
        EXPECT_TRUE(visible(atStart, r.root));
        if (r.vehicle) { EXPECT_TRUE(visible(atStart, r.vehicle)); }
        EXPECT_TRUE(visible(atStart, "Player/Model/Characters/Char" + std::to_string(r.character)));
        EXPECT_EQ(labelText(atStart, "Canvas/HUD/HealthText"), "5");

        ASSERT_EQ(rideToTheEnd(), r.endPanel);
        json atEnd = dump();
        EXPECT_EQ(pref(m->completion), r.doneAfter);
        bool riderPath = std::string(r.endPanel) == "Canvas/CompletePanel";
        int rideCoins = playerCoins();
        // Every course's coins pay at its finish, on either path; the rider's finish pays its reward with them.
        EXPECT_EQ(pref(coinscore), 1000 + rideCoins + (riderPath ? 500 : 0));
        EXPECT_GT(rideCoins, 0);
        EXPECT_EQ(labelText(atEnd, "Canvas/HUD/RideCoinsText"), std::to_string(rideCoins));
        EXPECT_EQ(labelText(atEnd, "Canvas/HUD/CoinsText"), std::to_string(pref(Coin)));
        int shownEndPanels = 0;
        for (const char* p : {"Canvas/CompletePanel", "Canvas/Complete", "Canvas/FailPanel", "Canvas/Fail"})
            shownEndPanels += visible(atEnd, p);
        EXPECT_EQ(shownEndPanels, 1);
        for (int other = 1; other <= 6; ++other)
            if (other != r.mode) { EXPECT_EQ(pref(shell::modeInfo(other)->completion), 0) << "mode " << other; }

        int levelBefore = pref(m->levelCounter);
        cmd(std::string("press ") + r.endPanel + "/" + r.button);
        cmd("seconds 3.2");
        EXPECT_EQ(rt->sceneName(), r.sceneAfter);
        EXPECT_EQ(pref(coinscore), 1000 + rideCoins + (riderPath ? 500 : 0) + r.coinsFromNext);
        if (r.selectionAfter >= 0) { EXPECT_EQ(pref(selectionopen), r.selectionAfter); }
        EXPECT_EQ(pref(myselectionopen), r.mySelectionAfter);
        // Straight on to the next Boat level, or the menu's level page one level further on.
        bool nextLevel = r.mode == 3 || (std::string(r.button) == "Next" && !riderPath);
        EXPECT_EQ(pref(m->levelCounter), levelBefore + (nextLevel ? 1 : 0));
        setPref(m->completion, 0);
        setPref(levelcomplete, 0);
    }
}

// Classic and Race share the scene's level roots: each ride pays once, through its own path, and raises only
// its own mode's progress.
TEST_F(RideThrough, ClassicAndRaceInTheSharedScenePayOnceEach) {
    setPref(coinscore, 0);
    play(1, 3);
    startRide();
    EXPECT_TRUE(shown("Levels/Level3/Items/finishLine"));
    EXPECT_FALSE(shown("Levels/Level3/Items/Finish"));
    ASSERT_EQ(rideToTheEnd(), "Canvas/CompletePanel");
    int classicCoins = pc().countcoin;
    int classicTokens = pref(Coin);
    cmd("seconds 5");
    EXPECT_EQ(pref(coinscore), classicCoins + 500);
    EXPECT_EQ(pref(levelcomplete), 3);
    EXPECT_EQ(pref(levelcomplete2), 0);

    play(2, 3);
    startRide();
    EXPECT_FALSE(shown("Levels/Level3/Items/finishLine"));
    EXPECT_TRUE(shown("Levels/Level3/Items/Finish"));
    ASSERT_EQ(rideToTheEnd(), "Canvas/Complete");
    EXPECT_GT(pref(Coin), classicTokens);   // the Race course's tokens go to the running total, its coins pay
    int raceCoins = pc().countcoin;
    EXPECT_GT(raceCoins, 0);
    EXPECT_EQ(pref(coinscore), classicCoins + 500 + raceCoins);
    EXPECT_EQ(pref(levelcomplete2), 1);
    EXPECT_EQ(pref(levelcomplete), 3);
    cmd("press Canvas/Complete/Next");
    cmd("press Canvas/Complete/Next");
    cmd("frames 2");
    EXPECT_EQ(pref(coinscore), classicCoins + 1000 + raceCoins);
    EXPECT_EQ(pref(levelcomplete), 3);
}

}  // namespace
