/*
 * Keeps one advertising service per runtime in a list shared by all runtimes: claim adds to it,
 * and the free calls look the service up afresh through of each time.
 */
#include "shell/ads.h"

namespace shell {

AdService* AdService::of(eng::Runtime& rt) {
    for (const eng::Ref<AdService>& s : services_)
        if (AdService* a = s.get(); a && !a->removed() && &a->gameObject().runtime() == &rt) return a;
    return nullptr;
}

bool AdService::claim() {
    AdService* live = of(rt());
    if (live) return live == this;
    // Dead references go only here, so of must skip them itself.
    std::erase_if(services_, [](const eng::Ref<AdService>& s) { return !s; });
    services_.push_back(this);
    return true;
}

bool adsExist(eng::Runtime& rt) {
    AdService* a = AdService::of(rt);
    return a && a->gameObject().activeInHierarchy();
}

bool showInterstitial(eng::Runtime& rt) {
    if (!adsExist(rt)) return false;
    AdService::of(rt)->ShowInterstitial();
    return true;
}

}  // namespace shell
