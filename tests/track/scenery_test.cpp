// Spinners turn per frame or per second; water textures scroll from the clock.
#include <functional>

#include "track/scenery.h"
#include "track_fixture.h"

using namespace trackfix;

namespace {

// Whether two rotations are the same turn.
bool sameTurn(eng::quat a, eng::quat b) { return std::fabs(glm::dot(a, b)) > 1 - 1e-5f; }
eng::quat turn(vec3 axis, float degrees) { return glm::angleAxis(glm::radians(degrees), axis); }

// A spinner uses either a per-frame or a per-second rate and leaves the other at 0, so one formula
// covers both kinds.
struct Spin {
    const char* name;
    std::function<void(GameObject&)> add;
    vec3 axis;
    float perFrame;    // degrees each frame, whatever its length
    float perSecond;   // degrees per scaled second
};

TEST(Scenery, PerFrameTurnsKeepGoingAtTimeScaleZeroPerSecondTurnsStop) {
    const vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    const Spin spins[] = {
        {"coinrotate", [](GameObject& o) { o.add<track::coinrotate>(); }, Y, 10, 0},
        {"rotate", [](GameObject& o) { o.add<track::rotate>(); }, Z, 3, 0},
        {"RotateCheckpoint", [](GameObject& o) { o.add<track::RotateCheckpoint>().rotateY = true; }, Y, 2, 0},
        {"RotateYAxis", [](GameObject& o) { o.add<track::RotateYAxis>(); }, Y, 0, -70},
        {"rotatefan", [](GameObject& o) { o.add<track::rotatefan>(); }, X, 0, 300},
        {"checkPointRotate", [](GameObject& o) { o.add<track::checkPointRotate>(); }, Z, 0, 100},
        {"check_rotate", [](GameObject& o) { o.add<track::check_rotate>(); }, Z, 0, 30},
        {"Rotator", [](GameObject& o) { auto& r = o.add<track::Rotator>(); r.ForwardZ = true; }, Z, 0, 5},
    };
    // The first run stops time. The other two both last 1 s but differ in frames, so a per-frame
    // turn gives two results and a per-second turn one: coinrotate reaches 600 and 300 degrees,
    // rotatefan 300 in both.
    struct Run { float scale; int fps; int frames; } runs[] = {{0, 60, 30}, {1, 60, 60}, {1, 30, 30}};
    for (auto& run : runs) {
        for (auto& s : spins) {
            SCOPED_TRACE(std::string(s.name) + " at scale " + std::to_string(run.scale) + ", " +
                         std::to_string(run.fps) + " fps");
            eng::Runtime rt;
            rt.fixedDt = 1.0f / float(run.fps);
            GameObject* o = nullptr;
            rt.build([&] {
                o = &rt.create("Prop");
                s.add(*o);
            });
            rt.setTimeScale(run.scale);
            for (int i = 0; i < run.frames; ++i) rt.step();
            float seconds = run.scale * float(run.frames) / float(run.fps);
            // At scale 0 the second term vanishes: 30 frames turn rotate by 90 degrees and leave
            // rotatefan at 0.
            float expected = s.perFrame * float(run.frames) + s.perSecond * seconds;
            // Rotations are compared, not angles, so whole turns drop out: 600 degrees equals 240.
            // A quaternion and its negative are the same rotation, hence the absolute dot product
            // in sameTurn, which accepts about half a degree.
            EXPECT_TRUE(sameTurn(o->transform.localRotation, turn(s.axis, expected)))
                << "expected " << expected << " degrees";
        }
    }
}

TEST(Scenery, OpposingFlagsCancelAndOnlyTheFirstCheckpointAxisCounts) {
    eng::Runtime rt;
    GameObject *both = nullptr, *first = nullptr;
    rt.build([&] {
        both = &rt.create("Both");
        auto& r = both->add<track::Rotator>();
        // Equal turns in opposite directions cancel and leave the identity rotation.
        r.ForwardY = r.ReverseY = true;
        first = &rt.create("First");
        auto& c = first->add<track::RotateCheckpoint>();
        c.rotateX = c.rotateZ = true;
    });
    for (int i = 0; i < 30; ++i) rt.step();
    EXPECT_TRUE(sameTurn(both->transform.localRotation, eng::quat(1, 0, 0, 0)));
    // 30 frames at 2 degrees make 60 about X; the Z flag is ignored because X is also set.
    EXPECT_TRUE(sameTurn(first->transform.localRotation, turn({1, 0, 0}, 60)));
}

TEST(Scenery, WaterScrollsBothWaysFromTheClockAndStopsWithTime) {
    eng::Runtime rt;
    eng::MeshRenderer *fwd = nullptr, *back = nullptr;
    rt.build([&] {
        GameObject& a = rt.create("A");
        fwd = &a.add<eng::MeshRenderer>();
        a.add<track::MovingTextureReverse>().speed = 0.5f;
        GameObject& b = rt.create("B");
        back = &b.add<eng::MeshRenderer>();
        b.add<track::MovingTextures_2>().speed = 0.5f;
    });
    for (int i = 0; i < 120; ++i) rt.step();
    EXPECT_NEAR(fwd->textureOffset.x, 1.0f, 1e-3f);   // 2 s x 0.5
    EXPECT_NEAR(back->textureOffset.x, -1.0f, 1e-3f);
    EXPECT_EQ(fwd->textureOffset.y, 0.0f);
    // With the clock stopped at 2 s the offset must stay at 2 x 0.5 = 1, however many frames pass.
    rt.setTimeScale(0);
    for (int i = 0; i < 60; ++i) rt.step();
    EXPECT_NEAR(fwd->textureOffset.x, 1.0f, 1e-3f);
    fwd->textureOffset = {};   // set absolutely from the clock each frame, not accumulated
    rt.step();
    // Restored in one step although no time has passed; adding up frame deltas would have left 0
    // here.
    EXPECT_NEAR(fwd->textureOffset.x, 1.0f, 1e-3f);
}

}  // namespace
