// The follow camera, the look-at and the two camera shakes.
#include "track/cameras.h"
#include "scenes/track_pieces.h"
#include "track_fixture.h"

using namespace trackfix;

namespace {

// Steps a runtime frame by frame and compares camera transforms with the values expected. The
// follow and look-at tests place a target and read the camera after a step. The Shake tests share
// a rig whose two shake components write the same lens, so no more than one is enabled while a
// test measures. The barrier shake starts when its component is enabled, the hurdle shake through
// a static flag. The last test runs both together on the chase camera.
TEST_F(World, FollowCameraKeepsItsHeightBehindTheTargetAlongWorldZ) {
    GameObject *cam = nullptr, *target = nullptr;
    track::smooth* s = nullptr;
    rt.build([&] {
        target = &obj("Target");
        cam = &obj("Camera");
        cam->transform.setPosition({0, 7, -3});
        s = &cam->add<track::smooth>();
    });
    rt.step();
    EXPECT_EQ(cam->transform.position(), vec3(0, 7, -3));   // no target: nothing
    s->target = &target->transform;
    target->transform.setRotation(eng::eulerToQuat({0, 90, 0}));   // facing +X: the offset stays on world Z
    for (float x : {0.0f, 3.0f, -5.0f}) {
        target->transform.setPosition({x, 1, 20});
        rt.step();
        vec3 p = cam->transform.position();
        EXPECT_NEAR(p.x, x, 1e-4f);
        EXPECT_NEAR(p.y, 7, 1e-4f);
        // The target stands at z 20, so 20 - 10 = 10: the camera trails by a fixed 10 units,
        // whatever its starting z of -3. One step must get it there, even for the jump from x 3 to
        // x -5.
        EXPECT_NEAR(p.z, 10, 1e-4f);
        vec3 toTarget = glm::normalize(target->transform.position() - p);
        // Both vectors have unit length, so a dot product above 0.9999 means the camera aims
        // within about 0.8 degrees of the target.
        EXPECT_GT(glm::dot(cam->transform.forward(), toTarget), 0.9999f);
    }
}

TEST_F(World, LookAtFacesThePlayer) {
    GameObject *player = nullptr, *looker = nullptr;
    rt.build([&] {
        player = &obj("Player");
        player->transform.setPosition({10, 0, 0});
        looker = &obj("Looker");
        looker->add<track::Lookatplayer>().player = player;
    });
    rt.step();
    EXPECT_GT(looker->transform.forward().x, 0.9999f);
}

struct Shake : World {
    GameObject *rig = nullptr, *lens = nullptr;
    track::ShakeCamera* barrier = nullptr;
    track::CameraShake* hurdle = nullptr;
    // The rest position is not the origin, so a shake that settled on zero instead of the stored
    // position would leave an offset of 0.5.
    const vec3 rest{0, 0.5f, 0};
    void SetUp() override {
        rt.build([&] {
            rig = &obj("Rig");
            lens = &obj("Lens", rig);
            lens->transform.localPosition = rest;
            barrier = &rig->add<track::ShakeCamera>();
            barrier->camTransform = &lens->transform;
            barrier->setEnabled(false);
            hurdle = &rig->add<track::CameraShake>();
            hurdle->camTransform = &lens->transform;
            hurdle->shakeAmount = 0.3f;
        });
        rt.step();
    }
    float offset() const { return glm::length(lens->transform.localPosition - rest); }
    // Seconds until the lens is back at rest, watching at most `limit` seconds; the largest offset seen.
    std::pair<double, float> watch(double limit) {
        double t0 = rt.time.time;
        float most = 0;
        while (rt.time.time - t0 < limit) {
            rt.step();
            // The comparison is exact because a finished shake puts the stored position back
            // unchanged. It follows the step because the lens already rests when watch begins and
            // would end the loop at once.
            if (offset() == 0) return {rt.time.time - t0, most};
            most = std::max(most, offset());
        }
        return {limit, most};
    }
};

TEST_F(Shake, BarrierShakeLastsOneSecondWithinItsAmount) {
    // With both enabled, the hurdle shake could also write the lens, and the measured offsets
    // would not belong to the barrier shake alone.
    hurdle->setEnabled(false);
    barrier->setEnabled(true);
    auto [took, most] = watch(3);
    EXPECT_NEAR(took, 1.0, 0.05);
    EXPECT_GT(most, 0.0f);
    EXPECT_LE(most, 0.2f + 1e-5f);
    EXPECT_EQ(barrier->shakeDuration, 0.0f);
}

TEST_F(Shake, AtTimeScaleZeroTheShakeJittersButDoesNotRunDown) {
    hurdle->setEnabled(false);
    barrier->setEnabled(true);
    rt.setTimeScale(0);
    vec3 last = lens->transform.localPosition;
    int moved = 0;
    for (int i = 0; i < 30; ++i) {
        rt.step();
        moved += lens->transform.localPosition != last;
        last = lens->transform.localPosition;
    }
    EXPECT_GT(moved, 25);
    EXPECT_EQ(barrier->shakeDuration, 1.0f);
}

TEST_F(Shake, DisablingMidShakeFreezesAndReEnablingRestartsFromThere) {
    hurdle->setEnabled(false);
    barrier->setEnabled(true);
    run(0.5);
    barrier->setEnabled(false);
    vec3 held = lens->transform.localPosition;
    // Without a displacement at this moment the freeze checks below would prove nothing.
    ASSERT_NE(held, rest);
    run(0.5);
    EXPECT_EQ(lens->transform.localPosition, held);
    barrier->setEnabled(true);
    EXPECT_EQ(barrier->shakeDuration, 1.0f);
    // Enabling stores the current local position as the new base, so the shake settles at the
    // displaced spot and not at the original rest.
    EXPECT_EQ(barrier->originalPos, held);
    run(1.1);
    EXPECT_EQ(lens->transform.localPosition, held);
}

TEST_F(Shake, HurdleShakeHoldsWhileTheFlagIsUpThenRunsDown) {
    struct Case { const char* name; double second; } cases[] = {{"one hurdle", -1}, {"two hurdles 0.05 s apart", 0.05}};
    for (auto k : cases) {
        SCOPED_TRACE(k.name);
        track::CameraShake::shake = true;   // what the rider does at a hurdle
        double t0 = rt.time.time, flagDown = -1;
        bool second = k.second < 0;
        while (rt.time.time - t0 < 2) {
            rt.step();
            if (!second && rt.time.time - t0 >= k.second) track::CameraShake::shake = second = true;
            // Only the first lowering is kept. A second raise at 0.05 s must not postpone it to
            // 0.15 s, which the 0.1 s check below would catch.
            if (flagDown < 0 && !track::CameraShake::shake) flagDown = rt.time.time - t0;
            if (offset() == 0 && flagDown > 0) break;
        }
        EXPECT_NEAR(flagDown, 0.1, 0.02);               // the first "shakeend" lowers it for both
        EXPECT_NEAR(rt.time.time - t0, 0.7, 0.04);      // 0.1 s held at 0.6, then 0.6 s of run-down
    }
}

TEST_F(Shake, HurdleShakeWithNoAmountHoldsTheRestPosition) {
    hurdle->shakeAmount = 0;
    track::CameraShake::shake = true;
    for (int i = 0; i < 30; ++i) {
        rt.step();
        EXPECT_EQ(lens->transform.localPosition, rest);
    }
}

TEST_F(World, ShakeShowsOnTheChaseCameraAndTheHurdleShakeCanBeRemovedByName) {
    Course c;
    scenes::pieces::CameraRig rig;
    rt.build([&] {
        c = makeCourse(rt);
        rig = scenes::pieces::chaseCamera(*c.root, *c.rider);
    });
    c.follower->speed = 11;
    rt.step();
    // The chase camera places the rig; each shake moves its own part inside it, and neither undoes the other.
    rig.barrierShake->setEnabled(true);
    track::CameraShake::shake = true;
    int lens = 0, mount = 0;
    for (int i = 0; i < 30; ++i) {
        rt.step();
        lens += rig.lens->transform.localPosition != vec3(0.0f);
        mount += rig.mount->transform.localPosition != vec3(0.0f);
    }
    // Thirty steps last 0.5 s, shorter than the 0.7 s hurdle shake and the 1 s barrier shake, so
    // each part must be displaced after every step.
    EXPECT_EQ(lens, 30);
    EXPECT_EQ(mount, 30);
    EXPECT_TRUE(rig.main->removeComponent("CameraShake"));
    rt.step();
    EXPECT_EQ(rig.main->getByName("CameraShake"), nullptr);
}

}  // namespace
