// The gameplay scenes: build index 2 (Classic and Race), 3 (Boat and Dolphin), 4 (Modern) and 5 "MyGamePlay".
// Each is the shared gameplay set (scenes/gameplay_common.h) plus its level roots. Scene notes are in the
// README's "Gameplay scenes" section.
#include "engine/runtime.h"
#include "menus/showcase.h"
#include "ride/GameManagerSlide.h"
#include "ride/scene_composition.h"
#include "scenes/gameplay_common.h"
#include "scenes/scenes.h"

namespace scenes {

namespace {

constexpr int kLevelsPerMode = 10;

// A course's shape and content grow a little with the level number.
CourseParams paramsFor(unsigned seedBase, int level) {
    CourseParams p;
    p.seed = seedBase * 100 + unsigned(level);
    p.length = 180 + 12.0f * float(level);
    p.drop = 35 + 2.0f * float(level);
    p.bend = 18 + 2.5f * float(level);
    p.coins = 20 + 2 * level;
    p.balloons = 3 + level / 3;
    p.hurdles = 1 + level / 4;
    p.barriers = 2 + level / 2;
    return p;
}

std::vector<eng::Ref<eng::GameObject>> refs(const std::vector<eng::GameObject*>& v) {
    return {v.begin(), v.end()};
}

}  // namespace

// Classic and Race share the level roots. Classic levels 1 to 9 finish at the rider's "finishLine" (ride coins
// plus 500, "levelcomplete" jumps to the level); level 10 and every Race level finish through the level
// manager's "Complete" (completion counter + 1, 500 on Next).
void buildGameplay(eng::Runtime& rt) {
    GameplayOptions opt;
    opt.riderFinish = true;
    opt.analytics = true;
    Gameplay g = beginGameplay(rt, opt);
    std::vector<eng::GameObject*> roots;
    for (int k = 1; k <= kLevelsPerMode; ++k) {
        LevelSpec s;
        s.name = "Level" + std::to_string(k);
        s.params = paramsFor(2, k);
        bool shared = k < 10;
        s.finish = FinishKinds{shared, true};
        s.riderCoins = shared;
        roots.push_back(&addLevel(g, *g.levels, s));
    }
    g.gm->Levels = refs(roots);
    finishGameplay(g, {1});
}

// Boat and Dolphin: one set of level roots each; both finish through the level manager.
void buildGameplayBoat(eng::Runtime& rt) {
    GameplayOptions opt;
    opt.analytics = true;
    opt.boatAndDolphin = true;
    Gameplay g = beginGameplay(rt, opt);
    eng::GameObject& boats = rt.create("BoatLevels", g.levels);
    eng::GameObject& dolphins = rt.create("DolphinLevels", g.levels);
    std::vector<eng::GameObject*> boatRoots, dolphinRoots;
    for (int k = 1; k <= kLevelsPerMode; ++k) {
        LevelSpec s;
        s.name = "BoatLevel" + std::to_string(k);
        s.params = paramsFor(3, k);
        s.params.skateboard = false;
        s.params.width = 7;
        boatRoots.push_back(&addLevel(g, boats, s));
        s.name = "DolphinLevel" + std::to_string(k);
        s.params = paramsFor(4, k);
        s.params.skateboard = false;
        s.params.width = 7;
        dolphinRoots.push_back(&addLevel(g, dolphins, s));
    }
    g.gm->Levels = refs(boatRoots);
    g.gm->Levels_Dolphin = refs(dolphinRoots);

    // The rider sits in the boat or on the dolphin here: the tubes are only shown in the other modes.
    auto& tubesOnly = g.composition->add<ModeOnly>();
    tubesOnly.modes = {0, 1, 2, 5, 6};
    tubesOnly.objects = {g.rider.root->find("Model/Tubes")};

    // The dolphin's look follows the level number.
    auto& colors = g.rider.dolphin->add<menus::DolphinColors>();
    eng::Ref<eng::GameObject>* looks[] = {&colors.Dlphn1, &colors.Dlphn2, &colors.Dlphn3, &colors.Dlphn4};
    for (int i = 0; i < 4; ++i) {
        eng::GameObject& d = rt.create("Dlphn" + std::to_string(i + 1), g.rider.dolphin);
        auto& m = d.add<eng::MeshRenderer>();
        m.mesh = "dolphin";
        m.variant = i + 1;
        m.size = {1.0f, 1.0f, 2.6f};
        d.setActive(false);
        *looks[i] = &d;
    }
    finishGameplay(g, {});
}

// Modern: races on three slides side by side, with the intro camera until the start button.
void buildGameplayModern(eng::Runtime& rt) {
    GameplayOptions opt;
    opt.introCamera = true;
    Gameplay g = beginGameplay(rt, opt);
    std::vector<eng::GameObject*> roots;
    for (int k = 1; k <= kLevelsPerMode; ++k) {
        CourseParams p = paramsFor(5, k);
        p.length = 320;   // the race start table places riders up to 61 % along the path
        p.skateboard = false;
        roots.push_back(&addRaceLevel(g, *g.levels, "ModernLevel" + std::to_string(k), p));
    }
    g.gm->LevelsModernn = refs(roots);
    g.gm->Levels = refs(roots);   // only its length matters in this scene: it bounds the level activation
    finishGameplay(g, {});
}

// My levels: finish through the level manager; the tube is drawn at random.
void buildMyGamePlay(eng::Runtime& rt) {
    GameplayOptions opt;
    opt.randomTube = true;
    Gameplay g = beginGameplay(rt, opt);
    std::vector<eng::GameObject*> roots;
    for (int k = 1; k <= kLevelsPerMode; ++k) {
        LevelSpec s;
        s.name = "MyLevel" + std::to_string(k);
        s.params = paramsFor(6, k);
        s.params.skateboard = false;   // the random tube stays on through the ride
        roots.push_back(&addLevel(g, *g.levels, s));
    }
    g.gm->Levels = refs(roots);
    finishGameplay(g, {});
}

}  // namespace scenes
