// The player's first minute on the real start-up and menu scenes: launch, consent, the menu, the whole
// path into a level, and a relaunch that sees every choice.
#include "tests/menus/game_harness.h"

#include <set>

#include "menus/MainMenu.h"
#include "ride/ride_flags.h"

namespace {

using harness::Game;
namespace keys = shell::keys;

// Drives the start-up and menu scenes by button presses and elapsed game time, then checks the
// visible pages, the usable level buttons and the stored values. Each case builds its own Game on
// a new data folder, so no choice carries over, while relaunch() keeps the folder and replaces the
// runtime. Tests of the menu's own start rules store their values after launch and open the menu
// scene directly, because the normal start-up path clears the return-page values. The page list
// here lets a check fail on a second page left open as well as on a missing one.
const char* const kPages[] = {"Canvas/MainPage",        "Canvas/Shop_pnl",        "Canvas/Tube_Selection",
                              "Canvas/Char_Selection",  "Canvas/ModeSelection",   "Canvas/ModeLevel",
                              "Canvas/LevelSelection",  "Canvas/LevelSelection2", "Canvas/LevelSelection3",
                              "Canvas/LevelSelection4", "Canvas/LevelSelection5", "Canvas/LevelSelection6",
                              "Canvas/QuitPanel",       "Canvas/LoadingPanel"};

// The result follows the order of kPages. A page that does not exist makes shown() throw, so a
// renamed page is not mistaken for a hidden one.
std::vector<std::string> shownPages(const Game& g) {
    std::vector<std::string> out;
    for (auto* p : kPages)
        if (g.shown(p)) out.push_back(p);
    return out;
}

// Looks at direct children whose name starts with "Level", which leaves out the locks, the note
// and the back button. It reads the interactable flag and not visibility, so it also works on a
// page that is closed.
int usableButtons(const Game& g, const std::string& page) {
    int n = 0;
    for (auto* c : g.obj(page).children())
        if (auto* b = c->get<eng::Button>(); b && c->name.rfind("Level", 0) == 0 && b->interactable) ++n;
    return n;
}

TEST(MenuFlow, FreshLaunchToFirstClassicLevelAndRelaunch) {
    Game g;
    g.run("launch\nframes 5");
    EXPECT_TRUE(g.rt().ads.consentShown);
    EXPECT_TRUE(g.rt().ads.exists);
    EXPECT_FALSE(g.shown("Canvas/LoadingPanel"));
    g.seconds(10);   // nothing moves on until consent is given
    EXPECT_EQ(g.rt().sceneIndex(), 0);

    g.run("press @AdsManager.accept");
    EXPECT_EQ(shell::get(keys::PolicyAccepted), 1);
    EXPECT_FALSE(g.rt().ads.consentShown);
    EXPECT_TRUE(g.shown("Canvas/LoadingPanel"));
    g.seconds(3.1);
    // Fatal on failure, because the object paths used from here on belong to the menu scene.
    ASSERT_EQ(g.rt().sceneName(), "Main Menu");
    g.frames(1);

    EXPECT_EQ(shownPages(g), std::vector<std::string>{"Canvas/MainPage"});
    EXPECT_EQ(g.text("Canvas/MainPage/CoinBar/CoinLabel"), "0");
    g.run("press Canvas/MainPage/MainButtons/ShopButton\nframes 1");
    EXPECT_EQ(g.text("Canvas/Shop_pnl/ShopCoins"), "0");
    EXPECT_EQ(g.text("Canvas/Shop_pnl/ShopBalloons"), "0");
    EXPECT_EQ(g.text("Canvas/Shop_pnl/RewardLabel"), "0");
    g.run("press Canvas/Shop_pnl/BackButton");
    // With nothing completed the counters are 0, which opens just the first button on each of
    // these pages.
    for (auto* page : {"Canvas/LevelSelection", "Canvas/LevelSelection2", "Canvas/LevelSelection3",
                       "Canvas/LevelSelection4", "Canvas/LevelSelection5"})
        EXPECT_EQ(usableButtons(g, page), 1) << page;
    EXPECT_EQ(usableButtons(g, "Canvas/LevelSelection6"), 0);   // "Mode" is not 6: left as built
    EXPECT_EQ(g.obj("Canvas/LevelSelection").children().size(), 31u);   // title, 14 levels and their locks, note, back

    g.run(
        "press Canvas/MainPage/MainButtons/PlayButton\n"
        "press Canvas/Tube_Selection/Selectbtn\n"
        "press Canvas/Char_Selection/Selectbtn_char\n"
        "press Canvas/ModeSelection/ClassicMode\n"
        "press Canvas/LevelSelection/Level1");
    // No tube or rider was pressed on the way, so the two Select buttons must have stored the
    // default first item themselves.
    EXPECT_EQ(shell::get(keys::SelectTube), 1);
    EXPECT_EQ(shell::get(keys::SelectChar), 1);
    EXPECT_EQ(shell::get(keys::Mode), 1);
    EXPECT_EQ(shell::get(keys::level), 1);
    EXPECT_EQ(shownPages(g), std::vector<std::string>{"Canvas/LoadingPanel"});
    // In 4.1 seconds the bar gains 102.5, just past 100, so the level scene is loaded by then.
    g.seconds(4.1);   // the menu's bar fills at 25 per second
    EXPECT_EQ(g.rt().sceneIndex(), 2);
    EXPECT_EQ(g.rt().ads.interstitials, 0);

    // The values are read again before any scene is launched, so they can only come from the prefs
    // file.
    g.relaunch();
    EXPECT_EQ(shell::get(keys::PolicyAccepted), 1);
    EXPECT_EQ(shell::get(keys::SelectTube), 1);
    EXPECT_EQ(shell::get(keys::Mode), 1);
    EXPECT_EQ(shell::get(keys::level), 1);
    g.run("launch\nframes 1");
    EXPECT_FALSE(g.rt().ads.consentShown);   // accepted in the last launch
    EXPECT_TRUE(g.shown("Canvas/LoadingPanel"));
}

TEST(MenuFlow, PurchasesAndChoicesSurviveARelaunch) {
    Game g;
    g.toMenu();
    shell::set(keys::coinscore, 12000);
    // Each item is pressed before its Buy button, which acts on the item picked, and bought before
    // Select stores it. The 12000 coins cover 1800 for the tube and 6000 for the rider and leave
    // 4200.
    g.run(
        "press Canvas/MainPage/MainButtons/PlayButton\n"
        "press Canvas/Tube_Selection/TubeButtons/TubeButton7\n"
        "press Canvas/Tube_Selection/BuyBtn\n"
        "press Canvas/Tube_Selection/Selectbtn\n"
        "press Canvas/Char_Selection/CharacterButton3\n"
        "press Canvas/Char_Selection/BuyBtn_char\n"
        "press Canvas/Char_Selection/Selectbtn_char\n"
        "press Canvas/ModeSelection/BoatMode\n"
        "press Canvas/LevelSelection3/Level1");
    g.relaunch();
    EXPECT_EQ(shell::get(keys::coinscore), 12000 - 1800 - 6000);
    EXPECT_EQ(shell::get(shell::tubeOwned(7)), 1);
    EXPECT_EQ(shell::get(keys::SelectTube), 7);
    // The ownership key for the rider counts one lower than the choice: rider 3 is owned through
    // Char2 but stored as 3 in SelectChar.
    EXPECT_EQ(shell::get(keys::Char2), 1);
    EXPECT_EQ(shell::get(keys::SelectChar), 3);
    EXPECT_EQ(shell::get(keys::Mode), 3);
    EXPECT_EQ(shell::get(keys::levelboat), 1);
    g.toMenu();
    EXPECT_EQ(g.text("Canvas/MainPage/CoinBar/CoinLabel"), "4200");
}

// The return-page table, read once when the menu starts.
TEST(MenuStart, ReturnPageTable) {
    struct Case {
        int selectionopen, myselectionopen;
        const char* page;
        shell::IntKey counter;   // advanced by one; name "" for none
    };
    // When both values are 1, selectionopen wins and the Classic page opens. A value with no page
    // of its own, such as 5, falls back to the main page and advances nothing. The row {7, 0}
    // opens LevelSelection2 and takes levelrace from 3 to 4 while the other five counters stay at
    // 3.
    const Case cases[] = {
        {1, 0, "Canvas/LevelSelection", keys::level},
        {1, 1, "Canvas/LevelSelection", keys::level},
        {0, 1, "Canvas/LevelSelection6", keys::Mylevel},
        {7, 0, "Canvas/LevelSelection2", keys::levelrace},
        {8, 0, "Canvas/LevelSelection3", keys::levelboat},
        {9, 0, "Canvas/LevelSelection4", keys::levelDolphin},
        {10, 0, "Canvas/LevelSelection5", keys::levelModern},
        {0, 0, "Canvas/MainPage", {""}},
        {5, 0, "Canvas/MainPage", {""}},
    };
    const shell::IntKey counters[] = {keys::level, keys::Mylevel, keys::levelrace, keys::levelboat, keys::levelDolphin,
                                      keys::levelModern};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selectionopen) + "/" + std::to_string(c.myselectionopen));
        // A new game for each row, since the table is read when the menu starts and a row's
        // advanced counter must not reach the next one.
        Game g;
        std::vector<std::pair<shell::IntKey, int>> prefs = {{keys::selectionopen, c.selectionopen},
                                                            {keys::myselectionopen, c.myselectionopen}};
        // All counters start at the same value, so advancing the wrong one, or two at once, shows
        // up as a 4 where a 3 is expected.
        for (auto k : counters) prefs.push_back({k, 3});
        g.openMenuWith(prefs);
        EXPECT_EQ(shownPages(g), std::vector<std::string>{c.page});
        // Counters are matched by key name. The empty name equals none of them, so in the main
        // page rows all six must still be 3.
        for (auto k : counters)
            EXPECT_EQ(shell::get(k), std::string(k.name) == c.counter.name ? 4 : 3) << k.name;
        EXPECT_EQ(shell::get(keys::selectionopen), c.selectionopen);   // the menu does not clear it
    }
}

TEST(MenuStart, FirstMenuOfALaunchShowsTheMainPage) {
    Game g;
    g.toMenu();
    // By the table above 8 would open the boat page. Going through the full start-up again must
    // therefore clear both values before the menu reads them.
    shell::set(keys::selectionopen, 8);
    shell::set(keys::myselectionopen, 1);
    g.relaunch();
    // Consent was stored in the first launch, so this time toMenu() finds no consent dialog to
    // accept and just waits for the menu scene.
    g.toMenu();
    EXPECT_EQ(shownPages(g), std::vector<std::string>{"Canvas/MainPage"});
    EXPECT_EQ(shell::get(keys::selectionopen), 0);
    EXPECT_EQ(shell::get(keys::myselectionopen), 0);
}

TEST(MenuStart, TimeScaleAndFallFlagAreReset) {
    Game g;
    g.run("launch\nframes 1");
    g.rt().setTimeScale(0.0001f);
    // The flag is static and outlives the Game object, so without the menu's reset it would stay
    // raised for later tests in the same process.
    ride::RideFlags::touchFail = true;
    ASSERT_TRUE(g.rt().loadSceneNow(1));
    g.frames(1);
    EXPECT_EQ(g.rt().time.timeScale, 1.0f);
    EXPECT_FALSE(ride::RideFlags::touchFail);
}

// Unlock rule at menu start: with completion counter c, buttons 0..c are usable; My levels only while "Mode" is 6.
TEST(MenuStart, UnlockRule) {
    // The usable count is the counter plus one, capped at the page's buttons: 14 for Classic, 10
    // for race and 6 for My levels. A Classic counter of 13 already opens all 14 and 20 opens no
    // more. The My levels counter has no effect unless the mode is 6, so 5 gives 0 in mode 0 but 2
    // gives 3 in mode 6.
    struct Case {
        int mode, classic, race, my;
        int usableClassic, usableRace, usableMy;
    };
    const Case cases[] = {
        {0, 0, 3, 5, 1, 4, 0},
        {6, 13, 9, 2, 14, 10, 3},
        {6, 20, 10, 99, 14, 10, 6},
        {2, 2, 0, 4, 3, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        Game g;
        g.openMenuWith({{keys::Mode, c.mode},
                        {keys::levelcomplete, c.classic},
                        {keys::levelcomplete2, c.race},
                        {keys::Mylevelcomplete, c.my}});
        EXPECT_EQ(usableButtons(g, "Canvas/LevelSelection"), c.usableClassic);
        EXPECT_EQ(usableButtons(g, "Canvas/LevelSelection2"), c.usableRace);
        EXPECT_EQ(usableButtons(g, "Canvas/LevelSelection6"), c.usableMy);
        // usable buttons are always the first ones
        auto& menu = g.script<menus::MainMenu>("MainMenu");
        // A count alone would accept a gap. Here a race counter of 3 requires indices 0 to 3 to be
        // usable and all later ones not.
        for (size_t i = 0; i < menu.levels2.size(); ++i)
            EXPECT_EQ(menu.levels2[i]->get<eng::Button>()->interactable, static_cast<int>(i) <= c.race);
    }
}

// My levels chosen on the mode page, after the menu started in another mode: on a fresh save level 1 is
// playable at once, and later the levels "Mylevelcomplete" opened; no stored value changes on the way.
TEST(MenuStart, MyLevelsChosenOnTheModePageOpenByTheirCounter) {
    struct Case { int mode, done, usable; };
    // The usable count is again the counter plus one, up to six: 0 gives 1, 3 gives 4 and 99 gives
    // 6. None of the starting modes is 6, so the buttons have to be opened by the press on the
    // mode page and not by the menu's start.
    for (const Case c : {Case{0, 0, 1}, Case{2, 3, 4}, Case{5, 99, 6}}) {
        SCOPED_TRACE(c.mode);
        Game g;
        g.openMenuWith({{keys::Mode, c.mode}, {keys::Mylevelcomplete, c.done}});
        EXPECT_EQ(usableButtons(g, "Canvas/LevelSelection6"), 0);   // left as built at menu start
        g.run("press Canvas/MainPage/MainButtons/PlayButton\n"
              "press Canvas/Tube_Selection/Selectbtn\n"
              "press Canvas/Char_Selection/Selectbtn_char\n"
              "press Canvas/ModeSelection/MyLevelsMode");
        EXPECT_TRUE(g.shown("Canvas/LevelSelection6"));
        EXPECT_EQ(usableButtons(g, "Canvas/LevelSelection6"), c.usable);
        // Opening the page may only read the completion counter; a write here would change the
        // player's progress.
        EXPECT_EQ(shell::get(keys::Mylevelcomplete), c.done);
        g.run("press Canvas/LevelSelection6/Level1");   // refused if it were not usable
        EXPECT_EQ(shell::get(keys::Mylevel), 1);
        EXPECT_EQ(shell::get(keys::Mode), 6);
    }
}

}  // namespace

namespace {

// Every reference the scenes wire is set: a null field in the dump is a wiring fault (a few are filled at run
// time or unused by design).
TEST(SceneWiring, EveryReferenceOfTheStartupAndMenuScriptsIsSet) {
    // Entries are written as class, dot, field, the same form the check builds for its lookup. A
    // field added here is skipped entirely, including the empty-string and array checks.
    const std::set<std::string> unset = {"MainMenu.Temp_CurrentTube", "MainMenu.Temp_LastTube1",
                                         "LoadingSplash1.textindicator"};
    Game g;
    auto check = [&](const harness::json& d) {
        for (auto& s : d["scripts"]) {
            // AdsManager scripts can also appear in the dump of a later scene. Their fields are
            // checked in scene 0 only.
            if (s["path"].get<std::string>().rfind("AdsManager", 0) == 0 && d["scene"]["index"] != 0) continue;
            std::string cls = s["class"];
            for (auto& [name, value] : s["fields"].items()) {
                std::string full = cls + "." + name;
                if (unset.count(full)) continue;
                EXPECT_FALSE(value.is_null()) << full;
                // A wired reference may be dumped as a string or as an array of references. An
                // empty string counts as unset, as does a null element, but an array with no
                // elements passes.
                if (value.is_string()) { EXPECT_FALSE(value.get<std::string>().empty()) << full; }
                if (value.is_array()) {
                    for (auto& e : value) EXPECT_FALSE(e.is_null()) << full;
                }
            }
        }
    };
    check(g.run("launch\nframes 1\ndump")[0]);
    g.run("press @AdsManager.accept\nseconds 3");
    ASSERT_EQ(g.rt().sceneIndex(), 1);
    auto d = g.run("frames 1\ndump")[0];
    check(d);
    // The field check cannot notice a script that is absent, as it has no fields to fail on, so
    // the expected classes are looked up by name.
    for (auto* cls : {"MainMenu", "StaticAds", "NewLOad", "AnimScript", "money", "carmodel", "showpanel", "DISABLEALL",
                      "MediumBanner", "Mainpanal", "CharSelectionAds", "QuitStting", "Animation_caller"}) {
        bool found = false;
        for (auto& s : d["scripts"]) found = found || s["class"] == cls;
        EXPECT_TRUE(found) << cls << " is not placed in the menu scene";
    }
}

}  // namespace
