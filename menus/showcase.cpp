/*
 * These are independent scripts, each driven by one or two engine callbacks or button operations.
 * Some read a saved choice once and switch objects or text to match, so a later change of that
 * value is not followed until the callback runs again. The others act on a component: one stops an
 * animator after a delay, another freezes and frees a rigid body's rotation.
 */
#include "menus/showcase.h"

#include <string>

#include "engine/reflect_impl.h"
#include "shell/keys.h"
#include "shell/names.h"

namespace menus {

namespace keys = shell::keys;

// ---- Char_On

ENG_REFLECT(Char_On, r) {
    r.field("CharacterMale", &Char_On::CharacterMale);
    r.field("CharacterFemale", &Char_On::CharacterFemale);
}

void Char_On::onEnable() {
    int c = shell::get(rt(), keys::SelectChar);
    // Any other value shows neither model here, leaving both as the scene set them.
    if (c == 1) CharacterMale->setActive(true);
    else if (c == 2) CharacterFemale->setActive(true);
    const std::string& scene = rt().sceneName();
    if (scene == "MyGamePlay" || scene == "GamePlay 1") {
        // In these two scenes the draw overrides the saved choice: both models are set explicitly,
        // so exactly one ends up switched on.
        bool female = rt().random.range(0, 2) == 1;
        CharacterMale->setActive(!female);
        CharacterFemale->setActive(female);
    }
}

// ---- DolphinColors

ENG_REFLECT(DolphinColors, r) {
    r.field("Dlphn1", &DolphinColors::Dlphn1);
    r.field("Dlphn2", &DolphinColors::Dlphn2);
    r.field("Dlphn3", &DolphinColors::Dlphn3);
    r.field("Dlphn4", &DolphinColors::Dlphn4);
}

// The four models repeat over the levels: level 4 gives 3 % 4 + 1 = 4, level 5 gives 4 % 4 + 1 = 1
// and level 10 gives 9 % 4 + 1 = 2.
int DolphinColors::modelFor(int level) {
    if (level < 1 || level > 10) return 0;
    return (level - 1) % 4 + 1;
}

void DolphinColors::awake() {
    // The level counter is only consulted in mode 4; in other modes the models stay as the scene
    // has them.
    if (shell::get(rt(), keys::Mode) != 4) return;
    switch (modelFor(shell::get(rt(), keys::levelDolphin))) {
        case 1: Dlphn1->setActive(true); break;
        case 2: Dlphn2->setActive(true); break;
        case 3: Dlphn3->setActive(true); break;
        case 4: Dlphn4->setActive(true); break;
        default: break;
    }
}

// ---- AnimScript

ENG_REFLECT(AnimScript, r) {
    r.field("ScrolAnim", &AnimScript::ScrolAnim);
    r.field("runSeconds", &AnimScript::runSeconds);
}

void AnimScript::onEnable() { startSequence("StopLater", StopLater()); }

// Undoes the stop made by StopLater, so the animator is already enabled when the object is next
// shown.
void AnimScript::onDisable() { ScrolAnim->setEnabled(true); }

eng::Task AnimScript::StopLater() {
    co_await eng::wait(runSeconds);
    ScrolAnim->setEnabled(false);
}

// ---- carmodel

ENG_REFLECT(carmodel, r) {
    r.field("player", &carmodel::player);
    r.op("pointer_down", &carmodel::pointer_down);
    r.op("pointer_up", &carmodel::pointer_up);
}

void carmodel::start() {
    // Takes the first active object with the tag and stops looking; if there is none, player keeps
    // the value it had.
    for (auto* o : rt().allObjects())
        if (o->tag == shell::tags::Player && o->activeInHierarchy()) {
            player = o;
            return;
        }
}

void carmodel::pointer_down() {
    auto* body = player->get<eng::Rigidbody>();
    if (!body) throw eng::MissingRef(&player, "no rigid body on the player");
    // Assigns the whole mask instead of adding to it, so any other constraint on the body is
    // replaced here and cleared on release.
    body->constraints = eng::Rigidbody::FreezeRotationX | eng::Rigidbody::FreezeRotationY;
}

void carmodel::pointer_up() {
    auto* body = player->get<eng::Rigidbody>();
    if (!body) throw eng::MissingRef(&player, "no rigid body on the player");
    body->constraints = 0;
}

// ---- money

ENG_REFLECT(money, r) { r.field("moneyReward", &money::moneyReward); }

void money::start() { moneyReward->setText(std::to_string(shell::get(rt(), keys::money))); }

// ---- Animation_caller

ENG_REFLECT(Animation_caller, r) { r.op("onbtnClicked", &Animation_caller::onbtnClicked); }

// The slot is static, so all instances share it and the latest press overwrites the one before.
void Animation_caller::onbtnClicked(eng::GameObject* pressed) { TubeCurrent = pressed; }

}  // namespace menus
