// The browser build's entry point: the game's runtime and the shared front end in the page's WebGL 2 canvas,
// one frame per animation frame of the browser. The save lives in /save, a folder kept in IndexedDB: the page
// fills it before main() runs (pre.js), and it is written back after every frame that changed a stored value.
#include <SDL2/SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/runtime.h"
#include "engine/scenario.h"
#include "engine/ui.h"
#include "frontend/frontend.h"
#include "frontend/ui_layout.h"
#include "maker/editor.h"
#include "maker/maker_scene.h"
#include "maker/slide_maker.h"
#include "scenes/game.h"
#include "scenes/level_file.h"

extern "C" void splash_keep_sdl_helpers();   // web/library.js

namespace {

constexpr const char* kSaveDir = "/save";

// Writes /save back to IndexedDB (at most one write at a time; pre.js queues the next).
EM_JS(void, persistSave, (), { Module.splashPersist(); });
// Why the last write to IndexedDB failed ("" once one succeeds), copied into `out`; its length.
EM_JS(int, saveError, (char* out, int size), {
    var e = Module.splashSave.error || "";
    stringToUTF8(e, out, size);
    return lengthBytesUTF8(e);
});
// Tells the page how the game is doing ("running", "ended", or an error), for its card and for tests.
EM_JS(void, reportState, (const char* state), { Module.splashState(UTF8ToString(state)); });
// Opens a store page in a new tab that cannot reach back into this page.
EM_JS(void, openInNewTab, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener,noreferrer"); });
// The screen's rotation from the device's natural orientation, in degrees (0, 90, 180, 270).
EM_JS(int, screenAngle, (), {
    var a = (screen.orientation && typeof screen.orientation.angle === "number") ? screen.orientation.angle
                                                                                   : (window.orientation || 0);
    return ((a % 360) + 360) % 360;
});

// Texts of the page, for the slide maker: 0 its address without the fragment, 1 the fragment when it holds a
// shared slide ("#slide=CODE", else ""), 2 what the player last gave askForSlide(). Copies at most `size` bytes
// into `out` (none when it is null) and returns the text's length.
EM_JS(int, jsPageText, (int which, char* out, int size), {
    var t = "";
    if (which === 0) t = location.href.split("#")[0];
    else if (which === 1) t = (location.hash || "").indexOf("#slide=") === 0 ? location.hash : "";
    else t = Module.splashAsked || "";
    if (out) stringToUTF8(t, out, size);
    return lengthBytesUTF8(t);
});
// The fragment cleared, so that a reload does not offer the shared slide again.
EM_JS(void, clearSharedSlide, (), { history.replaceState(null, "", location.pathname + location.search); });
// A slide's link from the maker's Share: kept for the page (Module.splashShared) and put on the clipboard
// where the browser allows it.
EM_JS(void, shareSlide, (const char* link), {
    var text = UTF8ToString(link);
    Module.splashShared = text;
    try { navigator.clipboard.writeText(text).catch(function () {}); } catch (e) {}
});
// The code or link of a shared slide, typed or pasted by the player (the maker's Paste).
EM_JS(void, askForSlide, (), { Module.splashAsked = window.prompt("Paste the code or the link of a shared slide") || ""; });

std::string pageText(int which) {
    const int n = jsPageText(which, nullptr, 0);
    std::string s(size_t(n) + 1, '\0');
    jsPageText(which, s.data(), n + 1);
    s.resize(size_t(n));
    return s;
}

// Tells the page whether a ride runs, for its Screen Wake Lock.
EM_JS(void, reportRiding, (int on), { if (Module.splashAwake) Module.splashAwake(on); });

// Marks a moment on the page's performance timeline (the benchmark reads them), with a number as its detail.
EM_JS(void, markTime, (const char* name, double detail), { performance.mark(UTF8ToString(name), {detail: detail}); });

struct Game {
    eng::Runtime rt;
    fe::Frontend front;
    std::map<std::string, eng::PrefValue> saved;   // the stored values last written back
    long frames = 0;
    int scene = -1;
    bool riding = false;   // what the page was last told
    double lastStart = 0;
    std::vector<float> intervals, work;   // milliseconds between frame starts and inside a frame (benchmark)
    Game() : rt(std::string(kSaveDir) + "/prefs.sqlite"), front(rt) {}
};
std::unique_ptr<Game> session;

// Whether the store holds other values than when the save was last written back. The store commits every
// change by the end of the frame that made it, so a change seen here is in the file. (The file's modification
// time cannot tell: it counts whole seconds here.)
bool saveChanged(Game& g) {
    if (g.rt.prefs().all() == g.saved) return false;
    g.saved = g.rt.prefs().all();
    return true;
}

void frame(void*) {
    Game& g = *session;
    double start = emscripten_get_now();
    if (g.lastStart > 0 && g.intervals.size() < 100000) g.intervals.push_back(float(start - g.lastStart));
    g.lastStart = start;
    double sceneTime = g.rt.time.time;   // game seconds the scene has run, before this frame
    bool going = g.front.frame();
    if (++g.frames == 1) markTime("splash-first-frame", 0);
    if (g.rt.sceneIndex() != g.scene) {   // detail: the game seconds that the scene before ran
        g.scene = g.rt.sceneIndex();
        markTime(("splash-scene-" + std::to_string(g.scene)).c_str(), sceneTime);
    }
    if (saveChanged(g)) persistSave();
    // A write to IndexedDB that fails shows the same notice as a file that cannot be written (pre.js retries).
    char why[256];
    const int n = saveError(why, sizeof why);
    g.rt.prefs().setStorageProblem(n > 0 ? "the browser did not store the save (" + std::string(why) + "); trying again" : "");
    // A ride runs in a gameplay scene once the rider has asked the screen to stay on.
    bool riding = going && g.rt.sceneIndex() > 1 && g.rt.screenSleepTimeout < 0;
    if (riding != g.riding) reportRiding((g.riding = riding) ? 1 : 0);
    if (g.work.size() < 100000) g.work.push_back(float(emscripten_get_now() - start));
    if (!going) {   // the quit dialog was confirmed: a page cannot close itself, so it says the game has ended
        emscripten_cancel_main_loop();
        g.rt.prefs().commit();
        persistSave();
        reportState("ended");
    }
}

// Sideways tilt from the motion sensor, in the units of the keys' stand-in: gravity along the screen's X axis
// in g, positive when the right-hand side of the screen is lower. This emscripten fills the event's values but
// never its supportedFields (which hold whatever the memory held before), so a reading the browser did not give,
// which arrives as NaN, is what is left out.
EM_BOOL onMotion(int, const EmscriptenDeviceMotionEvent* e, void*) {
    double x = e->accelerationIncludingGravityX, y = e->accelerationIncludingGravityY;
    if (!std::isfinite(x) || !std::isfinite(y)) return EM_FALSE;
    double screenX;   // the measured reaction to gravity along the screen's X axis
    switch (screenAngle()) {
        case 90: screenX = -y; break;
        case 180: screenX = -x; break;
        case 270: screenX = y; break;
        default: screenX = x; break;
    }
    if (session) session->front.setSensorTilt(static_cast<float>(-screenX / 9.80665));
    return EM_FALSE;
}

}  // namespace

// What the page's tests read: the scene, the stored preferences and every shown control with its place on the
// page (CSS pixels from the canvas's top left) and its bindings.
extern "C" EMSCRIPTEN_KEEPALIVE const char* splash_inspect() {
    static std::string out;
    nlohmann::json j;
    if (!session) return "{}";
    eng::Runtime& rt = session->rt;
    int ww, wh, dw, dh;
    session->front.sizes(ww, wh, dw, dh);
    j["scene"] = {{"index", rt.sceneIndex()}, {"name", rt.sceneName()}};
    j["frames"] = session->frames;
    j["canvas"] = {{"width", ww}, {"height", wh}, {"pixelWidth", dw}, {"pixelHeight", dh}};
    nlohmann::json prefs = nlohmann::json::object();
    for (auto& [k, v] : rt.prefs().all()) {
        if (const int* i = std::get_if<int>(&v)) prefs[k] = *i;
        else prefs[k] = std::get<std::string>(v);
    }
    j["prefs"] = prefs;
    nlohmann::json controls = nlohmann::json::array();
    float sx = dw > 0 ? float(ww) / dw : 1, sy = dh > 0 ? float(wh) / dh : 1;
    std::vector<fe::UiItem> items = fe::layoutUi(rt, dw, dh);
    nlohmann::json labels = nlohmann::json::array();
    for (const fe::UiItem& it : items)
        if (const auto* t = it.obj->get<eng::Text>(); t && !t->text.empty()) labels.push_back(t->text);
    j["labels"] = labels;
    for (const fe::UiItem& it : items) {
        if (!it.button || &it.button->gameObject() != it.obj) continue;
        nlohmann::json c;
        c["path"] = it.obj->path();
        c["x"] = it.rect.x * sx;
        c["y"] = (dh - it.rect.y - it.rect.h) * sy;
        c["w"] = it.rect.w * sx;
        c["h"] = it.rect.h * sy;
        c["usable"] = it.button->interactable;
        c["reachable"] = fe::hitTest(items, it.rect.x + it.rect.w / 2, it.rect.y + it.rect.h / 2) == it.button;
        nlohmann::json b;
        it.button->inspect(b);
        c["button"] = b;
        controls.push_back(c);
    }
    j["controls"] = controls;
    nlohmann::json held = nlohmann::json::array();   // buttons held down by a pointer now
    for (const fe::UiItem& it : items)
        if (it.button && &it.button->gameObject() == it.obj && it.button->pressed) held.push_back(it.obj->path());
    std::sort(held.begin(), held.end());
    j["held"] = held;
    j["tilt"] = rt.input.acceleration.x;
    j["quit"] = rt.quitRequested;
    j["time"] = {{"scene", rt.time.time}, {"scale", rt.time.timeScale}, {"frame", rt.time.frame}};
    j["away"] = session->front.away();
    j["renderScale"] = session->front.renderScale();
    out = j.dump();
    return out.c_str();
}

// The page was hidden (hidden != 0) or lost the focus: a ride pauses, the store is committed, and while hidden
// nothing steps or draws until splash_come_back().
extern "C" EMSCRIPTEN_KEEPALIVE void splash_interrupt(int hidden) {
    if (session) session->front.interrupt(hidden != 0);
}
extern "C" EMSCRIPTEN_KEEPALIVE void splash_come_back() {
    if (session) session->front.comeBack();
}

// Runs scenario commands between two frames (the desktop's --script language: pref, open, press, dump...), for
// tests and benchmarks that start from a given state; returns what the commands printed.
extern "C" EMSCRIPTEN_KEEPALIVE const char* splash_scenario(const char* commands) {
    static std::string out;
    if (!session) return "";
    std::ostringstream printed;
    std::istringstream in(commands ? commands : "");
    eng::ScenarioRunner(session->rt, printed).run(in);
    out = printed.str();
    return out.c_str();
}

// The frame times recorded since the last call (milliseconds): between frame starts and inside frame().
extern "C" EMSCRIPTEN_KEEPALIVE const char* splash_frame_times() {
    static std::string out;
    if (!session) return "{}";
    nlohmann::json j;
    j["intervals"] = session->intervals;
    j["work"] = session->work;
    session->intervals.clear();
    session->work.clear();
    out = j.dump();
    return out.c_str();
}

int main() {
    splash_keep_sdl_helpers();
    scenes::setUserDataDir(kSaveDir);
    session = std::make_unique<Game>();
    eng::Runtime& rt = session->rt;
    scenes::registerGame(rt);
    maker::registerMaker(rt);
    maker::filesWritten = [] { persistSave(); };   // the maker's draft and published slides, in IndexedDB too
    maker::pageUrl = pageText(0);
    maker::writeClipboard = [](const std::string& link) { shareSlide(link.c_str()); };
    maker::readClipboard = [] {
        askForSlide();
        return pageText(2);
    };
    if (std::string code = pageText(1); !code.empty()) {
        clearSharedSlide();
        maker::offerSharedSlide(code);              // the maker offers it once the menu opens
    }
    if (!rt.prefs().movedAside().empty()) persistSave();
    fe::WindowOptions w;
    // A size other than the canvas's own, so that SDL keeps following the size the page's style gives it.
    w.width = 321;
    w.height = 201;
    w.gles = true;
    std::string error;
    if (!session->front.open(w, error)) {
        std::fprintf(stderr, "splashride: %s\n", error.c_str());
        reportState(("error: " + error).c_str());
        return 1;
    }
    for (auto& m : session->front.warnings()) std::fprintf(stderr, "splashride: %s\n", m.c_str());
    rt.urls.handler = [](const std::string& url) { openInNewTab(url.c_str()); };
    emscripten_set_devicemotion_callback(nullptr, EM_FALSE, onMotion);
    rt.log.setEcho(true);
    rt.ensureServices();
    rt.loadSceneNow(0);
    saveChanged(*session);
    emscripten_set_main_loop_arg(frame, nullptr, 0, 0);
    SDL_GL_SetSwapInterval(1);   // one frame per animation frame, now that the loop exists
    reportState("running");
    return 0;
}
