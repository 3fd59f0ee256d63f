/*
 * Builds the parts of a water-slide course as scene objects: colliders, pads, trigger gates,
 * tunnels, cameras, steering controls and decoration. A Spot, meaning a place along a path with a
 * side and height offset, is turned into a world position by positionOf, and place() also turns
 * the object along the path. Most builders then add a mesh or trigger and a script, and hand that
 * script the rider, camera or lights it works on. furnish() strings many of them along one path in
 * a fixed layout. It needs a rider body and a main camera that exist already, while riderSensors,
 * chaseCamera and steering are separate steps for the caller.
 */
#include "scenes/track_pieces.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/math.h"
#include "scenes/track_piece_parts.h"
#include "scenes/widgets.h"
#include "shell/names.h"
#include "track/cameras.h"
#include "track/falloff.h"
#include "track/gamecontroller.h"
#include "track/scenery.h"
#include "track/steering.h"
#include "track/triggers.h"

namespace scenes::pieces {

using namespace parts;

// ---- riders

void seatInTube(GameObject& character) {
    // The figure leans back 50 degrees about its own origin, which would carry the hips away from
    // the tube. So the turned hip position is worked out first and subtracted, leaving the hips at
    // (0, 0.12, 0.05). For a height of 1 the hips turn to about (0, 0.289, -0.345), and the figure
    // moves to (0, -0.169, 0.395). The pitch here and the angle set below must stay the same.
    const float pitch = 50.0f, a = glm::radians(pitch);
    const vec3 hips = 0.45f * kRiderHeight * vec3(0, std::cos(a), -std::sin(a));   // the figure's hips, turned
    character.transform.localPosition = vec3(0, 0.12f, 0.05f) - hips;
    character.transform.setLocalEulerAngles({-pitch, 0, 0});
}

// The anchor is a child at full body height in the figure's own space, so it follows the backward
// lean set by seatInTube.
GameObject& headAnchor(GameObject& character) { return child(character, "Head", {0, kRiderHeight * 1.0f, 0}); }

// ---- places

vec3 positionOf(const Spot& s) {
    // Without a path the offsets are taken as plain X and Y at Z = 0. With one, side follows the
    // path's right direction, but up is along world Y even where the slide is banked or steep.
    if (!s.path) return {s.side, s.up, 0};
    return s.path->point(s.at) + s.path->right(s.at) * s.side + vec3(0, s.up, 0);
}

void place(GameObject& o, const Spot& s) {
    o.transform.setPosition(positionOf(s));
    // A spot without a path gives no direction, so the object keeps the rotation it has.
    if (s.path) o.transform.setRotation(eng::lookRotation(s.path->tangent(s.at)));
}

// Approximates the slide's bed with a chain of straight boxes, each centred on its share of the
// path. The step is held to at least 0.5, so a tiny or zero step cannot ask for an endless number,
// and even a short path gets one box. A length of 100 with step 3 gives 34 pieces of about 2.94.
GameObject& slideColliders(GameObject& parent, const eng::SplinePath& path, float width, float step) {
    GameObject& group = child(parent, "SlideColliders");
    const float thickness = 1.0f, top = -0.55f;   // the bed lies a little below the path
    int n = std::max(1, int(std::ceil(path.length() / std::max(step, 0.5f))));
    float piece = path.length() / float(n);
    for (int i = 0; i < n; ++i) {
        float t = (float(i) + 0.5f) / float(n);
        vec3 fwd = path.tangent(t), right = path.right(t);
        // The order of the cross product matters: forward +Z and right +X give +Y. Swapped, it
        // would point down and put the bed above the rider.
        vec3 up = glm::normalize(glm::cross(fwd, right));
        GameObject& box = group.runtime().create("slide", &group);
        box.tag = shell::tags::Slide;
        // The box centre lies 1.05 below the path along the local up, so its upper face is at 0.55
        // below. The contact volume made in riderSensors counts on that depth.
        box.transform.setPosition(path.point(t) + up * (top - thickness * 0.5f));
        box.transform.setRotation(eng::lookRotation(fwd, up));
        // Each box is 15% longer than its share, so neighbours overlap and a bend leaves no gap
        // between them.
        box.add<eng::BoxCollider>(vec3(width, thickness, piece * 1.15f));
    }
    return group;
}

// ---- pads and camera triggers

namespace {
// A speed pad: a flat plate of `depth` along the path with its trigger above it and its speed script.
template <class PadScript>
GameObject& speedPad(GameObject& parent, const char* name, const Spot& at, GameObject& riderBody, float depth, vec4 color) {
    // The trigger is centred 1 above the plate and is 2 high, so it covers 0 to 2 above the path,
    // and it is half a unit wider than the visible pad. Any script used here needs a PlayerMAin
    // member that accepts the rider body.
    GameObject& pad = child(parent, name);
    place(pad, at);
    mesh(pad, "pad", {2.5f, 0.1f, depth}, color);
    trigger(pad, {3.0f, 2.0f, depth}, {0, 1.0f, 0});
    pad.add<PadScript>().PlayerMAin = riderBody;
    return pad;
}
}  // namespace

// The two pads differ in script, name, colour and depth: this one is 1.5 long, the fast pad 2.5,
// so a rider stays longer in the fast pad's trigger at equal speed.
GameObject& boostPad(GameObject& parent, const Spot& at, GameObject& riderBody) {
    return speedPad<boostspeed>(parent, shell::names::BoostPad, at, riderBody, 1.5f, {1.0f, 0.85f, 0.1f, 1});
}

GameObject& fastPad(GameObject& parent, const Spot& at, GameObject& riderBody) {
    return speedPad<FAstestBoost>(parent, shell::names::FastPad, at, riderBody, 2.5f, {1.0f, 0.3f, 0.1f, 1});
}

// An invisible gate across the slide. Its trigger is 4 wide and reaches from 0 to 3 above the
// path, the same size as the gates for the cut-scene, the camera return and the tutorial stop.
GameObject& cameraLift(GameObject& parent, const Spot& at, GameObject& mainCamera) {
    GameObject& lift = child(parent, "CameraLift");
    place(lift, at);
    trigger(lift, {4.0f, 3.0f, 1.0f}, {0, 1.5f, 0});
    lift.add<SetHight>().MainCamera = mainCamera;
    return lift;
}

// Builds the gate that starts the cut-scene and the second camera it uses, and optionally the gate
// that ends it. The rider, the main camera and the finish camera are shared by both gates.
CutScene cutScene(GameObject& parent, const Spot& at, GameObject& riderBody, GameObject& mainCamera,
                  const Spot* returnAt) {
    CutScene cs;
    GameObject& t = child(parent, "CutScene");
    place(t, at);
    trigger(t, {4.0f, 3.0f, 1.0f}, {0, 1.5f, 0});
    // The camera stands 7 to the right of the gate and 6 above it, looking at the gate. It is
    // created hidden, so the main view stays in use until a script switches over.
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
    // The return gate needs the finish camera just created, so this comes last. With a null
    // returnAt no such gate is built, and switching back is left to the caller, who can use
    // cameraReturn.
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
    // Builds a tunnel from its entrance at the given spot: shell pieces, three lights, and a
    // trigger at each end. The entrance script and the exit script get the same lights, and the
    // parts are returned for further wiring.
    Tunnel tn;
    GameObject& root = child(parent, "Tunnel");
    place(root, at);
    // Everything past the entrance follows the path (on a bend the exit lies where the rider leaves); without a
    // path the tunnel runs straight ahead.
    const float pathLength = at.path ? std::max(1.0f, at.path->length()) : 1.0f;
    // Turns a distance in units into a place on the path: 16 units on a path 200 long add 0.08, so
    // a start at 0.42 leads to 0.50. The position is capped at 1, so a tunnel that would run past
    // the end piles up there instead of leaving the path.
    auto along = [&](GameObject& o, float d, float up) {
        if (!at.path) {
            o.transform.localPosition = {0, up, d};
            return;
        }
        place(o, Spot{at.path, std::min(1.0f, at.at + d / pathLength), at.side, at.up + up});
    };
    // The shell is at least 5 wide and otherwise one unit wider than the slide; both end triggers
    // use the same width, so a rider cannot pass beside them.
    const float wide = std::max(5.0f, width + 1.0f);
    GameObject& shell = child(root, "Shell");
    // Short straight pieces, none covering more than 6 units, let the shell bend with the path. A
    // length of 16 gives 3 pieces centred at about 2.67, 8 and 13.33; the extra 0.3 on each mesh
    // covers the joints.
    const int pieces = std::max(1, int(std::ceil(length / 6.0f)));
    for (int i = 0; i < pieces; ++i) {
        GameObject& piece = child(shell, "ShellPiece" + std::to_string(i + 1));
        along(piece, length * (float(i) + 0.5f) / float(pieces), 0);
        mesh(piece, "tunnel", {wide, 4.0f, length / float(pieces) + 0.3f}, {0.45f, 0.4f, 0.6f, 1});
    }
    // The lights divide the tunnel into quarters: for a length of 16 they hang at 4, 8 and 12.
    // Only the Light component is switched off, so the objects stay active and can be handed to
    // the entrance and exit scripts.
    for (int i = 0; i < 3; ++i) {
        GameObject& l = child(root, "TunnelLight" + std::to_string(i));
        along(l, length * float(i + 1) / 4.0f, 3.2f);
        auto& light = l.add<eng::Light>();
        light.color = {1.0f, 0.9f, 0.6f};
        light.range = 8;
        light.setEnabled(false);
        tn.lights.push_back(&l);
    }
    // The entrance is not moved along the path because the root already stands at the starting
    // spot.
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
    // Swapping riders makes sense only with something to swap to, so with fewer than two models
    // the entrance controls just the lights.
    if (riderModels.size() >= 2) {
        auto& swap = in.add<playerchange>();
        for (auto* m : riderModels) swap.players.emplace_back(m);
    }
    tn.root = &root;
    tn.entrance = &in;
    tn.exit = &out;
    return tn;
}

// This gate has no script of its own. Its tag is what identifies it to whatever enters the
// trigger, so the tag must be kept.
GameObject& tutorialStop(GameObject& parent, const Spot& at) {
    GameObject& t = child(parent, "TutorialStop");
    t.tag = shell::tags::Tutorials;
    place(t, at);
    trigger(t, {4.0f, 3.0f, 1.0f}, {0, 1.5f, 0});
    return t;
}

// The trigger is larger than the visible ball and centred 0.4 up, covering -0.2 to 1.0 in height.
// The animation is prepared but disabled, so the duck stays still until something enables it.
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
    // Adds the volumes that notice what the rider touches. The contact and the tunnel sensor hang
    // on the body, while the side plate hangs on the model so that it rolls with the lean.
    RiderSensors rs;
    // An existing rigid body keeps its settings. A new one is kinematic and free of gravity,
    // because the ride moves the rider and physics must not pull it off the path.
    if (!riderBody.get<eng::Rigidbody>()) {
        auto& rb = riderBody.add<eng::Rigidbody>();
        rb.isKinematic = true;
        rb.useGravity = false;
    }
    // The contact volume reaches from the path to a unit below it, into the slide's bed.
    GameObject& contact = child(riderBody, "SlideContact", {0, -0.5f, 0});
    // One unit high and centred 0.5 down, the volume spans 0 to -1, so it overlaps a bed whose
    // surface is at -0.55 by 0.45 when the rider is on the slide.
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
    // The lower corner decides when the plate touches. At 65 degrees it is at 0.75 cos 65 - 0.7
    // sin 65, about -0.32, above the bed at -0.55; at 90 degrees it is at -0.7, inside it. A wider
    // or lower plate would report a fall during a normal lean.
    trigger(side, {1.4f, 0.3f, 1.0f});
    side.add<sidedownfial>();
    GameObject& sensor = child(riderBody, "TunnelSensor", {0, 0.5f, 0});
    // The small sphere carries the tag for the tunnel lights, separate from the contact volume, so
    // tunnel scripts can tell it from the rider's other colliders.
    sensor.tag = shell::tags::TunnelLight;
    sensor.add<eng::SphereCollider>(0.3f, true);
    if (tutorialPanel) riderBody.add<TutorialsScript>().tutorials = *tutorialPanel;
    rs.contact = &contact;
    rs.side = &side;
    rs.tunnelSensor = &sensor;
    rs.fallOff = &t;
    return rs;
}

// Builds a chain of three objects: the chase script moves the outer one, and the lens with the
// real camera sits innermost. The view is therefore the sum of the chase motion and both shakes.
CameraRig chaseCamera(GameObject& parent, GameObject& riderBody) {
    CameraRig rig;
    GameObject& main = child(parent, "MainCamera");
    auto& chase = main.add<eng::ChaseCamera>();
    chase.target = riderBody;
    chase.height = 4;
    chase.distance = 6;
    chase.keepClear = true;
    // Starts the camera at the same height and distance the chase uses, so it need not fly in from
    // the origin. The offset is along world Z, whatever way the rider faces.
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
    // The barrier shake starts disabled and has to be enabled to run, while the hurdle shake is
    // left enabled. Both are returned in the rig so that other scripts can trigger them.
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

// Adds the lean control to the rider, the Left and Right buttons, and the popup for choosing
// between tilt and buttons. An existing VehicleController is reused, so its settings survive and
// the rider does not get a second one.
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
    // Each button sends both press and release to the lean script; without the release a lean
    // would have no signal to stop.
    left.get<eng::Button>()->down(lean, "left_Down").up(lean, "left_up");
    GameObject& right = flatButton(panel.runtime(), "Right", panel, {0.83f, 0.1f}, {0.98f, 0.9f}, ">").gameObject();
    right.get<eng::Button>()->down(lean, "right_Down").up(lean, "right_up");

    // The popup is built active, filled, and hidden only at the end. Its chooser gets the popup
    // itself, the rider and the button objects, so it can apply the choice to all of them.
    GameObject& choice = rect(canvas.runtime(), "ControlChoice", canvas, {0.2f, 0.3f}, {0.8f, 0.7f}, {0.02f, 0.06f, 0.16f, 0.88f});
    widgets::textOn(child(choice, "Title"), "Choose your controls", 0.6f);
    choice.find("Title")->add<eng::UiRect>(vec2(0, 0.7f), vec2(1, 0.95f));
    auto& chooser = choice.add<controlbutton>();
    chooser.popup = choice;
    chooser.player.emplace_back(riderBody);
    chooser.gameplaybtns = {panel, left, right};
    // The number passed on is the mode: 1 for tilt, 0 for buttons. The chooser relies on these
    // values, so they must change together with its code.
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
    // place() sets a world position, whereas this lift is added in the parent's space. It is
    // straight up as long as the parent is not rotated.
    c.transform.localPosition += vec3(0, 0.8f, 0);
    mesh(c, "coin", {0.6f, 0.6f, 0.1f}, {1.0f, 0.8f, 0.1f, 1});
    c.add<eng::SphereCollider>(0.5f, true);
    c.add<coinrotate>();
    return c;
}

namespace {
// The box sits on a child of its own and is solid, not a trigger, so the chase camera can be kept
// out of a mesh that has no collider itself. The centre is relative to the given object.
void cameraBlock(GameObject& o, vec3 centre, vec3 size) {
    GameObject& b = child(o, "CameraBlock");
    b.add<eng::BoxCollider>(size).center = centre;
}
}  // namespace

// Puts a camera behind and above a starting spot, looking at a point 0.8 above it. Without a path
// it stands back along Z; with one, it uses the direction at the spot.
void frameStart(GameObject& camera, const Spot& where, GameObject& rider, float back, float up) {
    vec3 at = positionOf(where);
    vec3 fwd = where.path ? where.path->tangent(where.at) : vec3(0, 0, 1);
    vec3 eye = at - fwd * back + vec3(0, up, 0);
    if (where.path) {   // above every part of the slide between the camera and the riders
        float len = std::max(1.0f, where.path->length());
        // Walks back from the riders one unit at a time and raises the eye to at least 0.6 of the
        // wanted height above each path point. With up = 5, a point at height 4 demands an eye at
        // 7 or more. Before the start of the path the parameter is held at 0.
        for (float d = 0; d <= back; d += 1.0f)
            eye.y = std::max(eye.y, where.path->point(std::max(0.0f, where.at - d / len)).y + up * 0.6f);
    }
    camera.transform.setPosition(eye);
    camera.transform.lookAt(at + vec3(0, 0.8f, 0));
    // Reuses a look script that is already there, so framing the same camera again only changes
    // its target.
    auto& look = camera.get<Lookatplayer>() ? *camera.get<Lookatplayer>() : camera.add<Lookatplayer>();
    look.player = rider;
}

void archCameraBlocks(GameObject& arch, vec3 s) {
    // For an arch of 5 by 4 by 0.5 the thickness is 0.3. The band's block is then centred at 3.7
    // and 0.8 high, and the posts' blocks stand at -2.5 and 2.5, each 0.5 thick. The opening
    // between them stays free for the camera.
    float t = std::max(0.2f, s.x * 0.06f);   // as thick as the mesh's posts and band
    cameraBlock(arch, {0, s.y - t, 0}, {s.x + t, 2 * t + 0.2f, std::max(0.4f, s.z)});
    for (float x : {-s.x * 0.5f, s.x * 0.5f}) cameraBlock(arch, {x, s.y * 0.5f, 0}, {t + 0.2f, s.y, t + 0.2f});
}

void bannerCameraBlock(GameObject& flag, vec3 s) {
    // The cloth hangs from the pole at x = 0 towards +X. For a flag 2 wide and 4 high its block
    // covers 2.8 to 4.0 in height, a little more than the cloth's quarter of the flag.
    cameraBlock(flag, {s.x * 0.5f, s.y * 0.85f, 0}, {s.x, s.y * 0.25f + 0.2f, 0.4f});
    cameraBlock(flag, {0, s.y * 0.5f, 0}, {0.3f, s.y, 0.3f});   // the pole
}

GameObject& checkpointMarker(GameObject& parent, const Spot& at, float width) {
    GameObject& m = child(parent, "CheckpointMarker");
    place(m, at);
    // The same size goes to the mesh and to the camera blocks, so the solid parts keep matching
    // what is drawn when the width changes.
    const vec3 size{std::max(5.0f, width), 4.0f, 0.5f};   // its posts beside the slide, not in the rider's way
    mesh(m, "arch", size, {0.2f, 0.8f, 0.3f, 1}).variant = 1;   // striped: not the finish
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
    // The position is in world space and size.y becomes the depth along Z, since the surface lies
    // flat.
    w.transform.setPosition(position);
    auto& m = mesh(w, "water", {size.x, 0.05f, size.y}, {0.3f, 0.7f, 1.0f, 0.85f});
    m.texture = "water";
    // The choice runs against the class names: reverse picks MovingTextures_2, and the default
    // picks MovingTextureReverse. The speed is passed unchanged to either one.
    if (reverse) w.add<MovingTextures_2>().speed = speed;
    else w.add<MovingTextureReverse>().speed = speed;
    return w;
}

GameObject& spinner(GameObject& parent, vec3 position, const std::string& meshName, const std::string& script) {
    GameObject& s = child(parent, "Spinner");
    s.transform.setPosition(position);
    mesh(s, meshName, vec3(1.0f), {1, 1, 1, 1});
    // The script is chosen by its exact name, including case: "rotate", "Rotator" and "rotatefan"
    // are three different scripts. Only Rotator and RotateCheckpoint get settings here; the others
    // run with their defaults.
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
        // An unknown name is a mistake in the calling code, so it stops the build of the scene
        // instead of leaving a spinner that never turns.
        throw std::logic_error("spinner: unknown scenery script " + script);
    }
    return s;
}

// ---- a furnished course

Furnished furnish(const Furnishing& f) {
    // These four are used without further checks below, so a missing one is refused before any
    // object is created. The rider models and the tutorial flag are optional.
    if (!f.parent || !f.path || !f.riderBody || !f.mainCamera)
        throw std::logic_error("furnish: parent, path, riderBody and mainCamera are required");
    Furnished out;
    GameObject& root = child(*f.parent, "TrackPieces");
    // Positions are fractions of the path, so the same layout stretches to any length. They rise
    // in riding order, from the tutorial stop at 0.06 to the camera return at 0.82.
    auto at = [&](float t, float side = 0) { return Spot{f.path, t, side, 0}; };
    if (f.tutorial) out.tutorial = &tutorialStop(root, at(0.06f));
    out.boost = &boostPad(root, at(0.14f), *f.riderBody);
    out.lift = &cameraLift(root, at(0.22f), *f.mainCamera);
    out.fast = &fastPad(root, at(0.32f), *f.riderBody);
    // The tunnel takes 8% of the path, at most 30 units: 16 on a path of 200, and 30 from a length
    // of 375 on. It thus ends at 0.50 or earlier, ahead of the obstacle at 0.55.
    float length = std::min(30.0f, 0.08f * f.path->length());
    out.tunnel = tunnel(root, at(0.42f), length, f.riderModels, f.width);
    out.obstacle = &enemy(root, at(0.55f));
    checkpointMarker(root, at(0.6f));
    // The return spot needs a variable because cutScene takes its address; it lies well after the
    // start at 0.7 so that the cut-scene has time to play.
    Spot back = at(0.82f);
    out.cut = cutScene(root, at(0.7f), *f.riderBody, *f.mainCamera, &back);

    GameObject& scenery = child(root, "Scenery");
    // Decoration stands 4 units beyond the slide's edge: for a width of 4 that is 6 from the
    // centre line. The pools are centred 6 further out, so their near edge is at 7, clear of the
    // slide.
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

}  // namespace scenes::pieces
