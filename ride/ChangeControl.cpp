/*
 * Turns button presses and trigger contacts into changes of speed, pose, rider model and ride
 * outcome. Pressing start sets the rider and the opponent moving; after that, contacts are sorted
 * by tag, and many of them act at once and schedule a named follow-up that restores speed, swaps
 * the model or ends the level. The saved character decides which model and animator the other
 * methods work on, so start has to run before them. Health and the final result belong to
 * GameManagerSlide, which is reached through its statics.
 */
#include "ride/ChangeControl.h"

#include "engine/reflect_impl.h"
#include "ride/GameManagerSlide.h"
#include "ride/levelsScript_Race_multi.h"
#include "ride/ride_util.h"
#include "shell/keys.h"
#include "shell/names.h"

namespace ride {

using eng::GameObject;
using namespace shell::keys;

ENG_REFLECT(ChangeControl, r) {
    r.field("startbtn", &ChangeControl::startbtn)
        .field("Char1", &ChangeControl::Char1)
        .field("Char2", &ChangeControl::Char2)
        .field("Charsket1", &ChangeControl::Charsket1)
        .field("Charsket2", &ChangeControl::Charsket2)
        .field("EnemyAI", &ChangeControl::EnemyAI)
        .field("LayingPlayer", &ChangeControl::LayingPlayer)
        .field("SketingPlayer", &ChangeControl::SketingPlayer)
        .field("Sketboard", &ChangeControl::Sketboard)
        .field("animbutton", &ChangeControl::animbutton)
        .field("particalEffect", &ChangeControl::particalEffect)
        .field("GameplayUIPannal", &ChangeControl::GameplayUIPannal)
        .field("Tutorial", &ChangeControl::Tutorial)
        .field("trial", &ChangeControl::trial)
        .field("tube1", &ChangeControl::tube1)
        .field("tube2", &ChangeControl::tube2)
        .field("tube3", &ChangeControl::tube3)
        .field("tube4", &ChangeControl::tube4)
        .field("tube5", &ChangeControl::tube5)
        .field("tube6", &ChangeControl::tube6)
        .field("camscript", &ChangeControl::camscript)
        .field("Char1Anim", &ChangeControl::Char1Anim)
        .field("Char2Anim", &ChangeControl::Char2Anim)
        .field("player", &ChangeControl::player)
        .field("coinsound", &ChangeControl::coinsound)
        .field("completesound", &ChangeControl::completesound)
        .field("failsound", &ChangeControl::failsound)
        .field("Ducksounds", &ChangeControl::Ducksounds)
        .field("Ballsounds", &ChangeControl::Ballsounds);
    // The names passed to invoke() in this class, such as "OffShake" and "Leveloneoff", match
    // operations registered here, so rename a method, its entry and those strings together.
    r.op("startbtnclick", &ChangeControl::startbtnclick)
        .op("SpeedBoostButton_Pressed", &ChangeControl::SpeedBoostButton_Pressed)
        .op("SpeedBoostButton_Released", &ChangeControl::SpeedBoostButton_Released)
        .op("OnClickChange", &ChangeControl::OnClickChange)
        .op("ChangePlayer", &ChangeControl::ChangePlayer)
        .op("ChangePlayer2", &ChangeControl::ChangePlayer2)
        .op("AnimChange", &ChangeControl::AnimChange)
        .op("OffShake", &ChangeControl::OffShake)
        .op("LevelComplete", &ChangeControl::LevelComplete)
        .op("Leveloneoff", &ChangeControl::Leveloneoff)
        .op("GamePlayOffUI", &ChangeControl::GamePlayOffUI)
        .op("GamePlayOn_UI", &ChangeControl::GamePlayOn_UI);
}

// Looked up on each call; the rider's object must carry a spline follower, since all speed changes
// go through it.
eng::SplineFollower& ChangeControl::own() {
    return eng::componentOn<eng::SplineFollower>(gameObject(), "no spline follower on the rider");
}

// Returns the address of the member reference, so null means only that the saved number is outside
// 1 to 6. Callers check for that, then use the tube itself without a further check.
const eng::Ref<GameObject>* ChangeControl::selectedTube() const {
    switch (shell::get(rt(), SelectTube)) {
    case 1: return &tube1;
    case 2: return &tube2;
    case 3: return &tube3;
    case 4: return &tube4;
    case 5: return &tube5;
    case 6: return &tube6;
    default: return nullptr;
    }
}

// The barrier shake sits on the chase camera's object; until a scene carries one there is nothing to shake.
void ChangeControl::setShake(bool on) {
    if (eng::Component* s = camscript->gameObject().getByName("ShakeCamera")) s->setEnabled(on);
}

void ChangeControl::start() {
    // For a value other than 1 or 2 the three references keep what the scene assigned, and player
    // must then already be set for the pose reset below.
    int c = shell::get(rt(), SelectChar);
    if (c == 1) {
        LayingPlayer = Char1;
        SketingPlayer = Charsket1;
        player = Char1Anim;
    } else if (c == 2) {
        LayingPlayer = Char2;
        SketingPlayer = Charsket2;
        player = Char2Anim;
    }
    player->setFloat("anim", 0);
    instancee = this;
}

void ChangeControl::startbtnclick() {
    own().speed = kRideSpeed;
    startbtn->setActive(false);
    GameplayUIPannal->setActive(true);
    player->setFloat("anim", 1.2f);
    // Sets the game clock to normal speed, so the ride runs even if the scene was being held
    // paused.
    rt().setTimeScale(1);
    ride::followerOf(EnemyAI).speed = kOpponentSpeed;
    // The race script's instance is touched only in mode 5, so other modes need not have one.
    if (shell::get(rt(), Mode) == 5) levelsScript_Race_multi::instance->levelstartbtn();
}

void ChangeControl::SpeedBoostButton_Pressed() { own().speed = kBoostSpeed; }
void ChangeControl::SpeedBoostButton_Released() { own().speed = kRideSpeed; }

// Hides the current form behind the particle effect, and one second later the scheduled method
// shows the other. During that second neither form is active, so a further call matches no branch
// and does nothing.
void ChangeControl::OnClickChange() {
    if (LayingPlayer->activeInHierarchy()) {
        LayingPlayer->setActive(false);
        // The tube is hidden together with the lying rider; with no valid tube selected, only the
        // rider is switched.
        if (auto* t = selectedTube()) (*t)->setActive(false);
        particalEffect->setActive(true);
        invoke("ChangePlayer", 1);
    } else if (SketingPlayer->activeInHierarchy()) {
        SketingPlayer->setActive(false);
        Sketboard->setActive(false);
        particalEffect->setActive(true);
        invoke("ChangePlayer2", 1);
    }
}

void ChangeControl::ChangePlayer() {
    // The camera sits lower for the skateboard, at 3.5, than the 4 that ChangePlayer2 sets for the
    // tube.
    camscript->height = 3.5f;
    particalEffect->setActive(false);
    SketingPlayer->setActive(true);
    Sketboard->setActive(true);
    animbutton->setActive(false);
}

void ChangeControl::ChangePlayer2() {
    particalEffect->setActive(false);
    LayingPlayer->setActive(true);
    if (auto* t = selectedTube()) (*t)->setActive(true);
    camscript->height = 4;
}

// Steps the pose through 0, 1.2, 2.2, 3.2 and back to 0. The exact float comparisons work because
// the same literals are stored; any other value, such as the 7.2 set by a barrier hit, is left
// alone.
void ChangeControl::AnimChange() {
    float a = player->getFloat("anim");
    if (a == 0.0f) player->setFloat("anim", 1.2f);
    else if (a == 1.2f) player->setFloat("anim", 2.2f);
    else if (a == 2.2f) player->setFloat("anim", 3.2f);
    else if (a == 3.2f) player->setFloat("anim", 0);
}

void ChangeControl::onTriggerEnter(GameObject& other) {
    const std::string& tag = other.tag;
    if (tag == shell::tags::Coins) {
        other.setActive(false);
        // On a test ride the ring still vanishes and plays its sound, but the saved total is not
        // changed.
        if (!trial) shell::add(rt(), Coin, 1);
        coinsound->play();
    }
    if (tag == shell::tags::Barrier) {
        // Switches off the barrier's collider so that the rider can move on through it after
        // recovering.
        eng::componentOn<eng::MeshCollider>(other, "no mesh collider on the barrier").setEnabled(false);
        setShake(true);
        own().speed = 0;
        player->setFloat("anim", 7.2f);
        // Only the count drops here; whether the level is lost is decided in OffShake, 1.2 seconds
        // later, once the hit has played out. With one health left, it falls to 0 now and the
        // failure follows then.
        GameManagerSlide::HealthCount -= 1;
        failsound->play();
        invoke("OffShake", 1.2);
    }
    if (tag == shell::tags::SkateBoard) {
        other.setActive(false);
        OnClickChange();
        completesound->play();
        // The same toggle brings the rider back: the board appears about 1 second after pickup, is
        // hidden at 10 seconds, and the tube returns at about 11.
        invoke("OnClickChange", 10);
    }
    if (tag == shell::tags::Complete) {
        other.setActive(false);
        // The marker is already switched off, so it can't raise a second completion during the 2
        // seconds before the level ends.
        invoke("LevelComplete", 2);
    }
    if (tag == shell::tags::LevelOne) {
        int mode = shell::get(rt(), Mode);
        // Only modes 1 and 3 stop for the tutorial; in any other mode the marker stays active and
        // the ride goes on.
        if (mode == 1 || mode == 3) {
            other.setActive(false);
            Tutorial->setActive(true);
            own().speed = 0;
            // The rider stands still for these 5 seconds, until Leveloneoff hides the tutorial and
            // restores ride speed.
            invoke("Leveloneoff", 5);
        }
    }
    if (tag == shell::tags::ObjectFreeLeft || tag == shell::tags::Football) {
        // The contact sets the object's own animation going; the animator is required, while the
        // sound is optional.
        eng::componentOn<eng::Animator>(other, "no animator on the object").setEnabled(true);
        if (eng::AudioSource* s = Ballsounds.get()) s->play();
    }
    if (tag == shell::tags::EnemyAi) {
        if (eng::AudioSource* s = Ducksounds.get()) s->play();
    }
}

// Ends the recovery from a barrier hit: shake off, ride speed and riding pose back, then the
// health check. The test is for 0 or less, so a count that has gone below zero also fails the
// level.
void ChangeControl::OffShake() {
    setShake(false);
    own().speed = kRideSpeed;
    player->setFloat("anim", 1.2f);
    if (GameManagerSlide::HealthCount <= 0) GameManagerSlide::Instance->Fail_Level();
}

void ChangeControl::LevelComplete() { GameManagerSlide::Instance->CompleteLevel(); }

void ChangeControl::Leveloneoff() {
    Tutorial->setActive(false);
    own().speed = kRideSpeed;
}

void ChangeControl::GamePlayOffUI() { GameplayUIPannal->setActive(false); }
void ChangeControl::GamePlayOn_UI() { GameplayUIPannal->setActive(true); }

}  // namespace ride
