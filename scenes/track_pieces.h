// Scene-building helpers for the track: each creates one kind of track object on a course, with its collider,
// tag, name and script wired, and returns what the scene builder may want to wire further.
//
// Conventions the pieces rely on (the gameplay scenes follow them):
//   - the rider's body object is tagged "Player", carries a (kinematic) Rigidbody, a collider, its
//     SplineFollower and a VehicleController; only bodies meet other colliders;
//   - the slide is a row of solid boxes tagged "slide" (slideColliders) that the rider's contact volume
//     overlaps while the rider is on the slide;
//   - the rider carries a small volume tagged "tunnellight" that tunnel entrances and exits react to, and the
//     tutorial script, which reacts to the stop tagged "Tutorials" (riderSensors).
#pragma once
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/spline.h"
#include "shell/names.h"

namespace track {
class gamecontroller;
class rotationplayer;
class controlbutton;
class ShakeCamera;
class CameraShake;
class touch;
}  // namespace track

namespace scenes::pieces {

// A place on a course: a fraction of the path, a sideways offset along the path's right and a height.
struct Spot {
    const eng::SplinePath* path = nullptr;   // null: `at` is ignored and `side`/`up` are world X/Y at Z 0
    float at = 0;
    float side = 0;
    float up = 0;
};
eng::vec3 positionOf(const Spot& s);
void place(eng::GameObject& o, const Spot& s);   // world pose: at the spot, facing along the path

// How a rider is drawn (its colliders are the scripts' own): a tube of kTubeSize, and a character of
// kRiderHeight sitting back in it, hips in the hole, arms on the rim and head over the back of the tube.
inline constexpr eng::vec3 kTubeSize{1.65f, 0.58f, 1.65f};
inline constexpr float kRiderHeight = 1.3f;
void seatInTube(eng::GameObject& character);
// An empty child "Head" of a character model of kRiderHeight, on the top of its head.
eng::GameObject& headAnchor(eng::GameObject& character);

// The slide's bed: solid boxes named "slide" tagged "slide", `width` wide, one every `step` units, overlapping
// a little so that the rider passes from one to the next without a gap; their top lies 0.55 below the path,
// like the course builder's bed.
eng::GameObject& slideColliders(eng::GameObject& parent, const eng::SplinePath& path, float width, float step = 4);

// Boost pad (speed 15 for 4 s), fast pad (30 for 15 s), camera lift (chase camera height 10 for 4 s).
eng::GameObject& boostPad(eng::GameObject& parent, const Spot& at, eng::GameObject& riderBody);
eng::GameObject& fastPad(eng::GameObject& parent, const Spot& at, eng::GameObject& riderBody);
eng::GameObject& cameraLift(eng::GameObject& parent, const Spot& at, eng::GameObject& mainCamera);

// Camera cut-scene: a trigger that cuts to a FinishCamera placed beside the course looking at the trigger.
// With `returnAt`, also a REturntoMaincamera trigger there (the return in modes without a timed one).
struct CutScene {
    eng::GameObject* trigger = nullptr;
    eng::GameObject* finishCamera = nullptr;
    eng::GameObject* returnTrigger = nullptr;
};
CutScene cutScene(eng::GameObject& parent, const Spot& at, eng::GameObject& riderBody, eng::GameObject& mainCamera,
                  const Spot* returnAt = nullptr);
eng::GameObject& cameraReturn(eng::GameObject& parent, const Spot& at, eng::GameObject& riderBody,
                              eng::GameObject& mainCamera, eng::GameObject& finishCamera);

// Tunnel: an arch of `length` units with three lights (off at first), an entrance that switches them on
// and swaps the rider's models (riderModels: 0 shown outside, 1 inside; may be empty: no swap), and an exit
// that switches them off.
struct Tunnel {
    eng::GameObject* root = nullptr;
    eng::GameObject* entrance = nullptr;
    eng::GameObject* exit = nullptr;
    std::vector<eng::GameObject*> lights;
};
// The shell, lights and exit follow the path from `at` for `length`; its triggers span a slide `width` wide.
Tunnel tunnel(eng::GameObject& parent, const Spot& at, float length, const std::vector<eng::GameObject*>& riderModels,
              float width = 5);

// The tutorial stop, tagged "Tutorials" (the rider's TutorialsScript reacts to it once per data folder).
eng::GameObject& tutorialStop(eng::GameObject& parent, const Spot& at);

// An obstacle that wakes (its animator) when the rider passes and disappears 1.5 s later.
eng::GameObject& enemy(eng::GameObject& parent, const Spot& at);

// The rider's volumes: the contact volume with `touch` under the body (from the path to one unit below it),
// the side volume with `sidedownfial`, a plate 0.9 above the model's origin (it reaches a bed 0.55 below the
// path only when the rider lies on its side or upside down, never at the buttons' fullest lean), the
// "tunnellight" sensor, and TutorialsScript on the body. Adds a kinematic Rigidbody to the body if it has none.
struct FallOffPanels {
    eng::GameObject* FailPanel = nullptr;
    eng::GameObject* losepnl = nullptr;
    eng::GameObject* GamePlayButtons = nullptr;
    eng::GameObject* watereffect = nullptr;
    eng::GameObject* downcube = nullptr;
};
struct RiderSensors {
    eng::GameObject* contact = nullptr;
    eng::GameObject* side = nullptr;
    eng::GameObject* tunnelSensor = nullptr;
    track::touch* fallOff = nullptr;
};
RiderSensors riderSensors(eng::GameObject& riderBody, eng::GameObject& model, const FallOffPanels& panels,
                          eng::GameObject* tutorialPanel);

// The main camera: "MainCamera" with the chase camera following the rider (it comes in short of solid things
// between it and the rider, and takes its place at once on the first frame), an audio source (the checkpoint
// sound), CameraShake (shakeAmount 0.15) shaking its child "Shake", and ShakeCamera (disabled until a barrier
// enables it) shaking "Shake/Lens", which carries the Camera. Call it inside a scene build, so that the shakes
// wake wired.
struct CameraRig {
    eng::GameObject* main = nullptr;
    eng::GameObject* mount = nullptr;
    eng::GameObject* lens = nullptr;
    track::ShakeCamera* barrierShake = nullptr;
    track::CameraShake* hurdleShake = nullptr;
};
CameraRig chaseCamera(eng::GameObject& parent, eng::GameObject& riderBody);

// Steering controls: a button panel "GamePlayButtons" (on `buttonsParent`, else on `canvas`) with held "Left"
// and "Right" buttons bound to rotationplayer (which leans `model` and steers the body's vehicle controller),
// and on `canvas` the control-choice panel "ControlChoice" with "Tilt" (Select_control 1) and "Buttons"
// (Select_control 0). The choice panel starts hidden; the rider shows it when the ride waits for the player.
// The rider's body also gets WallHold, which keeps it between the slide's walls where they hold.
struct Steering {
    eng::GameObject* buttons = nullptr;
    eng::GameObject* left = nullptr;
    eng::GameObject* right = nullptr;
    eng::GameObject* choice = nullptr;
    track::rotationplayer* lean = nullptr;
    track::controlbutton* chooser = nullptr;
};
Steering steering(eng::GameObject& canvas, eng::GameObject& riderBody, eng::GameObject& model,
                  eng::GameObject* buttonsParent = nullptr);

// An intro camera that frames the riders waiting at `where`: `back` units behind the place along the path and
// `up` above it (higher where the slide behind rises, so that it never looks from under the slide), with
// Lookatplayer keeping it turned to `rider`.
void frameStart(eng::GameObject& camera, const Spot& where, eng::GameObject& rider, float back = 12, float up = 6);

// Solid boxes over the parts of an arch of `size` (mesh "arch": two posts and a top band) or of a flag's
// banner (mesh "flag"), which the chase camera keeps clear of; children named "CameraBlock".
void archCameraBlocks(eng::GameObject& arch, eng::vec3 size);
void bannerCameraBlock(eng::GameObject& flag, eng::vec3 size);

// Scenery. Spinning coins carry `tag` (the rider collects "coin", the control-mode script "coins").
eng::GameObject& coin(eng::GameObject& parent, const Spot& at, const std::string& tag = shell::tags::Coin);
// An arch with a turning flag, at least `width` wide (a slide's width and a little more: its posts beside it).
eng::GameObject& checkpointMarker(eng::GameObject& parent, const Spot& at, float width = 5);
eng::GameObject& fan(eng::GameObject& parent, eng::vec3 position);
eng::GameObject& waterSurface(eng::GameObject& parent, eng::vec3 position, eng::vec2 size, float speed, bool reverse);
// A prop turned by one of the scenery scripts, named by its class: "Rotator" (about Y at 30 per second),
// "RotateCheckpoint" (about Y, per frame), "RotateYAxis", "rotatefan", "checkPointRotate", "check_rotate",
// "rotate" or "coinrotate". An unknown name throws std::logic_error.
eng::GameObject& spinner(eng::GameObject& parent, eng::vec3 position, const std::string& mesh,
                         const std::string& script = "Rotator");

// One of each trigger kind and some scenery along a course, for a gameplay scene's level: tutorial stop (when
// asked for), boost pad, camera lift, fast pad, a tunnel with its lights (and the model swap when two rider
// models are given), an obstacle, a checkpoint marker, a camera cut-scene with its return trigger, fans,
// spinners and scrolling water beside the slide.
struct Furnishing {
    eng::GameObject* parent = nullptr;       // the level root
    eng::SplinePath* path = nullptr;
    float width = 6;                         // the slide's width
    eng::GameObject* riderBody = nullptr;    // tagged "Player", with the spline follower
    eng::GameObject* mainCamera = nullptr;   // carries the chase camera
    std::vector<eng::GameObject*> riderModels;
    bool tutorial = false;
};
struct Furnished {
    eng::GameObject* tutorial = nullptr;
    eng::GameObject* boost = nullptr;
    eng::GameObject* lift = nullptr;
    eng::GameObject* fast = nullptr;
    Tunnel tunnel;
    eng::GameObject* obstacle = nullptr;
    CutScene cut;
};
Furnished furnish(const Furnishing& f);

// The start controller of the Classic scene, gamecontroller, with the level 11 to 14 presentation rig. Needs
// the world parent, an overlay canvas, the gameplay interface panel, the ordinary rider (players 0), the rider
// shown at the end of the shots (players 1; may be the same object), the two rotate buttons (element 0 hidden
// and element 1 shown in the challenge levels; plain unlabelled ones are made when null), the level played
// (level 11's balloons float over the start from the first frame) and the course on which the other riders
// race from `startAt`. The challenge board `Mode2` holds the riders' table and the challenge's goals.
struct ChallengeInputs {
    eng::GameObject* world = nullptr;
    eng::GameObject* canvas = nullptr;
    eng::GameObject* gameplay = nullptr;
    eng::GameObject* rider = nullptr;
    eng::GameObject* riderShown = nullptr;
    eng::Button* rotateButton0 = nullptr;
    eng::Button* rotateButton1 = nullptr;
    eng::SplinePath* path = nullptr;
    int level = 0;
    float startAt = 0.02f;
    float raceSpeed = 10;
};
struct ChallengeRig {
    eng::GameObject* root = nullptr;
    track::gamecontroller* controller = nullptr;
    eng::GameObject* startButton = nullptr;
};
ChallengeRig challengeRig(const ChallengeInputs& in);

}  // namespace scenes::pieces
