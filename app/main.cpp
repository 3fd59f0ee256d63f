// The game's executable: windowed play, headless runs, the scenario runner, screenshots and the drawing benchmark.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/stat.h>

#include "app/data_lock.h"
#include "app/options.h"
#include "bot/autoplay.h"
#include "engine/runtime.h"
#include "engine/scenario.h"
#include "maker/maker_scene.h"
#include "scenes/game.h"
#include "scenes/game_data.h"
#include "scenes/level_file.h"

#ifdef SPLASH_HAVE_FRONTEND
#include <SDL2/SDL.h>

#include "frontend/frontend.h"
#endif
#include "maker/slide_maker.h"

namespace {

// Exit statuses besides 0 (fine), 1 (a scenario command failed), 2 (a bad command line or an unreadable
// script) and 3 (no display for a picture).
constexpr int kStatusFolderBusy = 4;   // another copy of the game runs on the data folder, or it cannot be locked
constexpr int kStatusNotSaved = 5;     // the run changed progress that could not be written

// What the store could not write, in one line on standard error; the run's status becomes kStatusNotSaved.
int reportUnsaved(eng::PrefStore& prefs, int status) {
    // The commit comes first, so what is still dirty afterwards is what could not be written. A
    // failed save replaces the run's own status, even when that was already an error.
    prefs.commit();
    if (!prefs.dirty()) return status;
    std::string keys;
    const std::vector<std::string> unsaved = prefs.unsaved();
    // At most 20 keys are named: with 23 unsaved the line lists 20 and ends in "and 3 more".
    for (size_t i = 0; i < unsaved.size() && i < 20; ++i) keys += (i ? ", " : "") + unsaved[i];
    if (unsaved.size() > 20) keys += " and " + std::to_string(unsaved.size() - 20) + " more";
    std::fprintf(stderr, "splashride: progress not saved: %s (%s)\n", keys.c_str(), prefs.problem().c_str());
    return kStatusNotSaved;
}

int runScenario(eng::Runtime& rt, const std::string& file) {
    if (file == "-") return eng::ScenarioRunner(rt, std::cout).run(std::cin);
    struct stat st;
    if (::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "splashride: the scenario file %s is a folder\n", file.c_str());
        return 2;
    }
    std::ifstream in(file);
    if (!in) {
        std::fprintf(stderr, "splashride: cannot read the scenario file %s\n", file.c_str());
        return 2;
    }
    return eng::ScenarioRunner(rt, std::cout).run(in);
}

// Opens --scene (an index or a name), or launches as the game does.
bool openStart(eng::Runtime& rt, const std::string& scene) {
    rt.ensureServices();
    if (scene.empty()) return rt.loadSceneNow(0);
    char* end = nullptr;
    // Text counts as a build index only when strtol consumes all of it: "3" opens scene 3, while
    // "3b" is looked up as a name.
    long idx = std::strtol(scene.c_str(), &end, 10);
    bool ok = (*end == 0 && !scene.empty()) ? rt.loadSceneNow(static_cast<int>(idx)) : rt.loadSceneNow(scene);
    if (!ok) std::fprintf(stderr, "splashride: no scene %s\n", scene.c_str());
    return ok;
}

// A plain headless run: launch (or open --scene) and print what happens.
int runHeadless(eng::Runtime& rt, double seconds, const std::string& sceneName) {
    // flush below takes the log's lines and prints them with the game's time, so the log's own
    // echo is turned off.
    rt.log.setEcho(false);
    if (!openStart(rt, sceneName)) return 2;
    auto flush = [&] {
        for (auto& l : rt.log.take()) std::printf("[%7.2fs] %s\n", rt.time.realtime, l.c_str());
    };
    std::printf("[%7.2fs] scene %d \"%s\"\n", rt.time.realtime, rt.sceneIndex(), rt.sceneName().c_str());
    int scene = rt.sceneIndex();
    // The count is cut to whole frames: 1 second at a frame length of 0.3 gives 3 steps, and the
    // remaining tenth is not run.
    long frames = static_cast<long>(seconds / rt.fixedDt);
    for (long i = 0; i < frames && !rt.quitRequested; ++i) {
        rt.step();
        flush();
        // A change is seen by comparing indexes after the step, so reloading the same scene prints
        // no new scene line.
        if (rt.sceneIndex() != scene) {
            scene = rt.sceneIndex();
            std::printf("[%7.2fs] scene %d \"%s\"\n", rt.time.realtime, scene, rt.sceneName().c_str());
        }
    }
    // Needed when the loop makes no step, as with --seconds 0: the lines logged while opening the
    // scene are still printed.
    flush();
    return 0;
}

#ifdef SPLASH_HAVE_FRONTEND
// Screenshots and the drawing benchmark: an optional scenario reaches the state, then frames are drawn off screen.
int runPicture(eng::Runtime& rt, const app::Options& o) {
    // The display is checked before the scenario runs, so a long script is not played through for
    // a picture that cannot be drawn.
    std::string why;
    if (!fe::displayAvailable(why)) {
        std::fprintf(stderr, "splashride: %s needs a display: %s (try xvfb-run)\n",
                     o.benchRender ? "--bench-render" : "--screenshot", why.c_str());
        return 3;
    }
    int status = 0;
    // The scenario opens its own scenes; parseOptions refuses --scene together with --script. A
    // status of 1, a failed command, does not stop the picture: it is drawn and the 1 is returned
    // at the end.
    if (!o.script.empty()) status = runScenario(rt, o.script);
    else if (!openStart(rt, o.scene)) return 2;
    if (status == 2) return 2;
    fe::Frontend f(rt);
    fe::WindowOptions w;
    w.width = o.width;
    w.height = o.height;
    // The window only provides a drawing context. Without vsync the measured frame times are not
    // held to the display's refresh rate.
    w.hidden = true;
    w.vsync = false;
    w.sound = false;
    w.gles = o.gles;
    std::string error;
    if (!f.open(w, error)) {
        std::fprintf(stderr, "splashride: %s\n", error.c_str());
        return 3;
    }
    for (auto& m : f.warnings()) std::fprintf(stderr, "splashride: %s\n", m.c_str());
    if (o.benchRender) {
        // A negative count means --frames was not given, so the default applies; an explicit 0 is
        // passed on as it is.
        fe::RenderTimes t = f.benchRender(o.frames < 0 ? 300 : o.frames, o.width, o.height);
        std::printf("render %dx%d scene \"%s\": median %.2f ms, p99 %.2f ms, mean %.2f ms over %d frames; "
                    "%d objects, %ld triangles (%s); CPU %.2f ms a frame, %.2f ms of it on the drawing thread; "
                    "%d renderer threads held to a CPU each; medians: opaque models sent %.2f ms, the rest %.2f ms, "
                    "waiting to finish %.2f ms\n",
                    o.width, o.height, rt.sceneName().c_str(), t.median, t.p99, t.mean, t.frames, t.objects, t.triangles,
                    t.renderer.c_str(), t.cpuMs, t.drawThreadMs, t.threadsHeld,
                    t.opaqueMs, t.restMs, t.finishMs);
        return status;
    }
    fe::Image8 img;
    // The file is written only after a successful capture, and both steps report through the same
    // error text.
    if (!f.capture(o.frames < 0 ? 60 : o.frames, o.width, o.height, img, error) ||
        !fe::writePng(o.screenshot, img, error)) {
        std::fprintf(stderr, "splashride: %s\n", error.c_str());
        return 3;
    }
    // This goes to standard error because standard output may carry the scenario's JSON.
    std::fprintf(stderr, "splashride: wrote %s (%dx%d, scene \"%s\")\n", o.screenshot.c_str(), img.width, img.height,
                 rt.sceneName().c_str());
    return status;
}

// Windowed play; false when no window could be opened (the caller then runs headless).
bool runWindowed(eng::Runtime& rt, const app::Options& o, int& status) {
    std::string why;
    if (!fe::displayAvailable(why)) {
        std::fprintf(stderr, "splashride: %s\n", why.c_str());
        return false;
    }
    fe::Frontend f(rt);
    fe::WindowOptions w;
    w.width = o.width;
    w.height = o.height;
    w.fullscreen = o.fullscreen;
    w.gles = o.gles;
    std::string error;
    if (!f.open(w, error)) {
        std::fprintf(stderr, "splashride: %s\n", error.c_str());
        return false;
    }
    for (auto& m : f.warnings()) std::fprintf(stderr, "splashride: %s\n", m.c_str());
    rt.log.setEcho(true);
    // The slide maker pastes a shared code from the system's clipboard and copies its own there.
    maker::readClipboard = [] {
        char* t = SDL_GetClipboardText();
        std::string text = t ? t : "";
        SDL_free(t);
        return text;
    };
    maker::writeClipboard = [](const std::string& text) { SDL_SetClipboardText(text.c_str()); };
    if (!openStart(rt, o.scene)) { status = 2; return true; }
    while (f.frame()) {}
    status = 0;
    return true;
}
#endif

// A problem that stops the game before it starts: said on standard error, and in a message box for a player who
// started a window without a terminal.
int refuse(const std::string& message, bool windowed, const char* title, int status) {
    std::fprintf(stderr, "splashride: %s\n", message.c_str());
#ifdef SPLASH_HAVE_FRONTEND
    std::string noDisplay;
    if (windowed && fe::displayAvailable(noDisplay)) fe::showErrorDialog(title, message);
#else
    (void)windowed;
    (void)title;
#endif
    return status;
}

// The game on its runtime: a picture or a benchmark, a scenario, the window, a headless run, or the demo ride
// where no window could be opened.
int runGame(eng::Runtime& rt, const app::Options& o, bool picture, bool windowed) {
#ifdef SPLASH_HAVE_FRONTEND
    if (picture) return reportUnsaved(rt.prefs(), runPicture(rt, o));
#else
    if (picture || o.windowed || o.fullscreen) {
        std::fprintf(stderr, "splashride: this build has no front end (configured with SPLASH_FRONTEND=OFF)\n");
        return 2;
    }
#endif
    if (!o.script.empty()) return reportUnsaved(rt.prefs(), runScenario(rt, o.script));
#ifdef SPLASH_HAVE_FRONTEND
    if (windowed) {
        int status = 0;
        if (runWindowed(rt, o, status)) return reportUnsaved(rt.prefs(), status);
    }
#endif
    if (o.headless) return reportUnsaved(rt.prefs(), runHeadless(rt, o.seconds, o.scene));
    if (!o.scene.empty()) {
        std::fprintf(stderr, "splashride: --scene needs a window, --headless, --screenshot or --bench-render\n");
        return 2;
    }
    // No window could be opened: the bot rides Classic level 1 as a demo.
    std::fprintf(stderr, "splashride: no display; showing the demo ride (use --headless for a plain run)\n");
    return bot::demo(std::cout);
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
    if (opts->version) {
        std::printf("splashride %s\n", SPLASH_VERSION);
        return 0;
    }
    const bool picture = !opts->screenshot.empty() || opts->benchRender;
    const bool windowed = !picture && !opts->headless;
    std::string data = app::dataFolder(*opts, error);
    if (error.empty()) error = scenes::gameDataProblem();
    if (!error.empty())
        return refuse(error, windowed && opts->checkLevel.empty() && opts->autoplay.empty(), "Splash Ride cannot start", 2);
    scenes::setUserDataDir(data);
    if (!opts->checkLevel.empty()) return scenes::checkLevelFile(opts->checkLevel, std::cout);
    if (!opts->autoplay.empty()) return bot::autoplay(data, opts->autoplay, opts->seed, std::cout);
    app::DataFolderLock lock;   // held until the process ends
    std::string busy;
    const app::DataFolderLock::Result held = lock.acquire(data, busy);
    if (held == app::DataFolderLock::Result::Busy || held == app::DataFolderLock::Result::Failed)
        return refuse(busy, windowed,
                      held == app::DataFolderLock::Result::Busy ? "Splash Ride is already running"
                                                                : "Splash Ride cannot lock its data folder",
                      kStatusFolderBusy);
    eng::Runtime rt(data + "/prefs.sqlite");
    rt.fixedDt = static_cast<float>(opts->dt);
    rt.random.seed(opts->seed);
    scenes::registerGame(rt);
    maker::registerMaker(rt);
    return runGame(rt, *opts, picture, windowed);
}
