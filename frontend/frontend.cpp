#include "frontend/frontend.h"

#include <SDL2/SDL.h>
#include "frontend/gl_api.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "engine/runtime.h"
#include "frontend/audio.h"
#include "frontend/render_scale.h"
#include "frontend/renderer_threads.h"
#include "frontend/scene_renderer.h"
#include "frontend/ui_layout.h"
#include "frontend/ui_renderer.h"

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

// The depth targets are packed 24-bit depth with 8-bit stencil, and nothing draws with the stencil: clearing both
// together lets the renderer write the packed words whole (a software renderer otherwise reads each one back to
// keep its stencil bits).
constexpr GLbitfield kClearDepth = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;

// A renderbuffer of `format` (multisampled when samples > 0) attached to the bound framebuffer.
GLuint attach(GLenum attachment, GLenum format, int w, int h, int samples = 0) {
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (samples > 0) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
    else glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, rb);
    return rb;
}

// An off-screen target for screenshots and benchmarks.
struct Offscreen {
    GLuint fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0;
    bool make(int width, int height) {
        if (fbo && w == width && h == height) return true;
        release();
        w = width;
        h = height;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        color = attach(GL_COLOR_ATTACHMENT0, GL_RGBA8, w, h);
        depth = attach(GL_DEPTH_STENCIL_ATTACHMENT, GL_DEPTH24_STENCIL8, w, h);
        bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ok;
    }
    void read(Image8& out) {
        out.width = w;
        out.height = h;
        out.rgba.resize(static_cast<size_t>(w) * h * 4);
        std::vector<uint8_t> buf(out.rgba.size());
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, buf.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        size_t row = static_cast<size_t>(w) * 4;
        for (int y = 0; y < h; ++y) std::copy_n(&buf[(h - 1 - y) * row], row, &out.rgba[y * row]);
        for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    }
    void release() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteRenderbuffers(1, &color);
        if (depth) glDeleteRenderbuffers(1, &depth);
        fbo = color = depth = 0;
    }
};

// What an item looks like this frame, as one number: a change of it means its rectangle must be drawn again.
uint64_t lookOf(const UiItem& it) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    auto f = [&mix](float v) { mix(static_cast<uint64_t>(static_cast<int64_t>(std::lround(v * 256.0f)))); };
    auto v4 = [&f](eng::vec4 c) { for (int k = 0; k < 4; ++k) f(c[k]); };
    const eng::GameObject& o = *it.obj;
    mix(o.id());
    f(it.rect.x), f(it.rect.y), f(it.rect.w), f(it.rect.h), f(it.alpha), mix(it.pressed), mix(it.overlay);
    if (auto* r = o.get<eng::UiRect>()) v4(r->color), f(r->corner);
    if (auto* im = o.get<eng::Image>()) v4(im->color), f(im->fillAmount), mix(im->enabled()), mix(std::hash<std::string>()(im->sprite));
    if (auto* t = o.get<eng::Text>()) v4(t->color), f(t->size), mix(t->enabled()), mix(std::hash<std::string>()(t->text));
    if (auto* sl = o.get<eng::Slider>()) f(sl->value), mix(sl->enabled());
    return h;
}

// Whether an item's picture moves by itself (the rolling waves).
bool moving(const UiItem& it) {
    auto* im = it.obj->get<eng::Image>();
    return im && im->enabled() && (im->sprite == "water" || im->sprite == "waves");
}

// Where the 3D scene of a ride is drawn: a multisampled target (edges do not crawl) of the render scale's
// size, resolved and stretched onto the frame before the interface is drawn over it at full size. A software
// renderer draws fewer pixels (it spends its time on them); a GPU draws at full size.
struct SceneTarget {
    GLuint msFbo = 0, msColor = 0, msDepth = 0, fbo = 0, color = 0;
    int w = 0, h = 0, samples = 0;
    bool ok = false;
    bool make(int width, int height, int wantSamples) {
        if (msFbo && w == width && h == height && samples == wantSamples) return ok;
        release();
        w = width;
        h = height;
        samples = wantSamples;
        glGenFramebuffers(1, &msFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
        msColor = attach(GL_COLOR_ATTACHMENT0, GL_RGBA8, w, h, samples);
        msDepth = attach(GL_DEPTH_STENCIL_ATTACHMENT, GL_DEPTH24_STENCIL8, w, h, samples);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (samples > 0) {   // a single-sample copy to stretch from (a multisampled one only copies 1:1)
            glGenFramebuffers(1, &fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            color = attach(GL_COLOR_ATTACHMENT0, GL_RGBA8, w, h);
            ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ok;
    }
    // Copies the drawn scene onto `target` (width x height).
    void present(GLuint target, int width, int height) {
        GLuint from = msFbo;
        if (samples > 0) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
            glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            from = fbo;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
        glBlitFramebuffer(0, 0, w, h, 0, 0, width, height, GL_COLOR_BUFFER_BIT, w == width && h == height ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
    }
    void release() {
        for (GLuint* f : {&msFbo, &fbo})
            if (*f) glDeleteFramebuffers(1, f);
        for (GLuint* r : {&msColor, &msDepth, &color})
            if (*r) glDeleteRenderbuffers(1, r);
        msFbo = msColor = msDepth = fbo = color = 0;
        ok = false;
    }
};

}  // namespace

struct Frontend::Impl {
    eng::Runtime& rt;
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    SceneRenderer scene;
    UiRenderer ui;
    SdlAudio audio;
    Offscreen off;
    SceneTarget sceneTarget;
    bool software = false;   // Mesa's llvmpipe or another renderer on the CPU
    int maxSamples = 0;
    float scaleOverride = 0;   // $SPLASH_RENDER_SCALE (0: chosen from the renderer)
    int samplesOverride = -1;  // $SPLASH_MSAA (-1: chosen from the renderer)
    // llvmpipe's threads held one to a CPU (renderer_threads.h): looked for once the context is made and again
    // after the first frame, in case a thread had not named itself yet. $SPLASH_HOLD_THREADS=0 leaves them to the
    // system.
    bool holdThreads = false;
    int framesDrawn = 0;
    int threadsHeld = 0;
    void holdRendererThreadsNow() {
        if (!holdThreads) return;
        glFinish();
        threadsHeld = fe::holdRendererThreads();
    }

    // The ride's 3D scene is drawn at this share of the frame's width and height: a software renderer keeps to
    // about a million pixels (1920x1080 at 0.77; 1280x720 whole: there the frame waits on its vertices, and a
    // smaller picture saved nothing once stretched back); a GPU draws every pixel while its frames keep to the
    // display's refresh, and down to half the width and height when they do not (render_scale.h).
    RenderScaler scaler;
    float renderScale(int w, int h) const {
        if (scaleOverride > 0) return std::clamp(scaleOverride, 0.25f, 1.0f);
        if (picture) return 1.0f;
        if (!software) return scaler.scale();
        return std::clamp(std::sqrt(1000000.0f / float(std::max(1, w * h))), 0.4f, 1.0f);
    }
    // 4x multisampling on a GPU and in pictures; a software renderer spends 1.7 to 1.9 times as long on a frame
    // with it, so live frames there go without (the stretch from the render scale softens their edges a little).
    bool picture = false;   // drawing a screenshot: full size, multisampled
    int msaaSamples() const {
        int want = samplesOverride >= 0 ? samplesOverride : (software && !picture ? 0 : 4);
        return std::min(want, maxSamples);
    }
    PointerRouter router;
    std::vector<SDL_GameController*> pads;
    bool left = false, right = false, keyA = false, keyD = false, padLeft = false, padRight = false;
    float stick = 0, sensorTilt = 0;
    bool fullscreen = false;
    bool videoStarted = false;
    bool keepAwake = false;
    Uint64 lastCounter = 0;
    Uint64 frameEnd = 0;      // when the last paced frame ended
    double refreshHz = 60;    // the display's refresh rate (60 where it cannot be read)

    // Where vsync does not hold a frame back (off, refused, or ignored as under a virtual display), waits out
    // the rest of the display's refresh period, so that no more frames are drawn than can be shown. With
    // vsync in effect the swap has already waited and the frame is not held further.
    void pace() {
        const double freq = double(SDL_GetPerformanceFrequency()), period = 1.0 / refreshHz;
        Uint64 now = SDL_GetPerformanceCounter();
        double since = frameEnd ? double(now - frameEnd) / freq : period;
        if (since < period * 0.95) {
            std::this_thread::sleep_for(std::chrono::duration<double>(period - since));
            now = SDL_GetPerformanceCounter();
        }
        frameEnd = now;
    }

    void readRefreshRate() {
        SDL_DisplayMode mode;
        int display = SDL_GetWindowDisplayIndex(window);
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 24 &&
            mode.refresh_rate <= 500)
            refreshHz = mode.refresh_rate;
        scaler.setRefreshRate(refreshHz);
    }

    // Away from the player (minimised, hidden): no steps, nothing drawn, the sound held.
    bool away = false;

    // The player's attention went elsewhere: a ride in progress pauses as its own pause button does (that
    // button is shown, uncovered, only while riding; with the time stopped there is nothing to pause), held
    // buttons and keys are let go, and what the store holds is committed.
    void interrupt(bool hidden) {
        releaseEverything();
        if (rt.time.timeScale > 0.001f) {
            int w, h;
            drawableSize(w, h);
            std::vector<UiItem> items = layoutUi(rt, w, h);
            for (const char* op : {"OnPausebtnClik", "pause"})
                if (eng::Button* b = findShownButton(items, op, true)) {
                    PointerRouter::click(*b);
                    break;
                }
        }
        rt.prefs().commit();
        if (hidden && !away) {
            away = true;
            audio.hold(true);
        }
    }
    void comeBack() {
        if (!away) return;
        away = false;
        audio.hold(false);
        lastCounter = SDL_GetPerformanceCounter();   // the time away is no frame's time
        frameEnd = 0;
        scaler.reset();
        canvasValid = false;
    }

    // A frame with nothing in 3D (the menu's pages) is kept in `canvas` and drawn again only where it changed:
    // the rectangles of the items whose look changed, and the moving pictures 20 times a second.
    Offscreen canvas;
    bool canvasValid = false;
    std::vector<uint64_t> lastLooks;
    glm::mat4 lastView{0.0f};
    double lastMotion = -1;
    int redrawn = 0;   // pixels drawn last frame (for the benchmark's note)

    explicit Impl(eng::Runtime& r) : rt(r) {}

    bool sceneIsFlat() const {
        for (auto* m : rt.renderLists().meshes)
            if (m->enabled() && m->gameObject().activeInHierarchy()) return false;
        for (auto* p : rt.renderLists().particles)
            if (p->enabled() && p->gameObject().activeInHierarchy()) return false;
        return true;
    }

    // Draws a frame with nothing in 3D into the canvas, only where it changed, and copies it onto `target`.
    // False when the frame is not such a frame (the caller draws it whole); `shown` false when nothing
    // changed at all (the frame on screen stays as it is).
    bool renderFlat(GLuint target, int w, int h, bool& shown) {
        shown = true;
        if (!sceneIsFlat() || !canvas.make(w, h)) {
            canvasValid = false;
            return false;
        }
        std::vector<UiItem> items = layoutUi(rt, w, h);
        std::vector<uint64_t> looks(items.size());
        for (size_t i = 0; i < items.size(); ++i) looks[i] = lookOf(items[i]);
        glm::mat4 viewNow = scene.viewProjection(rt, w, h);
        double now = rt.time.realtime;
        bool motion = now - lastMotion >= 1.0 / 20 || now < lastMotion;   // the waves roll slowly: 20 steps a second
        Rect dirty{0, 0, 0, 0};
        auto grow = [&dirty](const Rect& r) {
            Rect q{r.x - 12, r.y - 12, r.w + 24, r.h + 24};   // shadows and outlines reach past the rectangle
            if (dirty.w <= 0) { dirty = q; return; }
            float x0 = std::min(dirty.x, q.x), y0 = std::min(dirty.y, q.y);
            float x1 = std::max(dirty.x + dirty.w, q.x + q.w), y1 = std::max(dirty.y + dirty.h, q.y + q.h);
            dirty = {x0, y0, x1 - x0, y1 - y0};
        };
        bool whole = !canvasValid || looks.size() != lastLooks.size() || viewNow != lastView;
        if (!whole) {
            std::vector<Rect> before = std::move(lastRects);
            for (size_t i = 0; i < items.size(); ++i) {
                if (looks[i] != lastLooks[i]) {
                    grow(items[i].rect);
                    if (i < before.size()) grow(before[i]);
                }
                if (motion && moving(items[i])) grow(items[i].rect);
            }
        }
        lastRects.clear();
        for (auto& it : items) lastRects.push_back(it.rect);
        lastLooks = std::move(looks);
        lastView = viewNow;
        if (motion) lastMotion = now;
        if (!whole && dirty.w <= 0) {
            shown = false;
            redrawn = 0;
            return true;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, canvas.fbo);
        glViewport(0, 0, w, h);
        if (!whole) {
            glEnable(GL_SCISSOR_TEST);
            int x0 = std::max(0, static_cast<int>(std::floor(dirty.x))), y0 = std::max(0, static_cast<int>(std::floor(dirty.y)));
            int x1 = std::min(w, static_cast<int>(std::ceil(dirty.x + dirty.w))), y1 = std::min(h, static_cast<int>(std::ceil(dirty.y + dirty.h)));
            glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
            redrawn = std::max(0, x1 - x0) * std::max(0, y1 - y0);
        } else {
            redrawn = w * h;
        }
        drawLayers(items, w, h);
        glDisable(GL_SCISSOR_TEST);
        canvasValid = true;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, canvas.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        return true;
    }
    std::vector<Rect> lastRects;

    void drawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window, &w, &h); }

    // The window may not grow past kMaxDrawable pixels (its buffers live in the driver's memory, in ours under
    // a software renderer); the limit in points follows the display's pixels per point.
    void capWindowSize() {
        int ww, wh, dw, dh;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        const double ratio = ww > 0 && dw > ww ? double(dw) / ww : 1.0;
        SDL_SetWindowMaximumSize(window, int(kMaxDrawableWidth / ratio), int(kMaxDrawableHeight / ratio));
    }

    void render(int w, int h) {
        glViewport(0, 0, w, h);
        drawLayers(layoutUi(rt, w, h), w, h);
        ui.endFrame();
        if (++framesDrawn == 1) holdRendererThreadsNow();
    }

    // A windowed frame: a flat one through the canvas; false when nothing changed and there is nothing to show.
    bool renderShown(int w, int h) {
        bool shown = true;
        if (renderFlat(0, w, h, shown)) {
            ui.endFrame();
            return shown;
        }
        render(w, h);
        redrawn = w * h;
        return true;
    }

    void drawLayers(const std::vector<UiItem>& items, int w, int h) {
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

    // The 3D scene over what the frame holds. A ride's (no interface behind it) goes through the scene target;
    // a frame with pictures behind its models (the menu) is drawn straight onto the frame.
    void drawScene(int w, int h, bool withSky) {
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

    // Window coordinates (points, y down) to drawable pixels (y up).
    void toPixels(float wx, float wy, float& px, float& py) const {
        int ww, wh, dw, dh;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        px = ww > 0 ? wx * dw / ww : wx;
        py = dh - (wh > 0 ? wy * dh / wh : wy);
    }

    eng::Button* hit(float px, float py) {
        int w, h;
        drawableSize(w, h);
        return hitTest(layoutUi(rt, w, h), px, py);
    }

    void pointerDown(long id, float px, float py) { router.down(id, hit(px, py)); }
    void pointerUp(long id, float px, float py) {
        if (router.holding(id)) router.up(id, hit(px, py));
    }

    // Enter, Space and the pad's A/Start press the start button when one is shown and not covered by a panel.
    void pressStart() {
        int w, h;
        drawableSize(w, h);
        if (eng::Button* b = findShownButton(layoutUi(rt, w, h), "startbtnclick", true)) PointerRouter::click(*b);
        rt.prefs().commit();
    }

    // A key's held state; a fresh press is also a one-frame tap, so that a key let go before the next frame (a
    // quick tap, a phone's back key) still counts as pressed.
    void setKey(eng::Key k, bool down, bool repeat) {
        rt.input.setKey(k, down);
        if (down && !repeat) rt.input.tap(k);
    }

    void key(SDL_Keycode k, bool down, bool repeat) {
        using eng::Key;
        switch (k) {
            case SDLK_ESCAPE: case SDLK_AC_BACK: setKey(Key::Escape, down, repeat); break;
            case SDLK_LEFT: left = down; setKey(Key::Left, down, repeat); break;
            case SDLK_RIGHT: right = down; setKey(Key::Right, down, repeat); break;
            case SDLK_a: keyA = down; setKey(Key::A, down, repeat); break;
            case SDLK_d: keyD = down; setKey(Key::D, down, repeat); break;
            case SDLK_UP: setKey(Key::Up, down, repeat); break;
            case SDLK_DOWN: setKey(Key::Down, down, repeat); break;
            case SDLK_RETURN: case SDLK_KP_ENTER:
                setKey(Key::Enter, down, repeat);
                if (down && !repeat) pressStart();
                break;
            case SDLK_SPACE:
                setKey(Key::Space, down, repeat);
                if (down && !repeat) pressStart();
                break;
            default: break;
        }
    }

    void releaseEverything() {
        router.releaseAll();
        for (int k = 0; k < static_cast<int>(eng::Key::Count); ++k) rt.input.setKey(static_cast<eng::Key>(k), false);
        left = right = keyA = keyD = padLeft = padRight = false;
        stick = 0;
    }

    // Keys and the stick stand in for the device's sideways tilt.
    void updateTilt() {
        float x = float((right || keyD || padRight) ? 1 : 0) - float((left || keyA || padLeft) ? 1 : 0);
        if (x == 0 && std::fabs(stick) > 0.2f) x = std::clamp((std::fabs(stick) - 0.2f) / 0.8f, 0.0f, 1.0f) * (stick < 0 ? -1.f : 1.f);
        if (x == 0) x = sensorTilt;
        rt.input.acceleration.x = x;
    }
};

Frontend::Frontend(eng::Runtime& rt) : d_(std::make_unique<Impl>(rt)) {}

Frontend::~Frontend() {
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
    if (!d_->scene.init(error) || !d_->ui.init(error)) return false;
    if (!d_->ui.fontError().empty()) warnings_.push_back(d_->ui.fontError());
    if (o.sound && d_->audio.open()) d_->rt.audio = &d_->audio;
    if (!o.hidden) {
        d_->rt.urls.handler = [](const std::string& url) { SDL_OpenURL(url.c_str()); };
    }
    d_->readRefreshRate();
    {
        std::string r = rendererName();
        d_->software = r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos ||
                       r.find("SwiftShader") != std::string::npos;
        glGetIntegerv(GL_MAX_SAMPLES, &d_->maxSamples);
        if (const char* v = std::getenv("SPLASH_RENDER_SCALE")) d_->scaleOverride = static_cast<float>(std::atof(v));
        if (const char* v = std::getenv("SPLASH_MSAA")) d_->samplesOverride = std::atoi(v);
        const char* hold = std::getenv("SPLASH_HOLD_THREADS");
        d_->holdThreads = r.find("llvmpipe") != std::string::npos && !(hold && std::string(hold) == "0");
        d_->holdRendererThreadsNow();
    }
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

void Frontend::setSensorTilt(float x) { d_->sensorTilt = std::isfinite(x) ? std::clamp(x, -1.0f, 1.0f) : 0.0f; }

void Frontend::handleEvent(const SDL_Event& e) {
    Impl& d = *d_;
    switch (e.type) {
        case SDL_QUIT: d.rt.quit(); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) toggleFullscreen();
            else d.key(e.key.keysym.sym, e.type == SDL_KEYDOWN, e.key.repeat != 0);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) break;
            float px, py;
            d.toPixels(float(e.button.x), float(e.button.y), px, py);
            if (e.type == SDL_MOUSEBUTTONDOWN) d.pointerDown(-1, px, py);
            else d.pointerUp(-1, px, py);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP: {
            int w, h;
            d.drawableSize(w, h);
            float px = e.tfinger.x * w, py = (1.0f - e.tfinger.y) * h;
            long id = static_cast<long>(e.tfinger.fingerId & 0x7FFFFFFF);
            if (e.type == SDL_FINGERDOWN) d.pointerDown(id, px, py);
            else d.pointerUp(id, px, py);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* p = SDL_GameControllerOpen(e.cdevice.which)) d.pads.push_back(p);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (auto it = d.pads.begin(); it != d.pads.end(); ++it)
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
                    SDL_GameControllerClose(*it);
                    d.pads.erase(it);
                    d.stick = 0;
                    d.padLeft = d.padRight = false;
                    break;
                }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) d.stick = e.caxis.value / 32767.0f;
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_BACK:
                case SDL_CONTROLLER_BUTTON_B: d.rt.input.setKey(eng::Key::Escape, down); break;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT: d.padLeft = down; d.rt.input.setKey(eng::Key::Left, down); break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: d.padRight = down; d.rt.input.setKey(eng::Key::Right, down); break;
                case SDL_CONTROLLER_BUTTON_A:
                case SDL_CONTROLLER_BUTTON_START:
                    d.rt.input.setKey(eng::Key::Enter, down);
                    if (down) d.pressStart();
                    break;
                default: break;
            }
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST: d.interrupt(false); break;
                case SDL_WINDOWEVENT_MINIMIZED: case SDL_WINDOWEVENT_HIDDEN: d.interrupt(true); break;
                case SDL_WINDOWEVENT_RESTORED: case SDL_WINDOWEVENT_SHOWN: d.comeBack(); break;
                default: break;
            }
            if (e.window.event == SDL_WINDOWEVENT_MOVED) {   // perhaps onto another display
                d.readRefreshRate();
                d.capWindowSize();
            }
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                d.canvasValid = false;   // the window's picture may be lost: the next frame is drawn whole
            break;
        default: break;
    }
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
    if (d.renderShown(w, h)) SDL_GL_SwapWindow(d.window);
    d.rt.endFrame();   // a scene asked for during the frame loads after it was drawn
#ifndef __EMSCRIPTEN__
    if (fixed <= 0) d.pace();   // a browser paces its own animation frames
#endif
    return !d.rt.quitRequested;
}

bool Frontend::capture(int frames, int width, int height, Image8& out, std::string& error) {
    Impl& d = *d_;
    if (!d.off.make(width, height)) {
        error = "cannot make an off-screen image of " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    d.picture = true;
    for (int i = 0; i < std::max(1, frames); ++i) {   // 0 frames: draw the current state as it is
        if (frames > 0) d.rt.runFrame(d.rt.fixedDt);
        glBindFramebuffer(GL_FRAMEBUFFER, d.off.fbo);
        d.render(width, height);
        d.rt.endFrame();
    }
    d.picture = false;
    glFinish();
    d.off.read(out);
    return true;
}

void Frontend::drawOffscreen(int width, int height) {
    Impl& d = *d_;
    if (!d.off.make(width, height)) return;
    glBindFramebuffer(GL_FRAMEBUFFER, d.off.fbo);
    d.render(width, height);
    glFinish();
}

RenderTimes Frontend::benchRender(int frames, int width, int height) {
    Impl& d = *d_;
    RenderTimes r;
    r.renderer = rendererName();
    if (!d.off.make(width, height)) return r;
    std::vector<double> ms, opaque, rest, finish;
    auto cpu = [](clockid_t clock) {
        timespec t{};
        clock_gettime(clock, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
    };
    double cpuSum = 0, threadSum = 0;
    for (int i = 0; i < std::max(1, frames) + 10; ++i) {
        d.rt.runFrame(d.rt.fixedDt);
        double c0 = cpu(CLOCK_PROCESS_CPUTIME_ID), m0 = cpu(CLOCK_THREAD_CPUTIME_ID);
        auto t0 = std::chrono::steady_clock::now();
        glBindFramebuffer(GL_FRAMEBUFFER, d.off.fbo);
        d.render(width, height);
        auto sent = std::chrono::steady_clock::now();
        glFinish();
        auto t1 = std::chrono::steady_clock::now();
        d.rt.endFrame();
        if (i >= 10) {   // 10 warm-up frames
            auto msOf = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
            ms.push_back(msOf(t0, t1));
            auto flushed = std::clamp(d.scene.opaqueSentAt(), t0, sent);   // t0: no 3D scene this frame
            opaque.push_back(msOf(t0, flushed));
            rest.push_back(msOf(flushed, sent));
            finish.push_back(msOf(sent, t1));
            cpuSum += cpu(CLOCK_PROCESS_CPUTIME_ID) - c0;
            threadSum += cpu(CLOCK_THREAD_CPUTIME_ID) - m0;
        }
    }
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    r.frames = static_cast<int>(s.size());
    r.objects = d.scene.drawnLastFrame();
    r.triangles = d.scene.trianglesLastFrame();
    r.median = s[s.size() / 2];
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    r.opaqueMs = median(opaque);
    r.restMs = median(rest);
    r.finishMs = median(finish);
    r.p99 = s[std::min(s.size() - 1, static_cast<size_t>(std::ceil(s.size() * 0.99)) - 1)];
    double sum = 0;
    for (double v : s) sum += v;
    r.mean = sum / s.size();
    r.cpuMs = cpuSum / s.size();
    r.drawThreadMs = threadSum / s.size();
    r.threadsHeld = d.threadsHeld;
    return r;
}

}  // namespace fe
