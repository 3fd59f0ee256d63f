// The shop pages' marks and the level pages' locks on the real menu scene: "Owned" in place of a price, the
// mark on what the player rides, the balance on the rider page, a lock over each level not yet open and what a
// tap on it says.
#include "tests/menus/game_harness.h"

#include "engine/ui.h"

namespace {

using harness::Game;
namespace keys = shell::keys;

const std::string kTubes = "Canvas/Tube_Selection/TubeButtons/TubeButton";
const std::string kChars = "Canvas/Char_Selection/CharacterButton";

TEST(ShopMarks, OwnedItemsSayOwnedAndTheOneRiddenIsMarked) {
    Game g;
    g.toMenu();
    shell::set(keys::coinscore, 12000);
    g.run("press Canvas/MainPage/MainButtons/PlayButton");
    g.frames(1);
    EXPECT_EQ(g.text(kTubes + "1/Price"), "Owned");   // tube 1 is always owned
    EXPECT_EQ(g.text(kTubes + "2/Price"), "500");
    EXPECT_TRUE(g.shown(kTubes + "1/Riding")) << "a player who never chose rides tube 1";
    // Buying tube 7 turns its price into "Owned" at once; selecting it moves the mark.
    g.run("press " + kTubes + "7\npress Canvas/Tube_Selection/BuyBtn");
    g.frames(1);
    EXPECT_EQ(g.text(kTubes + "7/Price"), "Owned");
    EXPECT_FALSE(g.shown(kTubes + "7/Riding"));
    g.run("press Canvas/Tube_Selection/Selectbtn");   // to the rider page, riding tube 7
    g.frames(1);
    for (int t = 1; t <= 25; ++t) EXPECT_EQ(g.obj(kTubes + std::to_string(t) + "/Riding").activeSelf(), t == 7) << t;

    // The rider page shows the balance, "Owned" on rider 1 and the price of the others until bought.
    EXPECT_EQ(g.text("Canvas/Char_Selection/CoinBar/CharCoinLabel"), std::to_string(12000 - 1800));
    EXPECT_EQ(g.text(kChars + "1/Price"), "Owned");
    EXPECT_EQ(g.text(kChars + "3/Price"), "6000");
    g.run("press " + kChars + "3\npress Canvas/Char_Selection/BuyBtn_char");
    g.frames(1);
    EXPECT_EQ(g.text(kChars + "3/Price"), "Owned");
    EXPECT_EQ(g.text("Canvas/Char_Selection/CoinBar/CharCoinLabel"), std::to_string(12000 - 1800 - 6000));
    EXPECT_TRUE(g.shown(kChars + "1/Riding"));
    g.run("press Canvas/Char_Selection/Selectbtn_char");   // rider 3 chosen: the mark moves there
    g.frames(1);
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(g.obj(kChars + std::to_string(c) + "/Riding").activeSelf(), c == 3) << c;
}

TEST(ShopMarks, AStoredChoiceOutOfRangeMarksTheFirstItem) {
    Game g;
    g.openMenuWith({{keys::SelectTube, 40}, {keys::SelectChar, -2}, {shell::tubeOwned(25), 1}});
    g.frames(1);
    EXPECT_TRUE(g.obj(kTubes + "1/Riding").activeSelf());
    EXPECT_TRUE(g.obj(kChars + "1/Riding").activeSelf());
    EXPECT_EQ(g.text(kTubes + "25/Price"), "Owned");
}

TEST(LevelLocks, LockedLevelsShowALockAndATapSaysWhatOpensThem) {
    Game g;
    g.openMenuWith({{keys::levelcomplete5, 2}});
    g.run("press Canvas/MainPage/MainButtons/PlayButton\npress Canvas/Tube_Selection/Selectbtn\n"
          "press Canvas/Char_Selection/Selectbtn_char\npress @MainMenu.Mode_Slection(5)");
    g.frames(1);
    const std::string page = "Canvas/LevelSelection5/";
    for (int level = 1; level <= 10; ++level)
        EXPECT_EQ(g.shown(page + "Lock" + std::to_string(level)), level > 3) << "Modern level " << level;
    EXPECT_FALSE(g.shown(page + "LockNote"));
    g.run("press " + page + "Lock6");
    EXPECT_EQ(shell::get(keys::levelModern), 0) << "a locked level does not start";
    EXPECT_FALSE(g.shown("Canvas/LoadingPanel"));
    ASSERT_TRUE(g.shown(page + "LockNote"));
    EXPECT_EQ(g.text(page + "LockNote"), "Finish level 5 to open level 6");
    g.seconds(2.5);
    EXPECT_FALSE(g.shown(page + "LockNote")) << "the note goes after a while";
    // An open level's button takes the press (no lock lies over it).
    g.run("press " + page + "Level3");
    EXPECT_EQ(shell::get(keys::levelModern), 3);
    EXPECT_TRUE(g.shown("Canvas/LoadingPanel"));
}

}  // namespace
