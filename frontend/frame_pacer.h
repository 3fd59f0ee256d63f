// Keeps a window's frames to the display's rate where vsync does not (off, refused, or ignored as under a virtual
// display). With vsync in effect the swap has already waited a period and a frame is not held further.
#pragma once

#include <cstdint>

namespace fe {

class FramePacer {
public:
    // Called as a frame ends, with the time now and the display's period (in the same ticks): how long to wait
    // before the next frame starts (0: at once).
    uint64_t wait(uint64_t now, uint64_t period) {
        if (!started_ || now >= end_ + period - period / 20) {   // on time or late: the next period starts now
            started_ = true;
            end_ = now;
            return 0;
        }
        // Early: the next period is counted from the end of this one rather than from the wake-up after the
        // wait, so that a sleep's overshoot does not add up and the frames keep to the rate on average.
        end_ += period;
        return end_ - now;
    }
    // The window was away: the frames before say nothing about the next.
    void reset() { started_ = false; }

private:
    bool started_ = false;
    uint64_t end_ = 0;   // when the last frame's period ended, or the frame itself when it ran late
};

}  // namespace fe
