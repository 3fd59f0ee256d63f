// Cross-promotion on the real menu, the panel scripts beside the placements, and the store configuration.
#include "tests/menus/game_harness.h"

#include <unistd.h>

#include <fstream>

#include "promotion/crosspromo.h"
#include "scenes/store_config.h"

namespace {

using harness::Game;

// Steps the real menu through game time to watch the promotion cards change, and loads store files
// to see which entries are kept and which are logged. The card tests share a fixture that has
// already reached the menu, so the image cycle is running when a test body starts. Pages opened by
// the cards are read back from the runtime's list of opened addresses. The store file tests count
// log lines as well as values, so an entry dropped silently fails too.
struct CrossPromo : ::testing::Test {
    Game g;
    void SetUp() override { g.toMenu(); }
    // Which of AD1..AD4 are shown, as a string of digits ("1", "23").
    std::string showing() {
        // Two cards shown at once give two digits in ascending order, and none gives an empty
        // string.
        std::string s;
        for (int i = 1; i <= 4; ++i)
            if (g.shown("Canvas/MainPage/CrossPromo/AD" + std::to_string(i))) s += std::to_string(i);
        return s;
    }
};

TEST_F(CrossPromo, CyclesOneImageEveryOneAndAHalfSeconds) {
    // The panel was enabled when the menu was built; toMenu() ran one frame since then.
    g.seconds(1.4);
    EXPECT_EQ(showing(), "1");
    std::string seen;
    // The samples fall at about 2.9, 4.4, 5.9, 7.4 and 8.9 seconds, each a little before the next
    // change. Rounding to whole frames therefore cannot move a sample past a switch.
    for (int step = 0; step < 5; ++step) {
        g.seconds(1.5);
        seen += showing() + " ";
    }
    EXPECT_EQ(seen, "2 3 4 1 2 ");
}

TEST_F(CrossPromo, ReenablingRestartsTheCycleWithoutResettingImages) {
    g.seconds(3.05);
    // The switches at 1.5 and 3.0 seconds have passed, so the third card is up when the panel is
    // disabled.
    ASSERT_EQ(showing(), "3");
    g.obj("Canvas/MainPage/CrossPromo").setActive(false);
    g.seconds(5);
    g.obj("Canvas/MainPage/CrossPromo").setActive(true);
    EXPECT_EQ(showing(), "3");
    g.seconds(1.55);
    EXPECT_EQ(showing(), "23");   // step 1 hides AD1 and shows AD2, whatever is showing
    g.seconds(1.5);
    // The second step hides AD2 and shows AD3, which was still up from before, so from here one
    // card shows at a time again.
    EXPECT_EQ(showing(), "3");
    g.seconds(1.5);
    EXPECT_EQ(showing(), "4");
}

TEST_F(CrossPromo, EachCardOpensItsTitlesPage) {
    auto& ads = g.script<promotion::StaticAds>("StaticAds");
    g.run("press Canvas/MainPage/CrossPromo/AD1");
    // Waits past the 1.5-second switch so that AD2 is the card on show when it is pressed. The
    // last two are called by method, which needs no further waiting.
    g.seconds(1.55);
    g.run("press Canvas/MainPage/CrossPromo/AD2");
    g.run("call StaticAds.StaticAd3\ncall StaticAds.StaticAd4");
    EXPECT_EQ(g.rt().urls.opened(),
              (std::vector<std::string>{ads.storeUrl1, ads.storeUrl2, ads.storeUrl3, ads.storeUrl4}));
    for (auto& u : g.rt().urls.opened()) EXPECT_EQ(u.rfind("https://", 0), 0u);
}

TEST_F(CrossPromo, QuitDialogPanelScripts) {
    // showpanel shows its popup whenever the dialog opens; DISABLEALL shows the main buttons when it closes.
    g.run("key escape\nframes 2");
    EXPECT_TRUE(g.shown("Canvas/QuitPanel/QuitBanner"));
    // The popup is hidden by hand before the dialog closes, so finding it shown after the
    // reopening proves that opening the dialog brought it back.
    g.obj("Canvas/QuitPanel/QuitBanner").setActive(false);
    g.obj("Canvas/QuitPanel").setActive(false);
    EXPECT_TRUE(g.shown("Canvas/MainPage/MainButtons"));
    g.obj("Canvas/QuitPanel").setActive(true);
    EXPECT_TRUE(g.shown("Canvas/QuitPanel/QuitBanner"));
    EXPECT_EQ(g.rt().ads.interstitials, 0);   // MediumBanner only asks whether the service exists
}

// The file name holds the test name and the process id, so tests running in parallel do not
// overwrite each other's file. TearDown also runs for tests that wrote nothing, where removing a
// missing file simply fails unnoticed.
struct StoreFile : ::testing::Test {
    std::string path = ::testing::TempDir() + "store_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                       std::to_string(::getpid()) + ".json";
    eng::Log log;
    void write(const std::string& text) { std::ofstream(path) << text; }
    void TearDown() override { std::remove(path.c_str()); }
};

TEST_F(StoreFile, BundledFileHasEveryAddress) {
    scenes::StoreConfig c = scenes::loadStoreConfig(scenes::defaultStoreConfigPath(), log);
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(c.game.rfind("https://", 0), 0u);
    EXPECT_EQ(c.developer.rfind("https://", 0), 0u);
    for (auto& p : c.promoted) EXPECT_EQ(p.rfind("https://", 0), 0u);
    for (auto& t : c.titles) EXPECT_FALSE(t.empty());
}

TEST_F(StoreFile, TitlesNameTheCardsAndUnusableOnesAreLeftOut) {
    write(R"({"titles": ["Kart Rush", 5, "", "a name far too long to fit on a little card of the menu"]})");
    scenes::StoreConfig cfg = scenes::loadStoreConfig(path, log);
    // An unusable title leaves an empty string in its own place, so later titles keep their card.
    EXPECT_EQ(cfg.titles, (std::array<std::string, 4>{"Kart Rush", "", "", ""}));
    // The six addresses are the game, the developer and four promoted titles.
    EXPECT_EQ(log.take().size(), 3u + 6u);   // the three unusable names, and the six missing addresses
}

TEST_F(CrossPromo, TheCardsShowTheTitlesPicturesAndNamesFromTheStoreFile) {
    eng::Log quiet;
    scenes::StoreConfig c = scenes::loadStoreConfig(scenes::defaultStoreConfigPath(), quiet);
    for (int i = 1; i <= 4; ++i) {
        const std::string card = "Canvas/MainPage/CrossPromo/AD" + std::to_string(i);
        EXPECT_EQ(g.obj(card).get<eng::Image>()->sprite, "promo" + std::to_string(i));
        EXPECT_EQ(g.text(card + "/Label"), c.titles[size_t(i - 1)]);
    }
}

TEST_F(StoreFile, MissingMalformedAndBadEntries) {
    struct Case {
        const char* text;       // nullptr: no file
        int addresses;          // non-empty addresses read
        size_t logLines;
    };
    // A file that cannot be used as a whole is logged once, not once for each address. In the
    // fourth row the game and promoted entries 1 and 4 are kept, while the developer, the number
    // and the script address give the three log lines. The last row keeps one address and logs the
    // five that are missing.
    const Case cases[] = {
        {nullptr, 0, 1},
        {"{ not json", 0, 1},
        {"[1, 2]", 0, 1},
        {R"({"game": "https://a.example/g", "developer": "file:///etc/passwd",
             "promoted": ["https://a.example/1", 7, "javascript:x", "https://a.example/4"]})",
         3, 3},
        {R"({"game": "https://a.example/g"})", 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        std::remove(path.c_str());
        if (c.text) write(c.text);
        scenes::StoreConfig cfg = scenes::loadStoreConfig(path, log);
        int n = !cfg.game.empty() + !cfg.developer.empty();
        for (auto& p : cfg.promoted) n += !p.empty();
        EXPECT_EQ(n, c.addresses);
        // Taking the lines also empties the log, which lets all rows share one log and still count
        // only their own load.
        EXPECT_EQ(log.take().size(), c.logLines);
    }
}

TEST(StoreLinks, EmptyAddressIsReportedAndOpensNothing) {
    Game g;
    g.toMenu();
    g.script<promotion::StaticAds>("StaticAds").storeUrl2.clear();
    // Drops what the launch and the menu logged, so the exact comparison below sees only the line
    // from this call.
    g.rt().log.take();
    g.run("call StaticAds.StaticAd2");
    EXPECT_TRUE(g.rt().urls.opened().empty());
    EXPECT_EQ(g.rt().log.take(), std::vector<std::string>{"StaticAds: no store address for title 2"});
}

}  // namespace
