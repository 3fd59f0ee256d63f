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

namespace gameplay {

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
                  vec3 at) {
    GameObject& o = rt.create(name, &parent);
    o.transform.localPosition = at;
    auto& m = o.add<eng::MeshRenderer>();
    m.mesh = mesh;
    m.variant = variant;
    m.size = size;
    return o;
}

eng::AudioSource& sound(eng::Runtime& rt, const std::string& name, GameObject& parent, const std::string& clip, bool loop) {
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

}  // namespace gameplay

using namespace gameplay;

namespace {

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

// The rider's two looks (PlayerController.changeplayer, and the model swap in tunnels). Both sit on the head of
// whichever character model shows.
void riderLooks(Gameplay& g) {
    eng::Runtime& rt = g.rt;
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
}

// The pool boat with the rider's character sitting in it, and the sun.
void scenery(Gameplay& g) {
    eng::Runtime& rt = g.rt;
    GameObject& scenery = rt.create("Scenery");
    g.poolBoat = &model(rt, "PoolBoat", scenery, "boat", 1, vec3(1.6f, 0.8f, 3.0f), {6, 0, 0});
    g.poolBoat->setActive(false);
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

    riderLooks(g);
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

    scenery(g);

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

}  // namespace scenes
