// The share of the drawable's width and height at which a ride's 3D scene is drawn on a GPU, following the
// frame's time: a GPU bound by its pixels (a phone at three pixels per point) draws fewer of them until its
// frames keep to the display's refresh again, and more once they do with room to spare. The interface is drawn
// over the stretched scene at full resolution whatever the scale.
#pragma once

namespace fe {

class RenderScaler {
public:
    static constexpr float kMin = 0.5f, kMax = 1.0f;

    // `refreshHz`: the display's refresh rate, whose period is the frame time to keep to.
    explicit RenderScaler(double refreshHz = 60) { setRefreshRate(refreshHz); }
    void setRefreshRate(double hz);
    // One drawn frame and the time since the one before (seconds); returns the scale for the next.
    float frame(double seconds);
    float scale() const { return scale_; }
    // Starts again at full scale (a new scene, the window back after being hidden): the frames before say
    // nothing about the next.
    void reset();

    // A window of this many frames decides a step down; going up takes kRiseWindows good windows in a row.
    static constexpr int kWindow = 30, kRiseWindows = 4;

private:
    double period_ = 1.0 / 60;
    float scale_ = kMax;
    double sum_ = 0;
    int frames_ = 0, good_ = 0;
};

}  // namespace fe
