// The game's own camera scripts around the chase camera: a follow camera, a look-at, and two shakes.
// A shake moves camTransform's local position around originalPos. On the chase camera's object, point
// camTransform at a child that carries the Camera: the chase camera places its object after every frame, and
// the shake moves the lens inside it, so the shake shows for its whole duration.
#pragma once

#include "engine/runtime.h"
#include "ride/ride_flags.h"

namespace track {

// Follows its target at `distance` behind it along world Z, keeping its own height, facing the target.
class smooth : public eng::Script {
    ENG_SCRIPT(smooth)
public:
    eng::Ref<eng::Transform> target;
    float distance = 10;
    float height = 5;          // not used by the follow
    float heightDamping = 2;   // not used by the follow
    void lateUpdate() override;
};

// Turns its object to face the player every frame.
class Lookatplayer : public eng::Script {
    ENG_SCRIPT(Lookatplayer)
public:
    eng::Ref<eng::GameObject> player;
    void update() override;
};

// Keeps a shot of the rider as the ride moves it: from where the shot stands at the start, it goes along with
// the rider at the same distance behind, beside and above it (turning as the rider's path turns) and faces it,
// so that a wide opening shot still shows the rider once the ride has begun.
class ShotFollows : public eng::Script {
    ENG_SCRIPT(ShotFollows)
public:
    eng::Ref<eng::GameObject> rider;   // carries the spline follower
    eng::vec3 offset{0.0f};            // across, up and along the rider's heading
    bool placed = false;               // the offset has been taken
    void start() override;
    void lateUpdate() override;
};

// Shakes for 1 s each time it is enabled (a barrier hit enables it).
class ShakeCamera : public eng::Script {
    ENG_SCRIPT(ShakeCamera)
public:
    eng::Ref<eng::Transform> camTransform;   // own transform when unset at creation
    float shakeDuration = 1;
    float shakeAmount = 0.2f;
    float decreaseFactor = 1;
    eng::vec3 originalPos{0.0f};
    void awake() override;
    void onEnable() override;
    void update() override;
};

// Shakes while the rider's hurdle flag is up and 0.6 s after; clears the flag 0.1 s after it rose.
class CameraShake : public eng::Script {
    ENG_SCRIPT(CameraShake)
public:
    static inline bool& shake = ride::RideFlags::shake;   // PlayerController.shake
    eng::Ref<eng::Transform> camTransform;
    float shakeDuration = 0;
    float shakeAmount = 0;
    float decreaseFactor = 1;
    eng::vec3 originalPos{0.0f};
    void awake() override;
    void onEnable() override;
    void update() override;
    void duration();   // shakeDuration = 0.6
    void shakeend();   // lowers the rider's shake flag
};

}  // namespace track
