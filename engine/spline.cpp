/*
 * Turns control points into a table of samples with running distances, and answers position,
 * direction and nearest-point queries from that table. setPoints must rebuild samples_, dist_ and
 * length_ together, since the queries index the two arrays in step. The follower converts speed
 * into a fraction of the length, and in place() reads back how far its object was moved before
 * putting it on the curve again.
 */
#include "engine/spline.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/reflect.h"
#include "engine/reflect_impl.h"

namespace eng {

namespace {
// Centripetal Catmull-Rom between p1 and p2.
vec3 catmull(vec3 p0, vec3 p1, vec3 p2, vec3 p3, float u) {
    // Knots are spaced by the square root of the distance, so points 4 units apart are 2 apart in
    // t. The 1e-4 floor keeps the divisions below finite when neighbouring points coincide.
    auto knot = [](float t, vec3 a, vec3 b) {
        float d = glm::length(b - a);
        return t + std::max(std::sqrt(d), 1e-4f);
    };
    float t0 = 0, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
    float t = t1 + (t2 - t1) * u;
    vec3 a1 = (t1 - t) / (t1 - t0) * p0 + (t - t0) / (t1 - t0) * p1;
    vec3 a2 = (t2 - t) / (t2 - t1) * p1 + (t - t1) / (t2 - t1) * p2;
    vec3 a3 = (t3 - t) / (t3 - t2) * p2 + (t - t2) / (t3 - t2) * p3;
    vec3 b1 = (t2 - t) / (t2 - t0) * a1 + (t - t0) / (t2 - t0) * a2;
    vec3 b2 = (t3 - t) / (t3 - t1) * a2 + (t - t1) / (t3 - t1) * a3;
    return (t2 - t) / (t2 - t1) * b1 + (t - t1) / (t2 - t1) * b2;
}
}  // namespace

void SplinePath::setPoints(std::vector<vec3> pts) {
    points_ = std::move(pts);
    samples_.clear();
    dist_.clear();
    length_ = 0;
    if (points_.size() < 2) {
        if (points_.size() == 1) { samples_ = points_; dist_ = {0}; }
        return;
    }
    size_t n = points_.size();
    // The curve needs a neighbour beyond each end, so the end segment is mirrored: points 0 and 3
    // on a line give a point at -3 before the start.
    auto P = [&](long i) {
        if (i < 0) return points_[0] * 2.0f - points_[1];
        if (static_cast<size_t>(i) >= n) return points_[n - 1] * 2.0f - points_[n - 2];
        return points_[static_cast<size_t>(i)];
    };
    samples_.push_back(points_[0]);
    dist_.push_back(0);
    for (size_t i = 0; i + 1 < n; ++i) {
        float seg = glm::length(points_[i + 1] - points_[i]);
        // A chord of 3.2 units gets ceil(6.4) = 7 steps. k starts at 1 because the segment's first
        // point is already stored.
        int steps = std::max(2, static_cast<int>(std::ceil(seg / 0.5f)));
        for (int k = 1; k <= steps; ++k) {
            vec3 p = catmull(P(long(i) - 1), P(long(i)), P(long(i) + 1), P(long(i) + 2), float(k) / float(steps));
            length_ += glm::length(p - samples_.back());
            samples_.push_back(p);
            dist_.push_back(length_);
        }
    }
}

vec3 SplinePath::localAt(float t) const {
    if (samples_.empty()) return vec3(0.0f);
    if (samples_.size() == 1 || length_ <= 0) return samples_[0];
    float d = std::clamp(t, 0.0f, 1.0f) * length_;
    // Finds the first sample beyond distance d and blends from the one before it. With distances
    // 0, 0.5 and 1, t = 0.75 gives i = 2 and u = 0.5. At t = 1 no sample lies beyond, so the last
    // one is used.
    auto it = std::upper_bound(dist_.begin(), dist_.end(), d);
    size_t i = it == dist_.end() ? dist_.size() - 1 : static_cast<size_t>(it - dist_.begin());
    if (i == 0) return samples_[0];
    float span = dist_[i] - dist_[i - 1];
    float u = span > 0 ? (d - dist_[i - 1]) / span : 0;
    return glm::mix(samples_[i - 1], samples_[i], u);
}

vec3 SplinePath::point(float t) const { return transform().transformPoint(localAt(t)); }

vec3 SplinePath::tangent(float t) const {
    // The step is 1% of the path, but at most half a unit: a length of 200 gives 0.0025. At either
    // end the difference becomes one-sided.
    float h = length_ > 0 ? std::min(0.01f, 0.5f / length_) : 0.01f;
    float a = std::max(0.0f, t - h), b = std::min(1.0f, t + h);
    vec3 d = point(b) - point(a);
    return glm::dot(d, d) > 1e-12f ? glm::normalize(d) : transform().forward();
}

vec3 SplinePath::right(float t) const {
    vec3 f = tangent(t);
    vec3 r = glm::cross(vec3(0, 1, 0), f);
    // A vertical tangent has no horizontal sideways direction, so the world X axis stands in.
    return glm::dot(r, r) > 1e-9f ? glm::normalize(r) : vec3(1, 0, 0);
}

float SplinePath::nearest(vec3 world) const {
    if (samples_.size() < 2 || length_ <= 0) return 0;
    vec3 local = transform().inverseTransformPoint(world);
    float best = 1e30f, bestD = 0;
    for (size_t i = 0; i + 1 < samples_.size(); ++i) {
        vec3 a = samples_[i], b = samples_[i + 1], ab = b - a;
        float l2 = glm::dot(ab, ab);
        float u = l2 > 0 ? std::clamp(glm::dot(local - a, ab) / l2, 0.0f, 1.0f) : 0;
        vec3 p = a + ab * u;
        float d2 = glm::dot(local - p, local - p);
        if (d2 < best) { best = d2; bestD = dist_[i] + (dist_[i + 1] - dist_[i]) * u; }
    }
    return bestD / length_;
}

// ---- follower

void SplineFollower::inspect(nlohmann::json& c) const {
    c["SplineFollower"] = {{"speed", numberJson(speed)},
                           {"position", numberJson(position_)},
                           {"path", objectPathJson(path_ ? &path_->gameObject() : nullptr)}};
}

void SplineFollower::setPath(SplinePath* p) {
    path_ = p;
    // Without this, place() would measure the offset against the old path's point and axes.
    placed_ = false;
}

void SplineFollower::setPosition(double p) {
    position_ = std::clamp(p, 0.0, 1.0);
    placed_ = false;
    place();
}

void SplineFollower::place() {
    SplinePath* p = path_.get();
    if (!p || p->samples().empty()) return;
    Transform& t = transform();
    // Movement along the path is dropped here; only the right and up parts survive. While placed_
    // is true, offset is therefore recomputed from the object's position.
    if (placed_) {   // keep whatever sideways move happened since the last placement
        vec3 d = t.position() - lastPoint_;
        offset.x = glm::dot(d, lastRight_);
        offset.y = glm::dot(d, lastUp_);
    }
    float f = static_cast<float>(position_);
    vec3 pt = p->point(f), fwd = p->tangent(f), right = p->right(f);
    vec3 up = glm::normalize(glm::cross(fwd, right));
    t.setPosition(pt + right * offset.x + up * offset.y);
    if (faceAlong) t.setRotation(lookRotation(fwd, up));
    lastPoint_ = pt;
    lastRight_ = right;
    lastUp_ = up;
    placed_ = true;
}

void SplineFollower::frameUpdate(float dt) {
    SplinePath* p = path_.get();
    if (!p) return;
    // At speed 10 on a path of length 50, a frame of 1/60 s adds about 0.0033.
    if (p->length() > 0 && speed != 0) position_ = std::clamp(position_ + double(speed) * dt / p->length(), 0.0, 1.0);
    place();
}

}  // namespace eng
