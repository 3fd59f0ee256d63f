// Page navigation, the back key and quit dialog, the sound switch, store links and the level buttons,
// on the real menu scene.
#include "tests/menus/game_harness.h"

#include "menus/MainMenu.h"

namespace {

using harness::Game;
namespace keys = shell::keys;

// Presses the menu's buttons and keys and checks the pages, prefs, sound state and opened
// addresses that result. The MenuPages tests share a fixture that gtest builds anew for each of
// them, so each starts on the main page of a fresh save; the level-button table builds a Game per
// row instead. Handlers that no visible button reaches at that moment are run by name with "call".
// Prefs are often written after the menu has started, to show whether a press or a frame picks the
// new value up.
struct MenuPages : ::testing::Test {
    Game g;
    // toMenu() asserts that the menu was reached. gtest does not run the test body after a fatal
    // failure in SetUp, so the tests can take scene 1 for granted.
    void SetUp() override { g.toMenu(); }
    // Looked up afresh on each call, so it finds the current script even after the menu scene has
    // been loaded again.
    menus::MainMenu& menu() { return g.script<menus::MainMenu>("MainMenu"); }
    bool quitOpen() { return g.shown("Canvas/QuitPanel"); }
    // Depends on the whole hierarchy, so it is also false when the main page around the buttons is
    // hidden.
    bool mainButtons() { return g.shown("Canvas/MainPage/MainButtons"); }
};

TEST_F(MenuPages, BackKeyTogglesTheQuitDialog) {
    g.run("key escape\nframes 2");
    EXPECT_TRUE(quitOpen());
    EXPECT_FALSE(mainButtons());
    EXPECT_TRUE(menu().isQuit);
    g.run("key escape\nframes 2");
    EXPECT_FALSE(quitOpen());
    EXPECT_TRUE(mainButtons());
    EXPECT_FALSE(menu().isQuit);

    // The next block opens the dialog with one key press, which works only if NoButton also reset
    // isQuit; with the flag still true the key would close instead of open, and YesButton could
    // not be reached.
    g.run("key escape\nframes 2\npress Canvas/QuitPanel/Card/NoButton");
    EXPECT_FALSE(quitOpen());
    EXPECT_TRUE(mainButtons());
    g.run("key escape\nframes 2\npress Canvas/QuitPanel/Card/YesButton");
    // Quitting is seen as a flag on the Runtime, so the test process carries on and can check it.
    EXPECT_TRUE(g.rt().quitRequested);
}

// The key toggles by its own isQuit flag and not by what is on screen. The button opens the dialog
// without setting that flag, so the first key press leaves the dialog open and hides the main
// buttons, and it takes a second one to close it.
TEST_F(MenuPages, QuitButtonAndBackKeyTogether) {
    g.run("press Canvas/MainPage/MainButtons/QuitButton");
    EXPECT_TRUE(quitOpen());
    EXPECT_TRUE(mainButtons());   // the button does not touch the main buttons
    // A second call leaves the dialog open: quitbtn shows it and does not toggle it.
    g.run("call MainMenu.quitbtn");
    EXPECT_TRUE(quitOpen());
    g.run("key escape\nframes 2");   // the key thinks the dialog was closed: it "opens" it
    EXPECT_TRUE(quitOpen());
    EXPECT_FALSE(mainButtons());
    g.run("key escape\nframes 2");
    EXPECT_FALSE(quitOpen());
    EXPECT_TRUE(mainButtons());
}

// Select on the tube page turns esc off, and the key is then ignored, so the quit dialog cannot
// come up over the character page.
TEST_F(MenuPages, BackKeyIsDeadAfterTubeSelect) {
    g.run("press Canvas/MainPage/MainButtons/PlayButton\npress Canvas/Tube_Selection/Selectbtn\nkey escape\nframes 2");
    EXPECT_FALSE(menu().esc);
    EXPECT_FALSE(quitOpen());
    EXPECT_FALSE(menu().isQuit);
}

TEST_F(MenuPages, EveryBackButtonStepsBackAlongThePath) {
    g.run("press Canvas/MainPage/MainButtons/PlayButton");
    EXPECT_TRUE(g.shown("Canvas/Tube_Selection"));
    // The 3D displays sit under Showroom and not under Canvas, so hiding a page does not hide its
    // display; the handlers must switch both, which is why the two are checked together. tube0 is
    // the display of tube 1.
    EXPECT_TRUE(g.shown("Showroom/TubeDisplays/tube0"));
    g.run("press Canvas/Tube_Selection/BackButton");
    EXPECT_TRUE(g.shown("Canvas/MainPage"));
    EXPECT_FALSE(g.shown("Canvas/Tube_Selection"));
    EXPECT_FALSE(g.shown("Showroom/TubeDisplays/tube0"));

    g.run("press Canvas/MainPage/MainButtons/PlayButton\npress Canvas/Tube_Selection/Selectbtn");
    EXPECT_TRUE(g.shown("Canvas/Char_Selection"));
    EXPECT_TRUE(g.shown("Showroom/CharacterDisplays/char0"));
    EXPECT_FALSE(g.shown("Canvas/MainPage"));
    g.run("press Canvas/Char_Selection/BackButton");
    EXPECT_TRUE(g.shown("Canvas/Tube_Selection"));
    EXPECT_TRUE(g.shown("Showroom/TubeDisplays/tube0"));
    EXPECT_FALSE(g.shown("Canvas/Char_Selection"));

    g.run("press Canvas/Tube_Selection/Selectbtn\npress Canvas/Char_Selection/Selectbtn_char");
    EXPECT_TRUE(g.shown("Canvas/ModeSelection"));
    // Set by hand to values other than 0, so that clearing them shows.
    shell::set(keys::selectionopen, 7);
    shell::set(keys::myselectionopen, 1);
    g.run("press Canvas/ModeSelection/BackButton");   // back to the character page, codes cleared
    EXPECT_TRUE(g.shown("Canvas/Char_Selection"));
    EXPECT_TRUE(g.shown("Showroom/CharacterDisplays/char0"));
    EXPECT_EQ(shell::get(keys::selectionopen), 0);
    EXPECT_EQ(shell::get(keys::myselectionopen), 0);

    g.run("press Canvas/Char_Selection/Selectbtn_char\npress Canvas/ModeSelection/DolphinMode");
    EXPECT_EQ(shell::get(keys::Mode), 4);
    EXPECT_TRUE(g.shown("Canvas/LevelSelection4"));
    EXPECT_FALSE(g.shown("Canvas/ModeSelection"));
    g.run("press Canvas/LevelSelection4/BackButton");
    EXPECT_TRUE(g.shown("Canvas/ModeSelection"));
    EXPECT_FALSE(g.shown("Canvas/LevelSelection4"));
}

// Mode starts at 3, so that any write would show. Numbers 1 to 6 are the modes; 0 and 7 are the
// nearest values outside them, and -1 covers negatives.
TEST_F(MenuPages, ModeNumbersOutsideTheTableDoNothing) {
    shell::set(keys::Mode, 3);
    // Brings up the mode page without walking the path, so there is a page that must still be
    // showing after each bad number.
    g.run("call MainMenu.BackToMenuPage\ncall MainMenu.char_selection");
    for (int bad : {0, 7, -1}) {
        g.run("call MainMenu.Mode_Slection " + std::to_string(bad));
        EXPECT_EQ(shell::get(keys::Mode), 3);
        EXPECT_TRUE(g.shown("Canvas/ModeSelection"));
    }
}

TEST_F(MenuPages, ModeLevelPanel) {
    // Switched on directly, and again before each later step, since select_mode closes the panel.
    g.obj("Canvas/ModeLevel").setActive(true);
    // Called by itself, select_mode closes the panel and opens no level page; the ClassicButton
    // press below ends with the page shown.
    g.run("call MainMenu.select_mode 1");
    EXPECT_FALSE(g.shown("Canvas/ModeLevel"));
    EXPECT_FALSE(g.shown("Canvas/LevelSelection"));
    g.obj("Canvas/ModeLevel").setActive(true);
    g.run("press Canvas/ModeLevel/ClassicButton");
    EXPECT_TRUE(g.shown("Canvas/LevelSelection"));
    g.obj("Canvas/ModeLevel").setActive(true);
    shell::set(keys::selectionopen, 1);
    g.run("press Canvas/ModeLevel/HomeButton");
    EXPECT_TRUE(g.shown("Canvas/MainPage"));
    EXPECT_EQ(shell::get(keys::selectionopen), 0);
}

TEST_F(MenuPages, ShopPanel) {
    shell::set(keys::coinscore, 321);
    shell::set(keys::balloonscore, 17);
    // No frame runs between the two writes and the label checks, so this press must fill the shop
    // labels itself.
    g.run("press Canvas/MainPage/MainButtons/ShopButton");
    EXPECT_TRUE(g.shown("Canvas/Shop_pnl"));
    EXPECT_FALSE(g.shown("Canvas/MainPage"));
    EXPECT_EQ(g.text("Canvas/Shop_pnl/ShopCoins"), "321");
    EXPECT_EQ(g.text("Canvas/Shop_pnl/ShopBalloons"), "17");
    g.run("press Canvas/Shop_pnl/BackButton");
    EXPECT_TRUE(g.shown("Canvas/MainPage"));
}

TEST_F(MenuPages, CoinLabelsFollowTheBalanceEveryFrame) {
    shell::set(keys::coinscore, 950);
    // Nothing is pressed here: one frame alone has to carry the new balance to all three labels.
    g.frames(1);
    EXPECT_EQ(g.text("Canvas/MainPage/CoinBar/CoinLabel"), "950");
    EXPECT_EQ(g.text("Canvas/Tube_Selection/CoinBar/TubeCoinLabel"), "950");   // refreshed while hidden too
    EXPECT_EQ(g.text("Canvas/Shop_pnl/ShopCoins"), "950");
}

TEST_F(MenuPages, StoreLinksOpenTheConfiguredPages) {
    g.run("press Canvas/MainPage/MainButtons/RateButton\npress Canvas/MainPage/MainButtons/MoreGamesButton");
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(g.rt().urls.opened().size(), 2u);
    EXPECT_EQ(g.rt().urls.opened()[0], menu().rateUsUrl);
    EXPECT_EQ(g.rt().urls.opened()[1], menu().moreGamesUrl);
    EXPECT_EQ(menu().rateUsUrl.rfind("https://", 0), 0u);
    // Catches both buttons being wired to the same address.
    EXPECT_NE(menu().rateUsUrl, menu().moreGamesUrl);
}

TEST_F(MenuPages, SoundSwitchWritesAndTheNextMenuReadsIt) {
    // Used only until the scene is loaded again; after that the source is fetched by path each
    // time, because the reload builds new objects.
    auto& music = *g.obj("MenuMusic").get<eng::AudioSource>();
    EXPECT_TRUE(music.playing());   // "isVolume" never set: sound on
    EXPECT_FALSE(g.rt().audioMuted);
    EXPECT_TRUE(g.shown("Canvas/MainPage/MainButtons/soundOn"));
    // The button carries the name of the current state, so pressing soundOn turns the sound off
    // and puts soundOff in its place.
    g.run("press Canvas/MainPage/MainButtons/soundOn");
    EXPECT_EQ(shell::get(keys::isVolume), "off");
    EXPECT_FALSE(music.playing());
    EXPECT_TRUE(g.rt().audioMuted);
    EXPECT_TRUE(g.shown("Canvas/MainPage/MainButtons/soundOff"));
    EXPECT_FALSE(g.shown("Canvas/MainPage/MainButtons/soundOn"));

    // The next visit of the menu starts silent.
    ASSERT_TRUE(g.rt().loadSceneNow(1));
    g.frames(1);
    EXPECT_TRUE(g.shown("Canvas/MainPage/MainButtons/soundOff"));
    EXPECT_FALSE(g.shown("Canvas/MainPage/MainButtons/soundOn"));
    EXPECT_FALSE(g.obj("MenuMusic").get<eng::AudioSource>()->playing());
    EXPECT_TRUE(g.rt().audioMuted);

    g.run("press Canvas/MainPage/MainButtons/soundOff");
    EXPECT_EQ(shell::get(keys::isVolume), "on");
    EXPECT_TRUE(g.obj("MenuMusic").get<eng::AudioSource>()->playing());
    EXPECT_FALSE(g.rt().audioMuted);
    // The first visit covered an unset pref; this one covers a stored "on", which must give the
    // same result.
    ASSERT_TRUE(g.rt().loadSceneNow(1));
    g.frames(1);
    EXPECT_TRUE(g.shown("Canvas/MainPage/MainButtons/soundOn"));
    EXPECT_TRUE(g.obj("MenuMusic").get<eng::AudioSource>()->playing());
    EXPECT_FALSE(g.rt().audioMuted);
}

// Each level button writes its mode's level counter and hands over to the loading panel.
TEST(MenuLevels, LevelButtonsWriteTheirCounterAndShowLoading) {
    struct Case {
        int mode;
        const char* page;
        shell::IntKey counter;
    };
    // The page number follows the mode, except that the first page has no number. Each row has its
    // own counter, so a button that writes another mode's counter fails its row.
    const Case cases[] = {
        {1, "Canvas/LevelSelection", keys::level},        {2, "Canvas/LevelSelection2", keys::levelrace},
        {3, "Canvas/LevelSelection3", keys::levelboat},   {4, "Canvas/LevelSelection4", keys::levelDolphin},
        {5, "Canvas/LevelSelection5", keys::levelModern}, {6, "Canvas/LevelSelection6", keys::Mylevel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        Game fresh;
        fresh.openMenuWith({{keys::Mode, c.mode}});
        // On a fresh save these levels are locked and a press on them would be refused, so they
        // are enabled by hand after the menu's start has set them.
        for (auto* b : {"Level1", "Level2", "Level3", "Level4"})
            fresh.obj(std::string(c.page) + "/" + b).get<eng::Button>()->interactable = true;
        // For mode 2 this gives "call MainMenu.Mode_Slection 2" and then "press
        // Canvas/LevelSelection2/Level4".
        fresh.run("call MainMenu.Mode_Slection " + std::to_string(c.mode) + "\npress " + c.page + "/Level4");
        EXPECT_EQ(shell::get(c.counter), 4);
        EXPECT_FALSE(fresh.shown(c.page));
        EXPECT_TRUE(fresh.shown("Canvas/LoadingPanel"));
        EXPECT_FALSE(fresh.shown("Canvas/MainPage"));
        // With esc off, the back key cannot open the quit dialog while the level loads.
        EXPECT_FALSE(fresh.script<menus::MainMenu>("MainMenu").esc);
        EXPECT_EQ(shell::get(keys::Mode), c.mode);
    }
}

TEST_F(MenuPages, LockedLevelButtonsRefuseAPress) {
    g.run("press Canvas/MainPage/MainButtons/PlayButton\npress Canvas/Tube_Selection/Selectbtn\n"
          "press Canvas/Char_Selection/Selectbtn_char\npress Canvas/ModeSelection/RaceMode");
    // Uses ok() because a refusal is expected here; run() would report it as a test failure.
    EXPECT_FALSE(g.ok("press Canvas/LevelSelection2/Level2"));
    EXPECT_EQ(shell::get(keys::levelrace), 0);
    EXPECT_FALSE(g.shown("Canvas/LoadingPanel"));
}

// Unlike the level buttons, which hide their page, this handler puts the loading panel up while
// the level page stays.
TEST_F(MenuPages, ModeTwoLevelsLeavesThePageShown) {
    g.run("call MainMenu.Mode_Slection 1\ncall MainMenu.modetwolevels 3");
    EXPECT_EQ(shell::get(keys::level), 3);
    EXPECT_TRUE(g.shown("Canvas/LevelSelection"));
    EXPECT_TRUE(g.shown("Canvas/LoadingPanel"));
    // The menu may have logged other lines before, so the expected one is searched for rather than
    // compared with the whole log.
    auto log = g.rt().log.take();
    EXPECT_NE(std::find(log.begin(), log.end(), "levelnum3"), log.end());
}

// BacktoLevelPage opens the classic level page straight from the main page and turns the back key
// off; GamePlay then swaps the main page for the loading panel.
TEST_F(MenuPages, GamePlayAndBackToLevelPage) {
    g.run("call MainMenu.BacktoLevelPage");
    EXPECT_TRUE(g.shown("Canvas/LevelSelection"));
    EXPECT_FALSE(menu().esc);
    g.run("call MainMenu.GamePlay");
    EXPECT_TRUE(g.shown("Canvas/LoadingPanel"));
    EXPECT_FALSE(g.shown("Canvas/MainPage"));
}

}  // namespace
