// Placeholder start-up and menu scenes; the real ones replace this file.
#include "engine/runtime.h"
#include "scenes/scenes.h"

namespace scenes {

void startServices(eng::Runtime& rt) {
    eng::GameObject& ads = rt.create("AdsManager");
    rt.dontDestroyOnLoad(ads);
}

void buildStartup(eng::Runtime& rt) {
    rt.create("Startup");
    rt.log.write("Start-up scene (placeholder)");
}

void buildMenu(eng::Runtime& rt) {
    rt.create("Menu");
    rt.log.write("Menu scene (placeholder)");
}

}  // namespace scenes
