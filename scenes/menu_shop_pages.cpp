// The menu's tube and rider shops: the shop panel, its rows, and the tube and rider pages.
#include <string>
#include <utility>

#include "engine/physics.h"
#include "engine/runtime.h"
#include "menus/MainMenu.h"
#include "menus/my_level_pick.h"
#include "menus/shop_marks.h"
#include "menus/showcase.h"
#include "promotion/crosspromo.h"
#include "scenes/menu_builder.h"

#include "scenes/level_file.h"
#include "scenes/widgets.h"
#include "scenes/scenes.h"
#include "scenes/store_config.h"
#include "shell/keys.h"
#include "shell/loading.h"
#include "shell/names.h"

namespace scenes {

using namespace widgets;
using eng::GameObject;
using eng::vec3;
using menus::MainMenu;

// The mark on the tube or rider the player rides: a white disc with a green tick, in a corner of its button.
GameObject& MenuBuilder::ridingMark(GameObject& button, vec2 mn, vec2 mx) {
    // The disc is built inactive, so a new page shows no mark. The page methods store each disc in
    // the tubeMarks or charMarks list of ShopMarks. The tick is a child of the disc, so switching
    // the disc switches both.
    GameObject& mark = panel(rt, "Riding", button, mn, mx, colors::white, false, "circle");
    label(rt, "Tick", mark, vec2(0.1f), vec2(0.9f), "\u2713", vec4(0.1f, 0.6f, 0.2f, 1.0f), 0.8f);
    return mark;
}

// A coin balance in a page's top right corner.
eng::Text& MenuBuilder::coinBar(GameObject& page, const std::string& labelName) {
    // The balance starts as "0". Only the label is returned, so the caller must store it where the
    // running total can be written: tubePage keeps it in the menu, characterPage in ShopMarks.
    GameObject& bar = panel(rt, "CoinBar", page, vec2(0.78f, 0.88f), vec2(0.98f, 0.98f), colors::deep);
    panel(rt, "CoinIcon", bar, vec2(0.03f, 0.1f), vec2(0.25f, 0.9f), colors::yellow, true, "coin");
    return label(rt, labelName, bar, vec2(0.3f, 0.05f), vec2(0.95f, 0.95f), "0", colors::white, 0.7f);
}

// The buttons along the bottom of a shop page: Buy (shown when a locked item is picked) and Select.
void MenuBuilder::shopRow(GameObject& page, const std::string& suffix, const char* buyOp, const char* selectOp,
                          MainMenu::Obj& buyOut, MainMenu::Obj& selectOut) {
    // The suffix keeps the object names of the two pages apart: "" gives "BuyBtn" and "_char"
    // gives "BuyBtn_char". Both operations are handler names, looked up on the menu.
    eng::Button& buy = button(rt, "BuyBtn" + suffix, page, vec2(0.6f, 0.02f), vec2(0.78f, 0.14f), "Buy", colors::orange);
    buy.click(*menu, buyOp);
    // Buy starts hidden while Select starts visible. The menu switches them through the object
    // pointers stored in buyOut and selectOut, so both must be set before a pick is handled.
    buy.gameObject().setActive(false);
    buyOut = &buy.gameObject();
    eng::Button& select =
        button(rt, "Selectbtn" + suffix, page, vec2(0.8f, 0.02f), vec2(0.98f, 0.14f), "Select", colors::green);
    select.click(*menu, selectOp);
    selectOut = &select.gameObject();
}

// Builds the treasure panel hidden over the whole canvas and gives the menu pointers to the panel
// and to its coin and balloon labels. Both counts start as "0" and are placeholders until the
// scripts write the real totals.
void MenuBuilder::shopPanel() {
    MainMenu& menu = *this->menu;
    GameObject& shop = panel(rt, "Shop_pnl", *cv, vec2(0), vec2(1), colors::deep, false);
    shop.add<promotion::MediumBanner>();
    menu.Shop_pnl = &shop;
    label(rt, "Title", shop, vec2(0.2f, 0.82f), vec2(0.8f, 0.97f), "Your treasure", colors::white, 0.8f);
    label(rt, "CoinsCaption", shop, vec2(0.2f, 0.6f), vec2(0.5f, 0.72f), "Coins", colors::yellow, 0.7f);
    menu.menucoins = &label(rt, "ShopCoins", shop, vec2(0.5f, 0.6f), vec2(0.8f, 0.72f), "0", colors::white, 0.7f);
    label(rt, "BalloonsCaption", shop, vec2(0.2f, 0.46f), vec2(0.5f, 0.58f), "Balloons", colors::yellow, 0.7f);
    menu.balloon = &label(rt, "ShopBalloons", shop, vec2(0.5f, 0.46f), vec2(0.8f, 0.58f), "0", colors::white, 0.7f);
    label(rt, "RewardCaption", shop, vec2(0.2f, 0.32f), vec2(0.5f, 0.44f), "Reward", colors::yellow, 0.7f);
    // The reward label goes to the money script on this same panel, not to the menu, and starts
    // empty so that no reward is shown before there is one.
    shop.add<menus::money>().moneyReward =
        &label(rt, "RewardLabel", shop, vec2(0.5f, 0.32f), vec2(0.8f, 0.44f), "", colors::white, 0.7f);
    label(rt, "ShopInfo", shop, vec2(0.1f, 0.16f), vec2(0.9f, 0.3f),
          "Earn coins on every ride and spend them on tubes and riders: tap Play.", colors::white, 0.4f);
    button(rt, "BackButton", shop, vec2(0.02f, 0.02f), vec2(0.18f, 0.14f), "Back", colors::red).click(menu, "ShopBackBtn");
}

// Builds the tube page hidden: a grid of tube buttons on the left, a turning area on the right,
// the Buy and Select row, and the notice for too few coins. It also creates the ShopMarks object
// that characterPage fills further, so it has to run before characterPage.
void MenuBuilder::tubePage() {
    MainMenu& menu = *this->menu;
    menus::Animation_caller& caller = *this->caller;
    menus::carmodel& turn = *this->turn;
    GameObject& tubePage = panel(rt, "Tube_Selection", *cv, vec2(0), vec2(1), vec4(0, 0, 0, 0), false);
    menu.Tube_Selection = &tubePage;
    label(rt, "Title", tubePage, vec2(0.02f, 0.88f), vec2(0.5f, 0.98f), "Pick your tube", colors::white, 0.8f);
    menu.Tubecoin = &coinBar(tubePage, "TubeCoinLabel");
    marks = &manager->add<menus::ShopMarks>();   // on the manager: it runs whichever page shows
    GameObject& grid = panel(rt, "TubeButtons", tubePage, vec2(0.02f, 0.16f), vec2(0.52f, 0.86f), colors::dim);
    // The loop index counts from 0, but tube numbers, object names, pictures and prices count from
    // 1: i = 0 makes "TubeButton1" with picture "tube1" and tubePrice(1). The grid has 5 by 5
    // cells, so it holds at most 25 tubes, and kTubeOps needs an entry for every one of them.
    for (int i = 0; i < shell::kTubes; ++i) {
        vec2 mn, mx;
        cell(i, 5, 5, vec2(0), vec2(1), mn, mx, 0.02f);
        int price = MainMenu::tubePrice(i + 1);
        eng::Button& b = button(rt, "TubeButton" + std::to_string(i + 1), grid, mn, mx, std::to_string(i + 1),
                                colors::orange, "tube" + std::to_string(i + 1));
        // The ring shows the tube's look: its number sits small in the cell's corner, its price on a dark
        // plate across the ring's foot.
        auto* number = b.gameObject().child(0)->get<eng::UiRect>();
        // Child 0 is the button's own caption, so it has to be taken by index before anything
        // relies on a different child order. The new anchors confine it to the left 30% and the
        // top 36% of the cell.
        number->anchorMin = vec2(0.0f, 0.64f);
        number->anchorMax = vec2(0.3f, 1.0f);
        // Drawn over the button: a translucent glow that keeps the number readable.
        panel(rt, "Highlight", b.gameObject(), vec2(-0.06f), vec2(1.06f), vec4(1.0f, 0.95f, 0.2f, 0.4f), false, "highlight");
        // The second argument of priceText is true for the first tube only, which sets its text
        // apart from that of the tubes with a price to pay. ShopMarks keeps the label so that the
        // text can change later.
        eng::Text& cost = label(rt, "Price", b.gameObject(), vec2(0.12f, 0.02f), vec2(0.88f, 0.3f),
                                menus::ShopMarks::priceText(price, i == 0), colors::yellow, 0.8f);
        auto* plate = cost.gameObject().get<eng::UiRect>();
        plate->color = vec4(0.04f, 0.07f, 0.16f, 0.8f);
        plate->corner = 0.5f;
        // Prices and marks are added in loop order, so entry i of both lists belongs to tube i +
        // 1. Adding a button without both entries would shift every later one.
        marks->tubePrices.push_back(&cost);
        marks->tubeMarks.push_back(&ridingMark(b.gameObject(), vec2(0.7f, 0.66f), vec2(1.0f, 1.0f)));
        // One tap reaches three handlers. The first two receive the tapped button's object, on the
        // menu and on the animation caller; the third is the menu operation for this particular
        // tube number.
        b.click(menu, "btnclick", b.gameObject())
            .click(caller, "onbtnClicked", b.gameObject())
            .click(menu, MainMenu::kTubeOps[i]);
    }
    shopRow(tubePage, "", "PurchaseTube", "levelselection", menu.BuyBtn, menu.Selectbtn);
    button(rt, "BackButton", tubePage, vec2(0.02f, 0.02f), vec2(0.18f, 0.14f), "Back", colors::red)
        .click(menu, "TubeSelectionBack")
        .click(menu, "Offbtn");
    // An almost transparent button without a caption serves as a touch area beside the grid. Press
    // and release go to the turning script as a pair; without the release handler it would not
    // learn that the finger has lifted.
    eng::Button& spin = button(rt, "TurnArea", tubePage, vec2(0.56f, 0.18f), vec2(0.98f, 0.84f), "", vec4(1, 1, 1, 0.05f), "");
    spin.down(turn, "pointer_down").up(turn, "pointer_up");
    // The notice is a dim sheet over the whole page with a card in its middle. It starts hidden,
    // and its OK button calls the menu, which holds the sheet in EnoughCash_pnl.
    GameObject& cash = panel(rt, "EnoughCash_pnl", tubePage, vec2(0), vec2(1), colors::dim, false);
    GameObject& cashCard = panel(rt, "Card", cash, vec2(0.3f, 0.3f), vec2(0.7f, 0.7f), colors::card);
    label(rt, "Text", cashCard, vec2(0.05f, 0.5f), vec2(0.95f, 0.9f), "Not enough coins yet. Ride to earn more!", colors::ink, 0.35f);
    button(rt, "OkButton", cashCard, vec2(0.3f, 0.08f), vec2(0.7f, 0.4f), "OK", colors::green).click(menu, "EnoughCashOk");
    menu.EnoughCash_pnl = &cash;
}

// Builds the rider page hidden, with three fixed rows instead of a grid. It writes into the marks
// object without checking it, so tubePage must have created that first.
void MenuBuilder::characterPage() {
    MainMenu& menu = *this->menu;
    GameObject& charPage = panel(rt, "Char_Selection", *cv, vec2(0), vec2(1), vec4(0, 0, 0, 0), false);
    charPage.add<promotion::CharSelectionAds>();
    menu.Char_Selection = &charPage;
    label(rt, "Title", charPage, vec2(0.02f, 0.88f), vec2(0.5f, 0.98f), "Pick your rider", colors::white, 0.8f);
    const char* charOps[3] = {"characterone", "charactertwo", "characterthree"};
    marks->charCoins = &coinBar(charPage, "CharCoinLabel");
    // Riders count from 1, and each row sits 0.2 lower than the one before: rider 1 spans 0.7 to
    // 0.84, rider 2 0.5 to 0.64, rider 3 0.3 to 0.44. The operation is read at c - 1 but the
    // colour at c, so kModeColors needs at least four entries.
    for (int c = 1; c <= 3; ++c) {
        int price = MainMenu::charPrice(c);
        eng::Button& b = button(rt, "CharacterButton" + std::to_string(c), charPage,
                                vec2(0.04f, 0.7f - 0.2f * static_cast<float>(c - 1)),
                                vec2(0.4f, 0.84f - 0.2f * static_cast<float>(c - 1)), "Rider " + std::to_string(c),
                                kModeColors[c], "rider" + std::to_string(c));
        b.click(menu, charOps[c - 1]);
        // The name on the left, the price (or "Owned") on a dark plate on the right, the mark past it.
        auto* name = b.gameObject().child(0)->get<eng::UiRect>();
        // The three parts of the row must not overlap: the name ends at 0.5, the price plate runs
        // from 0.52 to 0.84, and the riding mark starts at 0.86.
        name->anchorMin = vec2(0.04f, 0.1f);
        name->anchorMax = vec2(0.5f, 0.9f);
        eng::Text& cost = label(rt, "Price", b.gameObject(), vec2(0.52f, 0.2f), vec2(0.84f, 0.8f),
                                menus::ShopMarks::priceText(price, c == 1), colors::yellow, 0.6f);
        auto* plate = cost.gameObject().get<eng::UiRect>();
        plate->color = vec4(0.04f, 0.07f, 0.16f, 0.8f);
        plate->corner = 0.5f;
        // As on the tube page, entry c - 1 of both lists belongs to rider c, so the two must grow
        // together.
        marks->charPrices.push_back(&cost);
        marks->charMarks.push_back(&ridingMark(b.gameObject(), vec2(0.86f, 0.2f), vec2(0.98f, 0.8f)));
    }
    shopRow(charPage, "_char", "PurchaseChar", "char_selection", menu.BuyBtn_char, menu.Selectbtn_char);
    button(rt, "BackButton", charPage, vec2(0.02f, 0.02f), vec2(0.18f, 0.14f), "Back", colors::red)
        .click(menu, "CharSelectionBack");
    // Unlike the tube page's notice, this one is only a card, with no dim sheet and no button of
    // its own. The menu shows and hides it through EnoughCash_pnl_char.
    GameObject& cashC = panel(rt, "EnoughCash_pnl_char", charPage, vec2(0.3f, 0.35f), vec2(0.7f, 0.65f), colors::card, false);
    label(rt, "Text", cashC, vec2(0.05f, 0.2f), vec2(0.95f, 0.8f), "Not enough coins yet. Ride to earn more!", colors::ink, 0.35f);
    menu.EnoughCash_pnl_char = &cashC;
}

}  // namespace scenes
