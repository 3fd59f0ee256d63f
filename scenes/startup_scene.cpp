// The start-up scene (build index 0): a splash with a sliding tube, and a loading panel that the
// advertising service shows once consent is given. The panel's bar and its splash timer open the menu.
#include "engine/runtime.h"
#include "promotion/AdsManager.h"
#include "scenes/widgets.h"
#include "scenes/scenes.h"
#include "shell/loading.h"

namespace scenes {

using namespace widgets;

void buildStartup(eng::Runtime& rt) {
    eng::GameObject& cam = rt.create("Main Camera");
    cam.add<eng::Camera>().clearColor = colors::sky;
    cam.transform.localPosition = eng::vec3(0, 1, -10);
    eng::GameObject& sun = rt.create("Sun");
    sun.add<eng::Light>().kind = eng::Light::Kind::Directional;
    sun.transform.setLocalEulerAngles(eng::vec3(50, 30, 0));

    // A tube that slides across the splash along its own forward axis (turned to face +X).
    eng::GameObject& tube = rt.create("SplashTube");
    auto& mesh = tube.add<eng::MeshRenderer>();
    mesh.mesh = "torus";
    mesh.variant = 1;
    mesh.size = eng::vec3(1.6f, 0.5f, 1.6f);
    tube.transform.localPosition = eng::vec3(-5, 0, 0);
    tube.transform.setLocalEulerAngles(eng::vec3(0, 90, 0));
    auto& slide = tube.add<shell::LoadingSplash1>();
    slide.loadingbar = &tube;
    slide.speed = 40;

    eng::GameObject& cv = canvas(rt, "Canvas", eng::Canvas::RenderMode::Overlay);
    eng::GameObject& splash = panel(rt, "SplashPanel", cv, vec2(0), vec2(1), vec4(0, 0, 0, 0));
    label(rt, "Title", splash, vec2(0.1f, 0.62f), vec2(0.9f, 0.85f), "Splash Ride", colors::white, 0.9f);
    label(rt, "Subtitle", splash, vec2(0.2f, 0.52f), vec2(0.8f, 0.62f), "Slide. Lean. Splash!", colors::yellow, 0.6f);

    eng::GameObject& loading = panel(rt, "LoadingPanel", cv, vec2(0.15f, 0.08f), vec2(0.85f, 0.3f), colors::deep, false);
    label(rt, "LoadingCaption", loading, vec2(0.05f, 0.62f), vec2(0.95f, 0.95f), "Loading the slides...", colors::white, 0.6f);
    LoadingBar bar = loadingBar(rt, loading, vec2(0.05f, 0.3f), vec2(0.95f, 0.55f), vec2(0.3f, 0.02f), vec2(0.7f, 0.28f));

    fillBar<shell::Loading>(loading, bar, 110);   // full in about 0.9 s
    auto& timer = loading.add<shell::Splash>();   // created when the panel first shows: a backstop to the bar
    timer.index = 1;
    timer.loadingtime = 3;
    loading.add<shell::loadingaddd>();

    if (auto* ads = promotion::AdsManager::instance(rt)) {
        ads->attachLoadingPanel(loading);
    } else {
        rt.log.write("Start-up: no advertising service; going straight to the loading bar");
        loading.setActive(true);
    }
}

}  // namespace scenes
