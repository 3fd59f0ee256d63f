/*
 * Runs the menu scene by switching page objects on and off and writing the player's choices to the
 * preference store. At start it opens level buttons from the completion counters, then shows
 * either the main page or the level page that the return codes ask for. Going forward, the path is
 * main page, tube shop, character shop, mode selection, level page, LoadingPanel. The shops keep
 * no separate selection: the display object that is active tells the purchase and select methods
 * which item is meant. Tubes and characters are numbered from 1 but their objects from 0, so the
 * shop code shifts by one.
 */
#include "menus/MainMenu.h"
#include "menus/my_level_pick.h"

#include <stdexcept>
#include <string>

#include "engine/reflect_impl.h"
#include "ride/ride_flags.h"
#include "shell/keys.h"

namespace menus {

namespace keys = shell::keys;
using eng::Canvas;

namespace {

// Indexed by tube number minus 1, so tube 4 costs kTubePrices[3] = 1000. The size is written out,
// so an entry left off the end would compile and become a price of 0.
constexpr int kTubePrices[25] = {0,    500,  700,  1000, 1300, 1500, 1800, 2300, 2600, 3300, 3800, 4500, 4800,
                                 5000, 5500, 5800, 6000, 6500, 6600, 7200, 8200, 8600, 9000, 9500, 10000};

using TubeField = eng::Ref<eng::GameObject> MainMenu::*;
// Member pointers rather than objects: they are the same for every menu and are applied with
// this->*. Entry i is the display of tube i + 1, in step with the prices.
constexpr TubeField kTubeFields[25] = {
    &MainMenu::tube0,  &MainMenu::tube1,  &MainMenu::tube2,  &MainMenu::tube3,  &MainMenu::tube4,
    &MainMenu::tube5,  &MainMenu::tube6,  &MainMenu::tube7,  &MainMenu::tube8,  &MainMenu::tube9,
    &MainMenu::tube10, &MainMenu::tube11, &MainMenu::tube12, &MainMenu::tube13, &MainMenu::tube14,
    &MainMenu::tube15, &MainMenu::tube16, &MainMenu::tube17, &MainMenu::tube18, &MainMenu::tube19,
    &MainMenu::tube20, &MainMenu::tube21, &MainMenu::tube22, &MainMenu::tube23, &MainMenu::tube24};

using TubeOp = void (MainMenu::*)();
// Must keep the same order as kTubeOps, because registration pairs the two by index. A swapped
// entry would compile and bind a name to another tube's operation.
constexpr TubeOp kTubeFns[25] = {
    &MainMenu::tubezero,       &MainMenu::tubeone,       &MainMenu::tubetwo,        &MainMenu::tubethree,
    &MainMenu::tubefour,       &MainMenu::tubefive,      &MainMenu::tubesix,        &MainMenu::tubeseven,
    &MainMenu::tubeEight,      &MainMenu::tubeNine,      &MainMenu::tubeTen,        &MainMenu::tubeEleven,
    &MainMenu::tubeTwelve,     &MainMenu::tubeThirteen,  &MainMenu::tubeFourteen,   &MainMenu::tubeFifteen,
    &MainMenu::tubeSixteen,    &MainMenu::tubeSeventeen, &MainMenu::tubeEighteen,   &MainMenu::tubeNineteen,
    &MainMenu::tubeTwenty,     &MainMenu::tubeTwentyone, &MainMenu::tubeTwentytwo,  &MainMenu::tubeTwentythree,
    &MainMenu::tubeTwentyfour};

// The highlight child of a tube button.
eng::GameObject& highlightOf(const eng::Ref<eng::GameObject>& button) {
    // The highlight is found by position, so reordering a tube button's children in the scene
    // changes which object is lit. Throwing here lets the callers use the result without a null
    // test.
    eng::GameObject* h = button->child(1);
    if (!h) throw eng::MissingRef(&button, "the tube button has no highlight child at index 1");
    return *h;
}

}  // namespace

// Public, unlike the two tables above, so code outside this file can look up a button's operation
// by tube number minus 1.
const char* const MainMenu::kTubeOps[25] = {
    "tubezero",    "tubeone",       "tubetwo",      "tubethree",    "tubefour",      "tubefive",   "tubesix",
    "tubeseven",   "tubeEight",     "tubeNine",     "tubeTen",      "tubeEleven",    "tubeTwelve", "tubeThirteen",
    "tubeFourteen", "tubeFifteen",  "tubeSixteen",  "tubeSeventeen", "tubeEighteen", "tubeNineteen", "tubeTwenty",
    "tubeTwentyone", "tubeTwentytwo", "tubeTwentythree", "tubeTwentyfour"};

// The registered names are plain strings that the compiler does not compare with the members.
// Renaming a member leaves its registered name as it was.
ENG_REFLECT(MainMenu, r) {
    r.field("_canvasmode", &MainMenu::_canvasmode);
    r.field("MainPage", &MainMenu::MainPage);
    r.field("MainButtons", &MainMenu::MainButtons);
    r.field("QuitPanel", &MainMenu::QuitPanel);
    r.field("Shop_pnl", &MainMenu::Shop_pnl);
    r.field("LoadingPanel", &MainMenu::LoadingPanel);
    r.field("ModeSelection", &MainMenu::ModeSelection);
    r.field("ModeLevel", &MainMenu::ModeLevel);
    r.field("LevelSelection", &MainMenu::LevelSelection);
    r.field("LevelSelection2", &MainMenu::LevelSelection2);
    r.field("LevelSelection3", &MainMenu::LevelSelection3);
    r.field("LevelSelection4", &MainMenu::LevelSelection4);
    r.field("LevelSelection5", &MainMenu::LevelSelection5);
    r.field("LevelSelection6", &MainMenu::LevelSelection6);
    r.field("levels", &MainMenu::levels);
    r.field("levels2", &MainMenu::levels2);
    r.field("levels3", &MainMenu::levels3);
    r.field("levels4", &MainMenu::levels4);
    r.field("levels5", &MainMenu::levels5);
    r.field("levels6", &MainMenu::levels6);
    r.field("coin", &MainMenu::coin);
    r.field("menucoins", &MainMenu::menucoins);
    r.field("Tubecoin", &MainMenu::Tubecoin);
    r.field("balloon", &MainMenu::balloon);
    r.field("soundOn", &MainMenu::soundOn);
    r.field("soundOff", &MainMenu::soundOff);
    r.field("cube3", &MainMenu::cube3);
    r.field("rateUsUrl", &MainMenu::rateUsUrl);
    r.field("moreGamesUrl", &MainMenu::moreGamesUrl);
    r.field("Tube_Selection", &MainMenu::Tube_Selection);
    static const char* const tubeNames[25] = {"tube0",  "tube1",  "tube2",  "tube3",  "tube4",  "tube5",  "tube6",
                                              "tube7",  "tube8",  "tube9",  "tube10", "tube11", "tube12", "tube13",
                                              "tube14", "tube15", "tube16", "tube17", "tube18", "tube19", "tube20",
                                              "tube21", "tube22", "tube23", "tube24"};
    // tubeNames and kTubeFields run in parallel, so index 6 registers tube6 under "tube6".
    for (int i = 0; i < 25; ++i) r.field(tubeNames[i], kTubeFields[i]);
    r.field("BuyBtn", &MainMenu::BuyBtn);
    r.field("Selectbtn", &MainMenu::Selectbtn);
    r.field("EnoughCash_pnl", &MainMenu::EnoughCash_pnl);
    r.field("Temp_CurrentTube", &MainMenu::Temp_CurrentTube);
    r.field("Temp_LastTube1", &MainMenu::Temp_LastTube1);
    r.field("Char_Selection", &MainMenu::Char_Selection);
    r.field("char0", &MainMenu::char0);
    r.field("char1", &MainMenu::char1);
    r.field("char2", &MainMenu::char2);
    r.field("BuyBtn_char", &MainMenu::BuyBtn_char);
    r.field("Selectbtn_char", &MainMenu::Selectbtn_char);
    r.field("EnoughCash_pnl_char", &MainMenu::EnoughCash_pnl_char);
    r.field("esc", &MainMenu::esc);
    r.field("isQuit", &MainMenu::isQuit);

    r.op("PlayBtn", &MainMenu::PlayBtn);
    r.op("ShopBtn", &MainMenu::ShopBtn);
    r.op("ShopBackBtn", &MainMenu::ShopBackBtn);
    r.op("quitbtn", &MainMenu::quitbtn);
    r.op("yes", &MainMenu::yes);
    r.op("No", &MainMenu::No);
    r.op("Mode_Slection", &MainMenu::Mode_Slection);
    r.op("ModeBack", &MainMenu::ModeBack);
    r.op("back_tomode", &MainMenu::back_tomode);
    r.op("BackToMenuPage", &MainMenu::BackToMenuPage);
    r.op("menuu", &MainMenu::menuu);
    r.op("select_mode", &MainMenu::select_mode);
    r.op("BacktoLevelPage", &MainMenu::BacktoLevelPage);
    r.op("GamePlay", &MainMenu::GamePlay);
    r.op("soundOnButtonMethod", &MainMenu::soundOnButtonMethod);
    r.op("soundOffButtonMethod", &MainMenu::soundOffButtonMethod);
    r.op("rateus", &MainMenu::rateus);
    r.op("moregames", &MainMenu::moregames);
    r.op("coinshow", &MainMenu::coinshow);

    // Registers all 25 tube operations by index: kTubeOps[1] "tubeone" goes with kTubeFns[1],
    // which shows tube 2.
    for (int i = 0; i < 25; ++i) r.op(kTubeOps[i], kTubeFns[i]);
    r.op("btnclick", &MainMenu::btnclick);
    r.op("BtnEffects", &MainMenu::BtnEffects);
    r.op("Offbtn", &MainMenu::Offbtn);
    r.op("PurchaseTube", &MainMenu::PurchaseTube);
    r.op("elsedata", &MainMenu::elsedata);
    r.op("EnoughCashOk", &MainMenu::EnoughCashOk);
    r.op("levelselection", &MainMenu::levelselection);
    r.op("TubeSelectionBack", &MainMenu::TubeSelectionBack);
    r.op("AllTubeFalse", &MainMenu::AllTubeFalse);

    r.op("characterone", &MainMenu::characterone);
    r.op("charactertwo", &MainMenu::charactertwo);
    r.op("characterthree", &MainMenu::characterthree);
    r.op("PurchaseChar", &MainMenu::PurchaseChar);
    r.op("Ok_btn", &MainMenu::Ok_btn);
    r.op("char_selection", &MainMenu::char_selection);
    r.op("CharSelectionBack", &MainMenu::CharSelectionBack);

    r.op("ClassicLevels", &MainMenu::ClassicLevels);
    r.op("Level_Selection_Race", &MainMenu::Level_Selection_Race);
    r.op("Level_Selection_boat", &MainMenu::Level_Selection_boat);
    r.op("Level_Selection_Dolphin", &MainMenu::Level_Selection_Dolphin);
    r.op("Level_Selection_Modern", &MainMenu::Level_Selection_Modern);
    r.op("MyLevels", &MainMenu::MyLevels);
    r.op("modetwolevels", &MainMenu::modetwolevels);
}

// The range test comes before the lookup, so 0 and 26 give -1 instead of reading outside the
// table.
int MainMenu::tubePrice(int tube) { return tube >= 1 && tube <= 25 ? kTubePrices[tube - 1] : -1; }

// Character 1 is free and is shown by char0; 2 and 3 are shown by char1 and char2. PurchaseChar
// passes only 2 or 3, so it never has to handle the -1.
int MainMenu::charPrice(int character) {
    switch (character) {
        case 1: return 0;
        case 2: return 4000;
        case 3: return 6000;
        default: return -1;
    }
}

// Returns by reference, so the empty result has to outlive the call; one static object serves
// every index out of range.
const MainMenu::Obj& MainMenu::tubeDisplay(int index) const {
    static const Obj none;
    if (index < 0 || index >= 25) return none;
    return this->*kTubeFields[index];
}

// Throws instead of returning a shared empty reference, because the caller may assign through the
// result.
MainMenu::Obj& MainMenu::tubeDisplay(int index) {
    if (index < 0 || index >= 25) throw std::out_of_range("no tube display " + std::to_string(index));
    return this->*kTubeFields[index];
}

// ---- start-up and every frame

void MainMenu::awake() {
    // Both lines only read and log the counters; the unlocking itself happens in start.
    rt().log.write("Level complete ki value:" + std::to_string(shell::get(rt(), keys::levelcomplete)));
    rt().log.write("Level complete race ki value:" + std::to_string(shell::get(rt(), keys::levelcomplete2)));
}

void MainMenu::start() {
    rt().setTimeScale(1);
    // A static flag outlives the scene that set it, so it is cleared each time the menu starts.
    ride::RideFlags::touchFail = false;
    unlock(levels, shell::get(rt(), keys::levelcomplete));
    // The My levels buttons are opened here only when the saved mode is 6; otherwise Mode_Slection
    // opens them when their page is chosen.
    if (shell::get(rt(), keys::Mode) == 6) unlockMyLevels();
    unlock(levels2, shell::get(rt(), keys::levelcomplete2));
    unlock(levels3, shell::get(rt(), keys::levelcomplete3));
    unlock(levels4, shell::get(rt(), keys::levelcomplete4));
    unlock(levels5, shell::get(rt(), keys::levelcomplete5));
    // Runs after the unlocking, so the page it shows already has its buttons in their final state.
    openReturnPage();
    applySavedSound();
}

// The My levels buttons: the bundled ones by the completion counter; the player's own files are always open
// (MyLevelPick on the same object).
void MainMenu::unlockMyLevels() {
    unlock(levels6, shell::get(rt(), keys::Mylevelcomplete));
    // Without a MyLevelPick on this object the buttons opened by the counter are all there is.
    const auto* pick = gameObject().get<MyLevelPick>();
    if (!pick) return;
    // This pass only adds open buttons. With a counter of 1 and a player's file at index 4,
    // buttons 0 and 1 open by the counter and button 4 by its file. A missing Button component is
    // passed over here, while unlock throws.
    for (size_t i = 0; i < levels6.size(); ++i)
        if (pick->openByFile(i))
            if (auto* b = eng::at(levels6, static_cast<long>(i))->get<eng::Button>()) b->interactable = true;
}

void MainMenu::unlock(const Objs& buttons, int completed) {
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Button i opens once i levels are completed: a counter of 0 opens only the first button,
        // and 2 opens indexes 0 to 2. Later buttons are skipped rather than disabled, so they keep
        // the state the scene gave them.
        if (completed < static_cast<long>(i)) continue;
        auto* b = eng::at(buttons, static_cast<long>(i))->get<eng::Button>();
        // Reached only for buttons that should open; a locked one without a Button component goes
        // unnoticed until the counter gets that far.
        if (!b) throw eng::MissingRef(&buttons, "a level button object has no button");
        b->interactable = true;
    }
}

// Picks the first page from the stored return codes. selectionopen is 1 or 7 to 10 for the first
// five level pages, and myselectionopen is a separate flag for the sixth.
void MainMenu::openReturnPage() {
    int code = shell::get(rt(), keys::selectionopen);
    // Besides showing the page, this moves that mode's stored level on by one. For code 8 with
    // levelboat at 3, LevelSelection3 opens and levelboat becomes 4.
    auto open = [&](Obj& page, shell::IntKey counter) {
        MainPage->setActive(false);
        page->setActive(true);
        shell::add(rt(), counter, 1);
    };
    // The order matters when both codes are set: selectionopen 1 wins over myselectionopen, which
    // in turn wins over codes 7 to 10. Any other code falls through to the main page.
    if (code == 1) open(LevelSelection, keys::level);
    else if (shell::get(rt(), keys::myselectionopen) == 1) open(LevelSelection6, keys::Mylevel);
    else if (code == 7) open(LevelSelection2, keys::levelrace);
    else if (code == 8) open(LevelSelection3, keys::levelboat);
    else if (code == 9) open(LevelSelection4, keys::levelDolphin);
    else if (code == 10) open(LevelSelection5, keys::levelModern);
    else MainPage->setActive(true);
}

// Looks the source up on each call and throws if cube3 has none, so callers can use the reference
// directly.
eng::AudioSource& MainMenu::music() {
    auto* src = cube3->get<eng::AudioSource>();
    if (!src) throw eng::MissingRef(&cube3, "no audio source on cube3");
    return *src;
}

// The saved sound switch: "off" starts the menu silent with the sound-off button showing; "on" or never set
// keeps the scene's own state (music playing, sound-on button showing).
void MainMenu::applySavedSound() {
    bool off = shell::get(rt(), keys::isVolume) == "off";
    // Assigned for both settings, so a mute still set in the runtime is lifted when the saved
    // value is not "off".
    rt().audioMuted = off;
    if (!off) return;
    soundOn->setActive(false);
    soundOff->setActive(true);
    music().stop();
}

void MainMenu::update() {
    // The labels are rewritten every frame from the store, so a purchase only has to save the new
    // balance. Absent labels are skipped.
    for (auto* label : {&coin, &menucoins, &Tubecoin})
        if (auto* t = label->get()) t->setText(shell::countText(rt(), keys::coinscore));
    // Escape toggles the dialog. The old value of isQuit decides the direction: false opens the
    // panel and hides the main buttons, true goes through No, which undoes both.
    if (rt().input.keyDown(eng::Key::Escape) && esc) {
        bool was = isQuit;
        isQuit = !was;
        if (was) {
            No();
        } else {
            QuitPanel->setActive(true);
            MainButtons->setActive(false);
        }
    }
}

// ---- pages

void MainMenu::PlayBtn() {
    MainPage->setActive(false);
    Tube_Selection->setActive(true);
    tube0->setActive(true);
}

void MainMenu::ShopBtn() {
    Shop_pnl->setActive(true);
    MainPage->setActive(false);
}

void MainMenu::ShopBackBtn() {
    Shop_pnl->setActive(false);
    MainPage->setActive(true);
}

void MainMenu::quitbtn() {
    // Leaves MainButtons and isQuit untouched, unlike opening with Escape.
    if (!QuitPanel->activeSelf()) QuitPanel->setActive(true);
}

void MainMenu::yes() { rt().quit(); }

// Serves both the panel's own button and a second Escape, so it clears isQuit itself; otherwise
// the next Escape would try to close a closed dialog.
void MainMenu::No() {
    MainButtons->setActive(true);
    QuitPanel->setActive(false);
    isQuit = false;
}

void MainMenu::Mode_Slection(int mode) {
    // Pointers, so the chosen page is the member itself. The order fixes the mode numbers: mode 3
    // is pages[2], LevelSelection3.
    Obj* pages[] = {&LevelSelection, &LevelSelection2, &LevelSelection3,
                    &LevelSelection4, &LevelSelection5, &LevelSelection6};
    // Checked before anything is stored, so a number outside 1 to 6 changes neither the saved mode
    // nor the pages.
    if (mode < 1 || mode > 6) return;
    shell::set(rt(), keys::Mode, mode);
    ModeSelection->setActive(false);
    (*pages[mode - 1])->setActive(true);
    // The My levels buttons also open when their page is chosen, not only when the menu starts in that mode,
    // so that a first visit finds level 1 (and what "Mylevelcomplete" opened) playable.
    if (mode == 6) unlockMyLevels();
}

void MainMenu::ModeBack() { ModeSelection->setActive(false); }

void MainMenu::back_tomode() {
    ModeSelection->setActive(true);
    for (Obj* p : {&LevelSelection, &LevelSelection2, &LevelSelection3, &LevelSelection4, &LevelSelection5,
                   &LevelSelection6})
        (*p)->setActive(false);
}

// Leads back to the character page with char0 showing, not to MainPage.
void MainMenu::BackToMenuPage() {
    esc = false;
    ModeSelection->setActive(false);
    Char_Selection->setActive(true);
    char0->setActive(true);
    for (Obj* p : {&LevelSelection, &LevelSelection2, &LevelSelection3, &LevelSelection4, &LevelSelection5})
        (*p)->setActive(false);
    isQuit = false;
    // With both return codes at 0, the next start of the menu opens the main page instead of a
    // level page.
    shell::set(rt(), keys::selectionopen, 0);
    shell::set(rt(), keys::myselectionopen, 0);
}

void MainMenu::menuu() {
    ModeLevel->setActive(false);
    MainPage->setActive(true);
    shell::set(rt(), keys::selectionopen, 0);
    shell::set(rt(), keys::myselectionopen, 0);
}

// Only 0 leads to a page; any other value just closes ModeLevel.
void MainMenu::select_mode(int level) {
    ModeLevel->setActive(false);
    if (level == 0) LevelSelection->setActive(true);
}

void MainMenu::BacktoLevelPage() {
    esc = false;
    LevelSelection->setActive(true);
}

void MainMenu::GamePlay() {
    LoadingPanel->setActive(true);
    esc = false;
    MainPage->setActive(false);
}

// Named after the button that is pressed, not the result: pressing the sound-on button turns the
// sound off. The choice is saved, so applySavedSound repeats it at the next start.
void MainMenu::soundOnButtonMethod() {
    shell::set(rt(), keys::isVolume, "off");
    soundOn->setActive(false);
    soundOff->setActive(true);
    rt().audioMuted = true;
    music().stop();
}

void MainMenu::soundOffButtonMethod() {
    shell::set(rt(), keys::isVolume, "on");
    soundOn->setActive(true);
    soundOff->setActive(false);
    rt().audioMuted = false;
    music().play();
}

void MainMenu::rateus() {
    if (rateUsUrl.empty()) rt().log.write("MainMenu: no store address for the game's page");
    else rt().urls.open(rateUsUrl);
}

void MainMenu::moregames() {
    if (moreGamesUrl.empty()) rt().log.write("MainMenu: no store address for the developer page");
    else rt().urls.open(moreGamesUrl);
}

void MainMenu::coinshow() {
    for (auto* label : {&coin, &menucoins})   // the coin labels may be absent
        if (auto* t = label->get()) t->setText(shell::countText(rt(), keys::coinscore));
    // The balloon count is refreshed only here, not every frame, and its label is not tested for
    // absence, so the scene has to supply it.
    balloon->setText(shell::countText(rt(), keys::balloonscore));
}

// ---- tube shop

void MainMenu::showTube(int tube) {
    // tube runs from 2 to 25; tube 1 has its own operation because it needs no ownership record.
    shell::IntKey key = shell::tubeOwned(tube);
    // Exactly one of the two buttons shows for a stored 0 or 1. Any other stored value leaves both
    // as they were.
    if (shell::get(rt(), key) == 0) {
        BuyBtn->setActive(true);
        Selectbtn->setActive(false);
    } else if (shell::get(rt(), key) == 1) {
        BuyBtn->setActive(false);
        Selectbtn->setActive(true);
    }
    BtnEffects();
    // BtnEffects dims the last button after lighting the current one. For tube 7 the highlight is
    // set again, so it ends lit even if both are the same button.
    if (tube == 7) highlightOf(Temp_CurrentTube).setActive(true);
    // Index tube - 1 is the one left active, so PurchaseTube and levelselection can find the tube
    // again.
    for (int i = 0; i < 25; ++i) tubeDisplay(i)->setActive(i == tube - 1);
}

void MainMenu::tubezero() {
    BtnEffects();
    for (int i = 0; i < 25; ++i) tubeDisplay(i)->setActive(i == 0);
    // Tube 1 costs nothing, so it can be selected without looking up ownership.
    BuyBtn->setActive(false);
    Selectbtn->setActive(true);
}

// The operation names count from zero and showTube from one: tubeone shows tube 2, whose object is
// tube1 and whose price is 500.
void MainMenu::tubeone() { showTube(2); }
void MainMenu::tubetwo() { showTube(3); }
void MainMenu::tubethree() { showTube(4); }
void MainMenu::tubefour() { showTube(5); }
void MainMenu::tubefive() { showTube(6); }
void MainMenu::tubesix() { showTube(7); }
void MainMenu::tubeseven() { showTube(8); }
void MainMenu::tubeEight() { showTube(9); }
void MainMenu::tubeNine() { showTube(10); }
void MainMenu::tubeTen() { showTube(11); }
void MainMenu::tubeEleven() { showTube(12); }
void MainMenu::tubeTwelve() { showTube(13); }
void MainMenu::tubeThirteen() { showTube(14); }
void MainMenu::tubeFourteen() { showTube(15); }
void MainMenu::tubeFifteen() { showTube(16); }
void MainMenu::tubeSixteen() { showTube(17); }
void MainMenu::tubeSeventeen() { showTube(18); }
void MainMenu::tubeEighteen() { showTube(19); }
void MainMenu::tubeNineteen() { showTube(20); }
void MainMenu::tubeTwenty() { showTube(21); }
void MainMenu::tubeTwentyone() { showTube(22); }
void MainMenu::tubeTwentytwo() { showTube(23); }
void MainMenu::tubeTwentythree() { showTube(24); }
void MainMenu::tubeTwentyfour() { showTube(25); }

// Has to run before the tube operation of the same press, since BtnEffects lights whatever is
// recorded here.
void MainMenu::btnclick(eng::GameObject* pressed) { Temp_CurrentTube = pressed; }

void MainMenu::BtnEffects() {
    highlightOf(Temp_CurrentTube).setActive(true);
    // Empty until a first button has been recorded, so there is nothing to dim then.
    if (Temp_LastTube1) highlightOf(Temp_LastTube1).setActive(false);
    Temp_LastTube1 = Temp_CurrentTube;
}

// Records the button without touching any highlight; the next BtnEffects will dim it.
void MainMenu::Offbtn() { Temp_LastTube1 = Temp_CurrentTube; }

// Buys the tube on display. With tube3 showing, tube is 4 and the price 1000, so a balance of 1200
// becomes 200 and tube 4 is marked owned.
void MainMenu::PurchaseTube() {
    int tube = 0;
    // Starts at 1 because tube 1 is free. activeInHierarchy also requires the parents to be
    // active, so a display under a hidden page does not count.
    for (int i = 1; i < 25 && !tube; ++i)
        if (tubeDisplay(i)->activeInHierarchy()) tube = i + 1;
    if (!tube) return;
    int price = tubePrice(tube);
    int balance = shell::get(rt(), keys::coinscore);
    // A balance equal to the price is enough and leaves 0. When it falls short, nothing is stored.
    if (balance < price) {
        elsedata();
        return;
    }
    shell::set(rt(), keys::coinscore, balance - price);
    BuyBtn->setActive(false);
    Selectbtn->setActive(true);
    shell::set(rt(), shell::tubeOwned(tube), 1);
}

// Changes the canvas mode along with the panel, so it needs EnoughCashOk afterwards to restore
// camera mode; char_selection restores it too.
void MainMenu::elsedata() {
    EnoughCash_pnl->setActive(true);
    _canvasmode->renderMode = Canvas::RenderMode::Overlay;
}

void MainMenu::EnoughCashOk() {
    EnoughCash_pnl->setActive(false);
    _canvasmode->renderMode = Canvas::RenderMode::Camera;
}

void MainMenu::levelselection() {
    // The shown tube has to be found before AllTubeFalse below clears every display.
    int shown = -1;
    for (int i = 0; i < 25 && shown < 0; ++i)
        if (tubeDisplay(i)->activeSelf()) shown = i;
    // An unowned tube is not saved, so the earlier SelectTube stays in force, and the player still
    // moves on to the character page.
    if (shown == 0) shell::set(rt(), keys::SelectTube, 1);
    else if (shown > 0 && shell::get(rt(), shell::tubeOwned(shown + 1)) == 1) shell::set(rt(), keys::SelectTube, shown + 1);
    esc = false;
    MainPage->setActive(false);
    Tube_Selection->setActive(false);
    AllTubeFalse();
    Char_Selection->setActive(true);
    char0->setActive(true);
}

void MainMenu::TubeSelectionBack() {
    MainPage->setActive(true);
    Tube_Selection->setActive(false);
    AllTubeFalse();
}

// Clears each display's own flag, not just the page's. levelselection takes the first display with
// that flag set, so one left on could be mistaken for the choice.
void MainMenu::AllTubeFalse() {
    for (int i = 0; i < 25; ++i) tubeDisplay(i)->setActive(false);
}

// ---- character shop

void MainMenu::characterone() {
    BuyBtn_char->setActive(false);
    Selectbtn_char->setActive(true);
    char0->setActive(true);
    char1->setActive(false);
    char2->setActive(false);
}

// Expects 2 or 3, as its two callers pass; character 1 is free and handled by characterone.
void MainMenu::showChar(int character) {
    char0->setActive(false);
    char1->setActive(character == 2);
    char2->setActive(character == 3);
    // The ownership keys follow the object numbers: Char1 belongs to character 2 and Char2 to
    // character 3.
    shell::IntKey key = character == 2 ? keys::Char1 : keys::Char2;
    if (shell::get(rt(), key) == 0) {
        BuyBtn_char->setActive(true);
        Selectbtn_char->setActive(false);
    } else if (shell::get(rt(), key) == 1) {
        BuyBtn_char->setActive(false);
        Selectbtn_char->setActive(true);
    }
}

void MainMenu::charactertwo() { showChar(2); }
void MainMenu::characterthree() { showChar(3); }

void MainMenu::PurchaseChar() {
    // Both variables get their real values in whichever branch finds a character; with neither
    // showing, the method returns before they are used.
    int price;
    shell::IntKey key{""};
    if (char1->activeInHierarchy()) {
        price = charPrice(2);
        key = keys::Char1;
    } else if (char2->activeInHierarchy()) {
        price = charPrice(3);
        key = keys::Char2;
    } else {
        return;
    }
    int balance = shell::get(rt(), keys::coinscore);
    if (balance < price) {
        EnoughCash_pnl_char->setActive(true);
        // Starts the timed hiding straight away, so the notice closes without a press.
        Ok_btn();
        return;
    }
    shell::set(rt(), keys::coinscore, balance - price);
    BuyBtn_char->setActive(false);
    Selectbtn_char->setActive(true);
    shell::set(rt(), key, 1);
}

void MainMenu::Ok_btn() { startSequence("Ok_btn", HideCashPanelChar()); }

// A coroutine: it pauses at the wait while the menu keeps running, then hides the panel.
eng::Task MainMenu::HideCashPanelChar() {
    co_await eng::wait(1.5);
    EnoughCash_pnl_char->setActive(false);
}

void MainMenu::char_selection() {
    // The active flags are read before they are cleared below. A character that is not owned
    // leaves SelectChar unchanged, but mode selection opens all the same.
    if (char0->activeSelf()) shell::set(rt(), keys::SelectChar, 1);
    else if (char1->activeSelf()) {
        if (shell::get(rt(), keys::Char1) == 1) shell::set(rt(), keys::SelectChar, 2);
    } else if (char2->activeSelf()) {
        if (shell::get(rt(), keys::Char2) == 1) shell::set(rt(), keys::SelectChar, 3);
    }
    Char_Selection->setActive(false);
    char0->setActive(false);
    char1->setActive(false);
    char2->setActive(false);
    ModeSelection->setActive(true);
    _canvasmode->renderMode = Canvas::RenderMode::Camera;
}

void MainMenu::CharSelectionBack() {
    Tube_Selection->setActive(true);
    tube0->setActive(true);
    Char_Selection->setActive(false);
    char0->setActive(false);
    char1->setActive(false);
    char2->setActive(false);
    // Puts the buttons back to the state that suits char0, which is the character shown when this
    // page opens again.
    BuyBtn_char->setActive(false);
    Selectbtn_char->setActive(true);
}

// ---- level selection

void MainMenu::ClassicLevels(int lvls) {
    LoadingPanel->setActive(true);
    esc = false;
    MainPage->setActive(false);
    // Each mode stores its level under its own key, so choosing here does not disturb the level
    // saved for another mode.
    shell::set(rt(), keys::level, lvls);
    LevelSelection->setActive(false);
}

void MainMenu::MyLevels(int lvls) {
    LoadingPanel->setActive(true);
    esc = false;
    MainPage->setActive(false);
    shell::set(rt(), keys::Mylevel, lvls);
    LevelSelection6->setActive(false);
}

namespace {
// Shared ending for the race, boat, dolphin and modern pages: save the level in that mode's
// counter, swap the page for LoadingPanel and switch off the back key's dialog.
void pickLevel(MainMenu& m, shell::IntKey counter, int level, MainMenu::Obj& page) {
    shell::set(m.rt(), counter, level);
    page->setActive(false);
    m.LoadingPanel->setActive(true);
    m.esc = false;
    m.MainPage->setActive(false);
}
}  // namespace

// In these four methods the parameter levels is a single level number and hides the member vector
// of the same name.
void MainMenu::Level_Selection_Race(int levels) { pickLevel(*this, keys::levelrace, levels, LevelSelection2); }
void MainMenu::Level_Selection_boat(int levels) { pickLevel(*this, keys::levelboat, levels, LevelSelection3); }
void MainMenu::Level_Selection_Dolphin(int levels) { pickLevel(*this, keys::levelDolphin, levels, LevelSelection4); }
void MainMenu::Level_Selection_Modern(int levels) { pickLevel(*this, keys::levelModern, levels, LevelSelection5); }

// Writes the same key as ClassicLevels but leaves the main page and the level page as they are.
void MainMenu::modetwolevels(int level) {
    shell::set(rt(), keys::level, level);
    rt().log.write("levelnum" + std::to_string(shell::get(rt(), keys::level)));
    LoadingPanel->setActive(true);
    esc = false;
}

}  // namespace menus
