// The gameplay scenes: build index 2 (Classic and Race), 3 (Boat and Dolphin), 4 (Modern) and 5 "MyGamePlay".
// Each is the shared gameplay set (scenes/gameplay_common.h) plus its level roots. Scene notes are in the
// README's "Gameplay scenes" section.
#include <array>
#include <filesystem>
#include <functional>

#include "engine/runtime.h"
#include "menus/my_level_pick.h"
#include "menus/showcase.h"
#include "ride/ChangeControl.h"
#include "ride/FailPauseComp.h"
#include "ride/GameManagerSlide.h"
#include "ride/PlayerController.h"
#include "ride/levelsScript_Race_multi.h"
#include "ride/ride_report.h"
#include "ride/scene_composition.h"
#include "scenes/gameplay_common.h"
#include "scenes/hud.h"
#include "scenes/level_file.h"
#include "scenes/scenes.h"
#include "shell/keys.h"
#include "shell/names.h"
#include "track/gamecontroller.h"
#include "scenes/track_pieces.h"

namespace scenes {

using namespace ride;   // the ride's scripts that these scenes carry

namespace {

// The level to play in `mode`, from the saved counter (0 when it names no level of the mode).
int savedLevel(eng::Runtime& rt, int mode, int count) {
    const shell::ModeInfo* info = shell::modeInfo(mode);
    if (!info) return 0;
    int level = shell::get(rt, info->levelCounter);
    return level >= 1 && level <= count ? level : 0;
}

// The scene builds the course of the level to be played; the other entries of a mode's list are empty roots
// with a start mark (the level manager activates entries by position, the rider reads their starts).
eng::GameObject& placeholder(Gameplay& g, eng::GameObject& holder, const std::string& name) {
    eng::GameObject& root = g.rt.create(name, &holder);
    g.rt.create(shell::names::Start, &root);
    root.setActive(false);
    return root;
}

LevelData loadOrFallback(eng::Runtime& rt, int mode, int level) {
    try {
        return loadBundledLevel(mode, level);
    } catch (const LevelError& e) {
        return fallbackLevel(rt, e.what());
    }
}

std::vector<eng::Ref<eng::GameObject>> refs(const std::vector<eng::GameObject*>& v) {
    return {v.begin(), v.end()};
}

// A mode's level roots under `holder`: the saved level from its file, the others empty.
std::vector<eng::GameObject*> modeLevels(Gameplay& g, eng::GameObject& holder, int mode, const std::string& prefix,
                                         bool playing, const std::function<void(LevelSetup&, int)>& shape) {
    std::vector<eng::GameObject*> roots;
    int count = bundledLevelCount(mode);
    int chosen = playing ? savedLevel(g.rt, mode, count) : 0;
    for (int k = 1; k <= count; ++k) {
        std::string name = prefix + std::to_string(k);
        if (k != chosen) {
            roots.push_back(&placeholder(g, holder, name));
            continue;
        }
        LevelData data = loadOrFallback(g.rt, mode, k);
        LevelSetup s;
        s.name = name;
        s.data = &data;
        shape(s, k);
        roots.push_back(&addLevel(g, holder, s));
    }
    return roots;
}

// Every Classic and Race level waits for its start button under gamecontroller: the time scale stays at 0.0001 and the
// gameplay interface hidden until START. The start button goes to gamecontroller alone; the rider starts when
// gamecontroller shows the gameplay interface (at once in levels 1 to 10, at the end of the presentation in
// levels 11 to 14), and its control choice comes 3 seconds after that. The presentation rig's riders race on
// the level's own slide; the rider's model is hidden until the presented riders have been shown.
void addStartController(Gameplay& g, const std::vector<eng::GameObject*>& roots) {
    eng::Runtime& rt = g.rt;
    eng::GameObject& world = rt.create("ChallengeLevels");
    eng::GameObject* play = g.canvas->find("GameplayUI");
    scenes::pieces::ChallengeInputs in;
    in.world = &world;
    in.canvas = g.canvas;
    in.gameplay = play;
    in.rider = g.rider.root->find(shell::names::Model);
    in.riderShown = in.rider;
    // In the challenge levels the rider keeps one look (the look button goes) and keeps its pose button.
    in.rotateButton0 = play->find("LookButton")->get<eng::Button>();
    in.rotateButton1 = play->find("PoseButton")->get<eng::Button>();
    in.level = shell::get(rt, shell::keys::Mode) == 2 ? 0 : shell::get(rt, shell::keys::level);   // Race: no opening
    if (in.level >= 1 && size_t(in.level) <= roots.size())
        if (eng::GameObject* slide = roots[size_t(in.level - 1)]->find("Slide")) in.path = slide->get<eng::SplinePath>();
    scenes::pieces::ChallengeRig rig = scenes::pieces::challengeRig(in);
    auto& ride = play->add<RideStartOnShow>();
    ride.control = g.rider.cc;
    ride.rider = g.rider.pc;
    ride.opponent = g.composition->get<OpponentStart>();
    eng::GameObject* start = g.canvas->find("HUD/StartButton");
    start->get<eng::Button>()->click(ride, "waitForRide").click(*rig.controller, "startbtnclick");
    rig.controller->startBtn = start;
    rig.startButton->setParent(rig.root);   // its own button is not used here
    // A challenge level is a race against the racers it shows at its start.
    if (in.level >= 11 && in.level <= 14) {
        g.finishPlace->race = true;
        for (eng::GameObject* racer : rig.root->find("Racing")->children()) g.finishPlace->opponents.push_back(racer);
    }
}

// The dolphin's four looks, hidden, one of which is shown in place of the plain model.
std::array<eng::GameObject*, 4> dolphinLooks(Gameplay& g) {
    g.rider.dolphin->removeComponent("Material");
    std::array<eng::GameObject*, 4> looks{};
    for (int i = 0; i < 4; ++i) {
        eng::GameObject& d = g.rt.create("Dlphn" + std::to_string(i + 1), g.rider.dolphin);
        auto& m = d.add<eng::MeshRenderer>();
        m.mesh = "dolphin";
        m.variant = i + 1;
        m.size = {1.0f, 1.0f, 2.6f};
        d.setActive(false);
        looks[size_t(i)] = &d;
    }
    return looks;
}

// In a boat or on a dolphin the pose button takes the skate button's place, nearer the thumb.
void poseWhereSkateWas(Gameplay& g) {
    auto* pose = g.canvas->find("GameplayUI/PoseButton")->get<eng::UiRect>();
    pose->anchorMin = hud::kSkate.min;
    pose->anchorMax = hud::kSkate.max;
}

// A level file of My levels that rides in a boat or on a dolphin: that vehicle shows in place of the tubes,
// without the skate button, as in the Boat and Dolphin modes; the dolphin's look follows the level's number.
void rideInVehicle(Gameplay& g, const std::string& vehicle, int level) {
    if (vehicle == "boat") {
        g.rider.boat->setActive(true);
    } else if (vehicle == "dolphin") {
        g.rider.dolphin->setActive(true);
        dolphinLooks(g)[size_t(std::max(0, level - 1) % 4)]->setActive(true);
    } else {
        return;
    }
    g.rider.root->find(std::string(shell::names::Model) + "/Tubes")->setActive(false);
    g.canvas->find("GameplayUI/StyleButton")->setActive(false);
    poseWhereSkateWas(g);
}

}  // namespace

// Classic and Race share this scene and the level manager's one list; it holds the courses of the saved mode.
// Classic levels other than 10 finish at the rider's "finishLine" (ride coins plus 500, "levelcomplete" jumps
// to the level); level 10 and every Race level finish through the level manager's "Complete" (completion
// counter + 1, 500 on Next). Every level starts under gamecontroller; Classic levels 11 to 14 open with its
// presentation.
void buildGameplay(eng::Runtime& rt) {
    int mode = shell::get(rt, shell::keys::Mode);
    bool race = mode == 2;
    GameplayOptions opt;
    opt.riderFinish = true;
    opt.analytics = true;
    opt.startController = true;
    Gameplay g = beginGameplay(rt, opt);
    std::vector<eng::GameObject*> roots = modeLevels(g, *g.levels, race ? 2 : 1, "Level", true,
                                                     [&](LevelSetup& s, int k) {
                                                         bool shared = !race && k != 10;
                                                         s.finish = FinishKinds{shared, true};
                                                     });
    g.gm->Levels = refs(roots);
    finishGameplay(g, {1});
    g.finishPlace->race = race;
    addStartController(g, roots);
}

// Boat and Dolphin: one set of level roots each; both finish through the level manager.
void buildGameplayBoat(eng::Runtime& rt) {
    GameplayOptions opt;
    opt.analytics = true;
    opt.boatAndDolphin = true;
    Gameplay g = beginGameplay(rt, opt);
    eng::GameObject& boats = rt.create("BoatLevels", g.levels);
    eng::GameObject& dolphins = rt.create("DolphinLevels", g.levels);
    int mode = shell::get(rt, shell::keys::Mode);
    auto plain = [](LevelSetup&, int) {};
    g.gm->Levels = refs(modeLevels(g, boats, 3, "BoatLevel", mode != 4, plain));
    g.gm->Levels_Dolphin = refs(modeLevels(g, dolphins, 4, "DolphinLevel", mode == 4, plain));

    // The rider sits in the boat or on the dolphin here: the tubes, and the skate button that swaps the tube
    // for a skateboard, are only shown in the other modes.
    auto& tubesOnly = g.composition->add<ModeOnly>();
    tubesOnly.modes = {0, 1, 2, 5, 6};
    tubesOnly.objects = {g.rider.root->find("Model/Tubes")};

    // The dolphin's look follows the level number: one of four models replaces the plain one.
    auto& colors = g.rider.dolphin->add<menus::DolphinColors>();
    const std::array<eng::GameObject*, 4> looks = dolphinLooks(g);
    colors.Dlphn1 = looks[0];
    colors.Dlphn2 = looks[1];
    colors.Dlphn3 = looks[2];
    colors.Dlphn4 = looks[3];
    finishGameplay(g, {});
    tubesOnly.objects.push_back(g.canvas->find("GameplayUI/StyleButton"));
    poseWhereSkateWas(g);
}

// Modern: races on three slides side by side, with the intro camera until the start button.
void buildGameplayModern(eng::Runtime& rt) {
    GameplayOptions opt;
    opt.introCamera = true;
    Gameplay g = beginGameplay(rt, opt);
    std::vector<eng::GameObject*> roots;
    int chosen = savedLevel(rt, 5, bundledLevelCount(5));
    for (int k = 1; k <= bundledLevelCount(5); ++k) {
        std::string name = "ModernLevel" + std::to_string(k);
        if (k != chosen) {
            roots.push_back(&placeholder(g, *g.levels, name));
            continue;
        }
        LevelData data = loadOrFallback(rt, 5, k);
        roots.push_back(&addRaceLevel(g, *g.levels, name, data));
        // The intro camera frames the three riders where the race script puts them.
        const RaceStart* row = raceStartFor(k);
        if (eng::GameObject* lane = roots.back()->find("multislides/Lane2/Slide"))
            scenes::pieces::frameStart(*g.introCamera, {lane->get<eng::SplinePath>(), row ? row->player : 0, 0, 0},
                                      *g.rider.root, 11, 6);
    }
    g.gm->LevelsModernn = refs(roots);
    g.gm->Levels = refs(roots);   // only its length matters in this scene: it bounds the level activation
    finishGameplay(g, {});
    g.finishPlace->race = true;
}

// A test ride from the slide maker pays nothing and records nothing: no coins, balloons or silver rings, no
// completion, no interstitial; the end panels, once shown, send the player back (through the menu) to the maker.
namespace {
void makeTrialRide(eng::Runtime& rt, GameManagerSlide& gm) {
    gm.trial = true;
    for (RidePays* p : rt.findAll<RidePays>()) p->paid = true;
    for (PlayerController* pc : rt.findAll<PlayerController>()) pc->trial = true;
    for (ChangeControl* cc : rt.findAll<ChangeControl>()) cc->trial = true;
    for (FailPauseComp* f : rt.findAll<FailPauseComp>()) f->interstitial = false;
    auto& end = gm.gameObject().add<TrialEnd>();
    for (CompleteReport* c : rt.findAll<CompleteReport>()) end.panels.push_back(&c->gameObject());
    for (FailReport* f : rt.findAll<FailReport>()) end.panels.push_back(&f->gameObject());
}
}  // namespace

// My levels: the bundled ones, then the player's own files; finish through the level manager; the tube is
// drawn at random, unless the file rides in a boat or on a dolphin. The level ridden is the file the menu's button named (by file, not by place in the list),
// else the entry at "Mylevel". A file that has gone or turned bad since the menu sends the player back to the
// My levels page, which says why.
void buildMyGamePlay(eng::Runtime& rt) {
    MyLevelCatalogue cat = myLevels();
    const int saved = shell::get(rt, shell::keys::Mylevel);
    const menus::MyLevelChoice& pick = menus::MyLevelPick::chosen;
    std::string file;
    if (pick.level == saved && saved >= 1 && !pick.file.empty()) file = pick.file;
    else if (saved >= 1 && size_t(saved) <= cat.levels.size()) file = cat.levels[size_t(saved - 1)].path;
    LevelData data;
    if (!file.empty()) {
        try {
            data = loadMyLevel(file, "levels/" + std::filesystem::path(file).filename().string());
        } catch (const LevelError& err) {
            menus::MyLevelPick::problem = err.what();
            rt.log.write(std::string("My levels: ") + err.what() + "; back to the My levels page");
            // The menu opens the My levels page and raises the level counter by one, as after Next.
            shell::set(rt, shell::keys::Mylevel, saved - 1);
            shell::set(rt, shell::keys::selectionopen, 0);
            shell::set(rt, shell::keys::myselectionopen, 1);
            rt.loadScene("Main Menu");   // asked for while building: replaces this scene at once
            return;
        }
    }
    GameplayOptions opt;
    const bool trial = pick.fromMaker && file == pick.file;
    opt.randomTube = !trial;   // the maker's rides are in the player's own tube
    Gameplay g = beginGameplay(rt, opt);
    const int chosen = file.empty() ? 0 : saved;
    const int count = std::max(int(cat.levels.size()), chosen);
    std::vector<eng::GameObject*> roots;
    for (int k = 1; k <= count; ++k) {
        std::string name = "MyLevel" + std::to_string(k);
        if (k != chosen) {
            roots.push_back(&placeholder(g, *g.levels, name));
            continue;
        }
        LevelSetup s;
        s.name = name;
        s.data = &data;
        roots.push_back(&addLevel(g, *g.levels, s));
    }
    g.gm->Levels = refs(roots);
    finishGameplay(g, {});
    if (chosen >= 1) rideInVehicle(g, data.vehicle, chosen);
    if (trial) makeTrialRide(rt, *g.gm);
    // One of the player's own files keeps its completion by file.
    if (chosen >= 1 && isUserLevel(file)) {
        auto& done = roots[size_t(chosen - 1)]->add<menus::MyLevelDone>();
        done.CongratsScreen = g.gm->CongratsScreen;
        done.file = std::filesystem::path(file).filename().string();
    }
}

}  // namespace scenes
