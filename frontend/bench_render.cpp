// Drawing off screen: pictures (capture), counts of a drawn frame, and the render benchmark's frame times.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "frontend/frontend_impl.h"

namespace fe {

namespace {

// Process time adds up the CPU time of all threads, thread time only the caller's. The value has
// no useful zero, so callers subtract two readings.
double cpuMsOf(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Partly reorders v in place and needs at least one element. An even count gives the upper middle:
// of 4 values, the third smallest.
double medianOf(std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// What the benchmark samples of each frame it measures.
struct FrameSamples {
    std::vector<double> ms, opaque, rest, finish;
    double cpuSum = 0, threadSum = 0;
};

}  // namespace

// With frames above 0 each pass steps the game by one fixed step before drawing; out is written
// only on success.
bool Frontend::capture(int frames, int width, int height, Image8& out, std::string& error) {
    Impl& d = *d_;
    if (!d.off.make(width, height)) {
        error = "cannot make an off-screen image of " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    d.picture = true;
    for (int i = 0; i < std::max(1, frames); ++i) {   // 0 frames: draw the current state as it is
        if (frames > 0) d.rt.runFrame(d.rt.fixedDt);
        glBindFramebuffer(GL_FRAMEBUFFER, d.off.fbo);
        d.render(width, height);
        d.rt.endFrame();
    }
    d.picture = false;
    // The GPU must have finished drawing before the pixels are read back.
    glFinish();
    d.off.read(out);
    return true;
}

void Frontend::drawOffscreen(int width, int height) {
    Impl& d = *d_;
    if (!d.off.make(width, height)) return;
    glBindFramebuffer(GL_FRAMEBUFFER, d.off.fbo);
    d.render(width, height);
    glFinish();
}

RenderTimes Frontend::benchRender(int frames, int width, int height) {
    Impl& d = *d_;
    RenderTimes r;
    r.renderer = rendererName();
    if (!d.off.make(width, height)) return r;
    FrameSamples f;
    // The lower bound of one measured frame keeps the sample lists non-empty, which the medians
    // and divisions below rely on. Asking for 60 frames runs 70.
    for (int i = 0; i < std::max(1, frames) + 10; ++i) {
        d.rt.runFrame(d.rt.fixedDt);
        // Clocks start after runFrame, so the game step is not part of any time.
        double c0 = cpuMsOf(CLOCK_PROCESS_CPUTIME_ID), m0 = cpuMsOf(CLOCK_THREAD_CPUTIME_ID);
        auto t0 = std::chrono::steady_clock::now();
        glBindFramebuffer(GL_FRAMEBUFFER, d.off.fbo);
        d.render(width, height);
        auto sent = std::chrono::steady_clock::now();
        glFinish();
        auto t1 = std::chrono::steady_clock::now();
        d.rt.endFrame();
        if (i >= 10) {   // 10 warm-up frames
            auto msOf = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
            f.ms.push_back(msOf(t0, t1));
            // A stamp left from an earlier frame also clamps to t0, giving 0 opaque time. The
            // three parts of a frame add up to its full time.
            auto flushed = std::clamp(d.scene.opaqueSentAt(), t0, sent);   // t0: no 3D scene this frame
            f.opaque.push_back(msOf(t0, flushed));
            f.rest.push_back(msOf(flushed, sent));
            f.finish.push_back(msOf(sent, t1));
            // Read after endFrame, so the CPU sums include it while the frame time stops at
            // glFinish.
            f.cpuSum += cpuMsOf(CLOCK_PROCESS_CPUTIME_ID) - c0;
            f.threadSum += cpuMsOf(CLOCK_THREAD_CPUTIME_ID) - m0;
        }
    }
    std::vector<double> s = f.ms;
    std::sort(s.begin(), s.end());
    r.frames = static_cast<int>(s.size());
    r.objects = d.scene.drawnLastFrame();
    r.triangles = d.scene.trianglesLastFrame();
    r.median = s[s.size() / 2];
    r.opaqueMs = medianOf(f.opaque);
    r.restMs = medianOf(f.rest);
    r.finishMs = medianOf(f.finish);
    // The rank is rounded up, then made an index: 100 samples give index 98, and 50 give index 49,
    // the largest.
    r.p99 = s[std::min(s.size() - 1, static_cast<size_t>(std::ceil(s.size() * 0.99)) - 1)];
    double sum = 0;
    for (double v : s) sum += v;
    r.mean = sum / s.size();
    r.cpuMs = f.cpuSum / s.size();
    r.drawThreadMs = f.threadSum / s.size();
    r.threadsHeld = d.threadsHeld;
    return r;
}

}  // namespace fe
