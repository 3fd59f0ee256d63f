// What every gameplay scene shares after its levels: the HUD, the in-ride buttons, the end panels, the
// tutorials, the sounds, the environment, the models and the analytics, wired to the ride's scripts.
#include "scenes/gameplay_common.h"

#include <algorithm>
#include <functional>

#include "engine/physics.h"
#include "engine/ui.h"
#include "menus/showcase.h"
#include "scenes/gameplay_parts.h"
#include "scenes/widgets.h"
#include "shell/names.h"
#include "track/steering.h"
#include "promotion/AnalyticsScript.h"
#include "ride/ChangeControl.h"
#include "ride/FailPauseComp.h"
#include "ride/GameManagerSlide.h"
#include "scenes/hud.h"
#include "scenes/scenery.h"
#include "ride/LevelsScripts.h"
#include "ride/PlayerController.h"
#include "ride/levelsScript_Race_multi.h"
#include "ride/ride_report.h"
#include "ride/scene_composition.h"
#include "shell/keys.h"
#include "track/cameras.h"
#include "track/falloff.h"
#include "track/gamecontroller.h"
#include "track/steering.h"
#include "scenes/track_pieces.h"

namespace scenes {

using namespace gameplay;

namespace {
// At the level-one stop the tutorial panel shows the rider from the front (CAMERACHAL wakes the camera and the
// question when the panel shows) and offers the lean buttons: "Yes" turns tilt steering off and shows them.
// The camera is a child of the panel, so that it goes with it.
void tutorialQuestion(Gameplay& g, GameObject& tutorial, const scenes::pieces::Steering& steer) {
    eng::Runtime& rt = g.rt;
    GameObject& cam = rt.create("TutorialCamera", &tutorial);
    cam.add<eng::Camera>().depth = 6;
    // The stop of the level built, however deep its mode nests its level roots (Boat's lie under BoatLevels).
    GameObject* stop = nullptr;
    std::function<void(GameObject&)> look = [&](GameObject& o) {
        for (GameObject* c : o.children()) {
            if (stop) return;
            if (c->name == "LevelOneStop") stop = c;
            else look(*c);
        }
    };
    look(*g.levels);
    if (stop) {
        eng::vec3 at = stop->transform.position();
        cam.transform.setPosition(at + stop->transform.forward() * 6.0f + vec3(0, 2.5f, 0));
        cam.transform.lookAt(at + vec3(0, 0.8f, 0));
    }
    cam.add<track::Lookatplayer>().player = g.rider.root;
    cam.setActive(false);
    GameObject& ask = rect(rt, "ControlsQuestion", tutorial, {0.3f, 0.12f}, {0.7f, 0.4f}, {0, 0, 0, 0.5f});
    label(rt, "Title", ask, {0.05f, 0.6f}, {0.95f, 0.95f}, "Steer with the lean buttons?");
    auto& chal = tutorial.add<track::CAMERACHAL>();
    chal.camera_ = &cam;
    chal.popups = &ask;
    chal.buttons = {steer.left, steer.right};
    flatButton(rt, "Yes", ask, {0.08f, 0.1f}, {0.46f, 0.5f}, "YES")
        .click(chal, "Select_control", 1)
        .click(*steer.chooser, "Select_control", 0);
    flatButton(rt, "No", ask, {0.54f, 0.1f}, {0.92f, 0.5f}, "NO").click(chal, "Select_control", 0);
    ask.setActive(false);
}

// The steps of finishGameplay, in the order their objects are made (which is the order in which they draw and
// are dumped). Each builds one part of what every gameplay scene shares and wires it to the scripts; what one
// step makes for a later one is kept here.
struct Finisher {
    Gameplay& g;
    eng::Runtime& rt;
    Rider& r;
    GameManagerSlide& gm;
    PlayerController& pc;
    ChangeControl& cc;
    GameObject* canvas = nullptr;
    GameObject* play = nullptr;           // the in-ride buttons' panel
    GameObject* riderModel = nullptr;
    GameObject* lose = nullptr;           // the rider's "Ouch!" banner
    GameObject* tiltTutorial = nullptr;
    FinishPlace* finishPlace = nullptr;   // the rider's place at its finish, for the completion panels
    EndPanels riderPanels{};
    scenes::pieces::Steering steer;

    explicit Finisher(Gameplay& game)
        : g(game), rt(game.rt), r(game.rider), gm(*game.gm), pc(*game.rider.pc), cc(*game.rider.cc) {}

    // The canvas and the HUD: counters, progress bar, start button, flash.
    void hud() {
        canvas = &rt.create("Canvas");
        canvas->add<eng::Canvas>();
        g.canvas = canvas;

        GameObject& hud = rect(rt, "HUD", *canvas, {0, 0}, {1, 1});
        hud::Counters counters = hud::counters(rt, hud);
        gm.CoinsText = counters.coins;
        gm.HealthText = counters.health;
        pc.countcoinText = counters.rideCoins;
        pc.countText = counters.balloons;
        pc.hurdleText = counters.lives;
        GameObject& progress = rect(rt, "Progress", hud, hud::kProgress.min, hud::kProgress.max, {1, 1, 1, 0.4f});
        auto& slider = progress.add<eng::Slider>();
        slider.maxValue = 1100;
        pc.pos = &slider;
        // Below the waiting rider, so that the rider and the slide ahead stay in view.
        eng::Button& start = flatButton(rt, "StartButton", hud, {0.36f, 0.08f}, {0.64f, 0.22f}, "START");
        auto& second = g.composition->add<OpponentStart>();
        second.opponent = g.enemy2;
        second.speed = 10;
        second.modes = {2, 3, 4};
        if (!g.opt.startController) start.click(cc, "startbtnclick").click(second, "go");
        start.click(pc, "flashoff");
        cc.startbtn = &start.gameObject();
        // A bright rim round the waiting view, its middle left clear.
        GameObject& flash = widgets::panel(rt, "Flash", hud, {0, 0}, {1, 1}, {1, 1, 1, 0.45f}, true, "glow");
        pc.flash = &flash;
    }

    // The in-ride buttons: the two pause buttons, boost, skate, pose and look.
    void rideButtons() {
        play = &rect(rt, "GameplayUI", *canvas, {0, 0}, {1, 1});
        GameObject& ui = *play;
        cc.GameplayUIPannal = play;
        pc.GamePlayButtons = play;
        eng::Button& pauseMgr = flatButton(rt, "PauseButton", ui, hud::kPause.min, hud::kPause.max, "II");
        pauseMgr.click(gm, "OnPausebtnClik");
        if (g.opt.riderFinish) {
            eng::Button& pauseRider = flatButton(rt, "RiderPauseButton", ui, hud::kPause.min, hud::kPause.max, "II");
            pauseRider.click(pc, "pause");
            g.riderOnly.push_back(&pauseRider.gameObject());
            g.managerOnly.push_back(&pauseMgr.gameObject());
        }
        eng::Button& race = flatButton(rt, "RaceButton", ui, hud::kBoost.min, hud::kBoost.max, "BOOST");
        race.down(cc, "SpeedBoostButton_Pressed").up(cc, "SpeedBoostButton_Released");
        race.gameObject().add<eng::PedalControl>();
        race.gameObject().setActive(false);
        gm.Racebtn = &race.gameObject();
        pc.racebutton = &race.gameObject();
        flatButton(rt, "StyleButton", ui, hud::kSkate.min, hud::kSkate.max, "SKATE").click(cc, "OnClickChange");
        eng::Button& pose = flatButton(rt, "PoseButton", ui, hud::kPose.min, hud::kPose.max, "POSE");
        pose.click(cc, "AnimChange");
        // The new pose plays from its start.
        for (GameObject* c : r.lying) pose.click(c->add<track::rebuild>(), "resetkr");
        cc.animbutton = &pose.gameObject();
        flatButton(rt, "LookButton", ui, hud::kLook.min, hud::kLook.max, "LOOK")
            .click(pc, "changeplayer")
            .click(pc, "falseparticle");
        ui.setActive(false);
    }

    // The lean buttons (rotationplayer leans the model and steers the vehicle controller), inside the in-ride panel
    // so that whatever hides that panel hides them too, and the control-choice panel, which the rider shows 3
    // seconds in as its `gameplay` entry 0; made before the panels below, which then draw over them.
    void steering() {
        riderModel = r.root->find(names::Model);
        steer = scenes::pieces::steering(*canvas, *r.root, *riderModel, play);
        steer.buttons->setActive(false);   // shown by the control choice
        pc.gameplay = {steer.choice};
        steer.choice->add<WaitForChoice>().start = cc.startbtn;
        // Until the ride starts, neither tilt nor keys nor the lean buttons move the rider off its line.
        g.composition->add<HoldAtStart>().rider = r.root;
    }

    // The rider's panels: banners during its 3.1-second sequences, then its end panels.
    void riderEndPanels() {
        GameObject& win = panel(rt, "WinBanner", *canvas, "Level complete!");
        lose = &panel(rt, "LoseBanner", *canvas, "Ouch!");
        finishPlace = g.finishPlace = &r.root->add<FinishPlace>();
        finishPlace->opponents = {g.enemy, g.enemy2};
        riderPanels = endPanels(rt, *canvas, pc, {"PausePanel", "CompletePanel", "FailPanel", "Well done!"},
                                {"resume", "restart", "home", "next"});
        pc.winpnl = &win;
        pc.losepnl = lose;
        pc.PausePanel = riderPanels.pause;
        pc.CompletePanel = riderPanels.complete;
        pc.FailPanel = riderPanels.fail;
        reports(riderPanels, false);
    }

    // The end panels' reports: what the ride paid and the place on completion, the reason on failure.
    void reports(const EndPanels& panels, bool manager) {
        auto& done = panels.complete->add<CompleteReport>();
        done.rider = &pc;
        done.finish = finishPlace;
        done.paidLabel = panels.complete->find("Paid")->get<eng::Text>();
        done.placeLabel = panels.complete->find("Place")->get<eng::Text>();
        done.rewardOnNext = manager;
        auto& failed = panels.fail->add<FailReport>();
        failed.rider = &pc;
        failed.reasonLabel = panels.fail->find("Reason")->get<eng::Text>();
        failed.health = manager;
    }

    void managerPanels() {
        GameObject& congrats = panel(rt, "CongratsScreen", *canvas, "Congratulations!");
        GameObject& loss = panel(rt, "LossScreen", *canvas, "Out of health!");
        EndPanels mgrPanels = endPanels(rt, *canvas, gm, {"Pause", "Complete", "Fail", "Level complete"},
                                        {"OnResumebtClik", "Restartgame", "OnHomebtnclikc", "OnNextbtnclick"});
        GameObject& loading = panel(rt, "Loading", *canvas, "Loading next level...");
        // The level manager's banners and panels leave the ride's buttons hidden behind them.
        for (GameObject* p : {&congrats, &loss, mgrPanels.pause, mgrPanels.complete, mgrPanels.fail})
            p->add<HidesRide>().ride = play;
        congrats.add<RidePays>().rider = &pc;   // the ride's coins and balloons, as the rider's own finish pays
        reports(mgrPanels, true);
        gm.CongratsScreen = &congrats;
        gm.LossScreen = &loss;
        gm.Pause = mgrPanels.pause;
        gm.Complete = mgrPanels.complete;
        gm.Fail = mgrPanels.fail;
        gm.loading = &loading;
    }

    void tutorials() {
        // Their texts follow the control the player chose: no tilting after "Buttons", no buttons after "Tilt".
        GameObject& tutorial = panel(rt, "Tutorial", *canvas, "Hold < or > to steer, hold BOOST to speed up");
        prompt(tutorial, "Tilt to steer, hold BOOST to speed up", "Hold < or > to steer, hold BOOST to speed up");
        cc.Tutorial = &tutorial;
        tutorialQuestion(g, tutorial, steer);
        tiltTutorial = &panel(rt, "TutorialPanel", *canvas, "Hold < or > to lean!");
        prompt(*tiltTutorial, "Tilt to lean! (Left / Right keys on a keyboard)", "Hold < or > to lean!");
        GameObject& splash = panel(rt, "Splash", *canvas, "Splash!");
        pc.first = &splash;
    }

    void prompt(GameObject& panel, const char* tilt, const char* buttons) {
        auto& p = panel.add<ControlPrompt>();
        p.vehicle = r.root->get<eng::VehicleController>();
        p.label = panel.find("Title")->get<eng::Text>();
        p.tiltText = tilt;
        p.buttonsText = buttons;
    }

    void riderSounds() {
        GameObject& sounds = rt.create("Sounds", r.root);
        pc.coinsound = cc.coinsound = &sound(rt, "CoinSound", sounds, "coin");
        pc.ballonsound = &sound(rt, "BalloonSound", sounds, "balloon");
        pc.wavesound = &sound(rt, "WaveSound", sounds, "splash");
        pc.finishsound = &sound(rt, "FinishSound", sounds, "finish");
        cc.completesound = &sound(rt, "SkateSound", sounds, "skate");
        cc.failsound = &sound(rt, "BarrierSound", sounds, "hit");
        cc.Ducksounds = &sound(rt, "DuckSound", sounds, "duck");
        cc.Ballsounds = &sound(rt, "BallSound", sounds, "ball");
        GameObject& hurdleSound = rt.create("HurdleSound", &sounds);
        hurdleSound.add<eng::AudioSource>().clip = "hit";
        pc.finishline = &hurdleSound;
        GameObject& effect = rt.create("SwitchEffect", r.root);
        effect.add<eng::ParticleEffect>();
        effect.setActive(false);
        cc.particalEffect = &effect;
        GameObject& sparkles = rt.create("SwitchParticles", r.root);
        sparkles.add<eng::ParticleEffect>().kind = "splash";
        pc.switchparticles = &sparkles;
        pc.players = {g.riderLooks.at(0), g.riderLooks.at(1)};
        pc.playerindex = 1;   // the cap shows first, so the look button's first press brings the visor
    }

    // Falling off: the contact volume under the rider stays in the slide's bed while riding; the side volume on
    // the model meets the bed only when the rider has toppled.
    void fallingOff() {
        GameObject& spray = rt.create("WaterEffect", r.root);
        spray.add<eng::ParticleEffect>().kind = "splash";
        GameObject& underside = model(rt, "DownCube", *r.root, "box", 0, vec3(0.5f, 0.1f, 0.5f), {0, -0.3f, 0});
        scenes::pieces::FallOffPanels fp;
        fp.FailPanel = riderPanels.fail;
        fp.losepnl = lose;
        fp.GamePlayButtons = play;
        fp.watereffect = &spray;
        fp.downcube = &underside;
        scenes::pieces::RiderSensors sensors = scenes::pieces::riderSensors(*r.root, *riderModel, fp, tiltTutorial);
        sensors.contact->transform.localPosition = {0, -0.55f, 0};
    }

    // The environment the rider uses: ambience, water surfaces, extra hurdles and its triggers' figures.
    void environment() {
        GameObject& env = rt.create("Environment");
        GameObject& ambience = rt.create("Ambience", &env);
        ambience.add<eng::AudioSource>().clip = "crowd";
        ambience.setActive(false);
        pc.env = &ambience;
        GameObject& pool = model(rt, "PoolWater", env, "water", 0, vec3(60, 1, 60), {0, -2, 0});
        pool.get<eng::MeshRenderer>()->texture = "water";
        pc.water = &pool;
        GameObject& sheet = model(rt, "SlideWater", env, "water", 1, vec3(8, 1, 8), {0, -1.5f, 0});
        sheet.get<eng::MeshRenderer>()->texture = "water";
        pc.slidewatertrans = sheet.get<eng::MeshRenderer>();
        GameObject& extra = rt.create("ExtraHurdles", &env);
        extra.setActive(false);
        pc.level1hurdle = &extra;
        // The figures of the rider's "Cube Collider" and "Transform1".."Transform3" triggers: those of the level
        // where its course places them, else idle ones here.
        GameObject* banda = g.bystander;
        if (!banda) {
            banda = &model(rt, "Dummybanda", env, "character", 3, vec3(1.0f), {8, 0, 0});
            banda->setActive(false);
        }
        pc.Dummybanda = banda;
        banda->add<track::Lookatplayer>().player = r.root;   // once shown, it watches the rider go by
        std::array<GameObject*, 6> swaps = g.swaps;
        for (int i = 0; i < 6; ++i) {
            if (swaps[size_t(i)]) continue;
            swaps[size_t(i)] = &model(rt, std::string("Transform") + char('a' + i), env, "tree", i, vec3(1.0f),
                                      {-8.0f - i * 2, 0, 0});
            swaps[size_t(i)]->setActive(i % 2 == 0);
        }
        pc.Transforma = swaps[0];
        pc.Transformb = swaps[1];
        pc.Transformc = swaps[2];
        pc.Transformd = swaps[3];
        pc.Transforme = swaps[4];
        pc.Transformf = swaps[5];
        pc.cam = g.cameraRig;
    }

    void riderMarks() {
        // Classic start marks for the rider: the level manager owns level activation in every mode, so the rider's
        // five-level list points at marks of its own; its start positions are the starts of the first ten levels.
        GameObject& marks = rt.create("RiderMarks");
        for (int i = 1; i <= 5; ++i) pc.levels.push_back(&rt.create("ClassicLevel" + std::to_string(i), &marks));
        const auto& roots = gm.Levels;
        for (size_t i = 0; i < 10; ++i) {
            GameObject* start = i < roots.size() && roots[i] ? roots[i]->find(names::Start) : nullptr;
            if (!start && !gm.LevelsModernn.empty() && i < gm.LevelsModernn.size())
                start = gm.LevelsModernn[i]->find(names::Start);
            if (!start) start = &rt.create("Start" + std::to_string(i + 1), &marks);
            pc.PlayerPositionTransform.push_back(&start->transform);
        }
    }

    // The models the rider and the level manager switch between.
    void models() {
        std::vector<GameObject*> sixTubes(r.tubes.begin(), r.tubes.begin() + 6);
        if (g.opt.randomTube) {
            GameObject& spare = rt.create("SpareTubes", r.root->find(names::Model));
            for (int i = 0; i < 6; ++i) {
                sixTubes[size_t(i)] =
                    &model(rt, "Spare" + std::to_string(i + 1), spare, "torus", i + 1, scenes::pieces::kTubeSize);
                sixTubes[size_t(i)]->setActive(false);
            }
            spare.setActive(false);
        }
        for (auto* t : sixTubes) pc.Tubes.push_back(t);
        for (auto* c : r.lying) pc.Char.push_back(c);
        cc.tube1 = sixTubes[0];
        cc.tube2 = sixTubes[1];
        cc.tube3 = sixTubes[2];
        cc.tube4 = sixTubes[3];
        cc.tube5 = sixTubes[4];
        cc.tube6 = sixTubes[5];
        cc.Char1 = r.lying[0];
        cc.Char2 = r.lying[1];
        cc.Charsket1 = r.standing[0];
        cc.Charsket2 = r.standing[1];
        cc.Char1Anim = r.lying[0]->get<eng::Animator>();
        cc.Char2Anim = r.lying[1]->get<eng::Animator>();
        // Character 3 keeps the scene's references.
        cc.LayingPlayer = r.lying[2];
        cc.SketingPlayer = r.standing[2];
        cc.player = r.lying[2]->get<eng::Animator>();
        cc.Sketboard = r.skateboard;
        cc.EnemyAI = g.enemy;
        cc.camscript = g.cameraRig->get<eng::ChaseCamera>();
        pc.rb = r.root->get<eng::Rigidbody>();

        for (size_t i = 0; i < 25; ++i) gm.tube(int(i)) = r.tubes[i];
        gm.Boat = r.boat;
        gm.Dolphin = r.dolphin;
    }

    // Analytics objects, one per level of Classic, Race, Boat and Dolphin.
    void analytics() {
        if (g.opt.analytics) {
            GameObject& an = rt.create("Analytics");
            auto& as = an.add<promotion::AnalyticsScript>();
            auto fill = [&](const char* prefix, std::vector<eng::Ref<GameObject>>& list) {
                for (int k = 1; k <= 10; ++k) {
                    GameObject& o = rt.create(prefix + std::to_string(k), &an);
                    o.setActive(false);
                    list.push_back(&o);
                }
            };
            fill("Classic", as.Levels);
            fill("Race", as.LevelsRace);
            fill("Boat", as.LevelBoat);
            fill("Dolphin", as.LevelDolphin);
        }
    }

    // Which finish and pause button each mode uses where modes share a level.
    void composition(const std::vector<int>& riderFinishModes) {
        if (!g.riderOnly.empty()) {
            auto& riderSide = g.composition->add<ModeOnly>();
            riderSide.modes = riderFinishModes;
            for (auto* o : g.riderOnly) riderSide.objects.push_back(o);
            auto& managerSide = g.composition->add<ModeOnly>();
            managerSide.modes = complement(riderFinishModes);
            for (auto* o : g.managerOnly) managerSide.objects.push_back(o);
        }
    }
};
}  // namespace

void finishGameplay(Gameplay& g, const std::vector<int>& riderFinishModes) {
    Finisher f(g);
    f.hud();
    f.rideButtons();
    f.steering();
    f.riderEndPanels();
    f.managerPanels();
    f.tutorials();
    f.riderSounds();
    f.fallingOff();
    f.environment();
    f.riderMarks();
    f.models();
    f.analytics();
    f.composition(riderFinishModes);
}

}  // namespace scenes
