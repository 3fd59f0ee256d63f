/*
 * Checks how renderer threads are shared out over CPUs, using made-up thread lists, so no real
 * thread is moved. An expected entry pairs a thread's id with its CPU, in the order of the thread
 * list.
 */
#if SPLASH_HAVE_FRONTEND
#include <gtest/gtest.h>

#include "frontend/renderer_threads.h"

namespace {

using Placement = std::vector<std::pair<long, int>>;

TEST(RendererThreads, EachRendererThreadGetsACpuOfItsOwnWhileThereAreEnough) {
    std::vector<fe::NamedThread> threads = {{100, "splashride"}, {101, "llvmpipe-1"}, {102, "llvmpipe-0"},
                                            {103, "SDLAudioP2"},  {104, "llvmpipe-2"}, {105, "gallium_drv:0"}};
    struct Case { const char* what; std::vector<int> cpus; Placement want; };
    // The number in the name picks the CPU, not the place in the list: with CPUs 4, 6, 9
    // llvmpipe-1 gets entry 1, CPU 6. With two CPUs llvmpipe-2 wraps to entry 0.
    for (const Case& c : {Case{"taskset 4,6,9", {4, 6, 9}, {{101, 6}, {102, 4}, {104, 9}}},
                          Case{"more CPUs than threads", {0, 1, 2, 3}, {{101, 1}, {102, 0}, {104, 2}}},
                          Case{"fewer: round", {2, 3}, {{101, 3}, {102, 2}, {104, 2}}},
                          Case{"one CPU: nothing to gain", {0}, {}},
                          Case{"many CPUs: left to the scheduler", {0, 1, 2, 3, 4, 5, 6, 7}, {}},
                          Case{"no CPU read", {}, {}}})
        EXPECT_EQ(fe::rendererPlacement(threads, c.cpus), c.want) << c.what;
}

TEST(RendererThreads, OnlyNamesOfTheSoftwareRenderersThreadsCount) {
    std::vector<fe::NamedThread> threads = {{1, "llvmpipe-"}, {2, "llvmpipe-x"}, {3, "llvmpipe-12345"}, {4, "xllvmpipe-0"},
                                            {5, "llvmpipe-0 "}, {6, "llvmpipe-3"}};
    // Thread 6 is number 3, and 3 modulo 2 gives CPU 1.
    EXPECT_EQ(fe::rendererPlacement(threads, {0, 1}), (Placement{{6, 1}}));
    EXPECT_TRUE(fe::rendererPlacement({{7, "splashride"}}, {0, 1}).empty());   // a GPU driver's process: nothing held
}

}  // namespace
#endif
