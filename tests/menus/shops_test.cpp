// The tube shop and the character shop on the real menu scene: prices, purchases and refusals, Select,
// the highlight rule and stale Buy / Select states.
#include "tests/menus/game_harness.h"

#include "menus/MainMenu.h"

namespace {

using harness::Game;
namespace keys = shell::keys;

// Plays the menu through scripted presses and direct method calls, then compares preferences,
// label text and object visibility with what the shop should have done. Coins and ownership are
// preferences, so tests write them straight into the store to set up a balance or an owned tube,
// and the menu picks them up on the next press. SetUp stops at the main page; toTubes or toChars
// must run before buttons on those pages are pressed. Where cases differ by balance, plain tests
// build a new Game per case, so that no purchase or stale button carries over.
struct Shops : ::testing::Test {
    Game g;
    void SetUp() override { g.toMenu(); }
    menus::MainMenu& menu() { return g.script<menus::MainMenu>("MainMenu"); }
    std::string tubeButton(int tube) { return "Canvas/Tube_Selection/TubeButtons/TubeButton" + std::to_string(tube); }
    bool highlighted(int tube) { return g.obj(tubeButton(tube) + "/Highlight").activeSelf(); }
    bool buy() { return g.shown("Canvas/Tube_Selection/BuyBtn"); }
    bool select() { return g.shown("Canvas/Tube_Selection/Selectbtn"); }
    bool buyChar() { return g.shown("Canvas/Char_Selection/BuyBtn_char"); }
    bool selectChar() { return g.shown("Canvas/Char_Selection/Selectbtn_char"); }
    eng::Canvas::RenderMode canvasMode() { return g.obj("Canvas").get<eng::Canvas>()->renderMode; }
    // Returns the number of the one visible tube, 0 when none is visible and -1 when several are,
    // so an equality check also catches a display left on. Displays count from 0 and buttons from
    // 1: tube8 alone gives 9.
    int shownTube() {
        int shown = 0;
        for (int i = 0; i < 25; ++i)
            if (g.shown("Showroom/TubeDisplays/tube" + std::to_string(i))) shown = shown ? -1 : i + 1;
        return shown;
    }
    void toTubes() { g.run("press Canvas/MainPage/MainButtons/PlayButton"); }
    // Needs no tube press first, because the tube page opens on tube 1 with Select available.
    void toChars() { g.run("press Canvas/MainPage/MainButtons/PlayButton\npress Canvas/Tube_Selection/Selectbtn"); }
};

// What the shop charges is what the tube's button says, for every tube: bought with exactly that balance, each
// leaves nothing and its button then says "Owned"; the first tube is owned from the start, and the prices
// climb along the page.
TEST_F(Shops, BuyingATubeChargesThePriceOnItsButton) {
    toTubes();
    EXPECT_EQ(g.text(tubeButton(1) + "/Price"), "Owned");
    g.run("press " + tubeButton(1));
    EXPECT_TRUE(select());
    int last = 0;
    for (int t = 2; t <= 25; ++t) {
        SCOPED_TRACE(t);
        // Must be read before the purchase, while the label is still a number; std::stoi throws on
        // "Owned", which is also why the loop starts at tube 2.
        int price = std::stoi(g.text(tubeButton(t) + "/Price"));
        EXPECT_GT(price, last);
        last = price;
        // The balance equals the price, so the purchase tests the boundary, and any charge other
        // than the label's leaves something different from 0.
        shell::set(keys::coinscore, price);
        g.run("press " + tubeButton(t) + "\npress Canvas/Tube_Selection/BuyBtn");
        EXPECT_EQ(shell::get(keys::coinscore), 0);
        EXPECT_TRUE(shell::ownsTube(t));
        EXPECT_TRUE(select());
        g.frames(1);
        EXPECT_EQ(g.text(tubeButton(t) + "/Price"), "Owned");
    }
    EXPECT_EQ(last, 10000) << "the last tube's price";
}

TEST_F(Shops, EachTubeButtonShowsItsTubeAndItsBuyOrSelect) {
    toTubes();
    // Set after the page has opened, so the press on tube 9 has to read ownership afresh.
    shell::set(shell::tubeOwned(9), 1);
    for (int t = 1; t <= 25; ++t) {
        SCOPED_TRACE(t);
        g.run("press " + tubeButton(t));
        EXPECT_EQ(shownTube(), t);
        bool owned = t == 1 || t == 9;
        EXPECT_EQ(buy(), !owned);
        EXPECT_EQ(select(), owned);
        EXPECT_EQ(g.obj("Showroom/TubeDisplays/tube" + std::to_string(t - 1)).get<eng::MeshRenderer>()->variant, t);
    }
}

TEST(TubeShop, BuyingTubes) {
    struct Case {
        int tube, balance;
        bool bought;
    };
    // 500 and 499 sit on either side of tube 2's price. For tube 25, 9999 is one coin short, while
    // 20000 leaves 10000, which shows that the price is subtracted and the balance not simply
    // cleared.
    const Case cases[] = {{2, 500, true}, {2, 499, false}, {20, 7200, true}, {25, 9999, false}, {25, 20000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tube) + " with " + std::to_string(c.balance));
        Game fresh;
        fresh.toMenu();
        shell::set(keys::coinscore, c.balance);
        fresh.run("press Canvas/MainPage/MainButtons/PlayButton\npress Canvas/Tube_Selection/TubeButtons/TubeButton" +
                  std::to_string(c.tube) + "\npress Canvas/Tube_Selection/BuyBtn");
        // Read after the purchase but before another frame is run: the label still holds the price
        // here, and would say "Owned" for a bought tube once frames(1) below has refreshed it.
        int price = std::stoi(fresh.text("Canvas/Tube_Selection/TubeButtons/TubeButton" + std::to_string(c.tube) + "/Price"));
        EXPECT_EQ(shell::get(keys::coinscore), c.bought ? c.balance - price : c.balance);
        EXPECT_EQ(shell::get(shell::tubeOwned(c.tube)), c.bought ? 1 : 0);
        EXPECT_EQ(fresh.shown("Canvas/Tube_Selection/EnoughCash_pnl"), !c.bought);
        // A refusal switches the canvas to Overlay along with the panel, and a purchase leaves it
        // on Camera.
        EXPECT_EQ(fresh.obj("Canvas").get<eng::Canvas>()->renderMode,
                  c.bought ? eng::Canvas::RenderMode::Camera : eng::Canvas::RenderMode::Overlay);
        EXPECT_EQ(fresh.shown("Canvas/Tube_Selection/BuyBtn"), !c.bought);
        EXPECT_EQ(fresh.shown("Canvas/Tube_Selection/Selectbtn"), c.bought);
        fresh.frames(1);
        EXPECT_EQ(fresh.text("Canvas/Tube_Selection/CoinBar/TubeCoinLabel"), std::to_string(shell::get(keys::coinscore)));
    }
}

TEST_F(Shops, NotEnoughCoinsPanelClosesWithOk) {
    shell::set(keys::coinscore, 499);
    toTubes();
    g.run("press " + tubeButton(2) + "\npress Canvas/Tube_Selection/BuyBtn");
    EXPECT_EQ(canvasMode(), eng::Canvas::RenderMode::Overlay);
    g.run("press Canvas/Tube_Selection/EnoughCash_pnl/Card/OkButton");
    EXPECT_FALSE(g.shown("Canvas/Tube_Selection/EnoughCash_pnl"));
    EXPECT_EQ(canvasMode(), eng::Canvas::RenderMode::Camera);
    EXPECT_EQ(shell::get(keys::coinscore), 499);
}

TEST_F(Shops, BuyWithTubeOneShownDoesNothing) {
    shell::set(keys::coinscore, 5000);
    toTubes();
    // Called directly because Buy is hidden for tube 1. With 5000 coins a mistaken charge would
    // show in the balance, and a mistaken refusal in the panel.
    g.run("call MainMenu.PurchaseTube");
    EXPECT_EQ(shell::get(keys::coinscore), 5000);
    EXPECT_FALSE(g.shown("Canvas/Tube_Selection/EnoughCash_pnl"));
}

TEST_F(Shops, SelectWritesOnlyOwnedTubes) {
    toTubes();
    shell::set(shell::tubeOwned(7), 1);
    g.run("press " + tubeButton(7) + "\npress Canvas/Tube_Selection/Selectbtn");
    EXPECT_EQ(shell::get(keys::SelectTube), 7);
    EXPECT_TRUE(g.shown("Canvas/Char_Selection"));
    EXPECT_EQ(shownTube(), 0);

    // Select on an unowned tube (reachable from a stale state): the choice stays, the page moves on.
    g.run("press Canvas/Char_Selection/BackButton\npress " + tubeButton(8) + "\ncall MainMenu.levelselection");
    EXPECT_EQ(shell::get(keys::SelectTube), 7);
    EXPECT_TRUE(g.shown("Canvas/Char_Selection"));
}

// A stored 2 counts as neither owned nor unowned, so the press changes neither button. Reaching
// tube 4 first from an owned tube and then from an unowned one gives opposite results for the same
// stored value.
TEST_F(Shops, OwnershipValueOtherThanZeroOrOneLeavesTheButtons) {
    toTubes();
    shell::set(shell::tubeOwned(4), 2);
    g.run("press " + tubeButton(4));
    EXPECT_FALSE(buy());   // as tube 1 left them
    EXPECT_TRUE(select());
    g.run("press " + tubeButton(3) + "\npress " + tubeButton(4));
    EXPECT_TRUE(buy());    // as tube 3 left them
    EXPECT_FALSE(select());
}

TEST_F(Shops, HighlightFollowsThePressedButton) {
    toTubes();
    g.run("press " + tubeButton(2));
    EXPECT_TRUE(highlighted(2));
    g.run("press " + tubeButton(5));
    EXPECT_TRUE(highlighted(5));
    EXPECT_FALSE(highlighted(2));
    g.run("press " + tubeButton(3) + "\npress " + tubeButton(3));
    EXPECT_FALSE(highlighted(3));   // the second press shows then hides its own highlight
    g.run("press " + tubeButton(7) + "\npress " + tubeButton(7));
    EXPECT_TRUE(highlighted(7));    // tube 7 shows its highlight once more
    // Compares addresses: the menu must remember this very button object, since the next press
    // decides from it whose highlight to hide.
    EXPECT_EQ(menu().Temp_LastTube1.get(), &g.obj(tubeButton(7)));
}

TEST_F(Shops, BackFromAnUnownedTubeKeepsBuyShownUntilTubeOne) {
    toTubes();
    g.run("press " + tubeButton(10) + "\npress Canvas/Tube_Selection/BackButton");
    EXPECT_EQ(shownTube(), 0);
    // Reopening the page puts tube 1 back on display but does not refresh the buttons, so Buy is
    // still the one tube 10 left; pressing tube 1 sets them right.
    g.run("press Canvas/MainPage/MainButtons/PlayButton");
    EXPECT_EQ(shownTube(), 1);
    EXPECT_TRUE(buy());
    EXPECT_FALSE(select());
    g.run("press " + tubeButton(1));
    EXPECT_FALSE(buy());
    EXPECT_TRUE(select());
}

TEST(CharacterShop, BuyingCharacters) {
    struct Case {
        const char* button;
        int balance;
        shell::IntKey key;
        int price;
        bool bought;
    };
    // The key's number is one behind the button's: CharacterButton2 is recorded in Char1. Prices
    // are written out here, so 7000 coins for the third character must leave 1000.
    const Case cases[] = {{"CharacterButton2", 4000, keys::Char1, 4000, true},
                          {"CharacterButton2", 3999, keys::Char1, 4000, false},
                          {"CharacterButton3", 5999, keys::Char2, 6000, false},
                          {"CharacterButton3", 7000, keys::Char2, 6000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " with " + std::to_string(c.balance));
        Game fresh;
        fresh.toMenu();
        shell::set(keys::coinscore, c.balance);
        fresh.run("press Canvas/MainPage/MainButtons/PlayButton\npress Canvas/Tube_Selection/Selectbtn\n"
                  "press Canvas/Char_Selection/" + std::string(c.button) + "\npress Canvas/Char_Selection/BuyBtn_char");
        EXPECT_EQ(shell::get(keys::coinscore), c.bought ? c.balance - c.price : c.balance);
        EXPECT_EQ(shell::get(c.key), c.bought ? 1 : 0);
        EXPECT_EQ(fresh.shown("Canvas/Char_Selection/BuyBtn_char"), !c.bought);
        EXPECT_EQ(fresh.shown("Canvas/Char_Selection/Selectbtn_char"), c.bought);
        EXPECT_EQ(fresh.shown("Canvas/Char_Selection/EnoughCash_pnl_char"), !c.bought);
        // Holds for refusals too, unlike in the tube shop, where the panel brings Overlay with it.
        EXPECT_EQ(fresh.obj("Canvas").get<eng::Canvas>()->renderMode, eng::Canvas::RenderMode::Camera);
        // 1.4 s is just short of the panel's time and 1.4 + 0.2 = 1.6 s just past it, so the two
        // checks catch a panel that closes too early or too late.
        fresh.seconds(1.4);
        EXPECT_EQ(fresh.shown("Canvas/Char_Selection/EnoughCash_pnl_char"), !c.bought);
        fresh.seconds(0.2);
        EXPECT_FALSE(fresh.shown("Canvas/Char_Selection/EnoughCash_pnl_char"));   // hides itself after 1.5 s
    }
}

TEST_F(Shops, CharacterPageButtonsAndSelect) {
    // Enough for any character priced above, so a wrong purchase would lower the balance instead
    // of being refused.
    shell::set(keys::coinscore, 100000);
    toChars();
    g.run("call MainMenu.PurchaseChar");   // character 1 shown: nothing to buy
    EXPECT_EQ(shell::get(keys::coinscore), 100000);

    g.run("press Canvas/Char_Selection/CharacterButton3");
    EXPECT_TRUE(g.shown("Showroom/CharacterDisplays/char2"));
    EXPECT_FALSE(g.shown("Showroom/CharacterDisplays/char0"));
    EXPECT_TRUE(buyChar());
    g.run("call MainMenu.char_selection");   // not owned: the choice stays, the mode page opens anyway
    EXPECT_EQ(shell::get(keys::SelectChar), 0);
    EXPECT_TRUE(g.shown("Canvas/ModeSelection"));
    EXPECT_FALSE(g.shown("Canvas/Char_Selection"));

    g.run("press Canvas/ModeSelection/BackButton");
    shell::set(keys::Char1, 2);
    // Character 1 is pressed first to put the buttons in a known state, Select shown, which the
    // value 2 must then leave alone.
    g.run("press Canvas/Char_Selection/CharacterButton1\npress Canvas/Char_Selection/CharacterButton2");
    EXPECT_FALSE(buyChar());   // as character 1 left them
    EXPECT_TRUE(selectChar());
    shell::set(keys::Char1, 1);
    g.run("press Canvas/Char_Selection/CharacterButton2\npress Canvas/Char_Selection/Selectbtn_char");
    // The choice is stored by button number, 2, although ownership of the same character is under
    // Char1.
    EXPECT_EQ(shell::get(keys::SelectChar), 2);

    // Character 3 is unowned and leaves Buy shown, so Back has something to reset; the tube page's
    // Back does no such reset.
    g.run("press Canvas/ModeSelection/BackButton\npress Canvas/Char_Selection/CharacterButton3\n"
          "press Canvas/Char_Selection/BackButton");
    // The character page is closed by now, so the buttons' own active flags are read instead of
    // their visibility.
    EXPECT_FALSE(g.obj("Canvas/Char_Selection/BuyBtn_char").activeSelf());   // back: Buy hidden, Select shown
    EXPECT_TRUE(g.obj("Canvas/Char_Selection/Selectbtn_char").activeSelf());
    EXPECT_TRUE(g.shown("Canvas/Tube_Selection"));
    EXPECT_FALSE(g.shown("Showroom/CharacterDisplays/char2"));
}

}  // namespace
