/*
 * Runs the consent step and the interstitial card, and mirrors the service's state into the
 * runtime's ads record. An object first claims the service role in awake, and start does its work
 * only for the object that holds it. Stored consent then decides which panel shows: the consent
 * panel, or the loading panel that a scene may attach before or after start. State is refreshed
 * after each change so that readers of the ads record see the current panel.
 */
#include "promotion/AdsManager.h"

#include "engine/reflect_impl.h"
#include "shell/keys.h"

namespace promotion {

using shell::keys::myselectionopen;
using shell::keys::PolicyAccepted;
using shell::keys::selectionopen;

ENG_REFLECT(AdsManager, r) {
    r.field("consentPanel", &AdsManager::consentPanel);
    r.field("loadingPanel", &AdsManager::loadingPanel);
    r.field("adCard", &AdsManager::adCard);
    r.field("adCardSeconds", &AdsManager::adCardSeconds);
    r.op("accept", &AdsManager::accept);
    r.op("ShowInterstitial", &AdsManager::ShowInterstitial);
    r.op("HideCard", &AdsManager::HideCard);
}

// The cast gives null both when no service is registered and when the registered one is of another
// type.
AdsManager* AdsManager::instance(eng::Runtime& rt) { return dynamic_cast<AdsManager*>(AdService::of(rt)); }

void AdsManager::awake() {
    if (!claim()) rt().log.write("AdsManager: a second service object was created and is ignored");
}

void AdsManager::onEnable() { refreshState(); }
void AdsManager::onDisable() { refreshState(); }

void AdsManager::refreshState() {
    auto& ads = rt().ads;
    ads.exists = shell::adsExist(rt());
    ads.consentShown = consentPanel && consentPanel->activeInHierarchy();
}

void AdsManager::attachLoadingPanel(eng::GameObject& panel) {
    loadingPanel = &panel;
    // Before start has run the panel is only stored, and start chooses its visibility; afterwards
    // that choice has to be made here.
    if (started_) panel.setActive(shell::get(rt(), PolicyAccepted) != 0);
}

void AdsManager::start() {
    // An ignored duplicate must not clear the selection codes or touch the panels.
    if (instance(rt()) != this) return;
    started_ = true;
    shell::set(rt(), selectionopen, 0);
    shell::set(rt(), myselectionopen, 0);
    if (shell::get(rt(), PolicyAccepted) == 0) {
        consentPanel->setActive(true);
        if (auto* lp = loadingPanel.get()) lp->setActive(false);
    } else {
        consentPanel->setActive(false);
        if (auto* lp = loadingPanel.get()) lp->setActive(true);
    }
    refreshState();
}

void AdsManager::accept() {
    consentPanel->setActive(false);
    shell::set(rt(), PolicyAccepted, 1);
    rt().ads.consentShown = false;
    if (auto* lp = loadingPanel.get()) lp->setActive(true);
    refreshState();
}

void AdsManager::ShowInterstitial() {
    rt().ads.interstitials++;
    rt().log.write("AdsManager: interstitial requested");
    if (auto* card = adCard.get()) {
        // Ends the countdown of an earlier card. Otherwise, with 1.5 seconds per card, a request
        // made 1 second after the first would lose its card after half a second.
        stopSequences();
        card->setActive(true);
        startSequence("CardSequence", CardSequence());
    }
}

void AdsManager::HideCard() {
    if (auto* card = adCard.get()) card->setActive(false);
}

eng::Task AdsManager::CardSequence() {
    // Waits in real time, so a paused or slowed game clock does not keep the card up.
    co_await eng::waitReal(adCardSeconds);
    HideCard();
}

}  // namespace promotion
