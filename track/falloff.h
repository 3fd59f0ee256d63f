// Falling off the slide. `touch` sits on the rider's contact volume, which overlaps the objects tagged "slide"
// while the rider is on the slide; `sidedownfial` sits on a volume that meets them only when the rider lies on
// its side or upside down. Off the slide for 2 s (1 s once the rider has toppled) shows the lose banner,
// and 3.1 s later the fail panel with the game frozen.
#pragma once
#include <cstdint>

#include "engine/runtime.h"
#include "ride/ride_flags.h"

namespace track {

class sidedownfial : public eng::Script {
    ENG_SCRIPT(sidedownfial)
public:
    static inline bool& downfail = ride::RideFlags::sideDownFail;   // the rider has toppled onto the slide
    void onTriggerEnter(eng::GameObject& other) override;
};

class touch : public eng::Script {
    ENG_SCRIPT(touch)
public:
    static inline bool& fail = ride::RideFlags::touchFail;   // the contact volume is off the slide
    eng::Ref<eng::GameObject> FailPanel;
    eng::Ref<eng::GameObject> losepnl;
    eng::Ref<eng::GameObject> GamePlayButtons;
    eng::Ref<eng::GameObject> watereffect;   // shown exactly while the rider is on the slide
    eng::Ref<eng::GameObject> downcube;

    void start() override;
    void update() override;
    void onTriggerEnter(eng::GameObject& other) override;
    void onTriggerStay(eng::GameObject& other) override;
    void onTriggerExit(eng::GameObject& other) override;
    void levelfail();
    void Failed();

private:
    uint64_t slideFrame_ = UINT64_MAX;   // last frame in which a "slide" object was inside the volume
    bool failShown_ = false;             // Failed has shown the fail panel
};

}  // namespace track
