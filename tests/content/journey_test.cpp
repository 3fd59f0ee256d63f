// A player's journey on a fresh data folder, through the real scenes: launch, consent, the menu, Classic
// level 1 ridden by the bot, the balance and the unlocked level 2, a tube bought and ridden, then one level of
// every other mode, and a level file of the player's own on the My levels page. Every stored number is checked.
#include "tests/menus/game_harness.h"

#include <filesystem>
#include <fstream>

#include "bot/autoplay.h"
#include "ride/PlayerController.h"
#include "scenes/level_file.h"

namespace {

using harness::Game;
namespace keys = shell::keys;

struct Journey : ::testing::Test {
    Game g;
    int expectedCoins = 0, expectedBalloons = 0, expectedRunning = 0;

    void SetUp() override { scenes::setUserDataDir(g.dir()); }
    void TearDown() override { scenes::setUserDataDir(""); }

    void toScene(int index) {
        for (int i = 0; i < 600 && g.rt().sceneIndex() != index; ++i) g.rt().step();
        ASSERT_EQ(g.rt().sceneIndex(), index);
        g.frames(1);
    }
    void toMenu() { toScene(1); }
    // From the main page: tube page, character page, mode page, the level's button, the loading bar.
    void pick(const char* modeButton, const std::string& levelButton, int scene) {
        ASSERT_TRUE(g.shown("Canvas/MainPage"));
        g.run(std::string("press Canvas/MainPage/MainButtons/PlayButton\n"
                          "press Canvas/Tube_Selection/Selectbtn\n"
                          "press Canvas/Char_Selection/Selectbtn_char\n"
                          "press Canvas/ModeSelection/") + modeButton + "\npress " + levelButton);
        toScene(scene);
    }
    int pref(shell::IntKey k) const { return shell::get(k); }
    // The bot rides; the balloons it took count into the total (the ride start added one already).
    bot::Result ride() {
        expectedBalloons += 1;
        bot::Result r = bot::ride(g.rt(), bot::Options{});
        EXPECT_TRUE(r.finished) << r.json();
        auto riders = g.rt().findAll<ride::PlayerController>();
        lastBalloons = riders.empty() ? 0 : riders.front()->countballoon;
        g.seconds(3);   // the end panel's cover lifts after 2.5 real seconds
        return r;
    }
    int lastBalloons = 0;
};

TEST_F(Journey, FreshFolderThroughEveryMode) {
    // A level of the player's own, and one that is broken.
    std::filesystem::create_directories(g.dir() + "/levels");
    std::ofstream(g.dir() + "/levels/backyard.json") << R"({"name": "Backyard", "width": 6,
        "path": {"generate": {"seed": 5, "length": 460, "drop": 30, "bend": 12}},
        "items": [{"kind": "coin", "at": 40, "until": 80, "count": 8},
                  {"kind": "hurdle", "at": 150}, {"kind": "boost", "at": 250}, {"kind": "finish", "at": 440}]})";
    std::ofstream(g.dir() + "/levels/broken.json") << R"({"path": {"points": [[0, 0, 0], [0, 0, 50]]}, "items": []})";

    g.toMenu();
    EXPECT_EQ(g.text("Canvas/MainPage/CoinBar/CoinLabel"), "0");

    // ---- Classic 1: the rider's finish pays the ride's coins plus 500 and opens level 2.
    pick("ClassicMode", "Canvas/LevelSelection/Level1", 2);
    EXPECT_EQ(pref(keys::selectionopen), 0);
    bot::Result c1 = ride();
    EXPECT_GT(c1.coins, 0);
    expectedCoins += c1.coins + 500;
    expectedRunning += c1.tokens;
    expectedBalloons += lastBalloons;
    EXPECT_EQ(pref(keys::coinscore), expectedCoins);
    EXPECT_EQ(pref(keys::balloonscore), expectedBalloons);
    EXPECT_EQ(pref(keys::levelcomplete), 1);
    EXPECT_EQ(pref(keys::Tutorial), 1);   // the first ride showed the tutorial
    g.run("press Canvas/CompletePanel/Home");
    toMenu();
    EXPECT_EQ(g.text("Canvas/MainPage/CoinBar/CoinLabel"), std::to_string(expectedCoins));
    EXPECT_TRUE(g.obj("Canvas/LevelSelection/Level2").get<eng::Button>()->interactable);
    EXPECT_FALSE(g.obj("Canvas/LevelSelection/Level3").get<eng::Button>()->interactable);

    // ---- tube 2 (500 coins) bought and selected, then Classic 2 ridden in it.
    ASSERT_GE(expectedCoins, 500);
    g.run("press Canvas/MainPage/MainButtons/PlayButton\n"
          "press Canvas/Tube_Selection/TubeButtons/TubeButton2\n"
          "press Canvas/Tube_Selection/BuyBtn\n"
          "press Canvas/Tube_Selection/Selectbtn\n"
          "press Canvas/Char_Selection/Selectbtn_char\n"
          "press Canvas/ModeSelection/ClassicMode\n"
          "press Canvas/LevelSelection/Level2");
    expectedCoins -= 500;
    EXPECT_EQ(pref(keys::coinscore), expectedCoins);
    EXPECT_EQ(pref(shell::tubeOwned(2)), 1);
    EXPECT_EQ(pref(keys::SelectTube), 2);
    toScene(2);
    EXPECT_TRUE(g.shown("Player/Model/Tubes/Tube2"));
    EXPECT_FALSE(g.shown("Player/Model/Tubes/Tube1"));
    bot::Result c2 = ride();
    expectedCoins += c2.coins + 500;
    expectedRunning += c2.tokens;
    expectedBalloons += lastBalloons;
    EXPECT_EQ(pref(keys::coinscore), expectedCoins);
    EXPECT_EQ(pref(keys::levelcomplete), 2);
    g.run("press Canvas/CompletePanel/Home");
    toMenu();

    // ---- one level of each other mode; they finish through the level manager: completion counter + 1, the
    // ride's coins and balloons paid at the finish, the tokens into the running total, 500 only from Next.
    struct Other {
        const char* modeButton;
        const char* levelButton;
        int scene;
        shell::IntKey completion;
        const char* vehicle;   // null: the selected tube
    };
    const Other others[] = {
        {"RaceMode", "Canvas/LevelSelection2/Level1", 2, keys::levelcomplete2, nullptr},
        {"BoatMode", "Canvas/LevelSelection3/Level1", 3, keys::levelcomplete3, "Player/Model/Boat"},
        {"DolphinMode", "Canvas/LevelSelection4/Level1", 3, keys::levelcomplete4, "Player/Model/Dolphin"},
        {"ModernMode", "Canvas/LevelSelection5/Level1", 4, keys::levelcomplete5, nullptr},
    };
    for (const Other& o : others) {
        SCOPED_TRACE(o.modeButton);
        pick(o.modeButton, o.levelButton, o.scene);
        EXPECT_TRUE(g.shown(o.vehicle ? std::string(o.vehicle) : "Player/Model/Tubes/Tube" + std::to_string(pref(keys::SelectTube))));
        bot::Result r = ride();
        EXPECT_GT(r.coins, 0) << r.json();
        expectedCoins += r.coins;
        expectedRunning += r.tokens;
        expectedBalloons += lastBalloons;
        EXPECT_EQ(pref(o.completion), 1);
        EXPECT_EQ(pref(keys::Coin), expectedRunning);
        EXPECT_EQ(pref(keys::coinscore), expectedCoins);
        EXPECT_EQ(pref(keys::balloonscore), expectedBalloons);
        g.run("press Canvas/Complete/Home");
        toMenu();
        EXPECT_TRUE(g.shown("Canvas/MainPage"));
    }
    EXPECT_EQ(pref(keys::levelcomplete), 2);

    // ---- My levels: the six bundled ones, then the player's file; the broken one is named on the page.
    g.run("press Canvas/MainPage/MainButtons/PlayButton\n"
          "press Canvas/Tube_Selection/Selectbtn\n"
          "press Canvas/Char_Selection/Selectbtn_char\n"
          "press Canvas/ModeSelection/MyLevelsMode");
    const std::string page = "Canvas/LevelSelection6";
    ASSERT_TRUE(g.shown(page));
    // The first visit already finds level 1 usable, and only level 1.
    EXPECT_TRUE(g.obj(page + "/Level1").get<eng::Button>()->interactable);
    EXPECT_FALSE(g.obj(page + "/Level2").get<eng::Button>()->interactable);
    EXPECT_EQ(g.text(page + "/Level7/Label"), "Backyard");
    EXPECT_EQ(g.rt().find(page + "/Level8"), nullptr);
    ASSERT_NE(g.rt().find(page + "/LevelFileErrors"), nullptr);
    EXPECT_NE(g.text(page + "/LevelFileErrors").find("levels/broken.json: items: the level has no finish"), std::string::npos)
        << g.text(page + "/LevelFileErrors");
    // Only level 1 is usable on a fresh counter; the player's level is ridden by picking it directly.
    g.run("press " + page + "/Level1");
    toScene(5);
    bot::Result m1 = ride();
    expectedCoins += m1.coins;
    expectedRunning += m1.tokens;
    EXPECT_EQ(pref(keys::Mylevelcomplete), 1);
    g.run("press Canvas/Complete/Next");   // 500, and back to the My levels page with the next level picked
    expectedCoins += 500;
    toMenu();
    EXPECT_EQ(pref(keys::coinscore), expectedCoins);
    EXPECT_EQ(pref(keys::Coin), expectedRunning);
    EXPECT_TRUE(g.shown(page));
    EXPECT_EQ(pref(keys::Mylevel), 2);
    EXPECT_TRUE(g.obj(page + "/Level2").get<eng::Button>()->interactable);

    shell::set(keys::Mode, 6);
    shell::set(keys::Mylevel, 7);
    g.run("open MyGamePlay");
    g.frames(1);
    EXPECT_TRUE(g.shown("Levels/MyLevel7"));
    bot::Result mine = ride();
    EXPECT_TRUE(mine.finished);
    EXPECT_EQ(pref(keys::Mylevelcomplete), 2);
}

}  // namespace
