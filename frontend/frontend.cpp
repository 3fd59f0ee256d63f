// The window and its frame: the SDL window and GL context, the frame's step, drawing and present, and pacing.
#include "frontend/frontend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#if defined(__linux__) && !defined(__ANDROID__)
#include <sys/prctl.h>
#endif

#include "engine/runtime.h"
#include "frontend/frontend_impl.h"
#include "frontend/renderer_threads.h"

namespace fe {

bool displayAvailable(std::string& why) {
#if defined(__linux__) && !defined(__ANDROID__)
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!w || !*w)) {
        why = "no display ($DISPLAY and $WAYLAND_DISPLAY are unset)";
        return false;
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("the display cannot be opened: ") + SDL_GetError();
        return false;
    }
    return true;
}

void showErrorDialog(const std::string& title, const std::string& message) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr);
}

namespace {

// The first panel of a camera-mode canvas that lies over the page's controls (a card or a cover shown on top of
// them, at least half opaque): it and what follows are drawn over the 3D models, so that a model on the page
// never hides a card's message. items.size() when there is none.
size_t firstCover(const std::vector<UiItem>& items) {
    bool controls = false;
    for (size_t i = 0; i < items.size(); ++i) {
        const UiItem& it = items[i];
        if (it.overlay) continue;
        if (it.button) controls = true;
        else if (controls && blocksPointer(it)) return i;
    }
    return items.size();
}

}  // namespace

void Frontend::Impl::holdRendererThreadsNow() {
    if (!holdThreads) return;
    glFinish();
    threadsHeld = fe::holdRendererThreads();
}

void Frontend::Impl::readRenderer(const std::string& r) {
    software = r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos ||
               r.find("SwiftShader") != std::string::npos;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (const char* v = std::getenv("SPLASH_RENDER_SCALE")) scaleOverride = static_cast<float>(std::atof(v));
    if (const char* v = std::getenv("SPLASH_MSAA")) samplesOverride = std::atoi(v);
    const char* hold = std::getenv("SPLASH_HOLD_THREADS");
    holdThreads = r.find("llvmpipe") != std::string::npos && !(hold && std::string(hold) == "0");
    holdRendererThreadsNow();
}

float Frontend::Impl::renderScale(int w, int h) const {
    if (scaleOverride > 0) return std::clamp(scaleOverride, 0.25f, 1.0f);
    if (picture) return 1.0f;
    if (!software) return scaler.scale();
    return std::clamp(std::sqrt(1000000.0f / float(std::max(1, w * h))), 0.4f, 1.0f);
}

int Frontend::Impl::msaaSamples() const {
    int want = samplesOverride >= 0 ? samplesOverride : (software && !picture ? 0 : 4);
    return std::min(want, maxSamples);
}

void Frontend::Impl::pace() {
    const double freq = double(SDL_GetPerformanceFrequency());
    const uint64_t wait = pacer.wait(SDL_GetPerformanceCounter(), static_cast<uint64_t>(freq / refreshHz + 0.5));
    if (wait) std::this_thread::sleep_for(std::chrono::duration<double>(double(wait) / freq));
}

void Frontend::Impl::readRefreshRate() {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 24 &&
        mode.refresh_rate <= 500)
        refreshHz = mode.refresh_rate;
    scaler.setRefreshRate(refreshHz);
}

void Frontend::Impl::capWindowSize() {
    int ww, wh, dw, dh;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    const double ratio = ww > 0 && dw > ww ? double(dw) / ww : 1.0;
    SDL_SetWindowMaximumSize(window, int(kMaxDrawableWidth / ratio), int(kMaxDrawableHeight / ratio));
}

void Frontend::Impl::render(int w, int h) {
    glViewport(0, 0, w, h);
    drawLayers(layoutUi(rt, w, h), w, h);
    ui.endFrame();
    if (++framesDrawn == 1) holdRendererThreadsNow();
}

bool Frontend::Impl::renderShown(int w, int h) {
    bool shown = true;
    if (renderFlat(0, w, h, shown)) {
        ui.endFrame();
        return shown;
    }
    render(w, h);
    redrawn = w * h;
    return true;
}

void Frontend::Impl::drawLayers(const std::vector<UiItem>& items, int w, int h) {
    glClearColor(0.55f, 0.8f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | kClearDepth);
    const float t = float(rt.time.realtime);
    size_t cover = firstCover(items);
    bool behind = std::any_of(items.begin(), items.begin() + static_cast<long>(cover), [](const UiItem& it) { return !it.overlay; });
    if (behind) {   // camera-mode canvases sit in front of the sky and behind the 3D models
        scene.drawSky(rt, w, h);
        ui.draw(items, false, w, h, t, 0, cover);
        glClear(kClearDepth);
    }
    drawScene(w, h, !behind);
    if (cover < items.size()) ui.draw(items, false, w, h, t, cover);   // a card over the page hides the models
    ui.draw(items, true, w, h, t);
}

void Frontend::Impl::drawScene(int w, int h, bool withSky) {
    float s = renderScale(w, h);
    int samples = msaaSamples();
    if (!withSky || (s >= 0.999f && samples <= 1)) {
        scene.drawScene(rt, w, h, withSky);
        return;
    }
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    int sw = std::max(1, static_cast<int>(std::lround(w * s))), sh = std::max(1, static_cast<int>(std::lround(h * s)));
    if (!sceneTarget.make(sw, sh, samples > 1 ? samples : 0)) {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
        scene.drawScene(rt, w, h, withSky);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget.msFbo);
    glViewport(0, 0, sw, sh);
    glClearColor(0.55f, 0.8f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | kClearDepth);
    scene.drawScene(rt, sw, sh, withSky);
    sceneTarget.present(static_cast<GLuint>(target), w, h);
    glViewport(0, 0, w, h);
}

Frontend::Frontend(eng::Runtime& rt) : d_(std::make_unique<Impl>(rt)) {}

void Frontend::Impl::presented() {
    if (frameTimesPath.empty()) return;
    const Uint64 now = SDL_GetPerformanceCounter();
    if (lastPresent) frameTimes.push_back(double(now - lastPresent) * 1e3 / double(SDL_GetPerformanceFrequency()));
    lastPresent = now;
}

void Frontend::Impl::writeFrameTimes() const {
    if (frameTimesPath.empty()) return;
    if (std::FILE* f = std::fopen(frameTimesPath.c_str(), "w")) {
        for (double ms : frameTimes) std::fprintf(f, "%.3f\n", ms);
        std::fclose(f);
    }
}

Frontend::~Frontend() {
    d_->writeFrameTimes();
    if (d_->rt.audio == &d_->audio) d_->rt.audio = nullptr;
    d_->rt.urls.handler = nullptr;
    d_->audio.close();
    if (d_->gl) {
        d_->off.release();
        d_->canvas.release();
        d_->sceneTarget.release();
        d_->scene.release();
        d_->ui.release();
        SDL_GL_DeleteContext(d_->gl);
    }
    for (auto* p : d_->pads) SDL_GameControllerClose(p);
    if (d_->window) SDL_DestroyWindow(d_->window);
    if (d_->videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

bool Frontend::open(const WindowOptions& o, std::string& error) {
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start video: ") + SDL_GetError();
        return false;
    }
    d_->videoStarted = true;
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);   // no pads is fine
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, o.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, o.gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (o.fullscreen && !o.hidden) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    d_->fullscreen = o.fullscreen && !o.hidden;
    d_->window = SDL_CreateWindow("Splash Ride", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::clamp(o.width, 320, kMaxDrawableWidth), std::clamp(o.height, 200, kMaxDrawableHeight), flags);
    if (!d_->window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(d_->window, 320, 200);
    d_->capWindowSize();
    d_->gl = SDL_GL_CreateContext(d_->window);
    const char* wanted = o.gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core";
    if (!d_->gl) {
        error = std::string("cannot create an ") + wanted + " context: " + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(d_->window, d_->gl);
    if (glIsDesktop() == o.gles || glVersionNumber() < (o.gles ? 30 : 33)) {
        error = std::string(wanted) + " is needed; this driver offers " + (glIsDesktop() ? "OpenGL " : "OpenGL ES ") +
                std::to_string(glVersionNumber() / 10) + "." + std::to_string(glVersionNumber() % 10);
        return false;
    }
    if (o.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!o.vsync) SDL_GL_SetSwapInterval(0);
    d_->vsyncHolds = SDL_GL_GetSwapInterval() != 0;
#if defined(__linux__) && !defined(__ANDROID__)
    // The pacing's sleeps end within a microsecond of their time instead of 50 (the timers of this thread and of
    // those it starts from now on): without vsync, that lateness is most of the jitter left between presents.
    if (!d_->vsyncHolds) prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
#endif
    if (!d_->scene.init(error) || !d_->ui.init(error)) return false;
    if (!d_->ui.fontError().empty()) warnings_.push_back(d_->ui.fontError());
    if (o.sound && d_->audio.open()) d_->rt.audio = &d_->audio;
    if (!o.hidden) {
        d_->rt.urls.handler = [](const std::string& url) { SDL_OpenURL(url.c_str()); };
    }
    d_->readRefreshRate();
    d_->readRenderer(rendererName());
    if (const char* v = std::getenv("SPLASH_FRAME_TIMES"); v && !o.hidden) d_->frameTimesPath = v;
    d_->lastCounter = SDL_GetPerformanceCounter();
    return true;
}

std::string Frontend::rendererName() const {
    const GLubyte* r = d_->gl ? glGetString(GL_RENDERER) : nullptr;
    const GLubyte* v = d_->gl ? glGetString(GL_VERSION) : nullptr;
    std::string name = r ? reinterpret_cast<const char*>(r) : "unknown";
    if (v) name += std::string(", ") + reinterpret_cast<const char*>(v);
    return name;
}

void Frontend::sizes(int& ww, int& wh, int& dw, int& dh) const {
    SDL_GetWindowSize(d_->window, &ww, &wh);
    SDL_GL_GetDrawableSize(d_->window, &dw, &dh);
}

void Frontend::toggleFullscreen() {
    d_->fullscreen = !d_->fullscreen;
    SDL_SetWindowFullscreen(d_->window, d_->fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Frontend::interrupt(bool hidden) { d_->interrupt(hidden); }
void Frontend::comeBack() { d_->comeBack(); }
bool Frontend::away() const { return d_->away; }
float Frontend::renderScale() const {
    int w, h;
    d_->drawableSize(w, h);
    return d_->renderScale(w, h);
}

size_t Frontend::soundsPlaying() const { return d_->audio.voices(); }

bool Frontend::frame(float fixed) {
    Impl& d = *d_;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e);
    if (d.rt.quitRequested) return false;
    if (d.away) {   // nothing runs while nobody sees it
#ifndef __EMSCRIPTEN__
        SDL_WaitEventTimeout(nullptr, 100);
#endif
        return true;
    }
    d.updateTilt();
    Uint64 now = SDL_GetPerformanceCounter();
    double dt = double(now - d.lastCounter) / double(SDL_GetPerformanceFrequency());
    d.lastCounter = now;
    if (fixed <= 0) d.scaler.frame(dt);
    d.rt.runFrame(fixed > 0 ? fixed : static_cast<float>(std::max(dt, 1e-4)));
    d.audio.update(d.rt.audioMuted);
    bool awake = d.rt.screenSleepTimeout < 0;   // the game asked the screen never to sleep
    if (awake != d.keepAwake) {
        d.keepAwake = awake;
        if (awake) SDL_DisableScreenSaver();
        else SDL_EnableScreenSaver();
    }
    int w, h;
    d.drawableSize(w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
#ifndef __EMSCRIPTEN__
    const bool paced = fixed <= 0;   // a browser paces its own animation frames
#else
    const bool paced = false;
#endif
    // A software renderer without vsync waits out the period with the picture finished, just before presenting
    // it (its swap would wait for the pixels anyway), so that the presents keep to the rate however long each
    // frame took to draw. Otherwise the wait comes after the swap, which vsync may already have held.
    const bool presentOnTime = paced && d.software && !d.vsyncHolds;
    const bool shown = d.renderShown(w, h);
    if (shown) {
        if (presentOnTime) {
            glFinish();
            d.pace();
        }
        SDL_GL_SwapWindow(d.window);
        d.presented();
    }
    d.rt.endFrame();   // a scene asked for during the frame loads after it was drawn
    if (paced && !(shown && presentOnTime)) d.pace();
    return !d.rt.quitRequested;
}

}  // namespace fe
