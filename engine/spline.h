// Spline paths and followers.
// A SplinePath is a smooth curve (centripetal Catmull-Rom) through control points given in its object's local
// space, parametrised by arc length: point(0.5) is halfway along the curve by distance.
// A SplineFollower moves its object along a path: `position` is the fraction 0..1 of the path, `speed` is in
// world units per scaled second. Each frame (step 5) it advances, then places its object on the curve,
// facing along it, plus a sideways (right) and upward offset. A script that moves the object sideways
// between frames changes that offset, so steering and tilting persist while the follower carries on.
#pragma once
#include <vector>

#include "engine/object.h"

namespace eng {

class SplinePath : public Component {
public:
    const char* typeName() const override { return "SplinePath"; }
    void setPoints(std::vector<vec3> localPoints);       // at least 2 points
    const std::vector<vec3>& points() const { return points_; }
    float length() const { return length_; }              // world units (object scale 1 assumed)
    vec3 point(float t) const;                             // world position at fraction t (clamped to 0..1)
    vec3 tangent(float t) const;                           // world unit direction of travel at t
    vec3 right(float t) const;                             // world unit sideways direction at t (horizontal)
    float nearest(vec3 world) const;                       // fraction of the closest point on the curve
    const std::vector<vec3>& samples() const { return samples_; }   // local points every ~0.5 units
private:
    vec3 localAt(float t) const;
    std::vector<vec3> points_;
    std::vector<vec3> samples_;
    std::vector<float> dist_;   // arc length at each sample
    float length_ = 0;
};

class SplineFollower : public Component {
public:
    const char* typeName() const override { return "SplineFollower"; }
    void inspect(nlohmann::json& c) const override;
    void setPath(SplinePath* p);
    SplinePath* path() const { return path_.get(); }
    double position() const { return position_; }
    void setPosition(double p);                    // also places the object at once
    float speed = 0;
    vec2 offset{0.0f};         // sideways (along the path's right) and up
    bool faceAlong = true;     // turn the object to face along the path
    bool reachedEnd() const { return position_ >= 1.0; }
    bool ticks() const override { return true; }
    void frameUpdate(float dt) override;
    void place();              // put the object on the path at the current position and offset

private:
    Ref<SplinePath> path_;
    double position_ = 0;
    bool placed_ = false;      // whether the object sits where place() last put it
    vec3 lastPoint_{0.0f}, lastRight_{1, 0, 0}, lastUp_{0, 1, 0};
};

}  // namespace eng
