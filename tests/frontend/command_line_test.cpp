// The executable's windowed-play options, run as a player or CI would run them.
#if SPLASH_HAVE_FRONTEND
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "frontend/png.h"
#include "support.h"

namespace {

// Starts the built executable through a shell, then compares its exit status and printed text with
// what each set of options should give. The tests all go through game(), which returns both in an
// Outcome, its status left at -1 when the command could not be started. Tests that need files work
// in a fresh directory under /tmp, and those that need a display or two CPUs skip without them.
struct Outcome { int status = -1; std::string output; };

// Runs the game with fixed arguments (no outside input reaches the shell), standard error included.
Outcome game(const std::string& args, const std::string& env = "") {
    Outcome r;
    // env stands before timeout, so it can be a whole command prefix such as "taskset -c 0,1 env
    // NAME=1". A run that hangs is ended after 60 seconds with status 124, which no test here
    // expects.
    std::string cmd = env + " timeout 60 " + SPLASH_GAME_EXE + " " + args + " 2>&1";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) r.output.append(buf, n);
    // pclose returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512,
    // which WEXITSTATUS turns back into 2.
    int st = pclose(f);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST(CommandLine, BadWindowOptionsAreRefusedWithTheReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"--size 10x10 --screenshot x.png", "--size"},
        {"--size wide --bench-render", "--size"},
        {"--frames 5", "--frames goes with"},
        {"--frames -1 --screenshot x.png", "--frames needs"},
        {"--screenshot a.png --bench-render", "one at a time"},
        {"--windowed --fullscreen", "contradict"},
    };
    for (auto& [args, says] : cases) {
        Outcome r = game(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.output.find(says), std::string::npos) << args << ": " << r.output;
    }
}

TEST(CommandLine, WithoutADisplayHeadlessRunsWorkAndPicturesSaySoAndFail) {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/splash-cli-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    // Both variables are removed so that a desktop session running the tests does not lend the
    // game its display.
    Outcome play = game("--data-dir " + dir + " --headless --scene 1 --seconds 0.2", "env -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(play.status, 0) << play.output;
    EXPECT_NE(play.output.find("scene 1 \"Main Menu\""), std::string::npos) << play.output;
    Outcome shot = game("--data-dir " + dir + " --screenshot " + dir + "/x.png", "env -u DISPLAY -u WAYLAND_DISPLAY");
    // The options are valid here, so the status differs from the 2 given for refused ones.
    EXPECT_EQ(shot.status, 3);
    EXPECT_NE(shot.output.find("needs a display"), std::string::npos) << shot.output;
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.png"));
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, AScreenshotAfterAScenarioIsAReadablePicture) {
    std::string why;
    if (!fetest::ensureDisplay(why)) GTEST_SKIP() << why;
    char tmpl[] = "/tmp/splash-cli-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    // The temporary stream closes at the end of this statement, so the script is complete before
    // the game reads it.
    std::ofstream(dir + "/s.txt") << "open 1\nframes 5\ndump\n";
    Outcome r = game("--data-dir " + dir + " --script " + dir + "/s.txt --screenshot " + dir + "/shot.png --frames 3 --size 320x180");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\"scene\""), std::string::npos) << "the scenario's dump is printed";
    fe::Image8 img;
    std::string err;
    ASSERT_TRUE(fe::readPng(dir + "/shot.png", img, err)) << err;
    EXPECT_EQ(img.width, 320);
    EXPECT_EQ(img.height, 180);
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, OnTwoCpusTheSoftwareRenderersThreadsAreHeldOneToACpuUnlessLeftToTheSystem) {
    std::string why;
    if (!fetest::ensureDisplay(why)) GTEST_SKIP() << why;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::string two;
    // Builds the CPU list for taskset: with CPUs 2, 5 and 7 allowed it gives "2,5". A single CPU
    // leaves no comma, which the next check looks for.
    for (int c = 0, n = 0; c < CPU_SETSIZE && n < 2; ++c)
        if (CPU_ISSET(c, &allowed)) two += (n++ ? "," : "") + std::to_string(c);
    if (two.find(',') == std::string::npos) GTEST_SKIP() << "one CPU only";
    char tmpl[] = "/tmp/splash-cli-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    const std::string args = "--data-dir " + dir + " --bench-render --frames 3 --size 320x180";
    // LP_NUM_THREADS fixes llvmpipe's thread count, so the 2 expected below does not depend on the
    // machine.
    Outcome held = game(args, "taskset -c " + two + " env LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2");
    ASSERT_EQ(held.status, 0) << held.output;
    if (held.output.find("llvmpipe") == std::string::npos) GTEST_SKIP() << "not Mesa's llvmpipe: " << held.output;
    EXPECT_NE(held.output.find("; 2 renderer threads held to a CPU each"), std::string::npos) << held.output;
    Outcome free = game(args, "taskset -c " + two + " env LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 SPLASH_HOLD_THREADS=0");
    EXPECT_NE(free.output.find("; 0 renderer threads held to a CPU each"), std::string::npos) << free.output;
    std::filesystem::remove_all(dir);
}

}  // namespace
#endif
