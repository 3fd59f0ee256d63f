/*
 * Places the riders when the level starts. The player's object is moved before its follower
 * receives the spline, and the opponents are activated before theirs do.
 */
#include "ride/LevelsScripts.h"

#include "engine/reflect_impl.h"
#include "ride/ride_util.h"
#include "shell/keys.h"

namespace ride {

ENG_REFLECT(LevelsScripts, r) {
    r.field("Player1", &LevelsScripts::Player1)
        .field("EnemyAI", &LevelsScripts::EnemyAI)
        .field("EnemyAI2", &LevelsScripts::EnemyAI2)
        .field("Boat", &LevelsScripts::Boat)
        .field("posture", &LevelsScripts::posture)
        .field("levellocation", &LevelsScripts::levellocation)
        .field("spline", &LevelsScripts::spline);
}

void LevelsScripts::start() {
    Player1->transform.setPosition(levellocation->position());
    Player1->transform.setRotation(levellocation->rotation());
    ride::followerOf(Player1).setPath(&*spline);
    int mode = shell::get(rt(), shell::keys::Mode);
    // In other modes these objects keep the state the scene gave them, and the opponents'
    // followers get no path here.
    if (mode >= 2 && mode <= 4) {
        Boat->setActive(true);
        posture->setActive(true);
        EnemyAI->setActive(true);
        ride::followerOf(EnemyAI).setPath(&*spline);
        EnemyAI2->setActive(true);
        ride::followerOf(EnemyAI2).setPath(&*spline);
    }
}

}  // namespace ride
