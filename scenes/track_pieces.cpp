#include "scenes/track_pieces.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/math.h"
#include "scenes/widgets.h"
#include "shell/names.h"
#include "track/cameras.h"
#include "track/falloff.h"
#include "track/gamecontroller.h"
#include "track/scenery.h"
#include "track/steering.h"
#include "track/triggers.h"

namespace scenes::pieces {

using namespace track;   // the track's scripts that these pieces carry
using eng::GameObject;
using eng::vec2;
using eng::vec3;
using eng::vec4;
using widgets::flatButton;
using widgets::rect;

namespace {

GameObject& child(GameObject& parent, const std::string& name, vec3 local = vec3(0.0f)) {
    GameObject& o = parent.runtime().create(name, &parent);
    o.transform.localPosition = local;
    return o;
}

eng::MeshRenderer& mesh(GameObject& o, const std::string& name, vec3 size, vec4 color) {
    auto& m = o.add<eng::MeshRenderer>();
    m.mesh = name;
    m.size = size;
    m.color = color;
    return m;
}

eng::BoxCollider& trigger(GameObject& o, vec3 size, vec3 center = vec3(0.0f)) {
    auto& c = o.add<eng::BoxCollider>(size, true);
    c.center = center;
    return c;
}

GameObject& camera(GameObject& parent, const std::string& name, vec3 position, vec3 lookAt, int depth) {
    GameObject& c = parent.runtime().create(name, &parent);
    c.add<eng::Camera>().depth = depth;
    c.transform.setPosition(position);
    c.transform.lookAt(lookAt);
    return c;
}

GameObject& hidden(GameObject& o) {
    o.setActive(false);
    return o;
}

// A rider figure in a tube, for the presented and racing riders of the challenge levels.
GameObject& figure(GameObject& parent, const std::string& name, int variant, vec3 position) {
    GameObject& o = parent.runtime().create(name, &parent);
    o.transform.setPosition(position);
    mesh(o, "torus", kTubeSize, {1, 1, 1, 1}).variant = variant;
    GameObject& body = child(o, "Character");
    mesh(body, "character", vec3(kRiderHeight), {1, 1, 1, 1}).variant = 1 + variant % 3;
    seatInTube(body);
    body.add<eng::Animator>().setFloat("anim", 1.2f);   // hands on the rim
    return o;
}

}  // namespace

// ---- riders

void seatInTube(GameObject& character) {
    const float pitch = 50.0f, a = glm::radians(pitch);
    const vec3 hips = 0.45f * kRiderHeight * vec3(0, std::cos(a), -std::sin(a));   // the figure's hips, turned
    character.transform.localPosition = vec3(0, 0.12f, 0.05f) - hips;
    character.transform.setLocalEulerAngles({-pitch, 0, 0});
}

GameObject& headAnchor(GameObject& character) { return child(character, "Head", {0, kRiderHeight * 1.0f, 0}); }

// ---- places

vec3 positionOf(const Spot& s) {
    if (!s.path) return {s.side, s.up, 0};
    return s.path->point(s.at) + s.path->right(s.at) * s.side + vec3(0, s.up, 0);
}

void place(GameObject& o, const Spot& s) {
    o.transform.setPosition(positionOf(s));
    if (s.path) o.transform.setRotation(eng::lookRotation(s.path->tangent(s.at)));
}

GameObject& slideColliders(GameObject& parent, const eng::SplinePath& path, float width, float step) {
    GameObject& group = child(parent, "SlideColliders");
    const float thickness = 1.0f, top = -0.55f;   // the bed lies a little below the path
    int n = std::max(1, int(std::ceil(path.length() / std::max(step, 0.5f))));
    float piece = path.length() / float(n);
    for (int i = 0; i < n; ++i) {
        float t = (float(i) + 0.5f) / float(n);
        vec3 fwd = path.tangent(t), right = path.right(t);
        vec3 up = glm::normalize(glm::cross(fwd, right));
        GameObject& box = group.runtime().create("slide", &group);
        box.tag = shell::tags::Slide;
        box.transform.setPosition(path.point(t) + up * (top - thickness * 0.5f));
        box.transform.setRotation(eng::lookRotation(fwd, up));
        box.add<eng::BoxCollider>(vec3(width, thickness, piece * 1.15f));
    }
    return group;
}

// ---- pads and camera triggers

namespace {
// A speed pad: a flat plate of `depth` along the path with its trigger above it and its speed script.
template <class PadScript>
GameObject& speedPad(GameObject& parent, const char* name, const Spot& at, GameObject& riderBody, float depth, vec4 color) {
    GameObject& pad = child(parent, name);
    place(pad, at);
    mesh(pad, "pad", {2.5f, 0.1f, depth}, color);
    trigger(pad, {3.0f, 2.0f, depth}, {0, 1.0f, 0});
    pad.add<PadScript>().PlayerMAin = riderBody;
    return pad;
}
}  // namespace

GameObject& boostPad(GameObject& parent, const Spot& at, GameObject& riderBody) {
    return speedPad<boostspeed>(parent, shell::names::BoostPad, at, riderBody, 1.5f, {1.0f, 0.85f, 0.1f, 1});
}

GameObject& fastPad(GameObject& parent, const Spot& at, GameObject& riderBody) {
    return speedPad<FAstestBoost>(parent, shell::names::FastPad, at, riderBody, 2.5f, {1.0f, 0.3f, 0.1f, 1});
}

GameObject& cameraLift(GameObject& parent, const Spot& at, GameObject& mainCamera) {
    GameObject& lift = child(parent, "CameraLift");
    place(lift, at);
    trigger(lift, {4.0f, 3.0f, 1.0f}, {0, 1.5f, 0});
    lift.add<SetHight>().MainCamera = mainCamera;
    return lift;
}

CutScene cutScene(GameObject& parent, const Spot& at, GameObject& riderBody, GameObject& mainCamera,
                  const Spot* returnAt) {
    CutScene cs;
    GameObject& t = child(parent, "CutScene");
    place(t, at);
    trigger(t, {4.0f, 3.0f, 1.0f}, {0, 1.5f, 0});
    Spot eye = at;
    eye.side += 7;
    eye.up += 6;
    cs.finishCamera = &hidden(camera(parent, "FinishCamera", positionOf(eye), positionOf(at), 5));
    // From high up it trails the rider through the cut-scene (smooth keeps its height, 10 behind along Z).
    auto& follow = cs.finishCamera->add<smooth>();
    follow.target = &riderBody.transform;
    auto& s = t.add<levelOneCutScene>();
    s.playermain = riderBody;
    s.MainCamera = mainCamera;
    s.FinishCamera = *cs.finishCamera;
    cs.trigger = &t;
    if (returnAt) cs.returnTrigger = &cameraReturn(parent, *returnAt, riderBody, mainCamera, *cs.finishCamera);
    return cs;
}

GameObject& cameraReturn(GameObject& parent, const Spot& at, GameObject& riderBody, GameObject& mainCamera,
                         GameObject& finishCamera) {
    GameObject& t = child(parent, "CameraReturn");
    place(t, at);
    trigger(t, {4.0f, 3.0f, 1.0f}, {0, 1.5f, 0});
    auto& s = t.add<REturntoMaincamera>();
    s.playermain = riderBody;
    s.MainCamera = mainCamera;
    s.FinishCamera = finishCamera;
    return t;
}

// ---- tunnels, tutorial, obstacles

Tunnel tunnel(GameObject& parent, const Spot& at, float length, const std::vector<GameObject*>& riderModels, float width) {
    Tunnel tn;
    GameObject& root = child(parent, "Tunnel");
    place(root, at);
    // Everything past the entrance follows the path (on a bend the exit lies where the rider leaves); without a
    // path the tunnel runs straight ahead.
    const float pathLength = at.path ? std::max(1.0f, at.path->length()) : 1.0f;
    auto along = [&](GameObject& o, float d, float up) {
        if (!at.path) {
            o.transform.localPosition = {0, up, d};
            return;
        }
        place(o, Spot{at.path, std::min(1.0f, at.at + d / pathLength), at.side, at.up + up});
    };
    const float wide = std::max(5.0f, width + 1.0f);
    GameObject& shell = child(root, "Shell");
    const int pieces = std::max(1, int(std::ceil(length / 6.0f)));
    for (int i = 0; i < pieces; ++i) {
        GameObject& piece = child(shell, "ShellPiece" + std::to_string(i + 1));
        along(piece, length * (float(i) + 0.5f) / float(pieces), 0);
        mesh(piece, "tunnel", {wide, 4.0f, length / float(pieces) + 0.3f}, {0.45f, 0.4f, 0.6f, 1});
    }
    for (int i = 0; i < 3; ++i) {
        GameObject& l = child(root, "TunnelLight" + std::to_string(i));
        along(l, length * float(i + 1) / 4.0f, 3.2f);
        auto& light = l.add<eng::Light>();
        light.color = {1.0f, 0.9f, 0.6f};
        light.range = 8;
        light.setEnabled(false);
        tn.lights.push_back(&l);
    }
    GameObject& in = child(root, "TunnelEntrance");
    trigger(in, {wide, 4.0f, 1.0f}, {0, 1.5f, 0});
    auto& on = in.add<tunnellight>();
    GameObject& out = child(root, "TunnelExit");
    along(out, length, 0);
    trigger(out, {wide, 4.0f, 1.0f}, {0, 1.5f, 0});
    auto& off = out.add<tunnellightoff>();
    for (auto* l : tn.lights) {
        on.lights.emplace_back(l);
        off.lights.emplace_back(l);
    }
    if (riderModels.size() >= 2) {
        auto& swap = in.add<playerchange>();
        for (auto* m : riderModels) swap.players.emplace_back(m);
    }
    tn.root = &root;
    tn.entrance = &in;
    tn.exit = &out;
    return tn;
}

GameObject& tutorialStop(GameObject& parent, const Spot& at) {
    GameObject& t = child(parent, "TutorialStop");
    t.tag = shell::tags::Tutorials;
    place(t, at);
    trigger(t, {4.0f, 3.0f, 1.0f}, {0, 1.5f, 0});
    return t;
}

GameObject& enemy(GameObject& parent, const Spot& at) {
    GameObject& e = child(parent, "Duck");
    e.tag = shell::tags::EnemyAi;
    place(e, at);
    mesh(e, "sphere", {0.8f, 0.8f, 0.8f}, {1.0f, 0.9f, 0.1f, 1});
    trigger(e, {1.2f, 1.2f, 1.2f}, {0, 0.4f, 0});
    auto& anim = e.add<eng::Animator>();
    anim.clip = "wave";
    anim.setEnabled(false);
    e.add<enemytouching>();
    return e;
}

// ---- the rider's volumes and the cameras

RiderSensors riderSensors(GameObject& riderBody, GameObject& model, const FallOffPanels& panels,
                          GameObject* tutorialPanel) {
    RiderSensors rs;
    if (!riderBody.get<eng::Rigidbody>()) {
        auto& rb = riderBody.add<eng::Rigidbody>();
        rb.isKinematic = true;
        rb.useGravity = false;
    }
    // The contact volume reaches from the path to a unit below it, into the slide's bed.
    GameObject& contact = child(riderBody, "SlideContact", {0, -0.5f, 0});
    trigger(contact, {0.6f, 1.0f, 0.6f});
    auto& t = contact.add<touch>();
    t.FailPanel = panels.FailPanel;
    t.losepnl = panels.losepnl;
    t.GamePlayButtons = panels.GamePlayButtons;
    t.watereffect = panels.watereffect;
    t.downcube = panels.downcube;
    // A plate over the rider: at the fullest lean (65 degrees) it stays a quarter unit clear of the bed; on the
    // side or upside down it reaches into it.
    GameObject& side = child(model, "SideContact", {0, 0.9f, 0});
    trigger(side, {1.4f, 0.3f, 1.0f});
    side.add<sidedownfial>();
    GameObject& sensor = child(riderBody, "TunnelSensor", {0, 0.5f, 0});
    sensor.tag = shell::tags::TunnelLight;
    sensor.add<eng::SphereCollider>(0.3f, true);
    if (tutorialPanel) riderBody.add<TutorialsScript>().tutorials = *tutorialPanel;
    rs.contact = &contact;
    rs.side = &side;
    rs.tunnelSensor = &sensor;
    rs.fallOff = &t;
    return rs;
}

CameraRig chaseCamera(GameObject& parent, GameObject& riderBody) {
    CameraRig rig;
    GameObject& main = child(parent, "MainCamera");
    auto& chase = main.add<eng::ChaseCamera>();
    chase.target = riderBody;
    chase.height = 4;
    chase.distance = 6;
    chase.keepClear = true;
    main.transform.setPosition(riderBody.transform.position() + vec3(0, 4, -6));
    // Each shake moves its own transform, so that one at rest does not undo the other: the hurdle shake moves
    // "Shake", the barrier shake the "Lens" inside it.
    GameObject& mount = child(main, "Shake");
    GameObject& lens = child(mount, "Lens");
    // A little narrower than the usual 60 degrees, so that the rider reads at a glance from the chase distance.
    lens.add<eng::Camera>().fov = 50;
    main.add<eng::AudioSource>().clip = "checkpoint";
    auto& barrier = main.add<ShakeCamera>();
    barrier.camTransform = &lens.transform;
    barrier.setEnabled(false);
    auto& hurdle = main.add<CameraShake>();
    hurdle.camTransform = &mount.transform;
    hurdle.shakeAmount = 0.15f;
    rig.main = &main;
    rig.mount = &mount;
    rig.lens = &lens;
    rig.barrierShake = &barrier;
    rig.hurdleShake = &hurdle;
    return rig;
}

Steering steering(GameObject& canvas, GameObject& riderBody, GameObject& model, GameObject* buttonsParent) {
    Steering st;
    auto* vehicle = riderBody.get<eng::VehicleController>();
    if (!vehicle) vehicle = &riderBody.add<eng::VehicleController>();
    auto& lean = riderBody.add<rotationplayer>();
    lean.Player = model;
    lean.vehicle = vehicle;
    riderBody.add<WallHold>();   // the slide's walls hold the rider that leans into them

    GameObject& panel = rect(canvas.runtime(), "GamePlayButtons", buttonsParent ? *buttonsParent : canvas, {0, 0}, {1, 0.25f});
    GameObject& left = flatButton(panel.runtime(), "Left", panel, {0.02f, 0.1f}, {0.17f, 0.9f}, "<").gameObject();
    left.get<eng::Button>()->down(lean, "left_Down").up(lean, "left_up");
    GameObject& right = flatButton(panel.runtime(), "Right", panel, {0.83f, 0.1f}, {0.98f, 0.9f}, ">").gameObject();
    right.get<eng::Button>()->down(lean, "right_Down").up(lean, "right_up");

    GameObject& choice = rect(canvas.runtime(), "ControlChoice", canvas, {0.2f, 0.3f}, {0.8f, 0.7f}, {0.02f, 0.06f, 0.16f, 0.88f});
    widgets::textOn(child(choice, "Title"), "Choose your controls", 0.6f);
    choice.find("Title")->add<eng::UiRect>(vec2(0, 0.7f), vec2(1, 0.95f));
    auto& chooser = choice.add<controlbutton>();
    chooser.popup = choice;
    chooser.player.emplace_back(riderBody);
    chooser.gameplaybtns = {panel, left, right};
    flatButton(choice.runtime(), "Tilt", choice, {0.08f, 0.15f}, {0.46f, 0.55f}, "Tilt").click(chooser, "Select_control", 1);
    flatButton(choice.runtime(), "Buttons", choice, {0.54f, 0.15f}, {0.92f, 0.55f}, "Buttons").click(chooser, "Select_control", 0);
    choice.setActive(false);
    panel.add<controlbuttons>().buttons = {left, right};

    st.buttons = &panel;
    st.left = &left;
    st.right = &right;
    st.choice = &choice;
    st.lean = &lean;
    st.chooser = &chooser;
    return st;
}

// ---- scenery

GameObject& coin(GameObject& parent, const Spot& at, const std::string& tag) {
    GameObject& c = child(parent, "Coin");
    c.tag = tag;
    place(c, at);
    c.transform.localPosition += vec3(0, 0.8f, 0);
    mesh(c, "coin", {0.6f, 0.6f, 0.1f}, {1.0f, 0.8f, 0.1f, 1});
    c.add<eng::SphereCollider>(0.5f, true);
    c.add<coinrotate>();
    return c;
}

namespace {
void cameraBlock(GameObject& o, vec3 centre, vec3 size) {
    GameObject& b = child(o, "CameraBlock");
    b.add<eng::BoxCollider>(size).center = centre;
}
}  // namespace

void frameStart(GameObject& camera, const Spot& where, GameObject& rider, float back, float up) {
    vec3 at = positionOf(where);
    vec3 fwd = where.path ? where.path->tangent(where.at) : vec3(0, 0, 1);
    vec3 eye = at - fwd * back + vec3(0, up, 0);
    if (where.path) {   // above every part of the slide between the camera and the riders
        float len = std::max(1.0f, where.path->length());
        for (float d = 0; d <= back; d += 1.0f)
            eye.y = std::max(eye.y, where.path->point(std::max(0.0f, where.at - d / len)).y + up * 0.6f);
    }
    camera.transform.setPosition(eye);
    camera.transform.lookAt(at + vec3(0, 0.8f, 0));
    auto& look = camera.get<Lookatplayer>() ? *camera.get<Lookatplayer>() : camera.add<Lookatplayer>();
    look.player = rider;
}

void archCameraBlocks(GameObject& arch, vec3 s) {
    float t = std::max(0.2f, s.x * 0.06f);   // as thick as the mesh's posts and band
    cameraBlock(arch, {0, s.y - t, 0}, {s.x + t, 2 * t + 0.2f, std::max(0.4f, s.z)});
    for (float x : {-s.x * 0.5f, s.x * 0.5f}) cameraBlock(arch, {x, s.y * 0.5f, 0}, {t + 0.2f, s.y, t + 0.2f});
}

void bannerCameraBlock(GameObject& flag, vec3 s) {
    cameraBlock(flag, {s.x * 0.5f, s.y * 0.85f, 0}, {s.x, s.y * 0.25f + 0.2f, 0.4f});
    cameraBlock(flag, {0, s.y * 0.5f, 0}, {0.3f, s.y, 0.3f});   // the pole
}

GameObject& checkpointMarker(GameObject& parent, const Spot& at, float width) {
    GameObject& m = child(parent, "CheckpointMarker");
    place(m, at);
    const vec3 size{std::max(5.0f, width), 4.0f, 0.5f};   // its posts beside the slide, not in the rider's way
    mesh(m, "arch", size, {0.2f, 0.8f, 0.3f, 1});
    archCameraBlocks(m, size);
    // The turning ring and flag on top: solid to the chase camera, which comes in short of them.
    cameraBlock(m, {0, 4.55f, 0}, {1.8f, 2.3f, 1.8f});
    GameObject& ring = child(m, "Ring", {0, 4.2f, 0});
    mesh(ring, "torus", {1.2f, 0.2f, 1.2f}, {1, 1, 1, 1});
    ring.add<checkPointRotate>();
    GameObject& star = child(m, "Star", {0, 5.2f, 0});
    mesh(star, "flag", {0.8f, 0.6f, 0.05f}, {1.0f, 0.3f, 0.3f, 1});
    star.add<RotateCheckpoint>().rotateY = true;
    return m;
}

GameObject& fan(GameObject& parent, vec3 position) {
    GameObject& f = child(parent, "Fan");
    f.transform.setPosition(position);
    mesh(f, "fan", {2.0f, 2.0f, 0.3f}, {0.9f, 0.9f, 0.95f, 1});
    f.add<rotatefan>();
    return f;
}

GameObject& waterSurface(GameObject& parent, vec3 position, vec2 size, float speed, bool reverse) {
    GameObject& w = child(parent, "Water");
    w.transform.setPosition(position);
    auto& m = mesh(w, "water", {size.x, 0.05f, size.y}, {0.3f, 0.7f, 1.0f, 0.85f});
    m.texture = "water";
    if (reverse) w.add<MovingTextures_2>().speed = speed;
    else w.add<MovingTextureReverse>().speed = speed;
    return w;
}

GameObject& spinner(GameObject& parent, vec3 position, const std::string& meshName, const std::string& script) {
    GameObject& s = child(parent, "Spinner");
    s.transform.setPosition(position);
    mesh(s, meshName, vec3(1.0f), {1, 1, 1, 1});
    if (script == "Rotator") {
        auto& r = s.add<Rotator>();
        r.speed = 30;
        r.ForwardY = true;
    } else if (script == "RotateCheckpoint") {
        s.add<RotateCheckpoint>().rotateY = true;
    } else if (script == "RotateYAxis") {
        s.add<RotateYAxis>();
    } else if (script == "rotatefan") {
        s.add<rotatefan>();
    } else if (script == "checkPointRotate") {
        s.add<checkPointRotate>();
    } else if (script == "check_rotate") {
        s.add<check_rotate>();
    } else if (script == "rotate") {
        s.add<rotate>();
    } else if (script == "coinrotate") {
        s.add<coinrotate>();
    } else {
        throw std::logic_error("spinner: unknown scenery script " + script);
    }
    return s;
}

// ---- a furnished course

Furnished furnish(const Furnishing& f) {
    if (!f.parent || !f.path || !f.riderBody || !f.mainCamera)
        throw std::logic_error("furnish: parent, path, riderBody and mainCamera are required");
    Furnished out;
    GameObject& root = child(*f.parent, "TrackPieces");
    auto at = [&](float t, float side = 0) { return Spot{f.path, t, side, 0}; };
    if (f.tutorial) out.tutorial = &tutorialStop(root, at(0.06f));
    out.boost = &boostPad(root, at(0.14f), *f.riderBody);
    out.lift = &cameraLift(root, at(0.22f), *f.mainCamera);
    out.fast = &fastPad(root, at(0.32f), *f.riderBody);
    float length = std::min(30.0f, 0.08f * f.path->length());
    out.tunnel = tunnel(root, at(0.42f), length, f.riderModels, f.width);
    out.obstacle = &enemy(root, at(0.55f));
    checkpointMarker(root, at(0.6f));
    Spot back = at(0.82f);
    out.cut = cutScene(root, at(0.7f), *f.riderBody, *f.mainCamera, &back);

    GameObject& scenery = child(root, "Scenery");
    float off = f.width * 0.5f + 4;
    for (float t : {0.1f, 0.5f, 0.9f}) fan(scenery, positionOf(at(t, -off)) + vec3(0, 3, 0));
    spinner(scenery, positionOf(at(0.2f, off)) + vec3(0, 2, 0), "flag", "RotateYAxis");
    spinner(scenery, positionOf(at(0.36f, -off)) + vec3(0, 2, 0), "torus", "check_rotate");
    spinner(scenery, positionOf(at(0.66f, off)) + vec3(0, 2, 0), "coin", "rotate");
    spinner(scenery, positionOf(at(0.76f, -off)) + vec3(0, 2, 0), "balloon", "Rotator");
    waterSurface(scenery, positionOf(at(0.3f, off + 6)) + vec3(0, -1, 0), {10, 10}, 0.2f, false);
    waterSurface(scenery, positionOf(at(0.75f, -off - 6)) + vec3(0, -1, 0), {10, 10}, 0.2f, true);
    return out;
}

// ---- the challenge levels' presentation rig

namespace {

// The steps of challengeRig, with the places they share: a spot `ahead` of the start (so far along the path,
// so far to its right, so high), the figures in a row ahead, and the shots of them.
struct ChallengeBuilder {
    const ChallengeInputs& in;
    ChallengeRig rig;
    GameObject* root = nullptr;
    gamecontroller* gc_ = nullptr;
    GameObject* presented = nullptr;   // riders standing in a row ahead of the start
    GameObject* racing = nullptr;      // riders riding the course from the start
    GameObject* balloonGroup = nullptr;
    GameObject* ui_ = nullptr;
    vec3 base{0.0f}, fwd{0, 0, 1}, right{1, 0, 0};

    explicit ChallengeBuilder(const ChallengeInputs& inputs) : in(inputs) {
        Spot start{in.path, in.startAt, 0, 0};
        base = positionOf(start);
        if (in.path) {
            fwd = in.path->tangent(in.startAt);
            right = in.path->right(in.startAt);
        }
    }
    vec3 ahead(float f, float s, float u = 0) const { return base + fwd * f + right * s + vec3(0, u, 0); }

    eng::Ref<GameObject> presentedRider(const std::string& name, int i) {
        return hidden(figure(*presented, name, 2 + i, ahead(6.0f + 3.0f * float(i), (i % 2 ? 1.5f : -1.5f))));
    }
    eng::Ref<GameObject> racingRider(const std::string& name, int i) {
        GameObject& r = figure(*racing, name, 2 + i, ahead(2.0f + 2.0f * float(i), 0));
        if (in.path) {
            auto& f = r.add<eng::SplineFollower>();
            f.setPath(in.path);
            f.offset = {i % 2 ? 1.2f : -1.2f, 0};
            f.setPosition(in.startAt + (2.0f + 2.0f * float(i)) / std::max(1.0f, in.path->length()));
            f.speed = in.raceSpeed - 0.5f * float(i);
        }
        return hidden(r);
    }
    // A shot of presented rider i.
    eng::Ref<GameObject> shotOf(const std::string& name, int i, int depth) {
        vec3 subject = ahead(6.0f + 3.0f * float(i), (i % 2 ? 1.5f : -1.5f), 0.8f);
        return hidden(camera(*root, name, subject + fwd * 4.0f + vec3(0, 1.5f, 0) + right * (i % 2 ? 2.0f : -2.0f),
                             subject, depth));
    }
    eng::Ref<GameObject> balloon(const std::string& name, int i) {
        GameObject& b = balloonGroup->runtime().create(name, balloonGroup);
        b.transform.setPosition(ahead(8.0f + 2.0f * float(i), -3.0f + 1.5f * float(i), 3.0f));
        mesh(b, "balloon", {0.8f, 1.0f, 0.8f}, {1.0f, 0.3f + 0.15f * float(i), 0.4f, 1});
        return hidden(b);
    }

    void rootAndController() {
        root = &child(*in.world, "Challenge");
        gc_ = &root->add<gamecontroller>();
        rig.root = root;
        rig.controller = gc_;
        gc_->gameplay = *in.gameplay;
        gc_->players = {*in.rider, in.riderShown ? *in.riderShown : *in.rider};
        presented = &child(*root, "Presented");
        racing = &child(*root, "Racing");
    }

    void riders() {
        gamecontroller& gc = *gc_;
        for (int i = 0; i < 4; ++i) gc.waypoints.push_back(presentedRider("Rider11_" + std::to_string(i), i));
        for (int i = 0; i < 4; ++i) gc.waypoints.push_back(racingRider("Racer11_" + std::to_string(i), i));
        for (int i = 0; i < 3; ++i) gc.playerelevel12.push_back(racingRider("Racer12_" + std::to_string(i), i));
        for (int i = 0; i < 3; ++i) gc.playerelevel12.push_back(presentedRider("Rider12_" + std::to_string(i), i));
        for (int i = 0; i < 2; ++i) gc.playerelevel13.push_back(presentedRider("Rider13_" + std::to_string(i), i));
        for (int i = 0; i < 2; ++i) gc.playerelevel13.push_back(racingRider("Racer13_" + std::to_string(i), i));
        gc.playerlast.push_back(presentedRider("Rider14_0", 0));
        gc.playerlast.push_back(racingRider("Racer14_0", 0));
    }

    // Level 11's shot 0 looks back at the rider, shots 1..4 at the presented riders (0, 3, 2, 1).
    void cameras() {
        gamecontroller& gc = *gc_;
        vec3 riderAt = in.rider->transform.position();
        auto backAtRider = [&](const char* name) {   // a shot from ahead, back at the rider
            return eng::Ref<GameObject>(hidden(camera(*root, name, riderAt + fwd * 6.0f + vec3(0, 2.5f, 0), riderAt, 10)));
        };
        gc.cameras.push_back(backAtRider("Cam11_0"));
        const int order11[4] = {0, 3, 2, 1};
        for (int k = 0; k < 4; ++k) gc.cameras.push_back(shotOf("Cam11_" + std::to_string(k + 1), order11[k], 10));
        for (int k = 0; k < 3; ++k) gc.level_12_cameras.push_back(shotOf("Cam12_" + std::to_string(k), k, 10));
        gc.level_12_cameras.push_back(backAtRider("Cam12_3"));
        gc.level_13_cameras.push_back(backAtRider("Cam13_0"));
        gc.level_13_cameras.push_back(shotOf("Cam13_1", 1, 10));
        gc.level_13_cameras.push_back(shotOf("Cam13_2", 0, 10));
        gc.level_14_cameras.push_back(shotOf("Cam14_0", 0, 10));
        gc.level_14_cameras.push_back(backAtRider("Cam14_1"));
    }

    // The animated rider of the first seconds, and the balloons floating over the start.
    void figureAndBalloons() {
        gamecontroller& gc = *gc_;
        GameObject& anim = hidden(figure(*root, "PlayerAnim", 1, ahead(3.0f, 0)));
        auto& a = anim.add<eng::Animator>();
        a.clip = "wave";
        anim.add<controller>();   // the right arrow makes it hop while it is shown
        gc.Player_anim = anim;
        balloonGroup = &child(*root, "Balloons");
        for (int i = 0; i < 5; ++i) {
            gc.ballons.push_back(balloon("Balloon11_" + std::to_string(i), i));
            if (in.level == 11) gc.ballons.back()->setActive(true);   // level 11's set-up leaves them as built
        }
        for (int i = 0; i < 4; ++i) gc.blloonslevel12.push_back(balloon("Balloon12_" + std::to_string(i), i));
        for (int i = 0; i < 3; ++i) gc.blloonslevel13.push_back(balloon("Balloon13_" + std::to_string(i), i));
        for (int i = 0; i < 2; ++i) gc.ballonslast.push_back(balloon("Balloon14_" + std::to_string(i), i));
        GameObject& ingredient = hidden(child(*root, "Level12Ingredient"));
        ingredient.transform.setPosition(ahead(12.0f, 0, 2.0f));
        mesh(ingredient, "flag", {1.5f, 1.0f, 0.05f}, {0.3f, 0.9f, 0.4f, 1});
        gc.level12ingredient = ingredient;
    }

    // The interface: the start button, then the challenge board, countdown, panels and flash.
    void startButton() {
        gamecontroller& gc = *gc_;
        ui_ = &rect(in.canvas->runtime(), "ChallengeUI", *in.canvas, {0, 0}, {1, 1});
        // Under the ride's buttons, the control choice and the pause and end panels, which all draw over it.
        const auto& layers = in.canvas->children();
        auto under = std::find(layers.begin(), layers.end(), in.gameplay);
        if (under != layers.end()) ui_->setSiblingIndex(static_cast<size_t>(under - layers.begin()));
        eng::Button& button = flatButton(ui_->runtime(), "StartButton", *ui_, {0.35f, 0.05f}, {0.65f, 0.2f}, "Start");
        button.click(gc, "startbtnclick");
        GameObject& start_ = hidden(button.gameObject());
        gc.startBtn = start_;
        rig.startButton = &start_;
    }

    // The challenge board: the riders' table on the right, under the pause button, and the goals on the left.
    void board() {
        gamecontroller& gc = *gc_;
        GameObject& mode2 = hidden(rect(ui_->runtime(), "Mode2", *ui_, {0, 0}, {1, 1}));
        gc.Mode2 = mode2;
        GameObject& board = rect(mode2.runtime(), "Board", mode2, {0.7f, 0.48f}, {0.98f, 0.8f}, {0, 0, 0, 0.45f});   // above BOOST
        // One row per rider to beat: the set-up of levels 12 to 14 takes the first rows away, one per level,
        // and the champion on the last row stays to the end (four riders in level 11, one in level 14). Their
        // names are their own, apart from the shop's "Rider 1" to "Rider 3".
        const char* rivals[4] = {"Marina", "Kai", "Coral", "Finn"};
        const int scores[4] = {25, 30, 35, 45};
        for (int i = 0; i < 4; ++i) {
            float y0 = 0.76f - 0.24f * float(i);
            GameObject& name = rect(board.runtime(), "Player" + std::to_string(i), board, {0.05f, y0}, {0.6f, y0 + 0.2f});
            gc.playerss.emplace_back(&widgets::textOn(name, rivals[i], 0.6f));
            GameObject& score = rect(board.runtime(), "Coins" + std::to_string(i), board, {0.6f, y0}, {0.95f, y0 + 0.2f});
            gc.coins.emplace_back(&widgets::textOn(score, std::to_string(scores[i]), 0.6f));
        }
        const char* goals[7] = {"Beat all four riders", "Take the coins on the way", "Stay on the slide",
                                "Collect the ingredient", "Two riders to beat", "Riders ahead", "Last rider to beat"};
        for (int i = 0; i < 7; ++i) {
            GameObject& e = rect(mode2.runtime(), "Eligible" + std::to_string(i), mode2, {0.02f, 0.8f - 0.06f * float(i)},
                               {0.3f, 0.85f - 0.06f * float(i)});
            widgets::textOn(e, goals[i], 0.7f);
            gc.elible.push_back(i < 3 ? e : hidden(e));
        }
        GameObject& words = hidden(rect(mode2.runtime(), "FinalWords", mode2, {0.32f, 0.79f}, {0.68f, 0.85f}));
        gc.FINALWORDS = &widgets::textOn(words, "The final challenge!", 0.7f);
    }

    void countdownAndPanels() {
        gamecontroller& gc = *gc_;
        const char* steps[4] = {"3", "2", "1", "GO!"};
        for (int i = 0; i < 4; ++i) {
            GameObject& c = hidden(rect(ui_->runtime(), std::string("Count") + steps[i], *ui_, {0.4f, 0.4f}, {0.6f, 0.6f}));
            widgets::textOn(c, steps[i], 0.8f);
            gc.counting.push_back(c);
        }
        const char* panels[5] = {"Level 11: beat four riders to the finish", "Race!", "Level 12: beat three riders",
                                 "Level 13: beat two riders", "Level 14: beat Finn, the champion"};
        for (int i = 0; i < 5; ++i) {
            // between the goals and the riders' table, so that neither is covered, and above the middle of the
            // view (the slide ahead) and the control choice
            GameObject& p = hidden(rect(ui_->runtime(), "Challenge" + std::to_string(i), *ui_, {0.32f, 0.7f}, {0.68f, 0.785f},
                                      {0.05f, 0.2f, 0.5f, 0.8f}));
            widgets::textOn(p, panels[i], 0.45f);
            gc.chal.push_back(p);
        }
        GameObject& flash = hidden(rect(ui_->runtime(), "Flash", *ui_, {0, 0}, {1, 1}, {1, 1, 1, 0.9f}));
        gc.splas_h = flash;
    }

    // Rotate buttons: the ordinary one (hidden in the challenge levels) and the challenge one. Stand-ins carry
    // no label, since they are bound to nothing.
    void rotateButtons() {
        gamecontroller& gc = *gc_;
        auto rotateButton = [&](eng::Button* given, const std::string& name, float x) -> eng::Ref<eng::Button> {
            if (given) return given;
            GameObject& b = rect(ui_->runtime(), name, *ui_, {x, 0.3f}, {x + 0.1f, 0.4f}, {0.1f, 0.45f, 0.9f, 1.0f});
            return &b.add<eng::Button>();
        };
        gc.rotatebutton.push_back(rotateButton(in.rotateButton0, "RotateButton0", 0.02f));
        gc.rotatebutton.push_back(rotateButton(in.rotateButton1, "RotateButton1", 0.88f));
        if (!in.rotateButton1) gc.rotatebutton.back()->gameObject().setActive(false);
    }
};

}  // namespace

ChallengeRig challengeRig(const ChallengeInputs& in) {
    if (!in.world || !in.canvas || !in.gameplay || !in.rider)
        throw std::logic_error("challengeRig: world, canvas, gameplay and rider are required");
    ChallengeBuilder b(in);
    b.rootAndController();
    b.riders();
    b.cameras();
    b.figureAndBalloons();
    b.startButton();
    b.board();
    b.countdownAndPanels();
    b.rotateButtons();
    return b.rig;
}

}  // namespace scenes::pieces
