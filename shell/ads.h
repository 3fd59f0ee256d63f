// The advertising service as the game's scripts see it. The service's own script derives from AdService and
// claims its runtime's place when it wakes; the loading screens and the ride ask through the two calls below,
// which are safe from any scene at any time: with no live, shown service in the runtime they do nothing.
#pragma once
#include <vector>

#include "engine/runtime.h"
#include "engine/script.h"

namespace shell {

class AdService : public eng::Script {
public:
    virtual void ShowInterstitial() = 0;     // one interstitial request
    static AdService* of(eng::Runtime& rt);  // the live service of that runtime (shown or not), or nullptr

protected:
    bool claim();   // becomes its runtime's service unless another one lives there (false then)

private:
    static inline std::vector<eng::Ref<AdService>> services_;   // one per runtime; a gone one reads as missing
};

bool adsExist(eng::Runtime& rt);          // a live service is shown in that runtime; no side effect
bool showInterstitial(eng::Runtime& rt);  // asks it for an interstitial and returns at once; false when absent

}  // namespace shell
