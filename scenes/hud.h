// The look and the places of the in-ride counters and buttons: counters on plates along the top edge (big
// numbers over captions that say what they count), the buttons at the left and right edges within reach of
// the thumbs, so that the middle of the view stays clear.
#pragma once
#include "engine/runtime.h"

namespace scenes::hud {

using eng::vec2;

// Where each in-ride control sits (anchors of the full-screen canvas).
struct Place { vec2 min, max; };
inline constexpr Place kPause{{0.905f, 0.865f}, {0.99f, 0.985f}};
inline constexpr Place kSkate{{0.01f, 0.3f}, {0.14f, 0.43f}};
inline constexpr Place kPose{{0.01f, 0.46f}, {0.14f, 0.58f}};
inline constexpr Place kBoost{{0.84f, 0.3f}, {0.99f, 0.46f}};
inline constexpr Place kLook{{0.86f, 0.49f}, {0.99f, 0.6f}};

// The five counters with their plates and captions under `hud`; the labels keep their names
// ("CoinsText", "HealthText", "RideCoinsText", "BalloonsText", "HurdlesText") directly under it.
struct Counters { eng::Text *coins, *health, *rideCoins, *balloons, *lives; };
Counters counters(eng::Runtime& rt, eng::GameObject& hud);

}  // namespace scenes::hud
