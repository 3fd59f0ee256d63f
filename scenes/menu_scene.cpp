// The menu scene (build index 1, "Main Menu"): one MainMenu script on "MenuManager" drives every page.
// Layout: "Canvas" (camera render mode) holds the pages, each starting hidden except MainPage; the tube
// and character displays are 3D models in front of "Main Camera"; "MenuMusic" plays the menu music.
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

namespace {

const char* const kModeOps[6] = {"ClassicLevels",           "Level_Selection_Race",   "Level_Selection_boat",
                                 "Level_Selection_Dolphin", "Level_Selection_Modern", "MyLevels"};

// A level page: a grid of level buttons, all starting not usable (the menu unlocks them at start).
GameObject& levelPage(eng::Runtime& rt, GameObject& cv, MainMenu& menu, int mode, int count,
                      const std::vector<std::string>* names, std::vector<MainMenu::Obj>& out,
                      const std::vector<std::string>* tags = nullptr) {
    const shell::ModeInfo* info = shell::modeInfo(mode);
    GameObject& page = panel(rt, info->levelPage, cv, vec2(0), vec2(1), colors::sky, false);
    label(rt, "Title", page, vec2(0.2f, 0.84f), vec2(0.8f, 0.97f), mode == 6 ? std::string(info->name) : std::string(info->name) + " levels", colors::white, 0.8f);
    auto& locks = page.add<menus::LevelLocks>();
    // Named levels get wider buttons, so that their names read at the size of the other pages' labels.
    int cols = names ? (count > 9 ? 4 : 3) : count > 10 ? 7 : 5;
    int rows = count <= 0 ? 1 : (count + cols - 1) / cols;
    for (int i = 0; i < count; ++i) {
        vec2 mn, mx;
        cell(i, cols, rows < 2 ? 2 : rows, vec2(0.08f, 0.2f), vec2(0.92f, 0.8f), mn, mx, 0.03f);
        std::string text = names ? (*names)[static_cast<size_t>(i)] : std::to_string(i + 1);
        eng::Button& b = button(rt, "Level" + std::to_string(i + 1), page, mn, mx, text, kModeColors[mode - 1]);
        b.interactable = false;
        b.click(menu, kModeOps[mode - 1], i + 1);
        if (tags && size_t(i) < tags->size() && !(*tags)[size_t(i)].empty())   // small, under the name
            label(rt, "Tag", b.gameObject(), vec2(0.1f, 0.04f), vec2(0.9f, 0.27f), (*tags)[size_t(i)], colors::white, 0.75f);
        out.push_back(&b.gameObject());
        // Over a level that cannot be played yet (drawn dimmed): a padlock, and a tap on it says what opens it.
        GameObject& lock = rect(rt, "Lock" + std::to_string(i + 1), page, mn, mx);
        panel(rt, "Padlock", lock, vec2(0.7f, 0.64f), vec2(0.97f, 0.97f), colors::yellow, true, "lock");
        lock.add<eng::Button>().click(locks, "lockedTap", i + 1);
        locks.buttons.push_back(&b.gameObject());
        locks.locks.push_back(&lock);
    }
    GameObject& note = rect(rt, "LockNote", page, vec2(0.25f, 0.03f), vec2(0.75f, 0.14f), vec4(0.04f, 0.07f, 0.16f, 0.85f), 0.3f);
    locks.noteText = &textOn(note, "", 0.45f);
    locks.note = &note;
    note.setActive(false);
    button(rt, "BackButton", page, vec2(0.02f, 0.02f), vec2(0.18f, 0.14f), "Back", colors::red).click(menu, "back_tomode");
    return page;
}

// Makes one display model for the showroom, with a spin clip and switched off. The caller stores
// it in a MainMenu field, through which it can be shown. The Animator is part of the bargain:
// menuScript fetches it again to slow the riders.
GameObject& showModel(eng::Runtime& rt, const std::string& name, GameObject& parent, const std::string& mesh,
                      int variant, vec3 size) {
    GameObject& o = rt.create(name, &parent);
    auto& m = o.add<eng::MeshRenderer>();
    m.mesh = mesh;
    m.variant = variant;
    m.size = size;
    o.add<eng::Animator>().clip = "spin";
    o.setActive(false);
    return o;
}

}  // namespace

// Camera, light, music and the 3D showroom.
void MenuBuilder::showroom() {
    GameObject& cam = rt.create("Main Camera");
    cam.add<eng::Camera>().clearColor = colors::sky;
    cam.transform.localPosition = vec3(0, 1.5f, -8);
    GameObject& sun = rt.create("Sun");
    sun.add<eng::Light>().kind = eng::Light::Kind::Directional;
    sun.transform.setLocalEulerAngles(vec3(50, 30, 0));

    musicObj = &rt.create("MenuMusic");
    auto& music = musicObj->add<eng::AudioSource>();
    music.clip = "music_menu";
    music.loop = true;
    music.playOnAwake = true;
    music.play();

    // The showroom turns under the player's finger; carmodel locks its tilt while it is held.
    GameObject& showroom = rt.create("Showroom");
    showroom.tag = shell::tags::Player;
    showroom.transform.localPosition = vec3(2.6f, 1.0f, 0);
    auto& body = showroom.add<eng::Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    tubes = &rt.create("TubeDisplays", &showroom);
    tubes->transform.setLocalEulerAngles(vec3(-55, 0, 0));
    chars = &rt.create("CharacterDisplays", &showroom);
    chars->transform.localPosition = vec3(0, -1.5f, 0);
    chars->transform.setLocalEulerAngles(vec3(0, 180, 0));
}

// The menu script and the showroom's models it shows.
void MenuBuilder::menuScript() {
    manager = &rt.create("MenuManager");
    menu = &manager->add<MainMenu>();
    caller = &manager->add<menus::Animation_caller>();
    turn = &manager->add<menus::carmodel>();
    menu->cube3 = musicObj;
    menu->rateUsUrl = store.game;
    menu->moreGamesUrl = store.developer;
    for (int i = 0; i < shell::kTubes; ++i) {
        GameObject& t = showModel(rt, "tube" + std::to_string(i), *tubes, "torus", i + 1, vec3(2.2f, 0.7f, 2.2f));
        menu->tubeDisplay(i) = &t;
    }
    // The riders tall enough to read their faces, turning slowly.
    menu->char0 = &showModel(rt, "char0", *chars, "character", 1, vec3(1, 2.8f, 1));
    menu->char1 = &showModel(rt, "char1", *chars, "character", 2, vec3(1, 2.8f, 1));
    menu->char2 = &showModel(rt, "char2", *chars, "character", 3, vec3(1, 2.8f, 1));
    for (GameObject* c : {menu->char0.get(), menu->char1.get(), menu->char2.get()})
        c->get<eng::Animator>()->setFloat("speed", 0.35f);

    cv = &canvas(rt, "Canvas", eng::Canvas::RenderMode::Camera);
    menu->_canvasmode = cv->get<eng::Canvas>();
}

void MenuBuilder::mainPage() {
    MainMenu& menu = *this->menu;
    GameObject& main = panel(rt, "MainPage", *cv, vec2(0), vec2(1), vec4(0, 0, 0, 0));
    main.add<promotion::Mainpanal>();
    // Waves along the bottom that scroll for a few seconds each time the main page shows.
    GameObject& waves = panel(rt, "Waves", main, vec2(0, 0), vec2(1, 0.32f), vec4(0.1f, 0.5f, 0.9f, 0.8f), true, "water");
    auto& scroll = waves.add<eng::Animator>();
    scroll.clip = "scroll";
    main.add<menus::AnimScript>().ScrolAnim = &scroll;
    menu.MainPage = &main;
    label(rt, "Title", main, vec2(0.3f, 0.78f), vec2(0.7f, 0.97f), "Splash Ride", colors::white, 0.85f);
    menu.coin = &coinBar(main, "CoinLabel");

    buttons = &panel(rt, "MainButtons", main, vec2(0), vec2(1), vec4(0, 0, 0, 0));
    menu.MainButtons = buttons;
    // Play and Shop both sit about the middle, so that on another screen shape they stay together there.
    button(rt, "PlayButton", *buttons, vec2(0.38f, 0.495f), vec2(0.62f, 0.695f), "Play", colors::green).click(menu, "PlayBtn");
    button(rt, "ShopButton", *buttons, vec2(0.4f, 0.35f), vec2(0.6f, 0.47f), "Shop", colors::orange)
        .click(menu, "ShopBtn")
        .click(menu, "coinshow");
    button(rt, "RateButton", *buttons, vec2(0.56f, 0.02f), vec2(0.70f, 0.14f), "Rate us", colors::purple).click(menu, "rateus");
    button(rt, "MoreGamesButton", *buttons, vec2(0.71f, 0.02f), vec2(0.85f, 0.14f), "More games", colors::purple)
        .click(menu, "moregames");
    button(rt, "QuitButton", *buttons, vec2(0.86f, 0.02f), vec2(0.98f, 0.14f), "Quit", colors::red).click(menu, "quitbtn");
    eng::Button& on = button(rt, "soundOn", *buttons, vec2(0.02f, 0.86f), vec2(0.14f, 0.98f), "Sound on", colors::green, "sound_on");
    on.click(menu, "soundOnButtonMethod");
    eng::Button& off = button(rt, "soundOff", *buttons, vec2(0.02f, 0.86f), vec2(0.14f, 0.98f), "Sound off", colors::red, "sound_off");
    off.click(menu, "soundOffButtonMethod");
    off.gameObject().setActive(false);
    menu.soundOn = &on.gameObject();
    menu.soundOff = &off.gameObject();
}

void MenuBuilder::crossPromo() {
    MainMenu& menu = *this->menu;
    // Cross-promotion: four title cards, one at a time.
    GameObject& promo = panel(rt, "CrossPromo", *menu.MainPage, vec2(0.02f, 0.02f), vec2(0.3f, 0.3f), colors::card);
    auto& ads = promo.add<promotion::StaticAds>();
    GameObject* cards[4];
    for (int i = 0; i < 4; ++i) {
        std::string n = std::to_string(i + 1);
        // The title's poster, its name on a dark strip along the foot.
        eng::Button& b = button(rt, "AD" + n, promo, vec2(0.04f, 0.04f), vec2(0.96f, 0.96f), store.titles[size_t(i)],
                                colors::white, "promo" + n);
        GameObject& name = *b.gameObject().child(0);
        name.get<eng::UiRect>()->anchorMin = vec2(0.0f, 0.0f);
        name.get<eng::UiRect>()->anchorMax = vec2(1.0f, 0.26f);
        name.get<eng::UiRect>()->color = vec4(0.04f, 0.07f, 0.16f, 0.75f);
        name.get<eng::Text>()->size = 0.7f;
        if (store.titles[size_t(i)].empty()) name.setActive(false);
        b.click(ads, "StaticAd" + n);
        if (i > 0) b.gameObject().setActive(false);
        cards[i] = &b.gameObject();
    }
    ads.AD1 = cards[0];
    ads.AD2 = cards[1];
    ads.AD3 = cards[2];
    ads.AD4 = cards[3];
    ads.storeUrl1 = store.promoted[0];
    ads.storeUrl2 = store.promoted[1];
    ads.storeUrl3 = store.promoted[2];
    ads.storeUrl4 = store.promoted[3];
}

void MenuBuilder::modePage() {
    MainMenu& menu = *this->menu;
    GameObject& modes = panel(rt, "ModeSelection", *cv, vec2(0), vec2(1), colors::sky, false);
    menu.ModeSelection = &modes;
    label(rt, "Title", modes, vec2(0.2f, 0.84f), vec2(0.8f, 0.97f), "Choose a mode", colors::white, 0.8f);
    for (int m = 1; m <= 6; ++m) {
        vec2 mn, mx;
        cell(m - 1, 3, 2, vec2(0.1f, 0.22f), vec2(0.9f, 0.8f), mn, mx, 0.04f);
        static const char* const objNames[6] = {"ClassicMode", "RaceMode",   "BoatMode",
                                                "DolphinMode", "ModernMode", "MyLevelsMode"};
        button(rt, objNames[m - 1], modes, mn, mx, shell::modeInfo(m)->name, kModeColors[m - 1], "mode" + std::to_string(m))
            .click(menu, "Mode_Slection", m);
    }
    button(rt, "BackButton", modes, vec2(0.02f, 0.02f), vec2(0.18f, 0.14f), "Back", colors::red).click(menu, "BackToMenuPage");

    // A quick panel to the Classic page or home; no page opens it in the normal path.
    GameObject& modeLevel = panel(rt, "ModeLevel", *cv, vec2(0.3f, 0.3f), vec2(0.7f, 0.7f), colors::deep, false);
    menu.ModeLevel = &modeLevel;
    button(rt, "ClassicButton", modeLevel, vec2(0.1f, 0.55f), vec2(0.9f, 0.9f), "Classic levels", colors::orange)
        .click(menu, "select_mode", 0);
    button(rt, "HomeButton", modeLevel, vec2(0.1f, 0.1f), vec2(0.9f, 0.45f), "Home", colors::red).click(menu, "menuu");
}

void MenuBuilder::levelPages() {
    MainMenu& menu = *this->menu;
    std::vector<MainMenu::Obj>* arrays[6] = {&menu.levels, &menu.levels2, &menu.levels3,
                                             &menu.levels4, &menu.levels5, &menu.levels6};
    MainMenu::Obj* pages[6] = {&menu.LevelSelection, &menu.LevelSelection2, &menu.LevelSelection3,
                               &menu.LevelSelection4, &menu.LevelSelection5, &menu.LevelSelection6};
    for (int m = 1; m <= 6; ++m) {
        int count = m == 6 ? static_cast<int>(options.myLevels.size()) : shell::modeInfo(m)->levels;
        *pages[m - 1] = &levelPage(rt, *cv, menu, m, count, m == 6 ? &options.myLevels : nullptr, *arrays[m - 1],
                                    m == 6 ? &options.myLevelTags : nullptr);
    }
    // A My levels button also records its file, so that the ride loads that file whatever the list is by then.
    auto& pick = manager->add<menus::MyLevelPick>();
    pick.files = options.myLevelFiles;
    pick.custom = options.myLevelCustom;
    for (size_t i = 0; i < menu.levels6.size(); ++i)
        if (auto* b = menu.levels6[i]->get<eng::Button>()) b->click(pick, "choose", int(i) + 1);
    // The slide maker, to make a slide or to add one shared by a code.
    button(rt, "MakeSlide", *menu.LevelSelection6, vec2(0.81f, 0.86f), vec2(0.99f, 0.97f), "Make a slide", colors::green)
        .click(pick, "make");
    button(rt, "AddShared", *menu.LevelSelection6, vec2(0.01f, 0.86f), vec2(0.19f, 0.97f), "Add a shared slide", colors::purple)
        .click(pick, "addShared");
    // Level files of the player's that could not be used: each is named with what is wrong with it.
    if (!options.myLevelErrors.empty() || !options.myLevelProblem.empty()) {
        std::string note = options.myLevelProblem.empty() ? "" : "That level could not be ridden: " + options.myLevelProblem;
        if (!options.myLevelErrors.empty()) note += std::string(note.empty() ? "" : "\n") + "Some level files were left out:";
        for (const std::string& e : options.myLevelErrors) note += "\n" + e;
        for (const std::string& e : options.myLevelErrors) rt.log.write("My levels: left out " + e);
        label(rt, "LevelFileErrors", *menu.LevelSelection6, vec2(0.2f, 0.02f), vec2(0.98f, 0.18f), note, colors::ink, 0.25f);
    }
}

// The quit dialog, over the main page.
void MenuBuilder::quitDialog() {
    MainMenu& menu = *this->menu;
    GameObject& quit = panel(rt, "QuitPanel", *cv, vec2(0), vec2(1), colors::dim, false);
    menu.QuitPanel = &quit;
    quit.add<promotion::QuitStting>();
    quit.add<promotion::DISABLEALL>().controls = {buttons};
    GameObject& quitCard = panel(rt, "Card", quit, vec2(0.3f, 0.3f), vec2(0.7f, 0.7f), colors::card);
    label(rt, "Text", quitCard, vec2(0.05f, 0.55f), vec2(0.95f, 0.9f), "Leave Splash Ride?", colors::ink, 0.5f);
    button(rt, "YesButton", quitCard, vec2(0.08f, 0.1f), vec2(0.46f, 0.42f), "Yes", colors::red).click(menu, "yes");
    button(rt, "NoButton", quitCard, vec2(0.54f, 0.1f), vec2(0.92f, 0.42f), "No", colors::green).click(menu, "No");
    // Above the card: the main page's buttons along the bottom ("Rate us" among them) stay in sight.
    GameObject& banner = panel(rt, "QuitBanner", quit, vec2(0.3f, 0.74f), vec2(0.7f, 0.9f), colors::purple, false, "banner");
    banner.add<promotion::MediumBanner>();
    label(rt, "Text", banner, vec2(0.05f, 0.1f), vec2(0.95f, 0.9f), "Thanks for riding!", colors::white, 0.5f);
    quit.add<promotion::showpanel>().popup = &banner;
}

// The loading panel, over everything.
void MenuBuilder::loadingPanel() {
    MainMenu& menu = *this->menu;
    GameObject& loading = panel(rt, "LoadingPanel", *cv, vec2(0), vec2(1), colors::deep, false);
    menu.LoadingPanel = &loading;
    label(rt, "Title", loading, vec2(0.2f, 0.6f), vec2(0.8f, 0.8f), "Get ready to splash!", colors::white, 0.7f);
    LoadingBar bar = loadingBar(rt, loading, vec2(0.15f, 0.4f), vec2(0.85f, 0.5f), vec2(0.35f, 0.26f), vec2(0.65f, 0.38f));
    fillBar<shell::NewLOad>(loading, bar, 55);   // full in about 1.8 s
}

MenuOptions defaultMenuOptions() {
    MenuOptions o;
    MyLevelCatalogue cat = myLevels();
    for (const MyLevelEntry& e : cat.levels) {
        o.myLevels.push_back(e.title);
        o.myLevelFiles.push_back(e.path);
        o.myLevelCustom.push_back(e.custom);
        o.myLevelTags.push_back(e.custom ? "yours, " + e.vehicle : "");   // the player's own, and what it is ridden in
    }
    o.myLevelErrors = cat.errors;
    o.myLevelProblem = std::exchange(menus::MyLevelPick::problem, std::string());
    return o;
}

// The level folders are read again on each call, so files added since the last visit appear. The
// temporary options live until the build returns, which is as long as the builder needs them.
void buildMenu(eng::Runtime& rt) { buildMenuScene(rt, defaultMenuOptions()); }

void buildMenuScene(eng::Runtime& rt, const MenuOptions& options) {
    // Filled by position: the runtime, the options, then the store settings, read from the default
    // path when none is given. The remaining members start as null and are set by the steps below.
    MenuBuilder b{rt, options,
                  loadStoreConfig(options.storeConfigPath.empty() ? defaultStoreConfigPath() : options.storeConfigPath, rt.log)};
    // The order matters beyond drawing: showroom() makes the parents that menuScript() fills,
    // menuScript() makes the scripts the pages bind to, and mainPage() makes what crossPromo() and
    // quitDialog() attach to.
    b.showroom();
    b.menuScript();
    b.mainPage();
    b.crossPromo();
    b.shopPanel();
    b.tubePage();
    b.characterPage();
    b.modePage();
    b.levelPages();
    b.quitDialog();
    // Stays last so that the loading panel covers every page and dialog.
    b.loadingPanel();
}

}  // namespace scenes
