// Switches on, once when a gameplay scene starts, the analytics object of the mode and level being played
// (Classic, Race, Boat and Dolphin levels 1 to 10).
#pragma once
#include <vector>

#include "engine/runtime.h"
#include "engine/spline.h"

namespace promotion {

class AnalyticsScript : public eng::Script {
    ENG_SCRIPT(AnalyticsScript)
public:
    std::vector<eng::Ref<eng::GameObject>> Levels, LevelsRace, LevelBoat, LevelDolphin;
    void start() override;
};

}  // namespace promotion
