/*
 * Spins scenery objects and slides water textures, with one short update per script built on the
 * shared helpers turn and scroll. The scripts keep no running state of their own: a spin
 * accumulates in the object's transform, while a texture offset is worked out afresh from the game
 * clock.
 */
#include "track/scenery.h"

#include "engine/reflect_impl.h"
#include "track/track_util.h"

namespace track {

namespace {
using eng::vec3;
float dt(const eng::Component& c) { return c.gameObject().runtime().time.deltaTime; }
void turn(eng::Component& c, vec3 deg) { c.transform().rotate(deg); }
void scroll(eng::Component& c, float u) { eng::componentOn<eng::MeshRenderer>(c.gameObject()).setTextureOffset(eng::vec2(u, 0)); }
}  // namespace

ENG_REFLECT(Rotator, r) {
    r.field("speed", &Rotator::speed).field("ForwardX", &Rotator::ForwardX).field("ForwardY", &Rotator::ForwardY);
    r.field("ForwardZ", &Rotator::ForwardZ).field("ReverseX", &Rotator::ReverseX).field("ReverseY", &Rotator::ReverseY);
    r.field("ReverseZ", &Rotator::ReverseZ);
}

// The six flags are independent, so Forward and Reverse on one axis cancel out. With speed 5 and a
// frame of 0.02 s, each set flag turns the object by 0.1 degrees.
void Rotator::update() {
    float a = speed * dt(*this);
    if (ForwardX) turn(*this, {a, 0, 0});
    if (ForwardY) turn(*this, {0, a, 0});
    if (ForwardZ) turn(*this, {0, 0, a});
    if (ReverseX) turn(*this, {-a, 0, 0});
    if (ReverseY) turn(*this, {0, -a, 0});
    if (ReverseZ) turn(*this, {0, 0, -a});
}

ENG_REFLECT(RotateCheckpoint, r) {
    r.field("rotateSpeed", &RotateCheckpoint::rotateSpeed).field("rotateX", &RotateCheckpoint::rotateX);
    r.field("rotateY", &RotateCheckpoint::rotateY).field("rotateZ", &RotateCheckpoint::rotateZ);
}

// No frame time enters here, so the spin depends on the frame rate: the default of 2 gives 120
// degrees per second at 60 frames per second.
void RotateCheckpoint::update() {
    if (rotateX) turn(*this, {rotateSpeed, 0, 0});
    else if (rotateY) turn(*this, {0, rotateSpeed, 0});
    else if (rotateZ) turn(*this, {0, 0, rotateSpeed});
}

ENG_REFLECT(MovingTextureReverse, r) { r.field("speed", &MovingTextureReverse::speed); }
// The offset is set, not added to, so it cannot drift: at 30 s with speed 0.1 it is 3.
void MovingTextureReverse::update() { scroll(*this, float(rt().time.time) * speed); }

ENG_REFLECT(MovingTextures_2, r) { r.field("speed", &MovingTextures_2::speed); }
void MovingTextures_2::update() { scroll(*this, -(float(rt().time.time) * speed)); }

ENG_REFLECT(RotateYAxis, r) {}
void RotateYAxis::update() { turn(*this, {0, -70 * dt(*this), 0}); }

ENG_REFLECT(rotatefan, r) {}
void rotatefan::update() { turn(*this, {300 * dt(*this), 0, 0}); }

ENG_REFLECT(checkPointRotate, r) {}
void checkPointRotate::update() { turn(*this, {0, 0, 100 * dt(*this)}); }

ENG_REFLECT(check_rotate, r) {}
void check_rotate::update() { turn(*this, {0, 0, 30 * dt(*this)}); }

ENG_REFLECT(rotate, r) {}
void rotate::update() { turn(*this, {0, 0, 3}); }

ENG_REFLECT(coinrotate, r) {}
void coinrotate::update() { turn(*this, {0, 10, 0}); }

ENG_REFLECT(MovingTextures, r) {}

}  // namespace track
