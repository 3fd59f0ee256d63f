// The button lean, the control choice, button steering across the slide and the point walker.
#include <algorithm>

#include "track/steering.h"
#include "track_fixture.h"

using namespace trackfix;
using track::rotationplayer;
using track::WallHold;

namespace {

// Shortest way round the circle between two angles, from 0 to 180. The remainder alone can be the
// long way: 359 and 1 differ by 358, so the smaller of 358 and 2 is returned.
float circularGap(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

// The script sits on the rider but turns the child model through Player, so setAngle poses the
// model and the tests read the result through leanAngle().
struct Lean : World {
    rotationplayer* lean = nullptr;
    GameObject* model = nullptr;
    void SetUp() override {
        rt.build([&] {
            GameObject& rider = obj("Rider");
            model = &obj("Model", &rider);
            lean = &rider.add<rotationplayer>();
            lean->Player = model;
        });
    }
    void setAngle(float z) { model->transform.setLocalEulerAngles({0, 0, z}); }
};

enum class Hold { None, Left, Right, Both };

struct LeanCase {
    const char* name;
    float from;          // starting lean angle
    Hold hold;           // held for holdSeconds, then released
    double holdSeconds;
    double afterSeconds; // with nothing held
    float at, within;    // where the lean ends, give or take (degrees, across 0 where needed)
    // Latch value expected after the release phase. The both-held row checks the latch before the
    // release instead, so this field is not read there.
    bool testing;
};

TEST_F(Lean, FollowsTheTwoStepRule) {
    // The rows check ranges, not exact stops: 297.5 within 2.5 accepts 295 to 300, and 358.7
    // within 1.2 accepts 357.5 to 359.9, just short of a full turn.
    const LeanCase cases[] = {
        {"left from rest ends in the left window", 0, Hold::Left, 3, 0, 297.5f, 2.5f, false},
        {"right from rest ends in the right window", 0, Hold::Right, 3, 0, 62.5f, 2.5f, true},
        {"right while leaned left rolls through 0", 300, Hold::Right, 3, 0, 62.5f, 2.5f, true},
        {"released at 320 rolls back right to about 359", 320, Hold::None, 0, 3, 358.7f, 1.2f, false},
        {"released right rolls back left through 0 to about 359", 0, Hold::Right, 3, 3, 358.7f, 1.2f, false},
        {"short right press latches testing and returns past 0", 0, Hold::Right, 0.3, 3, 358.7f, 1.2f, false},
        {"at rest near 0 the two returns cancel", 10, Hold::None, 0, 2, 10, 0.5f, false},
        {"both held: the right rule undoes the left one each frame", 0, Hold::Both, 3, 0, 0, 0.5f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one rider, so a flag or latch left by the previous row would change how
        // this one starts.
        lean->leftturn = lean->rightturn = lean->testing = false;
        setAngle(c.from);
        if (c.hold == Hold::Left || c.hold == Hold::Both) lean->left_Down();
        if (c.hold == Hold::Right || c.hold == Hold::Both) lean->right_Down();
        run(c.holdSeconds);
        if (c.hold == Hold::Both) { EXPECT_TRUE(lean->testing); }
        lean->left_up();
        lean->right_up();
        // With afterSeconds at 0 no frame runs here, so the release has had no effect yet and the
        // row sees the lean as it was while held. That is why the right-hand rows still expect the
        // latch to be set.
        run(c.afterSeconds);
        // A plain difference would fail near upright, where 359.8 and 0 are only 0.2 degrees
        // apart.
        EXPECT_LE(circularGap(lean->leanAngle(), c.at), c.within) << lean->leanAngle();
        if (c.hold != Hold::Both) { EXPECT_EQ(lean->testing, c.testing); }
    }
}

TEST_F(Lean, TestingLatchHoldsUntilTheLeanIsBack) {
    setAngle(0);
    lean->right_Down();
    run(0.3);   // about 24 degrees, short of the window
    lean->right_up();
    rt.step();
    EXPECT_TRUE(lean->testing);
    // With the latch set the rider rolls back left at 50 per second, through 0 ...
    float before = lean->leanAngle();
    rt.step();
    // One frame at 50 per second is about 0.83 degrees. Plain subtraction works because the lean
    // is still above 20 degrees here and cannot wrap within this frame.
    EXPECT_NEAR(before - lean->leanAngle(), 50.0f / 60.0f, 0.01f);
    run(1.0);
    // A value above 300 means the lean has gone through 0 and wrapped: 24 degrees at 50 per second
    // take about half a second.
    EXPECT_GT(lean->leanAngle(), 300.0f);
    // ... and clears it on the first frame with the angle in [65, 359].
    run(1.0);
    EXPECT_FALSE(lean->testing);
    EXPECT_LT(circularGap(lean->leanAngle(), 359.0f), 1.5f);
}

TEST_F(Lean, StandsStillAtTimeScaleZero) {
    setAngle(10);
    // Frames still run at scale 0, so a turn that ignored game time would show up. From 10 degrees
    // either button would normally move the lean far away, and both are tried in turn.
    rt.setTimeScale(0);
    lean->left_Down();
    run(1.0);
    EXPECT_NEAR(lean->leanAngle(), 10.0f, 1e-3f);
    lean->left_up();
    lean->right_Down();
    run(1.0);
    EXPECT_NEAR(lean->leanAngle(), 10.0f, 1e-3f);
}

TEST_F(World, ButtonsSteerTheRiderAcrossTheSlideUnlessTiltSteers) {
    Course c;
    rotationplayer* lean = nullptr;
    eng::VehicleController* vc = nullptr;
    rt.build([&] {
        c = makeCourse(rt);
        vc = &c.rider->add<eng::VehicleController>();
        lean = &c.rider->add<rotationplayer>();
        lean->Player = c.model;
        lean->vehicle = vc;
    });
    c.follower->speed = 10;
    rt.step();
    lean->right_Down();
    run(1.0);
    EXPECT_NEAR(c.follower->offset.x, vc->sideSpeed, 0.1f);   // one second to the right at full steer
    lean->left_Down();                                         // both held: no sideways move
    // No frame runs between the press and this check, so the button handler itself must update
    // steer. The same holds for the two releases below.
    EXPECT_EQ(vc->steer, 0.0f);
    lean->right_up();
    // Releasing one of two held buttons hands the steering to the other at once, without a new
    // press.
    EXPECT_EQ(vc->steer, -1.0f);
    run(1.0);
    // One second to the left at full steer undoes the earlier second to the right, which brings
    // the offset back to 0.
    EXPECT_NEAR(c.follower->offset.x, 0.0f, 0.1f);
    lean->left_up();
    EXPECT_EQ(vc->steer, 0.0f);
    vc->steerByTilt = true;   // tilt steering: the buttons only lean
    lean->right_Down();
    run(1.0);
    EXPECT_NEAR(c.follower->offset.x, 0.0f, 0.1f);
    // Shows that the rider did travel along the course, so the zero offset is not that of a
    // follower that never moved.
    EXPECT_GT(c.follower->position(), 0.0);
}

TEST_F(World, ControlChoiceSetsTiltSteeringAndReleasesTime) {
    for (int value : {1, 0}) {
        SCOPED_TRACE(value);
        GameObject *popup = nullptr, *panel = nullptr, *left = nullptr, *right = nullptr;
        eng::VehicleController* vc = nullptr;
        track::controlbutton* cb = nullptr;
        rt.build([&] {
            GameObject& rider = obj("Rider");
            vc = &rider.add<eng::VehicleController>();
            // Starts from the opposite of the expected setting, so the later check passes only if
            // the choice really writes it: value 1 starts with tilt off, value 0 with tilt on.
            vc->steerByTilt = value == 0;
            popup = &obj("Popup");
            panel = &panelObj("Buttons");
            left = &obj("Left", panel);
            right = &obj("Right", panel);
            cb = &popup->add<track::controlbutton>();
            cb->popup = popup;
            cb->player = {rider};
            cb->gameplaybtns = {*panel, *left, *right};
        });
        rt.setTimeScale(0);
        // Calling by name also covers the registration of the operation and the passing of its
        // integer argument.
        ASSERT_TRUE(rt.callOp(*cb, "Select_control", {eng::ArgKind::Int, value, {}}));
        EXPECT_FALSE(popup->activeSelf());
        EXPECT_TRUE(panel->activeSelf());
        EXPECT_EQ(vc->steerByTilt, value == 1);
        // Choice 1 hides the two buttons themselves while their parent panel stays on. activeSelf
        // reads each object's own switch, so the parent's state does not affect the result.
        EXPECT_EQ(left->activeSelf(), value != 1);
        EXPECT_EQ(right->activeSelf(), value != 1);
        EXPECT_EQ(rt.time.timeScale, 1.0f);
    }
}

TEST_F(World, CameraPanelShowsItselfAndTheButtonsOfChoiceOne) {
    GameObject *cam = nullptr, *popups = nullptr, *b0 = nullptr, *b1 = nullptr, *holder = nullptr;
    track::CAMERACHAL* panel = nullptr;
    rt.build([&] {
        cam = &panelObj("SpecialCamera");
        popups = &panelObj("Popups");
        b0 = &panelObj("B0");
        b1 = &panelObj("B1");
        holder = &panelObj("Holder");
        panel = &holder->add<track::CAMERACHAL>();
        panel->camera_ = cam;
        panel->popups = popups;
        panel->buttons = {*b0, *b1};
    });
    // No frame runs before the checks, so the camera and popups must come up during the activation
    // itself.
    holder->setActive(true);
    EXPECT_TRUE(cam->activeSelf());
    EXPECT_TRUE(popups->activeSelf());
    rt.setTimeScale(0.5f);
    panel->Select_control(1);
    EXPECT_FALSE(popups->activeSelf());
    EXPECT_TRUE(b0->activeSelf() && b1->activeSelf());
    // Unlike controlbutton, this panel's choice leaves the time scale alone. Starting from 0.5
    // makes a reset to 1 visible.
    EXPECT_EQ(rt.time.timeScale, 0.5f);
}

TEST_F(World, PointWalkerReachesAPointAndHeadsForTheNextInOneFrame) {
    GameObject* walker = nullptr;
    track::charactermove* mv = nullptr;
    rt.build([&] {
        GameObject& p0 = obj("P0");
        p0.transform.setPosition({1, 0, 0});
        GameObject& p1 = obj("P1");
        p1.transform.setPosition({20, 0, 10});
        walker = &obj("Walker");
        mv = &walker->add<track::charactermove>();
        mv->point = {p0, p1};
    });
    // The first point is 1 unit from the walker's start and already counts as reached, so this
    // single frame has to log, advance the index, turn and move.
    rt.step();
    EXPECT_EQ(rt.log.take(), std::vector<std::string>{"Reach"});
    EXPECT_EQ(mv->p, 1);
    eng::vec3 f = walker->transform.forward();
    // The direction from the origin to (20, 0, 10) has a z part of about 0.45, while the direction
    // to the first point has none.
    EXPECT_GT(f.z, 0.3f);                                            // facing the second point
    // One frame at 4 units per second. The z position stays at 0 although the walker faces partly
    // along Z, so movement does not follow the facing.
    EXPECT_NEAR(walker->transform.position().x, 4.0f / 60.0f, 1e-4f); // moving along world X
    EXPECT_NEAR(walker->transform.position().z, 0.0f, 1e-5f);
}

}  // namespace

namespace {

TEST_F(World, KeyboardMoverHopsOnTheKeyPressAndBoostPushesItForward) {
    GameObject *raft = nullptr, *boost = nullptr;
    track::controller* mover = nullptr;
    rt.build([&] {
        raft = &obj("Raft");
        raft->add<eng::Rigidbody>().useGravity = false;
        raft->add<eng::BoxCollider>(vec3(1.0f), true);
        mover = &raft->add<track::controller>();
        boost = &obj("Boost");
        boost->tag = "boost";
        boost->transform.setPosition({0, 0, 50});
        boost->add<eng::BoxCollider>(vec3(1.0f), true);
    });
    rt.step();
    // The test never assigns raft, so the mover must have found the body on its own object by the
    // first frame.
    EXPECT_EQ(mover->raft.get(), raft->get<eng::Rigidbody>());
    rt.input.tap(eng::Key::Right);
    // The two extra frames would add further hops if the key counted as held rather than pressed.
    for (int i = 0; i < 3; ++i) rt.step();   // one hop for one press
    EXPECT_EQ(raft->transform.position(), vec3(0, 1, 2));
    raft->transform.setPosition({0, 0, 50});
    rt.step();   // enters the "boost" object: moved `speed` along its forward
    // The push is 3 units, from 50 to 53. A repeated hop would add 2 more along Z and fail the
    // check.
    EXPECT_NEAR(raft->transform.position().z, 53.0f, 1e-4f);
}

TEST_F(World, RebuildRestartsTheClipAndKeepsTheParametersSet) {
    eng::Animator* anim = nullptr;
    track::rebuild* rb = nullptr;
    rt.build([&] {
        GameObject& o = obj("Animated");
        anim = &o.add<eng::Animator>();
        anim->initial["anim"] = 0;
        rb = &o.add<track::rebuild>();
    });
    anim->setFloat("anim", 3.2f);
    anim->clipTime = 2;
    rb->resetkr();
    EXPECT_EQ(anim->getFloat("anim"), 3.2f);
    EXPECT_EQ(anim->clipTime, 0.0f);
    EXPECT_EQ(anim->rebinds, 1);
}

}  // namespace

// The walls on a straight slide 6 wide with the right side open from 100 to 120: a rider held against the
// left wall rests up it and short of its top, and slides back to the floor's edge when let go; a long frame
// that carries the rider well past a holding wall still leaves it inside; at the opening it goes over and
// is then left alone.
TEST_F(World, WallsHoldALeaningRiderExceptWhereTheyOpen) {
    Course c;
    eng::VehicleController* vc = nullptr;
    eng::SlideWalls* walls = nullptr;
    rt.build([&] {
        c = makeCourse(rt);
        walls = &c.root->add<eng::SlideWalls>();
        walls->halfWidth = 3;
        walls->openings = {{100, 120, 1, false}};
        vc = &c.rider->add<eng::VehicleController>();
        vc->sideSpeed = WallHold::kFullSide;
        c.rider->add<WallHold>();
    });
    c.follower->speed = 10;
    rt.step();
    vc->steer = -1;
    run(3.0);
    const float rest = -c.follower->offset.x;
    EXPECT_GT(rest, walls->floorHalf() + 0.5f);
    EXPECT_LT(rest, walls->wallLimit());
    EXPECT_GT(c.follower->offset.y, 0.1f);   // up the wall
    vc->steer = 0;
    run(1.5);
    EXPECT_NEAR(-c.follower->offset.x, walls->floorHalf(), 0.05f);
    EXPECT_NEAR(c.follower->offset.y, 0.0f, 0.01f);

    c.rider->transform.translate(vec3(-2.5f, 0, 0), eng::Space::Self);   // one long frame's worth of steering
    rt.step();
    rt.step();
    EXPECT_LE(-c.follower->offset.x, walls->wallLimit() + 1e-3f);

    c.follower->setPosition(95.0 / c.path->length());
    vc->steer = 1;
    run(2.0);   // from 95 to 115: over the open right side
    EXPECT_GT(c.follower->offset.x, walls->halfWidth + 1.0f);
    run(1.0);   // past the opening it keeps going
    EXPECT_GT(c.follower->offset.x, walls->halfWidth + 3.0f);
}
