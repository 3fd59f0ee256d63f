/*
 * Starts a timed screen cover on enable; its waits run in real time, so they end even where the
 * game has set the time scale to zero.
 */
#include "ride/FailPauseComp.h"

#include "engine/reflect_impl.h"
#include "shell/ads.h"

namespace ride {

ENG_REFLECT(FailPauseComp, r) {
    r.field("LoadingScreen", &FailPauseComp::LoadingScreen).field("interstitial", &FailPauseComp::interstitial);
}

void FailPauseComp::onEnable() {
    LoadingScreen->setActive(true);
    startSequence("TimeDelay", TimeDelay());
}

eng::Task FailPauseComp::TimeDelay() {
    co_await eng::waitReal(2);
    if (interstitial) shell::showInterstitial(rt());
    co_await eng::waitReal(0.5);
    LoadingScreen->setActive(false);
}

}  // namespace ride
