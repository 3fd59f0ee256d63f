// The menu scene's builder, shared by its files: menu_scene.cpp (the showroom, the main page, the mode and level
// pages, the dialogs) and menu_shop_pages.cpp (the tube and rider shops).
#pragma once
#include <string>

#include "menus/MainMenu.h"
#include "menus/shop_marks.h"
#include "menus/showcase.h"
#include "scenes/menu_scene.h"
#include "scenes/store_config.h"
#include "scenes/widgets.h"

namespace scenes {

using eng::GameObject;
using eng::vec2;
using menus::MainMenu;

// Each mode's colour on its buttons (the riders' buttons take the same colours).
inline const eng::vec4 kModeColors[6] = {widgets::colors::orange, widgets::colors::red,    widgets::colors::green,
                                         widgets::colors::purple, widgets::colors::yellow, widgets::colors::deep};

// The steps of buildMenuScene, in the order their objects are made (the order in which they draw and are
// dumped); what one step makes for a later one is kept here.
struct MenuBuilder {
    eng::Runtime& rt;
    const MenuOptions& options;
    StoreConfig store;
    GameObject* musicObj = nullptr;
    GameObject* tubes = nullptr;          // the showroom's tube displays
    GameObject* chars = nullptr;          // and its riders
    GameObject* manager = nullptr;
    MainMenu* menu = nullptr;
    menus::Animation_caller* caller = nullptr;
    menus::carmodel* turn = nullptr;
    GameObject* cv = nullptr;             // the pages' canvas
    GameObject* buttons = nullptr;        // the main page's buttons
    menus::ShopMarks* marks = nullptr;    // the shop pages' price labels and marks

    // Camera, light, music and the 3D showroom.
    void showroom();

    // The menu script and the showroom's models it shows.
    void menuScript();

    // The mark on the tube or rider the player rides: a white disc with a green tick, in a corner of its button.
    GameObject& ridingMark(GameObject& button, vec2 mn, vec2 mx);

    // A coin balance in a page's top right corner.
    eng::Text& coinBar(GameObject& page, const std::string& labelName);

    // The buttons along the bottom of a shop page: Buy (shown when a locked item is picked) and Select.
    void shopRow(GameObject& page, const std::string& suffix, const char* buyOp, const char* selectOp,
                 MainMenu::Obj& buyOut, MainMenu::Obj& selectOut);
    void mainPage();
    void crossPromo();
    void shopPanel();
    void tubePage();
    void characterPage();
    void modePage();
    void levelPages();

    // The quit dialog, over the main page.
    void quitDialog();

    // The loading panel, over everything.
    void loadingPanel();
};

}  // namespace scenes
