// The game's side of the advertising service: ask whether it exists, ask it for an interstitial.
// Both are safe to call from any scene at any time; with no service they do nothing.
#pragma once

namespace promotion {

bool adsExist();          // true while the service's object is alive in the current runtime; no side effect
void showInterstitial();  // asks the service for an interstitial and returns at once; nothing when absent

}  // namespace promotion
