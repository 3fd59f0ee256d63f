/*
 * Camera scripts that aim at a target, hold a shot relative to a rider, or shake. The aiming
 * scripts write the world position or rotation anew on each update from where the target is now.
 * The two shakes instead move the local position around a rest position taken when they are
 * enabled, and share one step function that counts the remaining time down and then puts the
 * camera back.
 */
#include "track/cameras.h"

#include "engine/reflect_impl.h"
#include "engine/spline.h"

namespace track {

namespace {
// One frame of a shake: a random offset inside a sphere of `amount` while time is left, else the rest position.
void shakeStep(eng::Transform& cam, float& left, float amount, float factor, eng::vec3 rest) {
    auto& rt = cam.gameObject().runtime();
    if (left > 0) {
        // The offset is added to the rest position, not to the current one, so the shake cannot
        // drift away. With a factor of 2, a remaining time of 1 is used up in half a second.
        cam.localPosition = rest + rt.random.insideUnitSphere() * amount;
        left -= rt.time.deltaTime * factor;
    } else {
        left = 0;
        // Written on every frame after the shake too, so local moves made by other code do not
        // last while the script runs.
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
    // The distance is taken along world Z whichever way the target faces, and the camera keeps its
    // own height.
    p.z -= distance;
    p.y = y;
    self.setPosition(p);
    self.lookAt(t->position());
}

ENG_REFLECT(Lookatplayer, r) { r.field("player", &Lookatplayer::player); }

void Lookatplayer::update() { transform().lookAt(player->transform.position()); }

ENG_REFLECT(ShotFollows, r) {
    r.field("rider", &ShotFollows::rider).field("offset", &ShotFollows::offset).field("placed", &ShotFollows::placed);
}

namespace {
// The rider's heading on the level: its path's direction where it rides, flattened (a banked or sloping slide
// does not tip the shot).
eng::vec3 headingOf(const eng::GameObject& rider) {
    eng::vec3 f(0, 0, 1);
    if (const auto* follower = rider.get<eng::SplineFollower>(); follower && follower->path())
        f = follower->path()->tangent(float(follower->position()));
    f.y = 0;
    // A vertical path direction flattens to almost nothing and cannot be normalized, so +Z stands
    // in.
    return glm::length(f) > 1e-4f ? glm::normalize(f) : eng::vec3(0, 0, 1);
}
}  // namespace

void ShotFollows::start() { placed = false; }

void ShotFollows::lateUpdate() {
    const eng::vec3 at = rider->transform.position(), f = headingOf(*rider), across(f.z, 0, -f.x);
    if (!placed) {   // after the first frame's scripts, which put the rider at its start
        const eng::vec3 d = transform().position() - at;
        // Stored in the rider's heading frame: across, up, along. An offset of (3, 2, -5) taken
        // while heading +Z becomes (-5, 2, -3) in world axes once the rider heads +X.
        offset = {glm::dot(d, across), d.y, glm::dot(d, f)};
        placed = true;
        return;
    }
    transform().setPosition(at + across * offset.x + eng::vec3(0, offset.y, 0) + f * offset.z);
    transform().lookAt(at);
}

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
    // While the flag is up the time is refilled each frame. shakeend lowers it after 0.1 s, and
    // the 0.6 then runs out, about 0.7 s in all at a factor of 1.
    if (shake) {
        shakeDuration = 0.6f;
        invoke("shakeend", 0.1);
    }
    shakeStep(*camTransform, shakeDuration, shakeAmount, decreaseFactor, originalPos);
}

void CameraShake::duration() { shakeDuration = 0.6f; }

void CameraShake::shakeend() { shake = false; }

}  // namespace track
