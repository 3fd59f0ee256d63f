#include "frontend/render_scale.h"

#include <algorithm>
#include <cmath>

namespace fe {

void RenderScaler::setRefreshRate(double hz) { period_ = 1.0 / std::clamp(hz, 24.0, 500.0); }

void RenderScaler::reset() {
    scale_ = kMax;
    sum_ = 0;
    frames_ = good_ = 0;
}

float RenderScaler::frame(double seconds) {
    // A stall of a second or more (a breakpoint, a page the browser held back) is no frame time of the drawing.
    if (!(seconds > 0) || seconds > 1.0) return scale_;
    sum_ += seconds;
    if (++frames_ < kWindow) return scale_;
    const double mean = sum_ / frames_;
    sum_ = 0;
    frames_ = 0;
    if (mean > period_ * 1.2) {
        // Too slow: the pixels drawn fall with the square of the scale, so the step takes the scale to where
        // the frame would fit if its time were all pixels, and at least 10% down.
        float fit = scale_ * static_cast<float>(std::sqrt(period_ / mean));
        scale_ = std::max(kMin, std::min(fit, scale_ * 0.9f));
        good_ = 0;
    } else if (mean < period_ * 1.08) {
        // Keeping to the refresh: after kRiseWindows such windows in a row, a little more resolution.
        if (++good_ >= kRiseWindows) {
            scale_ = std::min(kMax, scale_ + 0.05f);
            good_ = 0;
        }
    } else {
        good_ = 0;   // on the edge: stay
    }
    return scale_;
}

}  // namespace fe
