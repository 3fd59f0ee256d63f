// The launch services: the advertising service's object, created once per launch and kept across loads.
#include "engine/runtime.h"
#include "promotion/AdsManager.h"
#include "scenes/widgets.h"
#include "scenes/scenes.h"
#include "shell/save_notice.h"

namespace scenes {

using namespace widgets;

void startServices(eng::Runtime& rt) {
    eng::GameObject& root = rt.create("AdsManager");
    rt.dontDestroyOnLoad(root);
    auto& ads = root.add<promotion::AdsManager>();

    eng::GameObject& cv = rt.create("AdsCanvas", &root);
    cv.add<eng::Canvas>().sortOrder = 100;   // over every scene's canvas
    cv.add<eng::UiRect>(vec2(0), vec2(1));

    eng::GameObject& consent = panel(rt, "ConsentPanel", cv, vec2(0), vec2(1), colors::dim, false);
    // Below the start-up page's title and its tagline, which stay in sight over it.
    eng::GameObject& card = panel(rt, "ConsentCard", consent, vec2(0.2f, 0.04f), vec2(0.8f, 0.5f), colors::card);
    label(rt, "ConsentTitle", card, vec2(0.05f, 0.72f), vec2(0.95f, 0.92f), "Before you ride", colors::ink, 0.7f);
    label(rt, "ConsentText", card, vec2(0.06f, 0.52f), vec2(0.94f, 0.68f), "Splash Ride shows a few ads to stay free.",
          colors::ink, 0.7f);
    label(rt, "ConsentText2", card, vec2(0.06f, 0.36f), vec2(0.94f, 0.52f), "Tap Accept to agree to our ads and privacy terms.",
          colors::ink, 0.7f);
    button(rt, "AcceptButton", card, vec2(0.3f, 0.08f), vec2(0.7f, 0.3f), "Accept", colors::green).click(ads, "accept");

    eng::GameObject& adCard = panel(rt, "InterstitialCard", cv, vec2(0), vec2(1), colors::purple, false);
    label(rt, "InterstitialText", adCard, vec2(0.1f, 0.4f), vec2(0.9f, 0.6f), "Advertisement", colors::white, 0.8f);

    // Over everything, at the top: progress is not being saved, or opening the save lost some of it.
    eng::GameObject& notice = panel(rt, "SaveNotice", cv, vec2(0.1f, 0.84f), vec2(0.9f, 0.98f), colors::red, false);
    eng::Text& title = label(rt, "SaveNoticeTitle", notice, vec2(0.02f, 0.5f), vec2(0.98f, 0.95f), "Progress will not be saved", colors::white, 0.7f);
    eng::Text& reason = label(rt, "SaveNoticeReason", notice, vec2(0.02f, 0.05f), vec2(0.98f, 0.5f), "", colors::white, 0.6f);
    auto& saveNotice = root.add<shell::SaveNotice>();
    saveNotice.panel = &notice;
    saveNotice.title = &title.gameObject();
    saveNotice.reason = &reason.gameObject();

    ads.consentPanel = &consent;
    ads.adCard = &adCard;
}

}  // namespace scenes
