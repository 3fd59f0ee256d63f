/*
 * Moves, aims and shakes cameras from per-frame script callbacks. Both shakes hand their time
 * left, strength and saved rest position to shakeStep, which does the moving and counts the time
 * down. Their awake must run before onEnable, because it fills in a missing camTransform whose
 * local position onEnable then saves. CameraShake also starts from a flag shared with the ride
 * code and lowers it by a delayed call.
 */
#include "track/cameras.h"

#include "engine/reflect_impl.h"

namespace track {

namespace {
// One frame of a shake: a random offset inside a sphere of `amount` while time is left, else the rest position.
void shakeStep(eng::Transform& cam, float& left, float amount, float factor, eng::vec3 rest) {
    auto& rt = cam.gameObject().runtime();
    if (left > 0) {
        cam.localPosition = rest + rt.random.insideUnitSphere() * amount;
        left -= rt.time.deltaTime * factor;
    } else {
        left = 0;
        // Written on every idle frame too, so other code cannot move this transform locally while
        // the script runs.
        cam.localPosition = rest;
    }
}
}  // namespace

ENG_REFLECT(smooth, r) {
    r.field("target", &smooth::target).field("distance", &smooth::distance).field("height", &smooth::height);
    r.field("heightDamping", &smooth::heightDamping);
}

void smooth::lateUpdate() {
    eng::Transform* t = target.get();
    if (!t) return;
    auto& self = transform();
    float y = self.position().y;
    eng::vec3 p = t->position();
    // With the target at (0, 2, 50), a distance of 10 and the camera at height 6, the camera goes
    // to (0, 6, 40).
    p.z -= distance;
    p.y = y;
    self.setPosition(p);
    self.lookAt(t->position());
}

ENG_REFLECT(Lookatplayer, r) { r.field("player", &Lookatplayer::player); }

void Lookatplayer::update() { transform().lookAt(player->transform.position()); }

ENG_REFLECT(ShakeCamera, r) {
    r.field("camTransform", &ShakeCamera::camTransform).field("shakeDuration", &ShakeCamera::shakeDuration);
    r.field("shakeAmount", &ShakeCamera::shakeAmount).field("decreaseFactor", &ShakeCamera::decreaseFactor);
    r.field("originalPos", &ShakeCamera::originalPos);
}

void ShakeCamera::awake() {
    if (!camTransform) camTransform = &transform();
}

void ShakeCamera::onEnable() {
    shakeDuration = 1;
    originalPos = camTransform->localPosition;
}

void ShakeCamera::update() { shakeStep(*camTransform, shakeDuration, shakeAmount, decreaseFactor, originalPos); }

ENG_REFLECT(CameraShake, r) {
    r.field("camTransform", &CameraShake::camTransform).field("shakeDuration", &CameraShake::shakeDuration);
    r.field("shakeAmount", &CameraShake::shakeAmount).field("decreaseFactor", &CameraShake::decreaseFactor);
    r.field("originalPos", &CameraShake::originalPos);
    r.op("duration", &CameraShake::duration).op("shakeend", &CameraShake::shakeend);
}

void CameraShake::awake() {
    if (!camTransform) camTransform = &transform();
}

void CameraShake::onEnable() { originalPos = camTransform->localPosition; }

void CameraShake::update() {
    if (shake) {
        // Refilled on each frame while the flag is up, so the countdown really starts once
        // shakeend has lowered it, giving about 0.7 s in all at a decreaseFactor of 1.
        shakeDuration = 0.6f;
        invoke("shakeend", 0.1);
    }
    shakeStep(*camTransform, shakeDuration, shakeAmount, decreaseFactor, originalPos);
}

void CameraShake::duration() { shakeDuration = 0.6f; }

void CameraShake::shakeend() { shake = false; }

}  // namespace track
