// The ride's class-wide flags. Each is one boolean for the whole program: false at start, never reset by a
// scene load, changed only by plain assignments of the scripts that own or read them. The owner classes
// expose them under their own names (touch::fail, sidedownfial::downfail, gamecontroller::slidercheck,
// PlayerController::shake) as references to these.
#pragma once

namespace ride {

struct RideFlags {
    static inline bool touchFail = false;        // touch.fail: the rider's contact volume is off the slide
    static inline bool sideDownFail = false;     // sidedownfial.downfail: the rider toppled onto the slide
    static inline bool sliderCheck = false;      // gamecontroller.slidercheck: the scripted levels' slider may grow
    static inline bool shake = false;            // PlayerController.shake: a hurdle was hit; the camera shakes
    static inline int healthCount = 5;           // GameManagerSlide.HealthCount: remaining health at barriers
};

}  // namespace ride
