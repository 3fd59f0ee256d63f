// The menu scene's one script: pages and navigation, the quit dialog and back key, the sound switch, the
// balance labels, the store links, the tube shop, the character shop and level selection.
//
// Pages are scene objects shown by activating them. Buttons call the public operations below; every choice
// is written to the preference store when it is made. The menu never loads a scene itself: showing
// LoadingPanel starts its loading bar (shell::NewLOad), which opens the gameplay scene of the saved mode.
#pragma once
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/script.h"

namespace menus {

class MainMenu : public eng::Script {
    ENG_SCRIPT(MainMenu)
public:
    using Obj = eng::Ref<eng::GameObject>;
    using Objs = std::vector<Obj>;

    // ---- pages and panels
    eng::Ref<eng::Canvas> _canvasmode;   // camera render mode; overlay while EnoughCash_pnl shows
    Obj MainPage, MainButtons, QuitPanel, Shop_pnl, LoadingPanel, ModeSelection, ModeLevel;
    Obj LevelSelection, LevelSelection2, LevelSelection3, LevelSelection4, LevelSelection5, LevelSelection6;
    Objs levels, levels2, levels3, levels4, levels5, levels6;   // level buttons in level order
    eng::Ref<eng::Text> coin, menucoins, Tubecoin;              // balance labels; each may be absent
    eng::Ref<eng::Text> balloon;
    Obj soundOn, soundOff;
    Obj cube3;                                                  // carries the menu music's AudioSource
    std::string rateUsUrl, moreGamesUrl;                        // store pages, from the store configuration

    // ---- tube shop
    Obj Tube_Selection;
    Obj tube0, tube1, tube2, tube3, tube4, tube5, tube6, tube7, tube8, tube9, tube10, tube11, tube12, tube13,
        tube14, tube15, tube16, tube17, tube18, tube19, tube20, tube21, tube22, tube23, tube24;
    Obj BuyBtn, Selectbtn, EnoughCash_pnl;
    Obj Temp_CurrentTube, Temp_LastTube1;

    // ---- character shop
    Obj Char_Selection, char0, char1, char2, BuyBtn_char, Selectbtn_char, EnoughCash_pnl_char;

    // ---- state
    bool esc = true;      // the back key opens the quit dialog only while this is true
    bool isQuit = false;  // the quit dialog is open because of the back key

    static int tubePrice(int tube);   // coins for tube 1..25 (tube 1: 0); -1 outside
    static int charPrice(int character);

    void awake() override;
    void start() override;
    void update() override;

    // ---- pages (main menu)
    void PlayBtn();
    void ShopBtn();
    void ShopBackBtn();
    void quitbtn();
    void yes();
    void No();
    void Mode_Slection(int mode);
    void ModeBack();
    void back_tomode();
    void BackToMenuPage();
    void menuu();
    void select_mode(int level);
    void BacktoLevelPage();
    void GamePlay();
    void soundOnButtonMethod();
    void soundOffButtonMethod();
    void rateus();
    void moregames();
    void coinshow();

    // ---- tube shop
    void tubezero();
    void tubeone();
    void tubetwo();
    void tubethree();
    void tubefour();
    void tubefive();
    void tubesix();
    void tubeseven();
    void tubeEight();
    void tubeNine();
    void tubeTen();
    void tubeEleven();
    void tubeTwelve();
    void tubeThirteen();
    void tubeFourteen();
    void tubeFifteen();
    void tubeSixteen();
    void tubeSeventeen();
    void tubeEighteen();
    void tubeNineteen();
    void tubeTwenty();
    void tubeTwentyone();
    void tubeTwentytwo();
    void tubeTwentythree();
    void tubeTwentyfour();
    void btnclick(eng::GameObject* pressed);
    void BtnEffects();
    void Offbtn();
    void PurchaseTube();
    void elsedata();
    void EnoughCashOk();
    void levelselection();
    void TubeSelectionBack();
    void AllTubeFalse();

    // ---- character shop
    void characterone();
    void charactertwo();
    void characterthree();
    void PurchaseChar();
    void Ok_btn();
    void char_selection();
    void CharSelectionBack();

    // ---- level selection
    void ClassicLevels(int lvls);
    void Level_Selection_Race(int levels);
    void Level_Selection_boat(int levels);
    void Level_Selection_Dolphin(int levels);
    void Level_Selection_Modern(int levels);
    void MyLevels(int lvls);
    void modetwolevels(int level);

    const Obj& tubeDisplay(int index) const;   // tube0 .. tube24; an empty reference outside 0..24
    Obj& tubeDisplay(int index);               // for the scene builder; throws std::out_of_range outside 0..24
    static const char* const kTubeOps[25];      // the tube buttons' operations, tube 1 first

private:
    void showTube(int tube);                    // the common body of the tube operations for tubes 2..25
    void showChar(int character);               // charactertwo / characterthree
    void unlock(const Objs& buttons, int completed);
    void unlockMyLevels();
    void openReturnPage();
    void applySavedSound();
    eng::AudioSource& music();
    eng::Task HideCashPanelChar();
};

}  // namespace menus
