// On a level root: puts the player's rider at the level's start on the level's path and, in modes 2 to 4,
// brings in the pool boat and the two opponents on the same path.
#pragma once
#include "engine/runtime.h"
#include "engine/spline.h"

namespace ride {

class LevelsScripts : public eng::Script {
    ENG_SCRIPT(LevelsScripts)
public:
    eng::Ref<eng::GameObject> Player1, EnemyAI, EnemyAI2, Boat, posture;
    eng::Ref<eng::Transform> levellocation;
    eng::Ref<eng::SplinePath> spline;
    void start() override;
};

}  // namespace ride
