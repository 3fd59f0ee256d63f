#include "promotion/AdsManager.h"

#include "engine/reflect_impl.h"
#include "promotion/ads.h"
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

AdsManager* AdsManager::instance() {
    AdsManager* a = Instance.get();
    // Only the service of the current runtime (a live service means a live runtime, so eng::rt() is safe).
    if (!a || a->removed() || &a->gameObject().runtime() != &eng::rt()) return nullptr;
    return a;
}

void AdsManager::awake() {
    if (!instance()) Instance = this;
    else if (instance() != this) rt().log.write("AdsManager: a second service object was created and is ignored");
}

void AdsManager::onEnable() { refreshState(); }
void AdsManager::onDisable() { refreshState(); }

void AdsManager::refreshState() {
    auto& ads = rt().ads;
    AdsManager* a = instance();
    ads.exists = a && a->gameObject().activeInHierarchy();
    ads.consentShown = consentPanel && consentPanel->activeInHierarchy();
}

void AdsManager::attachLoadingPanel(eng::GameObject& panel) {
    loadingPanel = &panel;
    if (started_) panel.setActive(shell::get(rt(), PolicyAccepted) != 0);
}

void AdsManager::start() {
    if (instance() != this) return;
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
        stopSequences();
        card->setActive(true);
        startSequence("CardSequence", CardSequence());
    }
}

void AdsManager::HideCard() {
    if (auto* card = adCard.get()) card->setActive(false);
}

eng::Task AdsManager::CardSequence() {
    co_await eng::waitReal(adCardSeconds);
    HideCard();
}

bool adsExist() {
    AdsManager* a = AdsManager::instance();
    return a && a->gameObject().activeInHierarchy();
}

void showInterstitial() {
    if (AdsManager* a = AdsManager::instance(); a && a->gameObject().activeInHierarchy()) a->ShowInterstitial();
}

}  // namespace promotion
