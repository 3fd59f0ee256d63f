/*
 * Fits one gameplay scene to the saved mode, holds the rider until its start and keeps panels and
 * buttons in step. Showing or hiding a panel is itself the signal for several of these scripts. At
 * a start, waitForRide drops the pending control choice, the panel's onEnable starts rider and
 * opponent and schedules the choice anew, and HoldAtStart lets go at the first lateUpdate that
 * finds a speed.
 */
#include "ride/scene_composition.h"

#include <algorithm>

#include "engine/reflect_impl.h"
#include "engine/spline.h"
#include "ride/ChangeControl.h"
#include "ride/PlayerController.h"
#include "ride/ride_util.h"
#include "shell/keys.h"

namespace ride {

ENG_REFLECT(ModeOnly, r) { r.field("modes", &ModeOnly::modes).field("objects", &ModeOnly::objects); }
ENG_REFLECT(ControlChoicePanel, r) {
    r.field("popup", &ControlChoicePanel::popup).field("gameplaybtns", &ControlChoicePanel::gameplaybtns);
    r.op("Select_control", &ControlChoicePanel::Select_control);
}

ENG_REFLECT(OpponentStart, r) {
    r.field("opponent", &OpponentStart::opponent).field("speed", &OpponentStart::speed).field("modes", &OpponentStart::modes);
    r.op("go", &OpponentStart::go);
}

ENG_REFLECT(HoldAtStart, r) { r.field("rider", &HoldAtStart::rider).field("released", &HoldAtStart::released); }
ENG_REFLECT(RideStartOnShow, r) {
    r.field("control", &RideStartOnShow::control).field("rider", &RideStartOnShow::rider);
    r.field("opponent", &RideStartOnShow::opponent);
    r.field("choiceDelay", &RideStartOnShow::choiceDelay).field("started", &RideStartOnShow::started);
    r.op("waitForRide", &RideStartOnShow::waitForRide);
}
ENG_REFLECT(HidesRide, r) { r.field("ride", &HidesRide::ride); }
ENG_REFLECT(ControlPrompt, r) {
    r.field("vehicle", &ControlPrompt::vehicle).field("label", &ControlPrompt::label);
    r.field("tiltText", &ControlPrompt::tiltText).field("buttonsText", &ControlPrompt::buttonsText);
}
ENG_REFLECT(FollowShown, r) { r.field("anchors", &FollowShown::anchors); }
ENG_REFLECT(WaitForChoice, r) { r.field("start", &WaitForChoice::start); }

// An empty list matches no mode, so a ModeOnly without modes hides its objects.
bool modeListed(eng::Runtime& rt, const std::vector<int>& modes) {
    int mode = shell::get(rt, shell::keys::Mode);
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

void ModeOnly::awake() {
    bool on = modeListed(rt(), modes);
    for (auto& o : objects)
        if (eng::GameObject* g = o.get()) g->setActive(on);
}

void ControlChoicePanel::Select_control(int value) {
    popup->setActive(false);
    if (eng::GameObject* b = gameplaybtns.get()) b->setActive(true);
    rt().setTimeScale(1);
}

void OpponentStart::go() {
    // In other modes the speed stays untouched, so a value set by another script is not
    // overwritten.
    if (modeListed(rt(), modes)) ride::followerOf(opponent).speed = speed;
}

void HoldAtStart::start() { held_ = ride::followerOf(rider).offset; }

// After every mover of the frame (the tilt rule, the vehicle controller): until the rider's follower has been
// given a speed, the rider goes back to where it waits.
void HoldAtStart::lateUpdate() {
    // Release is final: a rider whose speed drops to 0 later in the ride is not pinned again.
    if (released) return;
    eng::SplineFollower& f = ride::followerOf(rider);
    if (f.speed != 0) {
        released = true;
        return;
    }
    if (!f.path()) return;
    f.offset = held_;
    f.setPosition(f.position());
}

void RideStartOnShow::waitForRide() {
    // Once the ride has started, the pending call is the one onEnable scheduled, and cancelling it
    // would lose the control choice.
    if (!started) rider->cancelInvoke("gameplaytrue");
}

void RideStartOnShow::onEnable() {
    if (started) return;
    started = true;
    control->startbtnclick();
    if (OpponentStart* o = opponent.get()) o->go();
    // Cancelling first leaves a single pending call, counted from now: with a delay of 3, a panel
    // shown at 10 s brings the choice at 13 s.
    rider->cancelInvoke("gameplaytrue");
    rider->invoke("gameplaytrue", choiceDelay);
}

void HidesRide::onEnable() {
    eng::GameObject& r = *ride;
    // The object's own flag is kept, not its visibility in the hierarchy, so a hidden parent does
    // not make the buttons count as hidden.
    wasShown_ = r.activeSelf();
    r.setActive(false);
}

// Also runs while the scene is taken down, when the ride's panel may be gone already.
void HidesRide::onDisable() {
    if (eng::GameObject* r = ride.get(); r && wasShown_) r->setActive(true);
    wasShown_ = false;
}

void ControlPrompt::onEnable() { update(); }

// Every frame while shown: a choice made while the panel is up (the level-one stop's question) changes its text.
void ControlPrompt::update() { label->setText(vehicle->steerByTilt ? tiltText : buttonsText); }

// The order of the anchors is their priority, and with none shown the object stays where it last
// was.
void FollowShown::lateUpdate() {
    for (auto& a : anchors)
        if (eng::GameObject* o = a.get(); o && o->activeInHierarchy()) {
            gameObject().transform.setPosition(o->transform.position());
            gameObject().transform.setRotation(o->transform.rotation());
            return;
        }
}

namespace {
// A missing object, or one without a button, is passed over, so this also holds when the start
// button is already gone.
void setUsable(eng::GameObject* button, bool usable) {
    if (eng::Button* b = button ? button->get<eng::Button>() : nullptr) b->interactable = usable;
}
}  // namespace

void WaitForChoice::onEnable() { setUsable(start.get(), false); }
void WaitForChoice::onDisable() { setUsable(start.get(), true); }

}  // namespace ride
