// Triggers, transforms, splines and the other component models.
#include <gtest/gtest.h>

#include "engine/runtime.h"
#include "engine/spline.h"
#include "fixtures.h"

using eng::GameObject;
using eng::Runtime;
using eng::vec3;
using fixture::Recorder;
using Lines = std::vector<std::string>;

namespace {

// Every test gets its own runtime and journal. The global pointer is set before the body and
// cleared in TearDown, which runs before the members are destroyed, so a hook fired while the
// runtime goes away finds null and writes nothing.
struct ComponentsTest : ::testing::Test {
    fixture::Journal j;
    Runtime rt;
    void SetUp() override { fixture::journal = &j; }
    void TearDown() override { fixture::journal = nullptr; }
    // Swapping with an empty list also clears the journal, so each call returns only the lines
    // noted since the last one.
    Lines take() { Lines l; l.swap(j.lines); return l; }
};

// Two pairs meet at once: the trigger sphere with the trigger box, and the solid hull with the
// solid wall. Only the rider has a body, and the hull counts as part of it because it is its
// child.
TEST_F(ComponentsTest, TriggerEnterStayExitReachBothObjects) {
    GameObject *rider = nullptr, *coin = nullptr, *wall = nullptr;
    rt.build([&] {
        rider = &rt.create("Rider");
        rider->add<eng::Rigidbody>();
        rider->add<eng::SphereCollider>(0.5f, true);
        rider->add<Recorder>();
        GameObject& hull = rt.create("Hull", rider);   // a solid part of the same body
        hull.transform.localPosition = vec3(0, 0, 3);
        hull.add<eng::BoxCollider>(vec3(0.5f));
        hull.add<Recorder>();
        coin = &rt.create("Coin");
        coin->transform.localPosition = vec3(5, 0, 0);
        coin->add<eng::BoxCollider>(vec3(1), true);
        coin->add<Recorder>();
        wall = &rt.create("Wall");   // no body: two static colliders never meet
        wall->transform.localPosition = vec3(5, 0, 3);
        wall->add<eng::BoxCollider>(vec3(1));
        wall->add<Recorder>();
    });
    // Quiet recorders drop the update, late and stay lines, which lets the checks below compare
    // whole lists. The first take() throws away whatever the start-up hooks noted.
    for (auto* r : rt.findAll<Recorder>()) r->quiet = true;
    rt.step();
    take();
    // Both pairs now have centres 0.6 apart along X: the rider at 4.4 and the coin at 5, and
    // likewise the hull and the wall at z = 3.
    rider->transform.localPosition = vec3(4.4f, 0, 0);
    rt.step();
    // Each contact is told to both objects, and the hull's is reported under its own name, not the
    // rider's. The order of the lines is part of the check.
    EXPECT_EQ(take(), (Lines{"Rider:enter Coin", "Coin:enter Rider", "Hull:collide Wall", "Wall:collide Hull"}));
    for (auto* r : rt.findAll<Recorder>()) r->quiet = false;
    rt.step();
    // With quiet off the list also holds update and late lines, so it is searched rather than
    // compared whole.
    Lines l = take();
    EXPECT_NE(std::find(l.begin(), l.end(), "Rider:stay Coin"), l.end());
    EXPECT_EQ(std::find(l.begin(), l.end(), "Hull:collide Wall"), l.end()) << "collision enter only once";
    for (auto* r : rt.findAll<Recorder>()) r->quiet = true;
    rider->transform.localPosition = vec3(0, 0, 0);
    rt.step();
    // The hull and wall part as well, but Recorder has no hook for the end of a collision, so only
    // the trigger's exits appear.
    EXPECT_EQ(take(), (Lines{"Rider:exit Coin", "Coin:exit Rider"}));
    // A collider switched off ends its contact quietly; a rotated box is tested as it stands.
    rider->transform.localPosition = vec3(5, 0, 0);
    // This step makes the contact anew, and its enter lines are discarded. What comes after can
    // then only stem from switching the collider off.
    rt.step();
    take();
    coin->get<eng::Collider>()->setEnabled(false);
    rt.step();
    EXPECT_TRUE(take().empty());
}

// overlaps() is called without a step in between, so it has to work from the transforms as they
// are at that moment.
TEST_F(ComponentsTest, OrientedBoxesOverlapAsTheyStand) {
    GameObject *a = nullptr, *b = nullptr;
    rt.build([&] {
        a = &rt.create("A");
        a->add<eng::BoxCollider>(vec3(4, 0.2f, 0.2f));
        b = &rt.create("B");
        b->add<eng::SphereCollider>(0.3f);
    });
    b->transform.localPosition = vec3(1.8f, 0, 0);
    EXPECT_TRUE(eng::overlaps(*a->get<eng::Collider>(), *b->get<eng::Collider>()));
    a->transform.setEulerAngles(vec3(0, 90, 0));   // the long side now lies along Z
    // The sphere's centre is 1.8 to the side of the turned bar, far more than its radius of 0.3
    // plus the bar's 0.2.
    EXPECT_FALSE(eng::overlaps(*a->get<eng::Collider>(), *b->get<eng::Collider>()));
    b->transform.localPosition = vec3(0, 0, -1.8f);
    EXPECT_TRUE(eng::overlaps(*a->get<eng::Collider>(), *b->get<eng::Collider>()));
}

// Angles are wrapped on reading: -60 comes back as 300 and 450 as 90. The case with three
// different angles also shows that setting and reading agree on the order of the axes.
TEST_F(ComponentsTest, EulerAnglesReadBackInZeroTo360) {
    GameObject* o = nullptr;
    rt.build([&] { o = &rt.create("O"); });
    struct Case { vec3 set; vec3 want; };
    for (auto c : {Case{{0, 0, -60}, {0, 0, 300}}, Case{{10, 20, 30}, {10, 20, 30}}, Case{{0, 450, 0}, {0, 90, 0}},
                   Case{{-30, 0, 0}, {330, 0, 0}}}) {
        o->transform.setLocalEulerAngles(c.set);
        vec3 e = o->transform.localEulerAngles();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(e[i], c.want[i], 1e-3) << "axis " << i;
    }
    o->transform.setLocalEulerAngles(vec3(0));
    o->transform.rotate(vec3(0, 0, 5));
    o->transform.rotate(vec3(0, 0, -10));
    // The turns add up to 5 - 10 = -5 degrees, which reads as 355.
    EXPECT_NEAR(o->transform.localEulerAngles().z, 355, 1e-3);
    // Forward is +Z; turning 90 about Y faces +X.
    o->transform.setEulerAngles(vec3(0, 90, 0));
    EXPECT_NEAR(o->transform.forward().x, 1, 1e-5);
    // The object stands at the origin, so facing a point on -Z is half a turn about Y. It replaces
    // the 90 degrees set before instead of adding to them.
    o->transform.lookAt(vec3(0, 0, -10));
    EXPECT_NEAR(o->transform.eulerAngles().y, 180, 1e-3);
}

TEST_F(ComponentsTest, ChildTransformsComposeWithTheirParents) {
    GameObject *p = nullptr, *c = nullptr;
    rt.build([&] {
        p = &rt.create("P");
        c = &rt.create("C", p);
    });
    p->transform.localPosition = vec3(10, 0, 0);
    p->transform.setLocalEulerAngles(vec3(0, 90, 0));
    c->transform.localPosition = vec3(0, 0, 2);   // two ahead of the parent, which faces +X
    // The parent's quarter turn maps the child's local +Z to world +X, hence 10 + 2 = 12.
    EXPECT_NEAR(c->transform.position().x, 12, 1e-5);
    // setPosition takes a world point. Relative to the parent at x = 10 that leaves only the
    // height of 1, which the turn about Y does not change.
    c->transform.setPosition(vec3(10, 1, 0));
    EXPECT_NEAR(c->transform.localPosition.y, 1, 1e-5);
    EXPECT_NEAR(c->transform.localPosition.z, 0, 1e-5);
    c->transform.translate(vec3(0, 0, 1));         // along its own Z, the parent's facing
    EXPECT_NEAR(c->transform.position().x, 11, 1e-5);
}

// position() is a fraction of the path's length, not a distance. At speed 10, sixty steps are one
// second and cover 10 of 100 units, which gives 0.1.
TEST_F(ComponentsTest, FollowerMovesByArcLengthAndKeepsASidewaysOffset) {
    GameObject *pathObj = nullptr, *rider = nullptr;
    rt.build([&] {
        pathObj = &rt.create("Path");
        pathObj->add<eng::SplinePath>().setPoints({vec3(0, 0, 0), vec3(0, 0, 50), vec3(0, 0, 100)});
        rider = &rt.create("Rider");
        auto& f = rider->add<eng::SplineFollower>();
        f.setPath(pathObj->get<eng::SplinePath>());
        f.speed = 10;
    });
    auto* f = rider->get<eng::SplineFollower>();
    EXPECT_NEAR(pathObj->get<eng::SplinePath>()->length(), 100, 0.01);
    for (int i = 0; i < 60; ++i) rt.step();
    EXPECT_NEAR(f->position(), 0.1, 1e-3);
    EXPECT_NEAR(rider->transform.position().z, 10, 0.05);
    // The follower must take up this outside move as its sideways offset. If it put the rider back
    // on the path's centre line, x would be 0 after the next steps.
    rider->transform.translate(vec3(1.5f, 0, 0));   // steered sideways between frames
    for (int i = 0; i < 60; ++i) rt.step();
    EXPECT_NEAR(rider->transform.position().x, 1.5, 1e-3);
    EXPECT_NEAR(rider->transform.position().z, 20, 0.05);
    // At time scale 0 the steps still run but the rider gains no distance, so the fraction stays
    // at 0.2.
    rt.setTimeScale(0);
    for (int i = 0; i < 60; ++i) rt.step();
    EXPECT_NEAR(f->position(), 0.2, 1e-3);
    // Setting the fraction moves the transform at once, with no step and with time stopped: 0.61
    // of 100 units is z = 61.
    f->setPosition(0.61);
    EXPECT_NEAR(rider->transform.position().z, 61, 0.05);
    rt.setTimeScale(1);
    // The 39 units left take 3.9 seconds at speed 10, so ten seconds run well past the end.
    for (int i = 0; i < 60 * 10; ++i) rt.step();
    EXPECT_TRUE(f->reachedEnd());
}

TEST_F(ComponentsTest, AudioAnimatorRandomAndUrls) {
    GameObject* o = nullptr;
    rt.build([&] { o = &rt.create("O"); });
    auto& a = o->add<eng::AudioSource>();
    a.clipLength = 0.5f;
    a.play();
    a.play();
    EXPECT_TRUE(a.playing());
    EXPECT_EQ(a.plays(), 2);
    // Half a second is 30 steps, and one more takes the clock past the clip's end.
    for (int i = 0; i < 31; ++i) rt.step();
    EXPECT_FALSE(a.playing()) << "a one-shot ends after its length";
    auto& an = o->add<eng::Animator>();
    an.initial["anim"] = 0;
    an.setFloat("anim", 7.2f);
    // rebind() puts back the values held in `initial`, so the 7.2 set just before is lost.
    an.rebind();
    EXPECT_EQ(an.getFloat("anim"), 0);
    EXPECT_EQ(an.getFloat("unknown"), 0);

    // The seed makes the draws repeatable. The upper bound of range() is exclusive, so 25 itself
    // must not come up.
    rt.random.seed(7);
    for (int i = 0; i < 200; ++i) {
        int r = rt.random.range(0, 25);
        EXPECT_TRUE(r >= 0 && r < 25);
        EXPECT_LE(glm::length(rt.random.insideUnitSphere()), 1.0f);
    }
    EXPECT_TRUE(rt.urls.open("https://example.org/store?id=1"));
    EXPECT_FALSE(rt.urls.open("file:///etc/passwd"));
    EXPECT_FALSE(rt.urls.open("https://x.org/a b; rm -rf ~"));
    // Only the accepted address is recorded; the file scheme and the one with spaces and shell
    // characters are refused and leave no entry.
    EXPECT_EQ(rt.urls.opened().size(), 1u);
}

}  // namespace
