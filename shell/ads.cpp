#include "shell/ads.h"

namespace shell {

AdService* AdService::of(eng::Runtime& rt) {
    AdService* a = instance_.get();
    if (!a || a->removed() || &a->gameObject().runtime() != &rt) return nullptr;
    return a;
}

bool AdService::claim() {
    AdService* live = of(rt());
    if (live && live != this) return false;
    instance_ = this;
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
