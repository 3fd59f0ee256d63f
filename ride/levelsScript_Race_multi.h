// On a Modern race level: the player and two opponents ride three paths side by side. Places all three at the
// level's start point, runs the intro camera until the start button, then gives the opponents their speeds.
#pragma once
#include "engine/runtime.h"
#include "engine/spline.h"

namespace ride {

struct RaceStart {
    float player, opponents;
    float enemySpeed, enemy2Speed;
};
// The start row of a Modern level (1..10), or null.
const RaceStart* raceStartFor(int levelModern);

class levelsScript_Race_multi : public eng::Script {
    ENG_SCRIPT(levelsScript_Race_multi)
public:
    static inline eng::Ref<levelsScript_Race_multi> instance;   // the race of the current scene

    eng::Ref<eng::GameObject> Player1, multislides, EnemyAI, EnemyAI2;
    eng::Ref<eng::SplinePath> Spline1, Spline2, Spline3;
    eng::Ref<eng::ChaseCamera> cameramain;
    eng::Ref<eng::Camera> camera_Anim;

    void awake() override;
    void start() override;
    void levelstartbtn();
};

}  // namespace ride
