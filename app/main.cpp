// The game's executable: windowed play, headless runs and the scenario runner.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/options.h"
#include "engine/runtime.h"
#include "engine/scenario.h"
#include "scenes/game.h"

namespace {

int runScenario(eng::Runtime& rt, const std::string& file) {
    if (file == "-") return eng::ScenarioRunner(rt, std::cout).run(std::cin);
    std::ifstream in(file);
    if (!in) {
        std::fprintf(stderr, "splashride: cannot read the scenario file %s\n", file.c_str());
        return 2;
    }
    return eng::ScenarioRunner(rt, std::cout).run(in);
}

// A plain headless run: launch and print what happens.
int runHeadless(eng::Runtime& rt, double seconds) {
    rt.log.setEcho(false);
    rt.ensureServices();
    rt.loadSceneNow(0);
    auto flush = [&] {
        for (auto& l : rt.log.take()) std::printf("[%7.2fs] %s\n", rt.time.realtime, l.c_str());
    };
    std::printf("[%7.2fs] scene %d \"%s\"\n", rt.time.realtime, rt.sceneIndex(), rt.sceneName().c_str());
    int scene = rt.sceneIndex();
    long frames = static_cast<long>(seconds / rt.fixedDt);
    for (long i = 0; i < frames && !rt.quitRequested; ++i) {
        rt.step();
        flush();
        if (rt.sceneIndex() != scene) {
            scene = rt.sceneIndex();
            std::printf("[%7.2fs] scene %d \"%s\"\n", rt.time.realtime, scene, rt.sceneName().c_str());
        }
    }
    flush();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto opts = app::parseOptions(argc, argv, error);
    if (!opts) {
        std::fprintf(stderr, "splashride: %s\n%s", error.c_str(), app::usage().c_str());
        return 2;
    }
    if (opts->help) {
        std::printf("%s", app::usage().c_str());
        return 0;
    }
    std::string data = app::dataFolder(*opts);
    eng::Runtime rt(data + "/prefs.sqlite");
    rt.fixedDt = static_cast<float>(opts->dt);
    rt.random.seed(opts->seed);
    game::registerGame(rt);
    if (!opts->script.empty()) return runScenario(rt, opts->script);
    return runHeadless(rt, opts->seconds);
}
