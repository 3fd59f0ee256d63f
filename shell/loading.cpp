/*
 * Drives the timed splash and the loading bars that lead into the next scene. Loading and NewLOad
 * share one frame step, stepBar, which advances the count, redraws label and fill, and tells their
 * update when to load. It tests for full before adding, so the frame that crosses 100 still
 * returns false, and the following frame shows "GO!" and loads the scene.
 */
#include "shell/loading.h"

#include <algorithm>
#include <string>

#include "engine/reflect_impl.h"
#include "shell/ads.h"
#include "shell/keys.h"

namespace shell {

// ---- Splash

ENG_REFLECT(Splash, r) {
    r.field("index", &Splash::index);
    r.field("loadingtime", &Splash::loadingtime);
    r.op("MainMenu", &Splash::MainMenu);
}

void Splash::awake() {
    // The delay below runs in scaled seconds, so a time scale left at 0 would hold the splash
    // forever.
    rt().setTimeScale(1);
    invoke("MainMenu", loadingtime);
}

void Splash::MainMenu() { rt().loadScene(index); }

// ---- the bar step

float LoadingBar::fillFor(float amount) { return std::clamp(amount / 100.0f, 0.0f, 1.0f); }

bool LoadingBar::stepBar() {
    bool full = currentamount >= 100;
    if (!full) {
        currentamount += speed * rt().time.deltaTime;
        auto* label = textindicator->get<eng::Text>();
        if (!label) throw eng::MissingRef(&textindicator, "no text label on textindicator");
        label->setText(std::to_string(static_cast<long long>(currentamount)) + "%");
    } else {
        auto* label = textindicator->get<eng::Text>();
        if (!label) throw eng::MissingRef(&textindicator, "no text label on textindicator");
        label->setText("GO!");
    }
    auto* image = loadingbar->get<eng::Image>();
    if (!image) throw eng::MissingRef(&loadingbar, "no image on loadingbar");
    image->setFill(fillFor(currentamount));
    return full;
}

template <class T>
void barFields(eng::Reflector<T>& r) {
    // For an inherited member, &T::loadingbar points to a member of LoadingBar, not of T, so the
    // field type is spelled out rather than deduced.
    r.template field<eng::Ref<eng::GameObject>>("loadingbar", &T::loadingbar);
    r.template field<eng::Ref<eng::GameObject>>("textindicator", &T::textindicator);
    r.template field<float>("currentamount", &T::currentamount);
    r.template field<float>("speed", &T::speed);
}

// ---- Loading

ENG_REFLECT(Loading, r) {
    barFields(r);
}

void Loading::update() {
    if (stepBar()) rt().loadScene(1);
}

// ---- NewLOad

ENG_REFLECT(NewLOad, r) {
    barFields(r);
    r.field("adDelay", &NewLOad::adDelay);
    r.op("Showad", &NewLOad::Showad);
}

void NewLOad::start() { invoke("Showad", adDelay); }

void NewLOad::update() {
    if (!stepBar()) return;
    // A negative sceneIndex marks a mode opened by sceneName; a mode with no entry falls back to
    // build index 2.
    const ModeInfo* m = modeInfo(get(rt(), keys::Mode));
    if (m && m->sceneIndex < 0) rt().loadScene(m->sceneName);
    else if (m) rt().loadScene(m->sceneIndex);
    else rt().loadScene(2);
}

void NewLOad::Showad() {
    showInterstitial(rt());
}

// ---- LoadingSplash1

ENG_REFLECT(LoadingSplash1, r) {
    r.field("loadingbar", &LoadingSplash1::loadingbar);
    r.field("textindicator", &LoadingSplash1::textindicator);
    r.field("currentamount", &LoadingSplash1::currentamount);
    r.field("speed", &LoadingSplash1::speed);
}

void LoadingSplash1::update() {
    float dt = rt().time.deltaTime;
    if (currentamount < 100) currentamount += speed * dt;
    // Moves one unit per scaled second, and goes on after the count has stopped.
    loadingbar->transform.translate(eng::vec3(0, 0, 1) * dt, eng::Space::Self);
}

// ---- loadingaddd

ENG_REFLECT(loadingaddd, r) {}

}  // namespace shell
