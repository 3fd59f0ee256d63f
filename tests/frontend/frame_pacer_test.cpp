// The window's own pacing where vsync does not hold frames back: early frames wait out the display's period,
// late ones start the next at once, and a wait that wakes late does not slow the frames that follow.
#include <gtest/gtest.h>

#include "frontend/frame_pacer.h"

namespace {

constexpr uint64_t kPeriod = 1000;

TEST(FramePacer, EarlyFramesKeepToTheRateThoughEveryWaitWakesLate) {
    fe::FramePacer pacer;
    uint64_t now = 5000;
    EXPECT_EQ(pacer.wait(now, kPeriod), 0u);   // the first frame has nothing to keep to
    const uint64_t first = now;
    for (int i = 0; i < 100; ++i) {
        now += 300;                                  // the frame's work
        const uint64_t wait = pacer.wait(now, kPeriod);
        EXPECT_GT(wait, 0u);
        now += wait + 40;                            // the sleep overshoots by 40 ticks every time
    }
    // 100 periods and one overshoot, not 100 of them.
    EXPECT_EQ(now - first, 100 * kPeriod + 40);
}

TEST(FramePacer, LateOrNearlyFullFramesDoNotWaitAndAreNotMadeUpFor) {
    fe::FramePacer pacer;
    pacer.wait(0, kPeriod);
    EXPECT_EQ(pacer.wait(2500, kPeriod), 0u);        // late: two and a half periods
    EXPECT_EQ(pacer.wait(2500 + 970, kPeriod), 0u);  // within 5 % of the period: no wait for the rest
    EXPECT_EQ(pacer.wait(3470 + 400, kPeriod), 600u);   // counted from the late frame's end, not caught up
    pacer.reset();                                   // away and back
    EXPECT_EQ(pacer.wait(3870 + 600 + 10, kPeriod), 0u);
}

}  // namespace
