// The windowed game: an SDL2 window with an OpenGL 3.3 core (or ES 3.0) context, the renderers, sound and input.
// frame() is one whole frame (events, the runtime's step with the measured frame time, drawing, present), so a
// platform that owns the main loop (a browser, a phone) can call it from its own loop.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "frontend/png.h"

union SDL_Event;
namespace eng { class Runtime; }

namespace fe {

// The largest drawable a window may have (8K UHD): a window stretched further keeps this size.
inline constexpr int kMaxDrawableWidth = 7680, kMaxDrawableHeight = 4320;

struct WindowOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool hidden = false;     // for screenshots and benchmarks: draws off screen only
    bool vsync = true;
    bool sound = true;       // open the audio device (never for hidden windows unless asked)
    bool gles = false;       // draw through OpenGL ES 3.0, as phones and browsers do, instead of OpenGL 3.3 core
};

// Whether a display can be opened; false with the reason when not (no $DISPLAY/$WAYLAND_DISPLAY, or SDL's
// video start fails).
bool displayAvailable(std::string& why);

// A message box for a problem that stops the game before its window opens (for a player who started it
// without a terminal).
void showErrorDialog(const std::string& title, const std::string& message);

struct RenderTimes {
    double median = 0, p99 = 0, mean = 0;   // milliseconds
    // CPU time per frame (mean, milliseconds): of every thread of the process (a software renderer's too), and of
    // the thread that draws.
    double cpuMs = 0, drawThreadMs = 0;
    // Where a frame's time goes (medians, milliseconds): sending the opaque models of the 3D scene, sending the
    // rest (sky, blended models, interface), and waiting for the renderer to finish.
    double opaqueMs = 0, restMs = 0, finishMs = 0;
    int frames = 0, objects = 0;
    long triangles = 0;
    int threadsHeld = 0;   // the software renderer's threads held one to a CPU (0: left to the system)
    std::string renderer;
};

class Frontend {
public:
    explicit Frontend(eng::Runtime& rt);
    ~Frontend();
    Frontend(const Frontend&) = delete;
    Frontend& operator=(const Frontend&) = delete;

    bool open(const WindowOptions& o, std::string& error);
    // One frame of `dt` seconds (0: the measured time since the last frame); false once the game quits.
    bool frame(float dt = 0);
    void handleEvent(const SDL_Event& e);
    void toggleFullscreen();
    // The device's own sideways tilt where a motion sensor reports one (acceleration X, -1 .. 1, as the keys'
    // stand-in gives); keys and the pad's stick override it while they are held.
    void setSensorTilt(float x);
    // The player looked away: focus lost, or (`hidden`) the window minimised or the page hidden. A ride in
    // progress pauses as its pause button does and the store is committed; while hidden, frames neither step
    // nor draw and the sound is held until comeBack(), after which the paused ride waits for the player.
    void interrupt(bool hidden);
    void comeBack();
    bool away() const;
    float renderScale() const;   // of the ride's 3D scene, for the drawable's size now

    // Runs `frames` frames of fixed length, drawing each off screen at width x height, and returns the last.
    bool capture(int frames, int width, int height, Image8& out, std::string& error);
    // Draws the current state off screen at width x height, without a step (for counts of what a drawn frame does).
    void drawOffscreen(int width, int height);
    // Frame times of drawing (steps excluded) over `frames` frames at width x height.
    RenderTimes benchRender(int frames, int width, int height);
    std::string rendererName() const;
    size_t soundsPlaying() const;                 // sounds of the scene's sources now playing
    void sizes(int& windowW, int& windowH, int& drawableW, int& drawableH) const;   // points and pixels
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    std::vector<std::string> warnings_;
};

}  // namespace fe
