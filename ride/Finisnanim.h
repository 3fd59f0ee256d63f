// The finish fireworks: a row of fire effects switched on two at a time, 0.2 scaled seconds apart.
// The trigger handler is empty and no script starts the sequence.
#pragma once
#include <vector>

#include "engine/runtime.h"
#include "engine/spline.h"

namespace ride {

class Finisnanim : public eng::Script {
    ENG_SCRIPT(Finisnanim)
public:
    std::vector<eng::Ref<eng::GameObject>> FinishFire;   // 18 entries, switched on in pairs
    bool chechk = false;
    void onTriggerEnter(eng::GameObject& other) override {}

private:
    friend struct FinisnanimProbe;   // lets the tests run the sequence
    eng::Task Fireworks();
};

}  // namespace ride
