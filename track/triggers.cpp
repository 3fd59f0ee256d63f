/*
 * Reacts to objects entering track triggers and changes the ride: the rider's speed, the active
 * camera, the in-ride UI, lights and models. Each trigger handler first checks the other object's
 * tag, applies its change at once and, where the change is temporary, schedules a named operation
 * or a sequence to end it. The scripts share no variables but write to the same scene objects,
 * above all the speed of the rider's spline follower, where the last write holds. Return steps set
 * fixed values and do not restore what was there before.
 */
#include "track/triggers.h"

#include <string>

#include "engine/physics.h"
#include "engine/reflect_impl.h"
#include "engine/spline.h"
#include "shell/keys.h"
#include "shell/names.h"
#include "track/ride_link.h"
#include "track/track_util.h"

namespace track {

namespace {
bool isPlayer(const eng::GameObject& o) { return o.tag == shell::tags::Player; }
bool isTunnelLight(const eng::GameObject& o) { return o.tag == shell::tags::TunnelLight; }
// Only the collider goes off; the object and its script stay as they are, since a delayed return
// may still have to run.
void disableOwnBox(eng::Component& self) { eng::componentOn<eng::BoxCollider>(self.gameObject()).setEnabled(false); }
void setSpeed(const eng::Ref<eng::GameObject>& rider, float v) { eng::componentOn<eng::SplineFollower>(rider).speed = v; }
// The count is fixed at three whatever the list's length, so a list needs entries 0 to 2, each
// with a Light, and later entries keep their state.
void setLights(const std::vector<eng::Ref<eng::GameObject>>& lights, bool on) {
    for (long i = 0; i < 3; ++i) eng::componentOn<eng::Light>(eng::at(lights, i)).setEnabled(on);
}
}  // namespace

// ---- boost pads and the camera lift

ENG_REFLECT(boostspeed, r) {
    r.field("PlayerMAin", &boostspeed::PlayerMAin);
    // The name here is the one onTriggerEnter hands to invoke, so the two strings must change
    // together.
    r.op("GOReturn", &boostspeed::GOReturn);
}

void boostspeed::onTriggerEnter(eng::GameObject& other) {
    // The tag test comes before the collider is disabled, so that an object other than the rider
    // does not use up the pad.
    if (!isPlayer(other)) return;
    disableOwnBox(*this);
    setSpeed(PlayerMAin, 15);
    invoke("GOReturn", 4);
}

// Taken after a FAstestBoost pad, this still ends at 7: with that pad at 0 s and this one at 5 s,
// the speed goes 30, 15, then 7 at 9 s.
void boostspeed::GOReturn() { setSpeed(PlayerMAin, 7); }

ENG_REFLECT(FAstestBoost, r) {
    r.field("PlayerMAin", &FAstestBoost::PlayerMAin);
    r.op("GOReturn", &FAstestBoost::GOReturn);
}

void FAstestBoost::onTriggerEnter(eng::GameObject& other) {
    if (!isPlayer(other)) return;
    disableOwnBox(*this);
    setSpeed(PlayerMAin, 30);
    invoke("GOReturn", 15);
}

void FAstestBoost::GOReturn() { setSpeed(PlayerMAin, 7); }

ENG_REFLECT(SetHight, r) {
    r.field("MainCamera", &SetHight::MainCamera);
    r.op("GOReturn", &SetHight::GOReturn);
}

void SetHight::onTriggerEnter(eng::GameObject& other) {
    if (!isPlayer(other)) return;
    disableOwnBox(*this);
    eng::componentOn<eng::ChaseCamera>(MainCamera).height = 10;
    invoke("GOReturn", 4);
}

void SetHight::GOReturn() { eng::componentOn<eng::ChaseCamera>(MainCamera).height = 4; }

// ---- camera cut-scenes

ENG_REFLECT(REturntoMaincamera, r) {
    r.field("playermain", &REturntoMaincamera::playermain).field("MainCamera", &REturntoMaincamera::MainCamera);
    r.field("FinishCamera", &REturntoMaincamera::FinishCamera);
}

// Undoes the three things levelOneCutScene changes: the camera, the speed and the hidden UI.
void REturntoMaincamera::onTriggerEnter(eng::GameObject& other) {
    if (!isPlayer(other)) return;
    disableOwnBox(*this);
    FinishCamera->setActive(false);
    MainCamera->setActive(true);
    setSpeed(playermain, 10);
    gameplayUi(true);
}

ENG_REFLECT(levelOneCutScene, r) {
    r.field("playermain", &levelOneCutScene::playermain).field("MainCamera", &levelOneCutScene::MainCamera);
    r.field("FinishCamera", &levelOneCutScene::FinishCamera);
    r.op("Backtolife", &levelOneCutScene::Backtolife);
}

void levelOneCutScene::onTriggerEnter(eng::GameObject& other) {
    if (!isPlayer(other)) return;
    disableOwnBox(*this);
    MainCamera->setActive(false);
    FinishCamera->setActive(true);
    setSpeed(playermain, 15);
    gameplayUi(false);
    // The cut itself happens in every mode; the stored mode decides only whether and when a timed
    // return follows.
    int mode = shell::get(rt(), shell::keys::Mode);
    if (mode == 3 || mode == 4) invoke("Backtolife", 10);
    else if (mode == 5) invoke("Backtolife", 8);
}

void levelOneCutScene::Backtolife() {
    gameplayUi(true);
    MainCamera->setActive(true);
    FinishCamera->setActive(false);
    setSpeed(playermain, 12);
}

// ---- tunnels

ENG_REFLECT(playerchange, r) {
    r.field("players", &playerchange::players);
    r.op("waitforsecond", &playerchange::waitforsecond);
}

// The collider stays enabled here, unlike on the pads, so a later tunnel can swap the models
// again.
void playerchange::onTriggerEnter(eng::GameObject& other) {
    if (!isTunnelLight(other)) return;
    show(players, 0, false);
    show(players, 1, true);
    invoke("waitforsecond", 10);
}

void playerchange::waitforsecond() {
    show(players, 0, true);
    show(players, 1, false);
}

ENG_REFLECT(tunnellight, r) { r.field("lights", &tunnellight::lights); }

void tunnellight::onTriggerEnter(eng::GameObject& other) {
    if (!isTunnelLight(other)) return;
    rt().log.write("ddd");
    setLights(lights, true);
}

ENG_REFLECT(tunnellightoff, r) { r.field("lights", &tunnellightoff::lights); }

void tunnellightoff::onTriggerEnter(eng::GameObject& other) {
    if (!isTunnelLight(other)) return;
    rt().log.write("ddd");
    setLights(lights, false);
}

// ---- the one-time tutorial

ENG_REFLECT(TutorialsScript, r) { r.field("tutorials", &TutorialsScript::tutorials); }

void TutorialsScript::onTriggerEnter(eng::GameObject& other) {
    // Both conditions must hold: the stored flag is still 0 and the object carries the tutorial
    // tag.
    if (shell::get(rt(), shell::keys::Tutorial) != 0 || other.tag != shell::tags::Tutorials) return;
    rt().setTimeScale(0.1f);
    tutorials->setActive(true);
    // Stored before the panel closes, so a second entry during the slowed time returns early and
    // starts no second sequence.
    shell::set(rt(), shell::keys::Tutorial, 1);
    startSequence("tutorialclose", tutorialclose());
    rt().log.write("Collision Detect huiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii");
}

eng::Task TutorialsScript::tutorialclose() {
    co_await eng::wait(0.25);   // 2.5 real seconds at time scale 0.1
    rt().setTimeScale(1);
    tutorials->setActive(false);
}

// ---- obstacles

ENG_REFLECT(enemytouching, r) { r.op("Offbody", &enemytouching::Offbody); }

void enemytouching::onTriggerEnter(eng::GameObject& other) {
    if (!isPlayer(other)) return;
    eng::componentOn<eng::Animator>(gameObject()).setEnabled(true);
    invoke("Offbody", 1.5);
}

// Deactivates the whole object, and nothing here activates it again.
void enemytouching::Offbody() { gameObject().setActive(false); }

// ---- once before the first frame

ENG_REFLECT(SwitchCamera, r) { r.field("Cam1", &SwitchCamera::Cam1).field("AnimCam", &SwitchCamera::AnimCam); }

void SwitchCamera::start() {
    Cam1->setActive(false);
    AnimCam->setActive(true);
    startSequence("switchcaeraeffect", switchcaeraeffect());
}

eng::Task SwitchCamera::switchcaeraeffect() {
    co_await eng::wait(8);
    Cam1->setActive(true);
    AnimCam->setActive(false);
}

ENG_REFLECT(RandonSelect, r) {
    r.field("Tube1", &RandonSelect::Tube1).field("Tube2", &RandonSelect::Tube2).field("Tube3", &RandonSelect::Tube3);
    r.field("tube_value", &RandonSelect::tube_value);
}

// Replaces any value tube_value held before. The chosen tube is switched on but the others are not
// switched off, so all three must start inactive for just one to show; a value outside 1 to 3
// would show none.
void RandonSelect::start() {
    tube_value = rt().random.range(1, 4);
    rt().log.write("Value of Random Range Tube is = " + std::to_string(tube_value));
    if (tube_value == 1) Tube1->setActive(true);
    else if (tube_value == 2) Tube2->setActive(true);
    else if (tube_value == 3) Tube3->setActive(true);
}

}  // namespace track
