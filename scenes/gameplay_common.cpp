#include "scenes/gameplay_common.h"

#include <algorithm>
#include <functional>

#include "engine/physics.h"
#include "engine/ui.h"
#include "menus/showcase.h"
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

namespace tags = shell::tags;
namespace names = shell::names;

namespace scenes {

using namespace ride;   // the ride's scripts that these scenes carry

using eng::GameObject;
using eng::vec2;
using eng::vec3;
using eng::vec4;
using widgets::flatButton;
using widgets::rect;

namespace {

// ---- small builders

// The ride's text: white at half the rectangle's height.
eng::Text& label(eng::Runtime& rt, const std::string& name, GameObject& parent, vec2 mn, vec2 mx, const std::string& text) {
    return widgets::label(rt, name, parent, mn, mx, text, widgets::colors::white, 0.5f);
}

// A full-screen panel, hidden until a script shows it.
GameObject& panel(eng::Runtime& rt, const std::string& name, GameObject& canvas, const std::string& title) {
    GameObject& p = rect(rt, name, canvas, {0, 0}, {1, 1}, {0, 0, 0, 0.55f});
    label(rt, "Title", p, {0.1f, 0.7f}, {0.9f, 0.85f}, title);
    p.setActive(false);
    return p;
}

// A FailPauseComp covers the panel with a loading screen for 2.5 real seconds each time it is shown. Added
// after the panel's buttons: the last child draws on top and takes the presses.
void cover(eng::Runtime& rt, GameObject& panel) {
    GameObject& c = rect(rt, "LoadingScreen", panel, {0, 0}, {1, 1}, {0.05f, 0.1f, 0.2f, 1});
    label(rt, "Label", c, {0.2f, 0.45f}, {0.8f, 0.55f}, "Loading...");
    panel.add<FailPauseComp>().LoadingScreen = &c;
}

// The pause, completion and failure panels of one finish path, each button bound to that path's script.
struct PanelNames { const char* pause; const char* complete; const char* fail; const char* completeTitle; };
struct PanelOps { const char* resume; const char* restart; const char* home; const char* next; };
struct EndPanels { GameObject* pause; GameObject* complete; GameObject* fail; };

EndPanels endPanels(eng::Runtime& rt, GameObject& canvas, eng::Script& s, PanelNames names, PanelOps ops) {
    GameObject& pause = panel(rt, names.pause, canvas, "Paused");
    flatButton(rt, "Resume", pause, {0.35f, 0.5f}, {0.65f, 0.6f}, "RESUME").click(s, ops.resume);
    flatButton(rt, "Restart", pause, {0.35f, 0.38f}, {0.65f, 0.48f}, "RESTART").click(s, ops.restart);
    flatButton(rt, "Home", pause, {0.35f, 0.26f}, {0.65f, 0.36f}, "HOME").click(s, ops.home);
    GameObject& complete = panel(rt, names.complete, canvas, names.completeTitle);
    flatButton(rt, "Next", complete, {0.35f, 0.5f}, {0.65f, 0.6f}, "NEXT").click(s, ops.next);
    flatButton(rt, "Restart", complete, {0.35f, 0.38f}, {0.65f, 0.48f}, "RESTART").click(s, ops.restart);
    flatButton(rt, "Home", complete, {0.35f, 0.26f}, {0.65f, 0.36f}, "HOME").click(s, ops.home);
    // What the ride paid, between the title and the buttons; a race's place under them (CompleteReport). Each
    // is as tall as a button and follows on from the column, so that on another screen shape they keep with
    // the buttons instead of drifting to an edge.
    const vec4 white = widgets::colors::white;
    widgets::label(rt, "Paid", complete, {0.1f, 0.6f}, {0.9f, 0.7f}, "", white, 0.35f);
    widgets::label(rt, "Place", complete, {0.2f, 0.15f}, {0.8f, 0.25f}, "", white, 0.45f).gameObject().setActive(false);
    GameObject& fail = panel(rt, names.fail, canvas, "Level failed");
    widgets::label(rt, "Reason", fail, {0.1f, 0.575f}, {0.9f, 0.675f}, "", white, 0.45f);   // why the ride ended (FailReport)
    flatButton(rt, "Restart", fail, {0.35f, 0.45f}, {0.65f, 0.55f}, "RESTART").click(s, ops.restart);
    flatButton(rt, "Home", fail, {0.35f, 0.33f}, {0.65f, 0.43f}, "HOME").click(s, ops.home);
    for (GameObject* p : {&pause, &complete, &fail}) cover(rt, *p);
    return {&pause, &complete, &fail};
}

GameObject& model(eng::Runtime& rt, const std::string& name, GameObject& parent, const char* mesh, int variant, vec3 size,
                  vec3 at = vec3(0.0f)) {
    GameObject& o = rt.create(name, &parent);
    o.transform.localPosition = at;
    auto& m = o.add<eng::MeshRenderer>();
    m.mesh = mesh;
    m.variant = variant;
    m.size = size;
    return o;
}

eng::AudioSource& sound(eng::Runtime& rt, const std::string& name, GameObject& parent, const std::string& clip, bool loop = false) {
    auto& a = rt.create(name, &parent).add<eng::AudioSource>();
    a.clip = clip;
    a.loop = loop;
    return a;
}

GameObject& opponent(eng::Runtime& rt, const std::string& name, float side, int look) {
    GameObject& o = rt.create(name);
    o.tag = tags::EnemyAi;
    o.add<eng::SplineFollower>().offset.x = side;
    o.add<eng::SphereCollider>(0.6f, true);
    model(rt, "Tube", o, "torus", look, scenes::pieces::kTubeSize);
    GameObject& who = model(rt, "Character", o, "character", 1 + look % 3, vec3(scenes::pieces::kRiderHeight));
    scenes::pieces::seatInTube(who);
    who.add<eng::Animator>().setFloat("anim", 1.2f);   // hands on the rim
    o.setActive(false);
    return o;
}

std::vector<int> complement(const std::vector<int>& modes) {
    std::vector<int> out;
    for (int m = 0; m <= 6; ++m)
        if (std::find(modes.begin(), modes.end(), m) == modes.end()) out.push_back(m);
    return out;
}

// ---- the rider

Rider buildRider(eng::Runtime& rt) {
    Rider r;
    GameObject& root = rt.create(names::Player);
    root.tag = tags::Player;
    r.root = &root;
    r.follower = &root.add<eng::SplineFollower>();
    auto& body = root.add<eng::Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    root.add<eng::SphereCollider>(0.5f, true);
    root.add<eng::VehicleController>();
    r.cc = &root.add<ChangeControl>();

    // PlayerController's own Z axis points to the rider's left, so its tilt rule moves the rider across the slide.
    GameObject& rider = rt.create("Rider", &root);
    rider.transform.setLocalEulerAngles({0, 270, 0});
    rider.add<eng::BoxCollider>(vec3(1.0f, 0.6f, 1.2f));   // solid: meets triggers and solid props alike
    r.body = &rider;
    r.pc = &rider.add<PlayerController>();

    GameObject& modelRoot = rt.create(names::Model, &root);
    GameObject& tubes = rt.create("Tubes", &modelRoot);
    for (int n = 1; n <= shell::kTubes; ++n) {
        GameObject& t = model(rt, "Tube" + std::to_string(n), tubes, "torus", n, scenes::pieces::kTubeSize);
        t.setActive(false);
        r.tubes.push_back(&t);
    }
    GameObject& chars = rt.create("Characters", &modelRoot);
    for (int c = 1; c <= shell::kChars; ++c) {
        GameObject& lie = model(rt, "Char" + std::to_string(c), chars, "character", c, vec3(scenes::pieces::kRiderHeight));
        scenes::pieces::seatInTube(lie);
        lie.add<eng::Animator>().clip = "ride";
        lie.setActive(c == 1);
        r.lying.push_back(&lie);
        GameObject& stand = model(rt, "Charsket" + std::to_string(c), chars, "character", c,
                                  vec3(scenes::pieces::kRiderHeight), {0, 0.16f, 0});
        stand.setActive(false);
        r.standing.push_back(&stand);
    }
    r.skateboard = &model(rt, "SkateBoard", modelRoot, "skateboard", 0, vec3(0.6f, 0.18f, 1.5f));
    r.skateboard->setActive(false);
    r.boat = &model(rt, "Boat", modelRoot, "boat", 0, vec3(1.6f, 0.8f, 3.0f));
    r.boat->setActive(false);
    r.dolphin = &model(rt, "Dolphin", modelRoot, "dolphin", 0, vec3(1.0f, 1.0f, 2.6f));
    r.dolphin->setActive(false);

    // The fall-off volumes (the contact volume under the rider, the side volume on the model) are placed
    // with the panels they show, in finishGameplay().
    return r;
}

}  // namespace

Gameplay beginGameplay(eng::Runtime& rt, const GameplayOptions& opt) {
    // The menu's sound switch: "off" mutes the game; "on" or never set plays sound.
    rt.audioMuted = shell::get(rt, shell::keys::isVolume) == "off";

    Gameplay g(rt);
    g.opt = opt;
    g.composition = &rt.create("SceneComposition");

    GameObject& manager = rt.create("GameManager");
    g.manager = &manager;
    g.gm = &manager.add<GameManagerSlide>();
    g.gm->GameplaySound = &sound(rt, "GameplaySound", manager, "music_ride", true);
    g.gm->wavesound = &sound(rt, "WaveSound", manager, "waves", true);

    g.rider = buildRider(rt);

    // The chase camera with both shakes: CameraShake (hurdles) on the object the rider knows as `cam`, which
    // also sounds at checkpoints, and ShakeCamera (barriers) beside the chase camera for ChangeControl to wake.
    GameObject& holder = rt.create("CameraMount");   // left empty once the rig is a root
    scenes::pieces::CameraRig rig = scenes::pieces::chaseCamera(holder, *g.rider.root);
    rig.main->setParent(nullptr, true);
    rig.main->name = "CameraRig";
    rig.lens->name = "Main Camera";
    g.cameraRig = rig.main;
    g.mainCamera = rig.main;

    // The rider's two looks (PlayerController.changeplayer, and the model swap in tunnels).
    // Both sit on the head of whichever character model shows.
    GameObject& looks = rt.create("Looks", g.rider.root->find(names::Model));
    auto& onHead = looks.add<FollowShown>();
    for (auto* list : {&g.rider.lying, &g.rider.standing})
        for (GameObject* c : *list) onHead.anchors.push_back(&scenes::pieces::headAnchor(*c));
    GameObject& cap = model(rt, "Cap", looks, "cone", 1, vec3(0.34f, 0.3f, 0.34f), {0, 0.08f, -0.02f});
    cap.get<eng::MeshRenderer>()->color = {1.0f, 0.25f, 0.3f, 1};
    GameObject& visor = model(rt, "Visor", looks, "box", 2, vec3(0.36f, 0.05f, 0.2f), {0, -0.06f, 0.14f});
    visor.get<eng::MeshRenderer>()->color = {0.1f, 0.85f, 0.75f, 1};
    visor.setActive(false);
    g.riderLooks = {&cap, &visor};
    if (opt.introCamera) {
        GameObject& intro = rt.create("IntroCamera");
        intro.transform.localPosition = {0, 30, -25};
        intro.transform.setLocalEulerAngles({35, 0, 0});
        auto& c = intro.add<eng::Camera>();
        c.depth = 1;
        c.setEnabled(false);
        g.introCamera = &intro;
    }

    g.enemy = &opponent(rt, "EnemyAI", -1.6f, 7);
    g.enemy2 = &opponent(rt, "EnemyAI2", 1.6f, 12);
    g.enemy2->get<eng::SplineFollower>()->speed = 0;

    GameObject& scenery = rt.create("Scenery");
    g.poolBoat = &model(rt, "PoolBoat", scenery, "boat", 1, vec3(1.6f, 0.8f, 3.0f), {6, 0, 0});
    g.poolBoat->setActive(false);
    // The rider's character, sitting in the pool boat.
    GameObject& posture = rt.create("posture", &scenery);
    posture.transform.localPosition = {6, 0.8f, 0};
    auto& who = posture.add<menus::Char_On>();
    who.CharacterMale = &model(rt, "Male", posture, "character", 1, vec3(1.0f));
    who.CharacterFemale = &model(rt, "Female", posture, "character", 2, vec3(1.0f));
    who.CharacterMale->setActive(false);
    who.CharacterFemale->setActive(false);
    posture.setActive(false);
    g.posture = &posture;
    auto& sun = rt.create("Sun", &scenery).add<eng::Light>();
    sun.kind = eng::Light::Kind::Directional;

    g.levels = &rt.create("Levels");
    return g;
}

// The level file's look: an open water slide or a walled channel, and the bed leaning into the bends.
static void styleSlide(const BuiltCourse& b, const LevelData& d) {
    if (auto* m = b.slide->get<eng::MeshRenderer>()) {
        m->texture = d.look;
        if (d.look == "channel") m->color = {0.35f, 0.55f, 0.45f, 1};
    }
    if (d.banking <= 0) return;
    GameObject* bed = b.slide->find("SlideColliders");
    if (!bed) return;
    const float len = std::max(1.0f, b.length);
    for (GameObject* piece : bed->children()) {
        float t = b.path->nearest(piece->transform.position());
        float t2 = std::min(1.0f, t + 4.0f / len);
        vec3 a = b.path->tangent(t), c = b.path->tangent(t2);
        float turn = a.x * c.z - a.z * c.x;   // > 0 bending one way, < 0 the other
        float roll = std::clamp(turn * 40.0f, -1.0f, 1.0f) * d.banking;
        piece->transform.setRotation(piece->transform.rotation() * eng::eulerToQuat({0, 0, roll}));
    }
}

// A spectator down on the park's ground walks along world X (charactermove) to the side of the slide under the
// finish, timed to get there about when a rider at normal speed does.
static void finishWalker(eng::Runtime& rt, GameObject& root, const BuiltCourse& b, float width) {
    GameObject* fin = b.finishLine ? b.finishLine : b.complete;
    if (!fin || !b.path) return;
    float lowest = 1e30f;
    for (int i = 0; i <= 64; ++i) lowest = std::min(lowest, b.path->point(float(i) / 64).y);
    const vec3 f = fin->transform.position();
    const vec3 end(f.x - (width * 0.5f + 3), lowest - 7, f.z);   // the park's ground lies 7 below the slide
    const float walk = std::clamp(b.path->nearest(f) * b.length / 11.0f * 4.0f, 8.0f, 240.0f);
    GameObject& walker = model(rt, "Walker", root, "character", 2, vec3(1.0f), end - vec3(walk, 0, 0));
    auto& w = walker.add<track::charactermove>();
    GameObject& points = rt.create("WalkerPoints", &root);
    for (float d = std::min(10.0f, walk); ; d = std::min(walk, d + 10)) {
        GameObject& p = rt.create("Point", &points);
        p.transform.setPosition(end - vec3(walk - d, 0, 0));
        w.point.push_back(&p);
        if (d >= walk) break;
    }
}

GameObject& addLevel(Gameplay& g, GameObject& holder, const LevelSetup& setup, BuiltCourse* out) {
    eng::Runtime& rt = g.rt;
    GameObject& root = rt.create(setup.name, &holder);
    Course c = setup.data ? setup.data->course : generateCourse(setup.params);
    BuiltCourse b = buildCourse(rt, c, root, setup.finish, tags::Coin);
    finishWalker(rt, root, b, c.width);
    if (setup.data) {
        styleSlide(b, *setup.data);
        placeTrackItems(g, root, b, *setup.data);
        addPark(rt, root, *setup.data);
        if (setup.data->start > 0) scenes::pieces::place(*b.start, {b.path, setup.data->start / std::max(1.0f, b.length), 0, 0});
        if (setup.data->start > 0) planWalls(*b.slide->get<eng::SlideWalls>(), *b.path, c.width, setup.data->start);
    }
    // Where a level can finish either way, each finish is shown only with its own completion path.
    if (b.finishLine && b.complete) {
        g.riderOnly.push_back(b.finishLine);
        g.managerOnly.push_back(b.complete);
    }
    if (setup.levelScript) {
        auto& ls = root.add<LevelsScripts>();
        ls.Player1 = g.rider.root;
        ls.EnemyAI = g.enemy;
        ls.EnemyAI2 = g.enemy2;
        ls.Boat = g.poolBoat;
        ls.posture = g.posture;
        ls.levellocation = &b.start->transform;
        ls.spline = b.path;
        if (setup.data && setup.data->start > 0) {   // after the level script has handed out the path
            auto& at = root.add<LevelStartAt>();
            at.rider = g.rider.root;
            at.position = setup.data->start / std::max(1.0f, b.length);
        }
    }
    root.setActive(false);
    if (out) *out = b;
    return root;
}

namespace {
GameObject& raceLevel(Gameplay& g, GameObject& holder, const std::string& name, const Course& course, float width,
                      const LevelData* data);
}

GameObject& addRaceLevel(Gameplay& g, GameObject& holder, const std::string& name, const CourseParams& p) {
    return raceLevel(g, holder, name, generateCourse(p), p.width, nullptr);
}

GameObject& addRaceLevel(Gameplay& g, GameObject& holder, const std::string& name, const LevelData& data) {
    return raceLevel(g, holder, name, data.course, data.course.width, &data);
}

namespace {
GameObject& raceLevel(Gameplay& g, GameObject& holder, const std::string& name, const Course& course, float width,
                      const LevelData* data) {
    eng::Runtime& rt = g.rt;
    GameObject& root = rt.create(name, &holder);
    GameObject& slides = rt.create("multislides", &root);
    eng::SplinePath* paths[3] = {};
    const float lane = width + 3;
    for (int i = 0; i < 3; ++i) {
        GameObject& laneRoot = rt.create("Lane" + std::to_string(i + 1), &slides);
        laneRoot.transform.localPosition = {(i - 1) * lane, 0, 0};
        Course c = course;   // the same shape for all three lanes, side by side
        c.name = "Slide";
        if (i != 1) {   // only the player's lane carries items, the finish and a bed for its volumes
            c.items.clear();
            c.bed = false;
        }
        BuiltCourse b = buildCourse(rt, c, laneRoot, FinishKinds{false, i == 1}, tags::Coin);
        paths[i] = b.path;
        if (data) {
            styleSlide(b, *data);
            if (i == 1) placeTrackItems(g, laneRoot, b, *data);
        }
    }
    if (data) addPark(rt, root, *data);
    slides.setActive(false);
    auto& race = root.add<levelsScript_Race_multi>();
    race.Player1 = g.rider.root;
    race.multislides = &slides;
    race.EnemyAI = g.enemy;
    race.EnemyAI2 = g.enemy2;
    race.Spline1 = paths[1];
    race.Spline2 = paths[0];
    race.Spline3 = paths[2];
    race.cameramain = g.cameraRig->get<eng::ChaseCamera>();
    if (g.introCamera) race.camera_Anim = g.introCamera->get<eng::Camera>();
    g.enemy->get<eng::SplineFollower>()->offset.x = 0;
    g.enemy2->get<eng::SplineFollower>()->offset.x = 0;
    root.setActive(false);
    return root;
}
}  // namespace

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
