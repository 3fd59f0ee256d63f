/*
 * Rotates promotional images on a timer and opens the matching page when one is tapped, with the
 * four tap operations sharing one routine that handles a missing address. The remaining scripts
 * are single reactions to being enabled or disabled, or only register a type so that scenes can
 * carry it.
 */
#include "promotion/crosspromo.h"

#include "engine/reflect_impl.h"
#include "shell/ads.h"

namespace promotion {

// ---- StaticAds

ENG_REFLECT(StaticAds, r) {
    r.field("AD1", &StaticAds::AD1);
    r.field("AD2", &StaticAds::AD2);
    r.field("AD3", &StaticAds::AD3);
    r.field("AD4", &StaticAds::AD4);
    r.field("storeUrl1", &StaticAds::storeUrl1);
    r.field("storeUrl2", &StaticAds::storeUrl2);
    r.field("storeUrl3", &StaticAds::storeUrl3);
    r.field("storeUrl4", &StaticAds::storeUrl4);
    r.field("stepSeconds", &StaticAds::stepSeconds);
    r.op("StaticAd1", &StaticAds::StaticAd1);
    r.op("StaticAd2", &StaticAds::StaticAd2);
    r.op("StaticAd3", &StaticAds::StaticAd3);
    r.op("StaticAd4", &StaticAds::StaticAd4);
}

void StaticAds::onEnable() { startSequence("Cycle", Cycle()); }

eng::Task StaticAds::Cycle() {
    // Each pass assumes AD1 is the image showing, and its last step restores that for the next
    // pass. With the default 1.5 seconds per step, a full round takes 6 scaled seconds.
    for (;;) {
        co_await eng::wait(stepSeconds);
        // The outgoing image is hidden in the same step that shows its successor, with no wait
        // between, so the panel is not left empty.
        AD1->setActive(false);
        AD2->setActive(true);
        co_await eng::wait(stepSeconds);
        AD2->setActive(false);
        AD3->setActive(true);
        co_await eng::wait(stepSeconds);
        AD3->setActive(false);
        AD4->setActive(true);
        co_await eng::wait(stepSeconds);
        AD4->setActive(false);
        AD1->setActive(true);
    }
}

void StaticAds::openPage(const std::string& url, int title) {
    // A title without a configured address is logged by number and nothing is opened.
    if (url.empty()) {
        rt().log.write("StaticAds: no store address for title " + std::to_string(title));
        return;
    }
    rt().urls.open(url);
}

void StaticAds::StaticAd1() { openPage(storeUrl1, 1); }
void StaticAds::StaticAd2() { openPage(storeUrl2, 2); }
void StaticAds::StaticAd3() { openPage(storeUrl3, 3); }
void StaticAds::StaticAd4() { openPage(storeUrl4, 4); }

// ---- panel scripts

ENG_REFLECT(showpanel, r) { r.field("popup", &showpanel::popup); }
void showpanel::onEnable() { popup->setActive(true); }

ENG_REFLECT(DISABLEALL, r) { r.field("controls", &DISABLEALL::controls); }
void DISABLEALL::onDisable() { eng::at(controls, 0)->setActive(true); }

ENG_REFLECT(MediumBanner, r) {}
// The answer is deliberately discarded; the query changes nothing here.
void MediumBanner::onEnable() { (void)shell::adsExist(rt()); }

ENG_REFLECT(Mainpanal, r) {}
ENG_REFLECT(CongratsAds, r) {}
ENG_REFLECT(CharSelectionAds, r) {}
ENG_REFLECT(QuitStting, r) {}

}  // namespace promotion
