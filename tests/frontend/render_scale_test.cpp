// The ride's render scale following the frame time: down when frames miss the refresh, back up when they keep
// to it, always between half and full size.
#include <gtest/gtest.h>

#include <limits>

#include "frontend/render_scale.h"

namespace {

// Feeds `frames` frames of `ms` milliseconds each and returns the scale after them.
float feed(fe::RenderScaler& s, int frames, double ms) {
    for (int i = 0; i < frames; ++i) s.frame(ms / 1000.0);
    return s.scale();
}

TEST(RenderScale, FallsWhenFramesAreSlowAndRisesWhenTheyAreFast) {
    fe::RenderScaler s(60);
    EXPECT_FLOAT_EQ(s.scale(), 1.0f);
    // 25 ms frames at 60 Hz: one window takes the scale to where the pixels would fit (sqrt(16.7 / 25)).
    float first = feed(s, fe::RenderScaler::kWindow, 25);
    EXPECT_NEAR(first, 0.816f, 0.01f);
    // Frames that stay slow keep it falling, never below half.
    EXPECT_LT(feed(s, fe::RenderScaler::kWindow, 25), first);
    EXPECT_FLOAT_EQ(feed(s, 20 * fe::RenderScaler::kWindow, 60), fe::RenderScaler::kMin);
    // Frames on the refresh: a step of 0.05 after kRiseWindows windows, then on up to full size and no further.
    EXPECT_FLOAT_EQ(feed(s, fe::RenderScaler::kRiseWindows * fe::RenderScaler::kWindow - 1, 16.7), 0.5f);
    EXPECT_NEAR(feed(s, 1, 16.7), 0.55f, 1e-5f);
    EXPECT_FLOAT_EQ(feed(s, 100 * fe::RenderScaler::kWindow, 16.7), fe::RenderScaler::kMax);
}

TEST(RenderScale, HoldsOnTheEdgeAndIgnoresPausesOfTheLoop) {
    fe::RenderScaler s(60);
    feed(s, fe::RenderScaler::kWindow, 40);
    const float low = s.scale();
    // Frames between the rise and fall thresholds (18.9 ms at 60 Hz) neither raise nor lower it, and one such
    // window among good ones starts the count of good windows again.
    EXPECT_FLOAT_EQ(feed(s, 10 * fe::RenderScaler::kWindow, 18.9), low);
    feed(s, (fe::RenderScaler::kRiseWindows - 1) * fe::RenderScaler::kWindow, 16.7);
    feed(s, fe::RenderScaler::kWindow, 18.9);
    EXPECT_FLOAT_EQ(feed(s, (fe::RenderScaler::kRiseWindows - 1) * fe::RenderScaler::kWindow, 16.7), low);
    // A frame after seconds away (a hidden page), or a zero or broken time, is no drawing time.
    for (double t : {5.0, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FLOAT_EQ(s.frame(t), low);
    s.reset();
    EXPECT_FLOAT_EQ(s.scale(), 1.0f);
    // A 120 Hz display's period is the one to keep to: 12 ms frames are too slow there.
    fe::RenderScaler fast(120);
    EXPECT_LT(feed(fast, fe::RenderScaler::kWindow, 12), 1.0f);
}

}  // namespace
