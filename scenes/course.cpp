#include "scenes/course.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/physics.h"
#include "engine/spline.h"
#include "ride/Finisnanim.h"
#include "shell/names.h"
#include "scenes/track_pieces.h"

namespace scenes {

using eng::GameObject;
using eng::vec3;

// The seed drives all the randomness, so equal parameters repeat the same course with the same
// standard library. The order of the draws matters: an extra draw in between changes every bend
// after it.
Course generateCourse(const CourseParams& p) {
    Course c;
    c.width = p.width;
    std::mt19937 gen(p.seed);
    std::uniform_real_distribution<float> jitter(0.6f, 1.0f);
    const float seg = 20;
    // At least three segments leave room for a bend between the straight ends. A length of 130
    // gives 6.5, rounded up to 7 segments or 140 units.
    int n = std::max(3, static_cast<int>(std::ceil(p.length / seg)));
    float heading = 0, y = p.drop;
    vec3 at(0, y, 0);
    c.points.push_back(at);
    int dir = (gen() & 1) ? 1 : -1;
    for (int i = 1; i <= n; ++i) {
        if (i > 1 && i < n) {   // straight at both ends, bends between
            // Bends alternate in direction, so the heading swings around the start direction and
            // does not curl into a loop. With a bend of 10, draws of 0.8 and 0.6 lead to headings
            // of 8 and then 2 degrees.
            heading += dir * p.bend * jitter(gen);
            dir = -dir;
        }
        float rad = glm::radians(heading);
        at += vec3(std::sin(rad), 0, std::cos(rad)) * seg;
        // Height falls evenly to 0 at the last point: a drop of 20 over 4 segments gives 20, 15,
        // 10, 5 and 0.
        at.y = p.drop * (1.0f - float(i) / float(n));
        c.points.push_back(at);
    }

    float len = n * seg;   // close enough to place items; the builder clamps to the real length
    // Spaces items evenly with one on each limit: 5 items from 25 to 105 stand 20 apart. A single
    // item goes to the middle, which also avoids dividing by zero, and a count of 0 adds nothing.
    auto spread = [&](CourseItem::Kind k, int count, float from, float to, auto sideOf) {
        for (int i = 0; i < count; ++i) {
            float t = count == 1 ? 0.5f : float(i) / float(count - 1);
            c.items.push_back({k, from + (to - from) * t, sideOf(i)});
        }
    };
    // Coins in short rows on the centre line and to the sides; the rest spaced between them.
    spread(CourseItem::Kind::Coin, p.coins, 25, len * 0.85f, [&](int i) { return (i / 4) % 3 == 1 ? -1.8f : (i / 4) % 3 == 2 ? 1.8f : 0.0f; });
    // Balloons repeat a cycle of centre, 1.2 to the right and 1.2 to the left.
    spread(CourseItem::Kind::Balloon, p.balloons, 40, len * 0.8f, [](int i) { return i % 3 == 0 ? 0.0f : i % 3 == 1 ? 1.2f : -1.2f; });
    spread(CourseItem::Kind::Hurdle, p.hurdles, len * 0.3f, len * 0.7f, [](int) { return 0.0f; });
    spread(CourseItem::Kind::Barrier, p.barriers, len * 0.22f, len * 0.78f, [](int i) { return i % 2 ? 2.1f : -2.1f; });
    if (p.skateboard) c.items.push_back({CourseItem::Kind::SkateBoard, len * 0.45f, 0});
    if (p.checkpoint) c.items.push_back({CourseItem::Kind::Checkpoint, len * 0.5f, 0});
    c.items.push_back({CourseItem::Kind::Finish, len * 0.95f, 0});
    // Has to follow the finish item, which addRunOut() looks up in the list.
    addRunOut(c);
    return c;
}

// Extends the path in its last direction until kRunOut units lie behind the finish. It measures
// the real spline, as the curve's length differs from the sum of the segments. A course without a
// finish or with fewer than two points stays unchanged.
void addRunOut(Course& c) {
    auto finish = std::find_if(c.items.begin(), c.items.end(), [](const CourseItem& i) { return i.kind == CourseItem::Kind::Finish; });
    const size_t n = c.points.size();
    if (finish == c.items.end() || n < 2) return;
    eng::SplinePath measure;
    measure.setPoints(c.points);
    float missing = finish->at + kRunOut - measure.length();
    vec3 dir = c.points[n - 1] - c.points[n - 2];
    // Also stops when the last two points coincide, since they give no direction to continue in
    // and normalizing would divide by zero.
    if (missing <= 0 || glm::length(dir) < 1e-4f) return;
    dir = glm::normalize(dir);
    // Points every 20 units or less keep the run-out as straight as the spline allows.
    int steps = std::max(1, int(std::ceil(missing / 20.0f)));
    // n keeps the count from before the loop, so each new point is measured from the original end
    // and not from the one just added.
    for (int i = 1; i <= steps; ++i) c.points.push_back(c.points[n - 1] + dir * (missing * float(i) / float(steps)));
}

void planWalls(eng::SlideWalls& walls, const eng::SplinePath& path, float width, float startAt) {
    walls.halfWidth = width * 0.5f;
    walls.openings.clear();
    const float len = path.length();
    if (len <= 1) return;
    using Opening = eng::SlideWalls::Opening;
    auto headingAt = [&](float d) {
        vec3 t = path.tangent(std::clamp(d / len, 0.0f, 1.0f));
        return std::atan2(t.x, t.z);
    };
    // The turn over the 20 units around d, in degrees per unit; positive turns towards the rider's right (the
    // heading grows towards world +X, the path's right when it runs along +Z).
    auto turnAt = [&](float d) {
        float a = headingAt(std::max(0.0f, d - 10)), b = headingAt(std::min(len, d + 10));
        float diff = std::remainder(b - a, 2 * glm::pi<float>());
        float span = std::min(len, d + 10) - std::max(0.0f, d - 10);
        return span > 0 ? glm::degrees(diff) / span : 0.0f;
    };
    // The outer sides of the sharp bends, a little longer than the bend itself.
    const float step = 1;
    float from = -1;
    int outer = 0;
    auto close = [&](float to) {
        if (from >= 0 && to - from >= 4) walls.openings.push_back({std::max(0.0f, from - 2), std::min(len, to + 2), outer, true});
        from = -1;
    };
    for (float d = 0; d <= len; d += step) {
        float k = turnAt(d);
        int o = k >= kSharpBend ? -1 : k <= -kSharpBend ? 1 : 0;   // a right turn throws the rider to its left
        if (o != outer || o == 0) close(d);
        if (o != 0 && from < 0) from = d;
        outer = o;
    }
    close(len);
    // A side's openings lie at least kHeld apart, so that its wall holds for a good stretch between them.
    std::vector<Opening> bends;
    float lastTo[2] = {-1e9f, -1e9f};
    for (const Opening& o : walls.openings) {
        float& last = lastTo[o.side > 0];
        if (o.from - last < kHeld) continue;
        bends.push_back(o);
        last = o.to;
    }
    walls.openings = std::move(bends);

    // Cut-down walls, by turns on the right and the left every 70 units from 40 past the ride's start (and back
    // from it, for rides that start further along), where that side has no opening near: wherever a ride
    // starts, each side opens within 150 units.
    const float cut = 14, every = 70;
    auto openNear = [&](int side, float a, float b) {
        for (const Opening& o : walls.openings)
            if (o.side == side && o.to >= a && o.from <= b) return true;
        return false;
    };
    const float first = startAt + 40 - std::floor((startAt + 40) / (2 * every)) * 2 * every;
    int side = (int(std::floor((startAt + 40) / every)) % 2) ? -1 : 1;
    for (float at = first; at + cut < len - 20; at += every, side = -side)
        if (!openNear(side, at - kHeld, at + cut + kHeld)) walls.openings.push_back({at, at + cut, side, false});
    std::sort(walls.openings.begin(), walls.openings.end(), [](const Opening& a, const Opening& b) { return a.from < b.from; });
}

namespace {

struct Frame {
    vec3 pos, fwd, right, up;
};

// Distances outside the path are clamped to its ends, and a path without length uses its start.
Frame frameAt(const eng::SplinePath& path, float distance) {
    float f = path.length() > 0 ? std::clamp(distance / path.length(), 0.0f, 1.0f) : 0.0f;
    Frame fr;
    fr.pos = path.point(f);
    fr.fwd = path.tangent(f);
    fr.right = path.right(f);
    // The order of the operands matters: forward +Z and right +X give +Y, while the reverse would
    // point down.
    fr.up = glm::normalize(glm::cross(fr.fwd, fr.right));
    return fr;
}

// Offsets run along the path's own right and up directions, so an item on a slope stands square to
// the slide and not to the world.
GameObject& place(eng::Runtime& rt, const std::string& name, GameObject& parent, const Frame& fr, float side, float up) {
    GameObject& o = rt.create(name, &parent);
    o.transform.setPosition(fr.pos + fr.right * side + fr.up * up);
    o.transform.setRotation(eng::lookRotation(fr.fwd, fr.up));
    return o;
}

eng::MeshRenderer& mesh(GameObject& o, const char* name, vec3 size, eng::vec4 color) {
    auto& m = o.add<eng::MeshRenderer>();
    m.mesh = name;
    m.size = size;
    m.color = color;
    return m;
}

// The slide itself: its path, its look and walls, and its solid bed, a chain of boxes a little below the rider's
// contact volume from the path's start to its very end (where a rider whose follower has reached the end stays).
void buildSlide(eng::Runtime& rt, const Course& c, GameObject& parent, BuiltCourse& b) {
    GameObject& slide = rt.create(c.name, &parent);
    auto& path = slide.add<eng::SplinePath>();
    path.setPoints(c.points);
    auto& look = mesh(slide, "slide", vec3(c.width, 1.2f, 1), {0.3f, 0.7f, 1.0f, 1});
    look.texture = "water";
    planWalls(slide.add<eng::SlideWalls>(), path, c.width, 0);
    b.slide = &slide;
    b.path = &path;
    b.length = path.length();

    GameObject& bed = rt.create("SlideColliders", &slide);
    const int pieces = std::max(1, int(std::ceil(b.length / 3.0f)));
    const float step = b.length / float(pieces);
    for (int i = 0; c.bed && i <= pieces; ++i) {
        GameObject& piece = place(rt, "SlidePiece", bed, frameAt(path, float(i) * step), 0, -0.7f);
        piece.tag = shell::tags::Slide;
        piece.add<eng::BoxCollider>(vec3(c.width, 0.3f, step + 0.4f));
    }
}

// The finish fireworks (nine pairs of fire effects along both sides), and the finish line and the finish arch the
// scene asks for.
void placeFinish(eng::Runtime& rt, const Course& c, GameObject& items, const Frame& fr, FinishKinds finish,
                 BuiltCourse& b) {
    GameObject& fw = place(rt, "Fireworks", items, fr, 0, 0);
    auto& anim = fw.add<ride::Finisnanim>();
    for (int i = 0; i < 18; ++i) {
        GameObject& fire = rt.create("Fire" + std::to_string(i + 1), &fw);
        fire.transform.localPosition = {(i % 2 ? 1.0f : -1.0f) * (c.width / 2 + 1), 0.5f, float(i / 2) * 1.5f};
        fire.add<eng::ParticleEffect>().kind = "fire";
        fire.setActive(false);
        anim.FinishFire.push_back(&fire);
    }
    if (finish.finishLine) {
        GameObject& o = place(rt, shell::names::FinishLine, items, fr, 0, 1.0f);
        // The flag's pole stands beside the slide, its banner across it.
        GameObject& flag = rt.create("Flag", &o);
        flag.transform.localPosition = {-(c.width / 2 + 1), 0, 0};
        mesh(flag, "flag", vec3(c.width + 2, 4, 0.3f), {1, 1, 1, 1});
        scenes::pieces::bannerCameraBlock(flag, vec3(c.width + 2, 4, 0.3f));
        o.add<eng::BoxCollider>(vec3(c.width + 2, 4, 1.0f), true);
        b.finishLine = &o;
    }
    if (finish.complete) {
        GameObject& o = place(rt, "Finish", items, fr, 0, 1.0f);
        o.tag = shell::tags::Complete;
        mesh(o, "arch", vec3(c.width + 2, 4, 0.3f), {0.2f, 1, 0.3f, 1});
        scenes::pieces::archCameraBlocks(o, vec3(c.width + 2, 4, 0.3f));
        o.add<eng::BoxCollider>(vec3(c.width + 2, 4, 1.0f), true);
        b.complete = &o;
    }
}

// A pickup or an obstacle on the slide, or a checkpoint's arch across it.
void placeItem(eng::Runtime& rt, const Course& c, GameObject& items, const Frame& fr, const CourseItem& it,
               const std::string& coinTag, BuiltCourse& b) {
    using K = CourseItem::Kind;
    switch (it.kind) {
    case K::Coin:
    case K::Token: {
        const bool coin = it.kind == K::Coin;
        // A ring rides a little higher than a coin: its open middle and its lower rim stay above the water where
        // the trough rises towards the wall.
        GameObject& o = place(rt, coin ? "Coin" : "Token", items, fr, it.side, coin ? 0.3f : 0.45f);
        o.tag = coin ? coinTag : std::string(shell::tags::Coins);
        auto& m = mesh(o, "coin", vec3(0.6f), coin ? eng::vec4{1, 0.85f, 0.1f, 1} : eng::vec4{0.8f, 0.84f, 0.9f, 1});
        if (!coin) m.variant = 1;
        o.add<eng::SphereCollider>(0.45f, true);
        b.coins.push_back(&o);
        break;
    }
    case K::Balloon: {
        GameObject& o = place(rt, "Balloon", items, fr, it.side, 0.8f);
        o.tag = shell::tags::Balloon;
        mesh(o, "balloon", vec3(0.8f), {1, 0.3f, 0.4f, 1});
        o.add<eng::SphereCollider>(0.55f, true);
        break;
    }
    case K::Hurdle: {
        GameObject& o = place(rt, shell::names::Hurdle, items, fr, it.side, 0.2f);
        mesh(o, "hurdle", vec3(1.6f, 0.8f, 0.3f), {1, 0.5f, 0.1f, 1});
        o.add<eng::BoxCollider>(vec3(1.6f, 1.0f, 0.4f), true);
        break;
    }
    case K::Barrier: {
        GameObject& o = place(rt, "Barrier", items, fr, it.side, 0.3f);
        o.tag = shell::tags::Barrier;
        mesh(o, "barrier", vec3(1.2f, 1.2f, 0.5f), {0.9f, 0.1f, 0.1f, 1});
        o.add<eng::MeshCollider>(vec3(1.2f, 1.2f, 0.6f));
        break;
    }
    case K::SkateBoard: {
        GameObject& o = place(rt, "SkateBoardPickup", items, fr, it.side, 0.3f);
        o.tag = shell::tags::SkateBoard;
        mesh(o, "skateboard", vec3(0.5f, 0.15f, 1.2f), {0.2f, 0.9f, 0.4f, 1});
        o.add<eng::BoxCollider>(vec3(0.8f, 0.6f, 1.2f), true);
        break;
    }
    case K::Checkpoint: {
        GameObject& o = place(rt, shell::names::Checkpoint, items, fr, 0, 1.0f);
        mesh(o, "arch", vec3(c.width + 1, 3, 0.3f), {1, 1, 1, 1}).variant = 1;   // striped: not the finish
        scenes::pieces::archCameraBlocks(o, vec3(c.width + 1, 3, 0.3f));
        o.add<eng::BoxCollider>(vec3(c.width, 3, 0.5f), true);
        break;
    }
    case K::Finish: break;   // placeFinish
    }
}

}  // namespace

BuiltCourse buildCourse(eng::Runtime& rt, const Course& c, GameObject& parent, FinishKinds finish, const std::string& coinTag) {
    BuiltCourse b;
    buildSlide(rt, c, parent, b);
    GameObject& start = place(rt, shell::names::Start, parent, frameAt(*b.path, 0), 0, 0);
    b.start = &start;
    GameObject& items = rt.create("Items", &parent);
    for (const CourseItem& it : c.items) {
        Frame fr = frameAt(*b.path, std::min(it.at, b.length));
        if (it.kind == CourseItem::Kind::Finish) placeFinish(rt, c, items, fr, finish, b);
        else placeItem(rt, c, items, fr, it, coinTag, b);
    }
    return b;
}

}  // namespace scenes
