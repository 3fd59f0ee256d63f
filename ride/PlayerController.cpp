/*
 * Runs one ride from placement to payout. awake and start turn saved choices into active objects
 * and place the rider; update then moves the slider, the water and the tilt shift, while trigger
 * contacts change the counters behind the labels. The ride ends through levelcomplete at the
 * finish or through levelfail once hurdlecount is used up; each starts a sequence that waits in
 * scaled time, shows its panel and then stops time. The handlers that load a scene set time to 1
 * first. Delayed calls name their method by a string, so a rename must cover that too.
 */
#include "ride/PlayerController.h"

#include <string>

#include "engine/reflect_impl.h"
#include "ride/ride_util.h"
#include "shell/keys.h"
#include "shell/names.h"

namespace ride {

namespace tags = shell::tags;
namespace names = shell::names;

using eng::GameObject;
using namespace shell::keys;

ENG_REFLECT(PlayerController, r) {
    r.field("countballoon", &PlayerController::countballoon)
        .field("countcoin", &PlayerController::countcoin)
        .field("trial", &PlayerController::trial)
        .field("hurdlecount", &PlayerController::hurdlecount)
        .field("waterspeed", &PlayerController::waterspeed)
        .field("playerindex", &PlayerController::playerindex)
        .field("TargetPosition", &PlayerController::TargetPosition)
        .field("slidewater", &PlayerController::slidewater)
        .field("levels", &PlayerController::levels)
        .field("winpnl", &PlayerController::winpnl)
        .field("losepnl", &PlayerController::losepnl)
        .field("first", &PlayerController::first)
        .field("cam", &PlayerController::cam)
        .field("env", &PlayerController::env)
        .field("flash", &PlayerController::flash)
        .field("countText", &PlayerController::countText)
        .field("countcoinText", &PlayerController::countcoinText)
        .field("hurdleText", &PlayerController::hurdleText)
        .field("slidewatertrans", &PlayerController::slidewatertrans)
        .field("water", &PlayerController::water)
        .field("GamePlayButtons", &PlayerController::GamePlayButtons)
        .field("finishline", &PlayerController::finishline)
        .field("Dummybanda", &PlayerController::Dummybanda)
        .field("Transforma", &PlayerController::Transforma)
        .field("Transformb", &PlayerController::Transformb)
        .field("Transformc", &PlayerController::Transformc)
        .field("Transformd", &PlayerController::Transformd)
        .field("Transforme", &PlayerController::Transforme)
        .field("Transformf", &PlayerController::Transformf)
        .field("PlayerPositionTransform", &PlayerController::PlayerPositionTransform)
        .field("level1hurdle", &PlayerController::level1hurdle)
        .field("PausePanel", &PlayerController::PausePanel)
        .field("CompletePanel", &PlayerController::CompletePanel)
        .field("FailPanel", &PlayerController::FailPanel)
        .field("pos", &PlayerController::pos)
        .field("Tubes", &PlayerController::Tubes)
        .field("Char", &PlayerController::Char)
        .field("gameplay", &PlayerController::gameplay)
        .field("racebutton", &PlayerController::racebutton)
        .field("players", &PlayerController::players)
        .field("ballonsound", &PlayerController::ballonsound)
        .field("coinsound", &PlayerController::coinsound)
        .field("wavesound", &PlayerController::wavesound)
        .field("finishsound", &PlayerController::finishsound)
        .field("switchparticles", &PlayerController::switchparticles)
        .field("fincam", &PlayerController::fincam)
        .field("poolwater", &PlayerController::poolwater)
        .field("rb", &PlayerController::rb)
        .field("poolvoice", &PlayerController::poolvoice)
        .field("cube", &PlayerController::cube)
        .field("buttons", &PlayerController::buttons)
        .field("Transform1", &PlayerController::Transform1)
        .field("Transform2", &PlayerController::Transform2)
        .field("Transform3", &PlayerController::Transform3)
        .field("maxdistance", &PlayerController::maxdistance)
        .field("target", &PlayerController::target)
        .field("nex_t", &PlayerController::nex_t)
        .field("a_s", &PlayerController::a_s)
        .field("level_fail", &PlayerController::level_fail);
    r.op("levelcomplete", &PlayerController::levelcomplete)
        .op("levelfail", &PlayerController::levelfail)
        .op("pause", &PlayerController::pause)
        .op("PausePannalshow", &PlayerController::PausePannalshow)
        .op("resume", &PlayerController::resume)
        .op("restart", &PlayerController::restart)
        .op("home", &PlayerController::home)
        .op("next", &PlayerController::next)
        .op("gameplaytrue", &PlayerController::gameplaytrue)
        .op("reenable", &PlayerController::reenable)
        .op("changeplayer", &PlayerController::changeplayer)
        .op("falseparticle", &PlayerController::falseparticle)
        .op("wateroff", &PlayerController::wateroff)
        .op("flashoff", &PlayerController::flashoff)
        .op("sethurdleText", &PlayerController::sethurdleText)
        .op("setcountText", &PlayerController::setcountText)
        .op("setcountcoinText", &PlayerController::setcountcoinText);
}

// Climbs from this object, itself included, to the nearest one with a SplineFollower. The search
// runs afresh at each call, so a change of parent takes effect at once.
eng::Transform& PlayerController::riderRoot() const {
    for (GameObject* o = &gameObject(); o; o = o->parent())
        if (o->get<eng::SplineFollower>()) return o->transform;
    return gameObject().transform;
}

void PlayerController::awake() {
    int c = shell::get(rt(), SelectChar);
    // Saved 2 activates entry 1 and turns entries 0 and 2 off; a value outside 1 to 3 leaves the
    // characters as the scene has them.
    if (c >= 1 && c <= 3) {
        for (int i = 0; i < 3; ++i) eng::at(Char, i)->setActive(i == c - 1);
        if (c == 1) rt().log.write("SelectChar 1 ha");
    }
    // These flags are static and shared, so a failure from an earlier ride would still be set in
    // this one.
    ride::RideFlags::touchFail = false;
    ride::RideFlags::sideDownFail = false;
    env->setActive(true);
    // Shown for any level at first; start turns it off again when the saved level is 1.
    level1hurdle->setActive(true);
}

void PlayerController::start() {
    int t = shell::get(rt(), SelectTube);
    // A saved tube above 6 has no entry in this list and changes nothing in it.
    if (t >= 1 && t <= 6) {
        for (int i = 0; i < 6; ++i) eng::at(Tubes, i)->setActive(i == t - 1);
        if (t == 1) rt().log.write("SelectedTube 1 ha");
    }
    rt().screenSleepTimeout = -1;
    // Next in GameManagerSlide writes these on its way out of a level; clearing them here keeps an
    // old value from outlasting this ride.
    shell::set(rt(), selectionopen, 0);
    shell::set(rt(), myselectionopen, 0);
    sethurdleText();
    if (!trial) shell::add(rt(), balloonscore, 1);

    // The key is written in full because the local declared here already hides the short name
    // within its own initializer.
    int level = shell::get(rt(), shell::keys::level);
    // Levels 1 to 10 have a start point, but only 1 to 5 have a root in this list: saved 7
    // activates no root and takes start point entry 6.
    if (level >= 1 && level <= 10) {
        if (level <= 5) eng::at(levels, level - 1)->setActive(true);
        TargetPosition = eng::at(PlayerPositionTransform, level - 1);
        // reenable reads TargetPosition, so the assignment has to come first.
        reenable();
        if (level == 1) level1hurdle->setActive(false);
    }

    // Replaces any renderer the scene assigned, so that update scrolls the one on the water
    // object.
    slidewater = eng::componentOn<eng::MeshRenderer>(water, "no renderer on the water");
    countballoon = 0;
    countcoin = 0;
    eng::componentOn<eng::PedalControl>(racebutton, "no pedal control on the race button").pressing = true;
    invoke("gameplaytrue", 3);
}

void PlayerController::update() {
    // Out of lives: the failure follows 2 seconds later. One call pending at a time is enough (a new one every
    // frame would pile up without end while the fail panel holds time at 0).
    if (hurdlecount <= 0 && !isInvoking("levelfail")) invoke("levelfail", 2);

    int level = shell::get(rt(), shell::keys::level);
    if (level >= 11 && level <= 14) {
        // The slider stops at 1100 for levels 11 and 12, at 960 for 13 and at 800 for 14. It gains
        // one unit per frame, so its pace follows the frame rate: level 14 takes 800 frames from
        // 0.
        float cap = level <= 12 ? 1100.0f : level == 13 ? 960.0f : 800.0f;
        if (ride::RideFlags::sliderCheck && pos->value < cap) pos->setValue(pos->value + 1);
    }

    float t = static_cast<float>(rt().time.time);
    // The offset is computed from total time, not accumulated, so changing waterspeed during a
    // ride makes the texture jump: at 10 seconds, 0.9 gives 9 and 1.0 gives 10.
    eng::vec2 offset(t * waterspeed, 0);
    slidewater->setTextureOffset(offset);
    slidewatertrans->setTextureOffset(offset);

    // Multiplying by the frame time keeps the shift at 3.2 units a second: a frame of 0.02 seconds
    // gives 0.064.
    float d = rt().time.deltaTime * 3.2f;
    float ax = rt().input.acceleration.x;
    eng::vec3 side = transform().forward();   // this object's own Z axis, in the world
    // Tilts from -0.3 to 0.3 do nothing, so slight movements of the device leave the rider in
    // place. The shift is given in world space because side is a world direction.
    if (ax < -0.3f) riderRoot().translate(side * d, eng::Space::World);
    else if (ax > 0.3f) riderRoot().translate(-side * d, eng::Space::World);
}

void PlayerController::onCollisionEnter(GameObject& other) {
    // A body that is no longer kinematic is moved by the physics simulation, so the duck can be
    // pushed from here on.
    if (other.tag == tags::Duck) eng::componentOn<eng::Rigidbody>(other, "no rigid body on the duck").isKinematic = false;
    if (other.tag == tags::ObjectFree)
        eng::componentOn<eng::Animator>(other, "no animator on the object").setEnabled(true);
}

// The tests are separate ifs on name and on tag, so a single object can set off several reactions,
// for instance one by its name and another by its tag. ObjectFree responds to both kinds of
// contact, ObjectFreeLeft to triggers alone.
void PlayerController::onTriggerEnter(GameObject& other) {
    if (other.tag == tags::ObjectFree || other.tag == tags::ObjectFreeLeft)
        eng::componentOn<eng::Animator>(other, "no animator on the object").setEnabled(true);
    if (other.name == names::Bystander) Dummybanda->setActive(true);
    if (other.name == names::Swap1) {
        Transformb->setActive(true);
        Transforma->setActive(false);
    }
    if (other.name == names::Swap2) {
        Transformc->setActive(false);
        Transformd->setActive(true);
    }
    if (other.name == names::Swap3) {
        Transforme->setActive(false);
        Transformf->setActive(true);
    }
    if (other.name == names::Bucket) {
        first->setActive(true);
        other.setActive(false);
        // The object switched on above stays for 1.5 scaled seconds, until wateroff hides it.
        invoke("wateroff", 1.5);
        ride::audioOn(env).play();
    }
    if (other.tag == tags::Balloon) {
        // Switching the balloon off at the first touch keeps a later contact from counting it
        // again; coins and hurdles are handled the same way.
        other.setActive(false);
        countballoon += 1;
        setcountText();
        ballonsound->play();
    }
    if (other.tag == tags::Coin) {
        countcoin += 1;
        setcountcoinText();
        other.setActive(false);
        coinsound->play();
    }
    if (other.name == names::Checkpoint) {
        other.setActive(false);
        eng::AudioSource& a = ride::audioOn(cam);
        a.play();
        a.setVolume(0.3f);
    }
    if (other.name == names::Hurdle) {
        // Reaching 0 is acted on in update, not here: with the default of 6, the sixth hit leads
        // to levelfail two seconds later.
        hurdlecount -= 1;
        shake = true;
        other.setActive(false);
        sethurdleText();
        eng::AudioSource& a = ride::audioOn(finishline);
        a.play();
        a.setVolume(0.3f);
    }
    if (other.tag == tags::SoundWaves) wavesound->play();
    if (other.name == names::FinishLine) {
        invoke("levelcomplete", 0.5);
        finishsound->play();
    }
}

void PlayerController::levelcomplete() {
    // A ride pays once, however often the finish is crossed.
    if (paid_) return;
    paid_ = true;
    pos->gameObject().setActive(false);
    if (!trial) {
        // The payout is one per coin plus a flat 500, so 12 coins give 512. Balloons come on top
        // of the one that start added.
        shell::add(rt(), coinscore, countcoin + 500);
        shell::add(rt(), balloonscore, countballoon);
    }
    int level = shell::get(rt(), shell::keys::level);
    // The level number itself is stored and the record does not go down: level 7 after 5 stores 7,
    // level 3 after 5 stores nothing, and level 10 is left out. The qualified name selects the
    // saved key, as the plain one would mean this method.
    if (!trial && shell::get(rt(), shell::keys::levelcomplete) < level && level != 10) shell::set(rt(), shell::keys::levelcomplete, level);
    startSequence("completed", completed());
    GamePlayButtons->setActive(false);
}

eng::Task PlayerController::completed() {
    winpnl->setActive(true);
    co_await eng::wait(3.1);
    CompletePanel->setActive(true);
    winpnl->setActive(false);
    // Stopping time has to come last: at scale 0 the scaled wait above would not end and
    // CompletePanel would not appear.
    rt().setTimeScale(0);
}

void PlayerController::levelfail() {
    pos->gameObject().setActive(false);
    cam->removeComponent("CameraShake");
    startSequence("Failed", Failed());
    GamePlayButtons->setActive(false);
}

// Follows the same order as completed, with the loss panels, and for the same reason stops time at
// the end.
eng::Task PlayerController::Failed() {
    losepnl->setActive(true);
    co_await eng::wait(3.1);
    FailPanel->setActive(true);
    losepnl->setActive(false);
    rt().setTimeScale(0);
}

// resume reverses each of these four steps, so a change made to one method needs its counterpart
// in the other.
void PlayerController::pause() {
    pos->gameObject().setActive(false);
    rt().setTimeScale(0);
    PausePanel->setActive(true);
    GamePlayButtons->setActive(false);
}

void PlayerController::PausePannalshow() { pause(); }

void PlayerController::resume() {
    pos->gameObject().setActive(true);
    rt().setTimeScale(1);
    PausePanel->setActive(false);
    GamePlayButtons->setActive(true);
}

void PlayerController::restart() {
    // The end panels and pause leave time at 0, which is put right before the scene is loaded
    // again.
    rt().setTimeScale(1);
    rt().loadScene(rt().sceneName());
}

void PlayerController::home() {
    rt().setTimeScale(1);
    shell::set(rt(), selectionopen, 0);
    shell::set(rt(), myselectionopen, 0);
    rt().loadScene("Main Menu");
}

void PlayerController::next() {
    rt().setTimeScale(1);
    rt().loadScene("Main Menu");
}

// start schedules this for three seconds into the ride. It freezes scaled time until another call,
// such as resume, sets the scale back to 1.
void PlayerController::gameplaytrue() {
    rt().setTimeScale(0);
    eng::at(gameplay, 0)->setActive(true);
}

// Needs a TargetPosition: start assigns one for levels 1 to 10, and otherwise the scene's own
// reference is used. Any sideways shift gathered from tilting is overwritten, because update moves
// the same root.
void PlayerController::reenable() {
    eng::Transform& rider = riderRoot();
    rider.setRotation(TargetPosition->rotation());
    rider.setPosition(TargetPosition->position());
}

// playerindex holds the variant to show next, not the current one: at 0, entry 0 comes on, entry 1
// goes off and the index becomes 1. Values other than 0 and 1 change nothing.
void PlayerController::changeplayer() {
    if (playerindex == 0) {
        eng::at(players, 0)->setActive(true);
        eng::at(players, 1)->setActive(false);
        playerindex = 1;
    } else if (playerindex == 1) {
        eng::at(players, 0)->setActive(false);
        eng::at(players, 1)->setActive(true);
        playerindex = 0;
    }
}

void PlayerController::falseparticle() { switchparticles->setActive(false); }
void PlayerController::wateroff() { first->setActive(false); }
void PlayerController::flashoff() { flash->setActive(false); }
void PlayerController::sethurdleText() { hurdleText->setText(std::to_string(hurdlecount)); }
void PlayerController::setcountText() { countText->setText(std::to_string(countballoon)); }
void PlayerController::setcountcoinText() { countcoinText->setText(std::to_string(countcoin)); }

}  // namespace ride
