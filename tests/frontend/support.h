// Shared pieces of the front-end tests: a script that records its operations, a private X display for the
// drawing tests, and pixel statistics over regions of a picture.
#pragma once
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "frontend/frontend.h"

namespace fetest {

class Clicks : public eng::Script {
    ENG_SCRIPT(Clicks)
public:
    std::vector<std::string> calls;
    void tap() { calls.push_back("tap"); }
    void hold() { calls.push_back("hold"); }
    void release() { calls.push_back("release"); }
    void startbtnclick() { calls.push_back("start"); }
    void hideSelf() { gameObject().setActive(false); calls.push_back("hide"); }
};

// Starts a private Xvfb once for the test program (Mesa's software renderer, silent audio) and sets $DISPLAY.
// False with the reason when Xvfb is not installed or does not start.
bool ensureDisplay(std::string& why);

// The window of the drawing tests: hidden, without vsync or sound.
fe::WindowOptions hiddenWindow(bool gles = false);
// `frames` frames drawn off screen at width x height; the picture is kept as NAME.png in $SPLASH_SCREENSHOT_DIR.
fe::Image8 shot(fe::Frontend& front, int frames, int width, int height, const char* name);

}  // namespace fetest
