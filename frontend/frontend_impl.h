// The window's state behind Frontend, shared by the files that make up the front end's frame: the window and its
// frame (frontend.cpp), input (input.cpp), the flat canvas of frames with nothing in 3D (flat_canvas.cpp), the
// off-screen targets (render_targets.cpp) and the off-screen drawing for pictures and benchmarks
// (bench_render.cpp).
#pragma once
#include <SDL2/SDL.h>
#include "frontend/gl_api.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "frontend/audio.h"
#include "frontend/frame_pacer.h"
#include "frontend/frontend.h"
#include "frontend/render_scale.h"
#include "frontend/scene_renderer.h"
#include "frontend/ui_layout.h"
#include "frontend/ui_renderer.h"

namespace fe {

// The depth targets are packed 24-bit depth with 8-bit stencil, and nothing draws with the stencil: clearing both
// together lets the renderer write the packed words whole (a software renderer otherwise reads each one back to
// keep its stencil bits).
constexpr GLbitfield kClearDepth = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;

// An off-screen target for screenshots and benchmarks.
struct Offscreen {
    GLuint fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0;
    bool make(int width, int height);
    void read(Image8& out);
    void release();
};

// Where the 3D scene of a ride is drawn: a multisampled target (edges do not crawl) of the render scale's
// size, resolved and stretched onto the frame before the interface is drawn over it at full size. A software
// renderer draws fewer pixels (it spends its time on them); a GPU draws at full size.
struct SceneTarget {
    GLuint msFbo = 0, msColor = 0, msDepth = 0, fbo = 0, color = 0;
    int w = 0, h = 0, samples = 0;
    bool ok = false;
    bool make(int width, int height, int wantSamples);
    // Copies the drawn scene onto `target` (width x height).
    void present(GLuint target, int width, int height);
    void release();
};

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
    void holdRendererThreadsNow();
    // Reads the renderer's kind and the overrides from the environment once the context is made.
    void readRenderer(const std::string& name);

    // The ride's 3D scene is drawn at this share of the frame's width and height: a software renderer keeps to
    // about a million pixels (render_scale.h and docs/performance.md give the reasons); a GPU draws every pixel
    // while its frames keep to the display's refresh, and down to half the width and height when they do not.
    RenderScaler scaler;
    float renderScale(int w, int h) const;
    // 4x multisampling on a GPU and in pictures; live frames of a software renderer go without (the stretch
    // from the render scale softens their edges a little).
    bool picture = false;   // drawing a screenshot: full size, multisampled
    int msaaSamples() const;

    PointerRouter router;
    std::vector<SDL_GameController*> pads;
    bool left = false, right = false, keyA = false, keyD = false, padLeft = false, padRight = false;
    float stick = 0, sensorTilt = 0;
    bool fullscreen = false;
    bool videoStarted = false;
    bool keepAwake = false;
    Uint64 lastCounter = 0;
    FramePacer pacer;
    double refreshHz = 60;    // the display's refresh rate (60 where it cannot be read)
    bool vsyncHolds = false;  // the swap waits for the display (a swap interval was set and is in effect)

    // Where vsync does not hold a frame back, waits out the rest of the display's refresh period, so that no
    // more frames are drawn than can be shown.
    void pace();
    void readRefreshRate();

    // $SPLASH_FRAME_TIMES=FILE: the time between presented frames is kept and written to FILE, one interval in
    // milliseconds a line, when the window closes (scripts/bench.sh measures the window's pacing with it).
    std::string frameTimesPath;
    std::vector<double> frameTimes;
    Uint64 lastPresent = 0;
    void presented();
    void writeFrameTimes() const;

    // Away from the player (minimised, hidden): no steps, nothing drawn, the sound held.
    bool away = false;
    // The player's attention went elsewhere: a ride in progress pauses as its own pause button does (that
    // button is shown, uncovered, only while riding; with the time stopped there is nothing to pause), held
    // buttons and keys are let go, and what the store holds is committed.
    void interrupt(bool hidden);
    void comeBack();

    // A frame with nothing in 3D (the menu's pages) is kept in `canvas` and drawn again only where it changed:
    // the rectangles of the items whose look changed, and the moving pictures 20 times a second.
    Offscreen canvas;
    bool canvasValid = false;
    std::vector<uint64_t> lastLooks;
    std::vector<Rect> lastRects;
    glm::mat4 lastView{0.0f};
    double lastMotion = -1;
    int redrawn = 0;   // pixels drawn last frame (for the benchmark's note)

    explicit Impl(eng::Runtime& r) : rt(r) {}

    bool sceneIsFlat() const;
    // Draws a frame with nothing in 3D into the canvas, only where it changed, and copies it onto `target`.
    // False when the frame is not such a frame (the caller draws it whole); `shown` false when nothing
    // changed at all (the frame on screen stays as it is).
    bool renderFlat(GLuint target, int w, int h, bool& shown);

    void drawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window, &w, &h); }
    // The window may not grow past kMaxDrawable pixels (its buffers live in the driver's memory, in ours under
    // a software renderer); the limit in points follows the display's pixels per point.
    void capWindowSize();

    void render(int w, int h);
    // A windowed frame: a flat one through the canvas; false when nothing changed and there is nothing to show.
    bool renderShown(int w, int h);
    void drawLayers(const std::vector<UiItem>& items, int w, int h);
    // The 3D scene over what the frame holds. A ride's (no interface behind it) goes through the scene target;
    // a frame with pictures behind its models (the menu) is drawn straight onto the frame.
    void drawScene(int w, int h, bool withSky);

    // Input: window coordinates (points, y down) to drawable pixels (y up), pointers, keys, the pad and the tilt.
    void toPixels(float wx, float wy, float& px, float& py) const;
    eng::Button* hit(float px, float py);
    // A pointer that goes down on no control is the scene's (the runtime's ScenePointer) until it lifts.
    void pointerDown(long id, float px, float py);
    void pointerUp(long id, float px, float py);
    void pointerMoved(long id, float px, float py);
    long scenePointer = 0;    // the pointer held on the scene (0: none; the mouse is -1)
    void mouseButton(const SDL_MouseButtonEvent& e, bool down);
    void finger(const SDL_TouchFingerEvent& e, bool down);
    void fingerPixels(const SDL_TouchFingerEvent& e, float& px, float& py, long& id);
    void padAdded(int which);
    void padRemoved(SDL_JoystickID which);
    void padButton(Uint8 button, bool down);
    void windowEvent(const SDL_WindowEvent& e);
    // Enter, Space and the pad's A/Start press the start button when one is shown and not covered by a panel.
    void pressStart();
    // A key's held state; a fresh press is also a one-frame tap, so that a key let go before the next frame (a
    // quick tap, a phone's back key) still counts as pressed.
    void setKey(eng::Key k, bool down, bool repeat);
    void key(SDL_Keycode k, bool down, bool repeat);
    void releaseEverything();
    // Keys and the stick stand in for the device's sideways tilt.
    void updateTilt();
};

}  // namespace fe
