// How much a steady frame does besides its work: whole-tree walks and heap allocations, counted over frames of a
// Classic ride (level 1), of the Modern race of level 6 and of the idle menu, apart for the runtime's step and
// for the drawing of the frame (off screen, by the real renderer; needs a display). Prints one line per scene.
// Usage: frame_census [FRAMES per scene, default 120]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <sstream>
#include <string>

#include "engine/runtime.h"
#include "engine/scenario.h"
#include "frontend/frontend.h"
#include "scenes/game.h"

namespace {
std::atomic<long long> g_allocations{0};
}

// Every heap allocation of the program is counted (the sized and aligned forms end here too).
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Census {
    double stepWalks = 0, drawWalks = 0, stepAllocs = 0, drawAllocs = 0;
    long long stepMaxAllocs = 0, drawMaxAllocs = 0;
};

Census count(eng::Runtime& rt, fe::Frontend& front, int frames) {
    Census c;
    for (int i = 0; i < frames; ++i) {
        uint64_t w0 = rt.treeWalks();
        long long a0 = g_allocations.load();
        rt.runFrame(rt.fixedDt);
        uint64_t w1 = rt.treeWalks();
        long long a1 = g_allocations.load();
        front.drawOffscreen(1280, 720);
        uint64_t w2 = rt.treeWalks();
        long long a2 = g_allocations.load();
        rt.endFrame();
        c.stepWalks += double(w1 - w0);
        c.drawWalks += double(w2 - w1);
        c.stepAllocs += double(a1 - a0);
        c.drawAllocs += double(a2 - a1);
        c.stepMaxAllocs = std::max(c.stepMaxAllocs, a1 - a0);
        c.drawMaxAllocs = std::max(c.drawMaxAllocs, a2 - a1);
    }
    c.stepWalks /= frames;
    c.drawWalks /= frames;
    c.stepAllocs /= frames;
    c.drawAllocs /= frames;
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 120;
    if (frames < 1) frames = 120;
    struct Scene {
        const char* name;
        const char* script;
    };
    const Scene scenes[] = {
        {"Classic 1", "pref PolicyAccepted 1\npref Mode 1\npref level 1\nopen 2\nframes 5\npress Canvas/HUD/StartButton\n"
                      "seconds 3.2\npress @controlbutton.Select_control(0)\nseconds 5\n"},
        {"Modern 6", "pref PolicyAccepted 1\npref Mode 5\npref levelModern 6\npref SelectTube 2\npref SelectChar 1\n"
                     "open 4\nframes 5\npress @ChangeControl.startbtnclick\nseconds 3.2\n"
                     "press @controlbutton.Select_control(0)\nseconds 5\n"},
        {"menu", "pref PolicyAccepted 1\nopen 1\nframes 30\n"},
    };
    std::printf("| scene | tree walks per step | per drawn frame | allocations per step (max) | per drawn frame (max) |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const Scene& s : scenes) {
        std::string dir = (std::filesystem::temp_directory_path() / ("frame-census-" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        int status = 0;
        Census c;
        {
            eng::Runtime rt(dir + "/prefs.sqlite");
            scenes::registerGame(rt);
            fe::Frontend front(rt);
            fe::WindowOptions o;
            o.hidden = true;
            o.vsync = false;
            o.sound = false;
            std::string error;
            if (!front.open(o, error)) {
                std::fprintf(stderr, "frame_census: %s\n", error.c_str());
                return 2;
            }
            std::istringstream in(s.script);
            std::ostringstream out;
            status = eng::ScenarioRunner(rt, out).run(in);
            if (status == 0) {
                count(rt, front, 30);   // caches settle
                c = count(rt, front, frames);
            }
        }
        std::filesystem::remove_all(dir);
        if (status != 0) {
            std::fprintf(stderr, "frame_census: the %s script failed (%d)\n", s.name, status);
            return 1;
        }
        std::printf("| %s | %.1f | %.1f | %.1f (%lld) | %.1f (%lld) |\n", s.name, c.stepWalks, c.drawWalks, c.stepAllocs,
                    c.stepMaxAllocs, c.drawAllocs, c.drawMaxAllocs);
    }
    return 0;
}
