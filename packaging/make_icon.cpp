// Draws the game's icon with the game's own renderer: a striped tube over water under a clear sky, seen from
// above at an angle. The result is committed as packaging/splashride.png; run it again after a change to the
// tube's look: xvfb-run -a build/splashride_icon packaging/splashride.png (LIBGL_ALWAYS_SOFTWARE=1 is fine).
// The browser build's app icons are the same picture at 192 and 512 pixels (web/icon-192.png, web/icon-512.png:
// splashride_icon web/icon-192.png 192).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/runtime.h"
#include "frontend/frontend.h"
#include "frontend/png.h"

namespace {

constexpr int kSize = 256, kMinSize = 16, kMaxSize = 1024;

void buildIcon(eng::Runtime& rt) {
    auto& cam = rt.create("Camera");
    auto& c = cam.add<eng::Camera>();
    c.fov = 40;
    c.clearColor = eng::vec4(0.45f, 0.78f, 1.0f, 1.0f);
    cam.transform.localPosition = eng::vec3(0, 3.4f, -4.2f);
    cam.transform.lookAt(eng::vec3(0, 0.1f, 0));

    auto& sun = rt.create("Sun").add<eng::Light>();
    sun.kind = eng::Light::Kind::Directional;
    rt.find("Sun")->transform.setEulerAngles(eng::vec3(50, 30, 0));

    auto& water = rt.create("Water");
    auto& w = water.add<eng::MeshRenderer>();
    w.mesh = "water";
    w.size = eng::vec3(20, 1, 20);
    w.color = eng::vec4(0.1f, 0.55f, 0.95f, 1);
    w.texture = "water";

    auto& tube = rt.create("Tube");
    auto& t = tube.add<eng::MeshRenderer>();
    t.mesh = "torus";
    t.variant = 1;
    t.size = eng::vec3(2.6f, 0.8f, 2.6f);
    tube.transform.localPosition = eng::vec3(0, 0.35f, 0);
    tube.transform.setEulerAngles(eng::vec3(-12, 0, 8));
}

}  // namespace

int main(int argc, char** argv) {
    int size = kSize;
    if (argc == 3) {
        char* end = nullptr;
        long n = std::strtol(argv[2], &end, 10);
        size = end && *end == '\0' && n >= kMinSize && n <= kMaxSize ? static_cast<int>(n) : 0;
    }
    if ((argc != 2 && argc != 3) || size == 0) {
        std::fprintf(stderr, "usage: splashride_icon OUT.png [SIZE %d..%d, default %d]\n", kMinSize, kMaxSize, kSize);
        return 2;
    }
    std::string error;
    if (!fe::displayAvailable(error)) {
        std::fprintf(stderr, "splashride_icon: needs a display: %s (try xvfb-run)\n", error.c_str());
        return 3;
    }
    eng::Runtime rt;
    rt.registerScene(0, "Icon", buildIcon);
    rt.loadSceneNow(0);
    fe::Frontend f(rt);
    fe::WindowOptions w;
    w.width = w.height = size;
    w.hidden = true;
    w.vsync = false;
    w.sound = false;
    fe::Image8 img;
    if (!f.open(w, error) || !f.capture(4, size, size, img, error) || !fe::writePng(argv[1], img, error)) {
        std::fprintf(stderr, "splashride_icon: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
