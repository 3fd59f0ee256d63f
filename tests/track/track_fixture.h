// A small world for the track tests: a runtime, a straight course and a rider body that follows it.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/runtime.h"
#include "engine/spline.h"
#include "ride/ride_flags.h"

namespace trackfix {

using eng::GameObject;
using eng::vec3;

inline void resetFlags() {
    ride::RideFlags::touchFail = false;
    ride::RideFlags::sideDownFail = false;
    ride::RideFlags::sliderCheck = false;
    ride::RideFlags::shake = false;
}

// A runtime and helpers; several can be made one after another inside a test (one runtime at a time).
struct Stage {
    eng::Runtime rt;
    Stage() { resetFlags(); }
    virtual ~Stage() { resetFlags(); }

    // Runs frames until `seconds` of real time have passed (at the fixed 1/60 s frame).
    void run(double seconds) {
        long n = std::lround(seconds / rt.fixedDt);
        for (long i = 0; i < n; ++i) rt.step();
    }
    GameObject& obj(const std::string& name, GameObject* parent = nullptr) { return rt.create(name, parent); }
    GameObject& panelObj(const std::string& name, bool shown = false) {
        GameObject& o = rt.create(name);
        o.setActive(shown);
        return o;
    }
};

struct World : ::testing::Test, Stage {};

// A straight course along +Z and a rider body ("Player", kinematic body, collider, follower) with a model.
struct Course {
    GameObject* root = nullptr;
    eng::SplinePath* path = nullptr;
    GameObject* rider = nullptr;
    GameObject* model = nullptr;
    eng::SplineFollower* follower = nullptr;
};

inline Course makeCourse(eng::Runtime& rt, float length = 400) {
    Course c;
    c.root = &rt.create("Course");
    c.path = &c.root->add<eng::SplinePath>();
    c.path->setPoints({{0, 0, 0}, {0, 0, length * 0.5f}, {0, 0, length}});
    c.rider = &rt.create("Rider");
    c.rider->tag = "Player";
    auto& rb = c.rider->add<eng::Rigidbody>();
    rb.isKinematic = true;
    rb.useGravity = false;
    c.rider->add<eng::BoxCollider>(vec3(1.0f), true);
    c.follower = &c.rider->add<eng::SplineFollower>();
    c.follower->setPath(c.path);
    c.model = &rt.create("Model", c.rider);
    return c;
}

}  // namespace trackfix
