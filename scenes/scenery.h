// The park around a level's slides: one scene object whose "park" mesh the front end draws as the ground,
// paths, pools, towers, palms, hills, sea and clouds around every slide in view. It has no collider and no
// script: it changes nothing in the ride.
#pragma once
#include "engine/runtime.h"
#include "scenes/level_file.h"

namespace scenes {

// Adds the park of `data`'s "scenery" under a level root.
eng::GameObject& addPark(eng::Runtime& rt, eng::GameObject& levelRoot, const LevelData& data);

}  // namespace scenes
