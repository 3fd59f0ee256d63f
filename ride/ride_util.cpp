/*
 * Makes the advertising request conditional and tells the caller whether it was made.
 */
#include "ride/ride_util.h"

#include "promotion/ads.h"

namespace ride {

bool showInterstitialIfAvailable() {
    if (!promotion::adsExist()) return false;
    promotion::showInterstitial();
    return true;
}

}  // namespace ride
