/*
 * Gives the frontend tests a private display, hidden window options and screenshots. ensureDisplay
 * starts Xvfb once per process, learns its display number through a pipe and puts it into the
 * environment, so it has to run before a window is opened. Later calls return the remembered
 * outcome, and the server is stopped at exit.
 */
#include "support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/reflect_impl.h"

namespace fetest {

// Buttons name these methods by string, so a name changed here must change in the scenes that use
// it.
ENG_REFLECT(Clicks, r) {
    r.op("tap", &Clicks::tap).op("hold", &Clicks::hold).op("release", &Clicks::release);
    r.op("startbtnclick", &Clicks::startbtnclick).op("hideSelf", &Clicks::hideSelf);
}

namespace {
// 0 means no server. The test for a positive value matters, as kill with 0 would signal the tests'
// own process group.
pid_t xvfbPid = 0;
void stopXvfb() {
    if (xvfbPid > 0) {
        kill(xvfbPid, SIGTERM);
        waitpid(xvfbPid, nullptr, 0);
        xvfbPid = 0;
    }
}

std::string findProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= lets the last entry through: for "/usr/bin:/bin" start goes 0, 9, 14 and stops past
    // the length of 13.
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string cand = p.substr(start, end - start) + "/" + name;
        if (access(cand.c_str(), X_OK) == 0) return cand;
        start = end + 1;
    }
    return "";
}
}  // namespace

bool ensureDisplay(std::string& why) {
    static int state = 0;   // 0 not tried, 1 running, -1 failed
    static std::string reason;
    if (state == 0) {
        // Failure is assumed first, so every early way out is remembered and not tried again.
        state = -1;
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string xvfb = findProgram("Xvfb");
        int fds[2];
        if (xvfb.empty()) {
            reason = "Xvfb is not installed (package xvfb)";
        } else if (pipe(fds) != 0) {
            reason = "no pipe for Xvfb";
        } else {
            std::string fd = std::to_string(fds[1]);
            std::vector<std::string> args = {xvfb, "-displayfd", fd, "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                                             "-noreset"};
            // execv wants a null-terminated array of writable pointers. They point into args,
            // which must stay unchanged until then.
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            pid_t pid = fork();
            int rc = pid < 0 ? -1 : 0;
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGTERM);   // the display ends with the test program, however it ends
                int null = open("/dev/null", O_RDWR);
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
                close(fds[0]);
                execv(xvfb.c_str(), argv.data());
                // _exit skips the exit handlers the child inherited from the test program.
                _exit(127);
            }
            // With the parent's write end closed, a server that dies ends the read at once instead
            // of using up the timeout.
            close(fds[1]);
            if (rc != 0) {
                reason = "Xvfb did not start";
            } else {
                xvfbPid = pid;
                std::atexit(stopXvfb);
                std::string number;
                pollfd pfd{fds[0], POLLIN, 0};
                // The 15 seconds apply to each wait for a byte.
                while (poll(&pfd, 1, 15000) > 0) {   // Xvfb writes its display number once it is ready
                    char c;
                    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
                    number += c;
                }
                if (number.empty()) {
                    reason = "Xvfb did not report a display within 15 s";
                    stopXvfb();
                } else {
                    setenv("DISPLAY", (":" + number).c_str(), 1);
                    // Otherwise SDL could choose a running Wayland session over the private
                    // display.
                    unsetenv("WAYLAND_DISPLAY");
                    state = 1;
                }
            }
            close(fds[0]);
        }
    }
    why = reason;
    return state == 1;
}

#if SPLASH_HAVE_FRONTEND
fe::WindowOptions hiddenWindow(bool gles) {
    fe::WindowOptions w;
    w.hidden = true;
    w.vsync = false;
    w.sound = false;
    w.gles = gles;
    return w;
}

// A failed capture fails the test without stopping it, and the caller still gets an image. The
// picture is also saved when SPLASH_SCREENSHOT_DIR is set.
fe::Image8 shot(fe::Frontend& front, int frames, int width, int height, const char* name) {
    fe::Image8 img;
    std::string err;
    if (!front.capture(frames, width, height, img, err)) ADD_FAILURE() << err;
    if (const char* out = std::getenv("SPLASH_SCREENSHOT_DIR")) fe::writePng(std::string(out) + "/" + name + ".png", img, err);
    return img;
}
#endif

}  // namespace fetest
