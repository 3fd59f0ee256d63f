// A windowed launch that cannot go ahead says why in a dialog box (as well as on standard error) and waits for
// the player to close it before it exits: its game files are missing, or another copy holds the data folder.
#if SPLASH_HAVE_FRONTEND && SPLASH_HAVE_X11
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support.h"
#include "tests/files.h"
#include "tests/reliability/exec_game.h"

// After the game's headers: Xlib's macros (None, Status) would clash with their names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Starts the game with `args`; its standard input is `in` (or /dev/null), its standard error goes to `err`.
// `env` is set in the child only.
pid_t start(const std::vector<std::string>& args, const std::string& err,
            const std::vector<std::pair<std::string, std::string>>& env = {}, int in = -1) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), null = ::open("/dev/null", O_RDWR);
    ::dup2(in >= 0 ? in : null, 0);
    ::dup2(null, 1);
    ::dup2(e, 2);
    reliability::execGame(args);
}

// The top-level window titled `title`, waiting up to `seconds` for it; 0 when none came.
Window waitForWindow(Display* d, const std::string& title, double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n && !found; ++i) {
                XTextProperty name{};   // SDL gives its dialogs a UTF-8 title, which XFetchName does not return
                if (XGetWMName(d, children[i], &name) && name.value) {
                    if (title == std::string(reinterpret_cast<const char*>(name.value), name.nitems)) found = children[i];
                    XFree(name.value);
                }
            }
            if (children) XFree(children);
        }
        if (found) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

// Closes the window as a window manager does when the player clicks its close button.
void closeWindow(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

// The process's exit status once it has ended, or -1 (and it is killed) when it is still running after `seconds`.
int waitExit(pid_t pid, double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    int st = 0;
    while (Clock::now() < until) {
        if (::waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

using testfiles::readAll;

TEST(StartDialog, AWindowedLaunchThatCannotGoAheadSaysWhyInADialog) {
    std::string why;
    if (!fetest::ensureDisplay(why)) GTEST_SKIP() << why;
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    char tmpl[] = "/tmp/splash-dialog-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl), data = dir + "/data", err = dir + "/err.txt";

    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> env;
        bool folderHeld;     // another copy runs on the data folder
        const char* title;   // of the dialog
        const char* says;    // on standard error
        int status;
    };
    const Case cases[] = {
        {"the game files at a missing folder", {{"SPLASHRIDE_GAME_FILES", dir + "/nowhere"}}, false, "Splash Ride cannot start",
         "which is not a folder", 2},
        {"another copy on the data folder", {}, true, "Splash Ride is already running",
         "the game is already running on the data folder", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int hold[2] = {-1, -1};
        pid_t first = -1;
        if (c.folderHeld) {
            // The first copy runs headless and waits on its standard input, which this test keeps open.
            ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);   // no child holds the write end open
            first = start({"--headless", "--data-dir", data, "--script", "-"}, dir + "/first.txt", {}, hold[0]);
            ::close(hold[0]);
            const std::string launch = "launch\n";
            ASSERT_EQ(::write(hold[1], launch.data(), launch.size()), ssize_t(launch.size()));
            for (int i = 0; i < 250 && !fs::exists(data + "/prefs.sqlite"); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const pid_t game = start({"--windowed", "--data-dir", data}, err, c.env);
        const Window dialog = waitForWindow(d, c.title, 30);
        EXPECT_NE(dialog, 0u) << "no dialog titled \"" << c.title << "\"; " << readAll(err);
        if (dialog) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(::waitpid(game, nullptr, WNOHANG), 0) << "the game waits for the dialog to be closed";
            closeWindow(d, dialog);
        }
        EXPECT_EQ(waitExit(game, 20), c.status);
        EXPECT_NE(readAll(err).find(c.says), std::string::npos) << readAll(err);
        if (first > 0) {
            ::close(hold[1]);
            waitExit(first, 20);
        }
    }
    XCloseDisplay(d);
    fs::remove_all(dir);
}

}  // namespace
#endif
