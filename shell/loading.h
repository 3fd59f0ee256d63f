// Start-up and loading screens.
//   Splash          opens build index `index` `loadingtime` scaled seconds after it is created
//   Loading         a loading bar that opens the menu (build index 1) once full
//   NewLOad         the menu's loading bar: opens the gameplay scene of the saved mode once full, and asks for
//                   an interstitial 5 scaled seconds after it first runs (the request dies with the panel)
//   LoadingSplash1  a bar piece that counts up and slides along its own forward axis
//   loadingaddd     no behaviour
#pragma once
#include "engine/runtime.h"
#include "engine/script.h"

namespace shell {

class Splash : public eng::Script {
    ENG_SCRIPT(Splash)
public:
    int index = 1;              // build index of the scene to open
    float loadingtime = 3.0f;   // scaled seconds before it is opened
    void awake() override;
    void MainMenu();
};

// The bar step shared by Loading and NewLOad. Returns true when the bar is full (the label then reads "GO!").
class LoadingBar : public eng::Script {
public:
    eng::Ref<eng::GameObject> loadingbar;      // carries the Image whose fill shows the progress
    eng::Ref<eng::GameObject> textindicator;   // carries the Text with the percentage, then "GO!"
    float currentamount = 0;                   // 0..100
    float speed = 25;                          // per scaled second
    static float fillFor(float amount);        // amount / 100, kept to 0..1 for the image
protected:
    bool stepBar();
};

class Loading : public LoadingBar {
    ENG_SCRIPT(Loading)
public:
    void update() override;
};

class NewLOad : public LoadingBar {
    ENG_SCRIPT(NewLOad)
public:
    float adDelay = 5.0f;   // scaled seconds from the first frame to the interstitial request
    void start() override;
    void update() override;
    void Showad();
};

class LoadingSplash1 : public eng::Script {
    ENG_SCRIPT(LoadingSplash1)
public:
    eng::Ref<eng::GameObject> loadingbar;      // the piece that moves
    eng::Ref<eng::GameObject> textindicator;   // not used
    float currentamount = 0;
    float speed = 25;
    void update() override;
};

class loadingaddd : public eng::Script {
    ENG_SCRIPT(loadingaddd)
public:
    void onEnable() override {}
};

}  // namespace shell
