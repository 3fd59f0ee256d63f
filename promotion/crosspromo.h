// The cross-promotion panel and the small panel scripts beside the ad placements.
//   StaticAds       cycles four title images, 1.5 scaled seconds each, while enabled; a tap opens a title's page
//   showpanel       shows `popup` whenever its object is enabled
//   DISABLEALL      shows the first of `controls` whenever its object is disabled
//   MediumBanner    asks whether the advertising service exists when enabled, and nothing more
//   Mainpanal, CongratsAds, CharSelectionAds, QuitStting: placement hooks with no behaviour
#pragma once
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/script.h"

namespace promotion {

class StaticAds : public eng::Script {
    ENG_SCRIPT(StaticAds)
public:
    eng::Ref<eng::GameObject> AD1, AD2, AD3, AD4;   // the four title images; AD1 shows first
    // Store pages of the four titles, filled by the scene from the game's store configuration.
    std::string storeUrl1, storeUrl2, storeUrl3, storeUrl4;
    float stepSeconds = 1.5f;
    void onEnable() override;
    void StaticAd1();
    void StaticAd2();
    void StaticAd3();
    void StaticAd4();
private:
    eng::Task Cycle();
    void openPage(const std::string& url, int title);
};

class showpanel : public eng::Script {
    ENG_SCRIPT(showpanel)
public:
    eng::Ref<eng::GameObject> popup;
    void onEnable() override;
};

class DISABLEALL : public eng::Script {
    ENG_SCRIPT(DISABLEALL)
public:
    std::vector<eng::Ref<eng::GameObject>> controls;   // only the first entry is used
    void onDisable() override;
};

class MediumBanner : public eng::Script {
    ENG_SCRIPT(MediumBanner)
public:
    void onEnable() override;
};

class Mainpanal : public eng::Script { ENG_SCRIPT(Mainpanal) };
class CongratsAds : public eng::Script { ENG_SCRIPT(CongratsAds) };
class CharSelectionAds : public eng::Script { ENG_SCRIPT(CharSelectionAds) };
class QuitStting : public eng::Script { ENG_SCRIPT(QuitStting) };

}  // namespace promotion
