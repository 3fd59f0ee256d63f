/*
 * Sets up a race in two stages. start gives each of the three riders a path of its own, places
 * them from a table row chosen by the saved level and hands the view to camera_Anim; levelstartbtn
 * then sets the opponents' speeds and switches to cameramain. Each stage looks the row up anew, so
 * the saved level must stay the same between them.
 */
#include "ride/levelsScript_Race_multi.h"

#include "engine/reflect_impl.h"
#include "ride/ride_util.h"
#include "shell/keys.h"

namespace ride {

ENG_REFLECT(levelsScript_Race_multi, r) {
    r.field("Player1", &levelsScript_Race_multi::Player1)
        .field("multislides", &levelsScript_Race_multi::multislides)
        .field("EnemyAI", &levelsScript_Race_multi::EnemyAI)
        .field("EnemyAI2", &levelsScript_Race_multi::EnemyAI2)
        .field("Spline1", &levelsScript_Race_multi::Spline1)
        .field("Spline2", &levelsScript_Race_multi::Spline2)
        .field("Spline3", &levelsScript_Race_multi::Spline3)
        .field("cameramain", &levelsScript_Race_multi::cameramain)
        .field("camera_Anim", &levelsScript_Race_multi::camera_Anim);
    r.op("levelstartbtn", &levelsScript_Race_multi::levelstartbtn);
}

// Returns null for a level outside 1 to 10, and both callers then leave positions and speeds
// alone. Level 7 gets the seventh row, {0.44, 0.44, 17, 15}.
const RaceStart* raceStartFor(int level) {
    // Levels 1-5 and 6-10 share start points; the second five have faster opponents.
    static const RaceStart table[] = {
        {0.61f, 0.615f, 14, 13}, {0.44f, 0.44f, 15, 13}, {0.25f, 0.25f, 16, 15}, {0.05f, 0.05f, 15, 15},
        {0.0001f, 0.0001f, 16, 16}, {0.61f, 0.615f, 16, 14}, {0.44f, 0.44f, 17, 15}, {0.25f, 0.25f, 18, 16},
        {0.05f, 0.05f, 19, 17}, {0.0001f, 0.0001f, 19, 19},
    };
    if (level < 1 || level > 10) return nullptr;
    return &table[level - 1];
}

void levelsScript_Race_multi::awake() {
    multislides->setActive(true);
    instance = this;
}

void levelsScript_Race_multi::start() {
    ride::followerOf(Player1).setPath(&*Spline1);
    EnemyAI->setActive(true);
    ride::followerOf(EnemyAI).setPath(&*Spline2);
    EnemyAI2->setActive(true);
    ride::followerOf(EnemyAI2).setPath(&*Spline3);

    cameramain->distance = 6;
    cameramain->height = 7.5f;
    cameramain->setEnabled(false);
    camera_Anim->setEnabled(true);

    // Positions are set after setPath, so they apply to the new splines.
    if (const RaceStart* row = raceStartFor(shell::get(rt(), shell::keys::levelModern))) {
        ride::followerOf(Player1).setPosition(row->player);
        ride::followerOf(EnemyAI).setPosition(row->opponents);
        ride::followerOf(EnemyAI2).setPosition(row->opponents);
    }
}

void levelsScript_Race_multi::levelstartbtn() {
    if (const RaceStart* row = raceStartFor(shell::get(rt(), shell::keys::levelModern))) {
        // Only the opponents get a speed from the row; the player's follower is not touched.
        ride::followerOf(EnemyAI).speed = row->enemySpeed;
        ride::followerOf(EnemyAI2).speed = row->enemy2Speed;
    }
    cameramain->setEnabled(true);
    camera_Anim->setEnabled(false);
}

}  // namespace ride
