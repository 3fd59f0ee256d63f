// On the failure, pause and completion panels: each time its panel is shown, covers the screen for two and a
// half seconds of real time and asks the advertising service for an interstitial after two (unless `interstitial`
// is off: a test ride from the slide maker shows none).
#pragma once
#include "engine/runtime.h"
#include "engine/spline.h"

namespace ride {

class FailPauseComp : public eng::Script {
    ENG_SCRIPT(FailPauseComp)
public:
    eng::Ref<eng::GameObject> LoadingScreen;
    bool interstitial = true;
    void onEnable() override;

private:
    eng::Task TimeDelay();
};

}  // namespace ride
