// The game's own costs, on its real scenes: the logic of one frame in the menu and during a ride of every
// mode (median and 99th percentile per frame), the busiest level found by measuring them all, scene loads,
// and launch to the first menu frame that takes a touch.
//
// Everything goes through the registered scenes and the preference keys, as a player would get there:
// "Mode" and the mode's level counter are set, the gameplay scene is opened, and the ride is started by
// pressing the shown start control (any control bound to startbtnclick or Select_control).
// Frames use the fixed headless dt, so the scene data's deliberate waits (splash delay, loading bars) are
// counted in game seconds and reported apart from the work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sstream>

#include "engine/runtime.h"
#include "engine/scenario.h"
#include "engine/ui.h"
#include "scenes/game.h"
#include "shell/keys.h"

namespace {

using Clock = std::chrono::steady_clock;

double usSince(Clock::time_point t0) { return std::chrono::duration<double, std::micro>(Clock::now() - t0).count(); }

class Store {
public:
    Store() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "scenes-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) dir_ = tmpl;
    }
    ~Store() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    std::string path() const { return dir_ + "/prefs.sqlite"; }
private:
    std::string dir_;
};

// A launched game on the store at `path` ("" keeps the store in memory: the frame figures are the logic
// alone, and the end-of-frame commit to disk is measured apart by BM_PrefCommit).
std::unique_ptr<eng::Runtime> newGame(const std::string& path) {
    auto rt = std::make_unique<eng::Runtime>(path);
    scenes::registerGame(*rt);
    rt->ensureServices();
    return rt;
}

void steps(eng::Runtime& rt, int n) {
    for (int i = 0; i < n && !rt.quitRequested; ++i) rt.step();
}

// The scene that plays `mode`, with every level of the mode open and `level` picked.
bool enterMode(eng::Runtime& rt, int mode, int level) {
    const shell::ModeInfo* m = shell::modeInfo(mode);
    if (!m) return false;
    shell::set(shell::keys::Mode, mode);
    shell::set(m->levelCounter, level);
    shell::set(m->completion, std::max(m->levels, level));
    bool ok = m->sceneIndex >= 0 ? rt.loadSceneNow(m->sceneIndex) : rt.loadSceneNow(m->sceneName);
    if (ok) rt.step();
    return ok;
}

eng::Button* startControl(eng::Runtime& rt) {
    for (auto* o : rt.allObjects()) {
        if (!o->activeInHierarchy()) continue;
        for (auto* b : o->getAll<eng::Button>()) {
            if (!b->interactable) continue;
            for (auto* list : {&b->onClick, &b->onDown})
                for (auto& binding : *list)
                    if (binding.op == "startbtnclick" || binding.op == "Select_control") return b;
        }
    }
    return nullptr;
}

// Plays the start as a player does: for ten seconds, every quarter second, presses the start control if one
// is shown (the start button, then the control choice that the rider shows a few seconds in). True when the
// ride then runs at full speed.
bool startRide(eng::Runtime& rt) {
    for (int f = 0; f < 600 && !rt.quitRequested; ++f) {
        if (f % 15 == 0)
            if (eng::Button* b = startControl(rt)) {
                std::weak_ptr<eng::Component> keep = b->weak_from_this();
                rt.runBindings(b->onDown);
                if (!keep.expired()) rt.runBindings(b->onUp);
                if (!keep.expired()) rt.runBindings(b->onClick);
            }
        rt.step();
    }
    return rt.time.timeScale >= 0.99f;
}

// One iteration is one frame; the median and the 99th percentile go with the mean.
void measureFrames(benchmark::State& state, eng::Runtime& rt) {
    std::vector<double> us;
    us.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        auto t0 = Clock::now();
        rt.step();
        us.push_back(usSince(t0));
    }
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["objects"] = static_cast<double>(rt.allObjects().size());
}

void BM_MenuFrame(benchmark::State& state) {
    auto rt = newGame("");
    rt->loadSceneNow(1);
    steps(*rt, 30);
    state.SetLabel(rt->sceneName());
    measureFrames(state, *rt);
}
BENCHMARK(BM_MenuFrame)->Iterations(1200)->Unit(benchmark::kMicrosecond);

void BM_RideFrame(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    auto rt = newGame("");
    if (!enterMode(*rt, mode, 1)) {
        state.SkipWithError("no gameplay scene for the mode");
        return;
    }
    bool riding = startRide(*rt);
    state.SetLabel(std::string(shell::modeInfo(mode)->name) + " level 1 in \"" + rt->sceneName() + "\"" +
                   (riding ? "" : ", ride not started"));
    measureFrames(state, *rt);
}
BENCHMARK(BM_RideFrame)->DenseRange(1, 6)->Iterations(1200)->Unit(benchmark::kMicrosecond);

// Every level of every mode is ridden for a moment; the one whose frames cost most is measured in full.
void BM_RideFrameBusiest(benchmark::State& state) {
    int bestMode = 0, bestLevel = 0;
    double bestUs = -1;
    for (int mode = 1; shell::modeInfo(mode); ++mode) {
        int levels = std::max(1, shell::modeInfo(mode)->levels);
        for (int level = 1; level <= levels; ++level) {
            auto rt = newGame("");
            if (!enterMode(*rt, mode, level)) continue;
            startRide(*rt);
            auto t0 = Clock::now();
            steps(*rt, 60);
            double us = usSince(t0) / 60;
            if (us > bestUs) { bestUs = us; bestMode = mode; bestLevel = level; }
        }
    }
    if (!bestMode) {
        state.SkipWithError("no level to ride");
        return;
    }
    auto rt = newGame("");
    enterMode(*rt, bestMode, bestLevel);
    bool riding = startRide(*rt);
    state.SetLabel(std::string(shell::modeInfo(bestMode)->name) + " level " + std::to_string(bestLevel) + " in \"" +
                   rt->sceneName() + "\"" + (riding ? "" : ", ride not started"));
    measureFrames(state, *rt);
}
BENCHMARK(BM_RideFrameBusiest)->Iterations(1200)->Unit(benchmark::kMicrosecond);

// A scene load as the player meets it: the old scene goes, the new one is built and its first frame runs.
// Arg 0: the mode whose gameplay scene is involved; arg 1: 0 from the menu into it, 1 from it back to the menu.
void BM_SceneLoad(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const bool back = state.range(1) == 1;
    const shell::ModeInfo* m = shell::modeInfo(mode);
    Store store;
    auto rt = newGame(store.path());
    shell::set(shell::keys::Mode, mode);
    auto openGameplay = [&] { return m->sceneIndex >= 0 ? rt->loadSceneNow(m->sceneIndex) : rt->loadSceneNow(m->sceneName); };
    for (auto _ : state) {
        if (back) openGameplay(); else rt->loadSceneNow(1);
        steps(*rt, 3);
        auto t0 = Clock::now();
        bool ok = back ? rt->loadSceneNow(1) : openGameplay();
        rt->step();
        state.SetIterationTime(usSince(t0) / 1e6);
        if (!ok) { state.SkipWithError("scene missing"); break; }
    }
    std::string gameplay = m->sceneIndex >= 0 ? rt->findScene(m->sceneIndex)->name : m->sceneName;
    state.SetLabel(back ? "\"" + gameplay + "\" to \"Main Menu\"" : "\"Main Menu\" to \"" + gameplay + "\"");
}
BENCHMARK(BM_SceneLoad)
    ->Args({1, 0})->Args({3, 0})->Args({5, 0})->Args({6, 0})
    ->Args({1, 1})->Args({3, 1})->Args({5, 1})->Args({6, 1})
    ->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

bool menuTakesTouches(eng::Runtime& rt) {
    if (rt.sceneName() != "Main Menu") return false;
    for (auto* o : rt.allObjects())
        if (o->activeInHierarchy())
            for (auto* b : o->getAll<eng::Button>())
                if (b->interactable) return true;
    return false;
}

// The consent panel of the first launch: its first usable control (on the surviving service object) is
// pressed as soon as it shows, so no human wait is counted.
void acceptConsent(eng::Runtime& rt) {
    if (!rt.ads.consentShown) return;
    for (auto* o : rt.allObjects()) {
        const eng::GameObject* root = o;
        while (root->parent()) root = root->parent();
        if (!root->persistent() || !o->activeInHierarchy()) continue;
        for (auto* b : o->getAll<eng::Button>())
            if (b->interactable) {
                rt.runBindings(b->onDown);
                rt.runBindings(b->onUp);
                rt.runBindings(b->onClick);
                return;
            }
    }
}

// From opening the store to the end of the first menu frame that has a usable control. The time is the
// work alone; the deliberate waits are counted in game seconds (waits_s). Arg 0: first launch ever;
// 1: a returning player's launch.
void BM_LaunchToMenu(benchmark::State& state) {
    const bool returning = state.range(0) == 1;
    long frames = 0;
    for (auto _ : state) {
        Store store;
        if (returning) {   // an earlier launch that got to the menu
            auto before = newGame(store.path());
            before->loadSceneNow(0);
            for (int i = 0; i < 3600 && !menuTakesTouches(*before); ++i) {
                acceptConsent(*before);
                before->step();
            }
        }
        auto t0 = Clock::now();
        auto rt = std::make_unique<eng::Runtime>(store.path());
        scenes::registerGame(*rt);
        rt->ensureServices();
        rt->loadSceneNow(0);
        frames = 0;
        while (frames < 3600 && !menuTakesTouches(*rt)) {
            acceptConsent(*rt);
            rt->step();
            ++frames;
        }
        if (frames > 0) {   // the first frame of the menu itself
            rt->step();
            ++frames;
        }
        state.SetIterationTime(usSince(t0) / 1e6);
        if (frames >= 3600) { state.SkipWithError("no usable menu within a minute of game time"); break; }
        state.counters["waits_s"] = frames * rt->fixedDt;
        state.counters["frames"] = static_cast<double>(frames);
    }
    state.SetLabel(returning ? "returning player" : "first launch");
}
BENCHMARK(BM_LaunchToMenu)->Arg(0)->Arg(1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// From a level button's press in the menu (its loading panel shown) to the gameplay scene: the menu's loading
// bar, in game seconds (waits_s); the time is the work.
void BM_MenuToLevel(benchmark::State& state) {
    long frames = 0;
    for (auto _ : state) {
        Store store;
        auto rt = newGame(store.path());
        std::istringstream in("pref PolicyAccepted 1\npref Mode 1\nopen 1\nframes 2\ncall MainMenu.GamePlay\n");
        std::ostringstream out;
        eng::ScenarioRunner(*rt, out).run(in);
        auto t0 = Clock::now();
        frames = 0;
        while (frames < 3600 && rt->sceneIndex() == 1) {
            rt->step();
            ++frames;
        }
        state.SetIterationTime(usSince(t0) / 1e6);
        if (frames >= 3600) { state.SkipWithError("the level did not open within a minute of game time"); break; }
        state.counters["waits_s"] = frames * rt->fixedDt;
    }
    state.SetLabel("level button to the gameplay scene");
}
BENCHMARK(BM_MenuToLevel)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
