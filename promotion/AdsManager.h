// The advertising service stand-in: one object for the whole launch (created by scenes::startServices and
// kept across scene loads). It never touches the network. When it starts it clears the return-page codes,
// then shows its consent panel until the player accepts, and after that the start-up scene's loading panel.
// An interstitial request is counted in rt().ads and, in windowed play, shows a placeholder card briefly.
#pragma once
#include "engine/runtime.h"
#include "engine/script.h"
#include "shell/ads.h"

namespace promotion {

class AdsManager : public shell::AdService {
    ENG_SCRIPT(AdsManager)
public:
    static AdsManager* instance(eng::Runtime& rt);   // the live service of that runtime, or nullptr

    eng::Ref<eng::GameObject> consentPanel;   // the service's own consent panel (accept button inside)
    eng::Ref<eng::GameObject> loadingPanel;   // the start-up scene's loading panel; may be absent
    eng::Ref<eng::GameObject> adCard;         // placeholder card shown for an interstitial; may be absent
    float adCardSeconds = 1.5f;               // real seconds the card stays up

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void start() override;

    // The start-up scene hands over its loading panel: shown at once when the service has already started
    // and consent was given, else when the player accepts.
    void attachLoadingPanel(eng::GameObject& panel);

    void accept();                 // the consent panel's accept button
    void ShowInterstitial() override;   // one interstitial request
    void HideCard();

private:
    eng::Task CardSequence();
    void refreshState();
    bool started_ = false;
};

}  // namespace promotion
