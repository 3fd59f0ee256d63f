// The look and the places of the in-ride counters and buttons: counters on two small plates in the top corners
// (numbers over captions that say what they count), the buttons at the left and right edges within reach of
// the thumbs, so that the middle third of the view stays clear.
#pragma once
#include "engine/runtime.h"

namespace scenes::hud {

using eng::vec2;

// Where each in-ride control sits (anchors of the full-screen canvas).
struct Place { vec2 min, max; };
inline constexpr Place kPause{{0.905f, 0.865f}, {0.99f, 0.985f}};
// The side buttons all sit about the middle of the height, so that on a taller screen each pair keeps together.
inline constexpr Place kSkate{{0.01f, 0.34f}, {0.14f, 0.47f}};
inline constexpr Place kPose{{0.01f, 0.5f}, {0.14f, 0.62f}};
inline constexpr Place kBoost{{0.84f, 0.34f}, {0.99f, 0.5f}};
inline constexpr Place kLook{{0.86f, 0.53f}, {0.99f, 0.64f}};
inline constexpr Place kPickups{{0.01f, 0.89f}, {0.315f, 0.985f}};    // the coins and balloons taken
inline constexpr Place kRider{{0.685f, 0.89f}, {0.895f, 0.985f}};     // health and lives
inline constexpr Place kProgress{{0.015f, 0.855f}, {0.31f, 0.875f}};  // how far along the course, under the coins

// The five counters with their plates and captions under `hud`; the labels keep their names
// ("CoinsText", "HealthText", "RideCoinsText", "BalloonsText", "HurdlesText") directly under it.
struct Counters { eng::Text *coins, *health, *rideCoins, *balloons, *lives; };
Counters counters(eng::Runtime& rt, eng::GameObject& hud);

}  // namespace scenes::hud
