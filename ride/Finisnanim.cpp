/*
 * Activates a list of effects in index pairs from a timed sequence.
 */
#include "ride/Finisnanim.h"

#include "engine/reflect_impl.h"

namespace ride {

ENG_REFLECT(Finisnanim, r) { r.field("FinishFire", &Finisnanim::FinishFire).field("chechk", &Finisnanim::chechk); }

eng::Task Finisnanim::Fireworks() {
    co_await eng::wait(0.2);
    for (int pair = 0; pair < 9; ++pair) {
        eng::at(FinishFire, pair * 2)->setActive(true);
        eng::at(FinishFire, pair * 2 + 1)->setActive(true);
        // The last pair, entries 16 and 17, ends the sequence without another wait.
        if (pair < 8) co_await eng::wait(0.2);
    }
}

}  // namespace ride
