/*
 * Turns the rider's counters and spline positions into payouts, a finishing place and end-panel
 * text, and takes a finished test ride back to the menu. Engine events drive most of it: a trigger
 * entry fixes the place, and a panel being enabled pays or fills in labels. Labels are written
 * once per showing, so what they tell must be settled before the panel shows.
 */
#include "ride/ride_report.h"

#include "engine/reflect_impl.h"
#include "engine/spline.h"
#include "ride/PlayerController.h"
#include "shell/keys.h"
#include "shell/names.h"

namespace ride {

using namespace shell::keys;

ENG_REFLECT(RidePays, r) { r.field("rider", &RidePays::rider).field("paid", &RidePays::paid); }
ENG_REFLECT(FinishPlace, r) {
    r.field("opponents", &FinishPlace::opponents).field("race", &FinishPlace::race);
    r.field("place", &FinishPlace::place).field("riders", &FinishPlace::riders);
}
ENG_REFLECT(CompleteReport, r) {
    r.field("rider", &CompleteReport::rider).field("finish", &CompleteReport::finish);
    r.field("paidLabel", &CompleteReport::paidLabel).field("placeLabel", &CompleteReport::placeLabel);
    r.field("rewardOnNext", &CompleteReport::rewardOnNext);
}
ENG_REFLECT(TrialEnd, r) { r.field("panels", &TrialEnd::panels); }
ENG_REFLECT(FailReport, r) {
    r.field("rider", &FailReport::rider).field("reasonLabel", &FailReport::reasonLabel).field("health", &FailReport::health);
}

std::string ordinal(int n) {
    int tens = n % 100, last = n % 10;
    // The teens are tested first: 112 ends in 2 but its tens are 12, so it takes "th", while 22
    // takes "nd".
    const char* suffix = tens >= 11 && tens <= 13 ? "th" : last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
    return std::to_string(n) + suffix;
}

void RidePays::onEnable() {
    if (paid) return;
    // The rider's counters are not cleared here, so without this flag a second showing would pay
    // them again.
    paid = true;
    shell::add(rt(), coinscore, rider->countcoin);
    shell::add(rt(), balloonscore, rider->countballoon);
}

void FinishPlace::onTriggerEnter(eng::GameObject& other) {
    // The first finish touched settles the place; crossing both a tagged arch and a named line
    // counts once.
    if (place == 0 && (other.tag == shell::tags::Complete || other.name == shell::names::FinishLine)) decide();
}

// Every lane of a race has the same shape, so a follower's position (the fraction of its path behind it) tells
// who is ahead on any of them.
void FinishPlace::decide() {
    auto* own = gameObject().get<eng::SplineFollower>();
    if (!own) return;
    place = 1;
    riders = 1;
    for (auto& o : opponents) {
        eng::GameObject* g = o.get();
        auto* f = g && g->activeInHierarchy() ? g->get<eng::SplineFollower>() : nullptr;
        if (!f || !f->path()) continue;
        ++riders;
        // A tie goes to the rider: at 0.95 against 0.97, 0.95 and 0.90, place is 2 and riders is
        // 4.
        if (f->position() > own->position()) ++place;
    }
}

void CompleteReport::onEnable() {
    const PlayerController& pc = *rider;
    std::string paid = "Coins taken: " + std::to_string(pc.countcoin) + "    Finish reward: " +
                       std::to_string(ride::kFinishReward) + (rewardOnNext ? " with NEXT" : "") +
                       "    Balance: " + shell::countText(rt(), coinscore);
    paidLabel->setText(paid);
    FinishPlace* f = finish.get();
    bool told = f && f->race && f->place > 0;
    placeLabel->setText(told ? "You finished " + ride::ordinal(f->place) + " of " + std::to_string(f->riders) : "");
    placeLabel->gameObject().setActive(told);
}

void FailReport::onEnable() {
    std::string why;
    if (health) why = "Out of health: every barrier you hit took one";
    else if (rider->hurdlecount <= 0) why = "Out of lives: every hurdle you hit took one";
    else why = "You fell off the slide";
    reasonLabel->setText(why);
}

void TrialEnd::update() {
    if (left_) return;
    for (const auto& p : panels) {
        if (!p || !p->activeInHierarchy()) continue;
        left_ = true;
        // Normal time is restored before the load, so that the menu does not inherit the ride's
        // time scale.
        rt().setTimeScale(1);
        rt().loadScene(1);
        return;
    }
}

}  // namespace ride
