// The track pieces of a level file, placed along the built course: pads, camera triggers, tunnels, stops,
// sound objects, ducks and balls, the scenery beside the slide, and the pieces of the rider's own trigger
// tables (bucket, bystander, swapped scenery, floating toys, the rubber duck).
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "engine/physics.h"
#include "engine/reflect_impl.h"
#include "scenes/gameplay_common.h"
#include "shell/names.h"
#include "scenes/track_pieces.h"
#include "track/cameras.h"
#include "track/scenery.h"
#include "track/triggers.h"

namespace scenes {

using eng::GameObject;
using eng::vec3;

namespace {

GameObject& meshed(GameObject& o, const char* meshName, vec3 size, eng::vec4 color) {
    auto& m = o.add<eng::MeshRenderer>();
    m.mesh = meshName;
    m.size = size;
    m.color = color;
    return o;
}

// A thing on the course, placed at a spot and tagged for the scripts that meet it.
GameObject& toy(eng::Runtime& rt, const std::string& name, const std::string& tag, GameObject& group,
                const pieces::Spot& at, const char* meshName, vec3 size, eng::vec4 color) {
    GameObject& o = rt.create(name, &group);
    o.tag = tag;
    pieces::place(o, at);
    return meshed(o, meshName, size, color);
}

// The same with a trigger over it.
GameObject& marker(eng::Runtime& rt, const std::string& name, const std::string& tag, GameObject& parent,
                   const pieces::Spot& at, vec3 size, const char* meshName, eng::vec4 color) {
    GameObject& o = toy(rt, name, tag, parent, at, meshName, size, color);
    o.add<eng::BoxCollider>(size + vec3(0, 1.5f, 0), true).center = vec3(0, 0.75f, 0);
    return o;
}

// A part of a piece, at a place of its own.
GameObject& shape(eng::Runtime& rt, const std::string& name, GameObject& parent, vec3 local, const char* meshName,
                  vec3 size, eng::vec4 color) {
    GameObject& o = rt.create(name, &parent);
    o.transform.localPosition = local;
    return meshed(o, meshName, size, color);
}

// A trigger across the whole slide, named as the rider's trigger table knows it.
GameObject& gate(eng::Runtime& rt, const std::string& name, GameObject& parent, const pieces::Spot& at, float width) {
    GameObject& o = rt.create(name, &parent);
    pieces::place(o, at);
    o.add<eng::BoxCollider>(vec3(width + 1, 3, 1), true).center = vec3(0, 1.5f, 0);
    return o;
}

GameObject& sleeping(GameObject& o, const char* clip) {
    auto& anim = o.add<eng::Animator>();
    anim.clip = clip;
    anim.setEnabled(false);
    return o;
}

// Swap n (1 to 3): a folded parasol beside the slide gives way to an open one; they are the rider's
// Transforma/b, c/d or e/f.
void parasols(Gameplay& g, GameObject& group, int n, const pieces::Spot& at) {
    const eng::vec4 colors[3] = {{1, 0.35f, 0.3f, 1}, {0.3f, 0.8f, 0.4f, 1}, {0.35f, 0.55f, 1, 1}};
    for (int i = 0; i < 2; ++i) {
        GameObject& o = g.rt.create(std::string("Transform") + char('a' + 2 * (n - 1) + i), &group);
        pieces::place(o, at);
        shape(g.rt, "Pole", o, {0, 1.3f, 0}, "cylinder", {0.12f, 2.6f, 0.12f}, {0.95f, 0.95f, 0.95f, 1});
        if (i == 0) shape(g.rt, "Folded", o, {0, 1.8f, 0}, "cone", {0.6f, 1.6f, 0.6f}, colors[n - 1]);
        else shape(g.rt, "Canopy", o, {0, 2.6f, 0}, "cone", {3.4f, 0.9f, 3.4f}, colors[n - 1]);
        o.setActive(i == 0);
        g.swaps[size_t(2 * (n - 1) + i)] = &o;
    }
}

// The pieces the rider's own trigger tables react to. The figures they show (Dummybanda, the parasols) are
// handed to the scene through `g`, which points the rider's references at them.
void placeRiderPiece(Gameplay& g, GameObject& group, const TrackItem& t, float width,
                     const std::function<pieces::Spot(float, float, float)>& spot) {
    eng::Runtime& rt = g.rt;
    using K = TrackItem::Kind;
    switch (t.kind) {
    case K::Bucket: {   // on a post beside the slide, tipping over it
        GameObject& holder = rt.create("Bucket", &group);
        pieces::place(holder, spot(t.at, 0, 0));
        const float post = width * 0.5f + 0.8f;
        shape(rt, "BucketPost", holder, {post, 2.5f, 0}, "cylinder", {0.3f, 5.0f, 0.3f}, {0.9f, 0.9f, 0.95f, 1});
        shape(rt, "BucketArm", holder, {(post + t.side) * 0.5f, 4.9f, 0}, "box", {post - t.side, 0.2f, 0.2f}, {0.9f, 0.9f, 0.95f, 1});
        shape(rt, "TippingBucket", holder, {t.side, 4.1f, 0}, "cylinder", {1.8f, 1.4f, 1.8f}, {1, 0.8f, 0.1f, 1})
            .add<eng::Animator>().clip = "wave";
        gate(rt, shell::names::Bucket, holder, spot(t.at, 0, 0), width);
        break;
    }
    case K::Bystander: {   // the figure stands beside the slide a little further on
        gate(rt, shell::names::Bystander, group, spot(t.at, 0, 0), width);
        GameObject& figure = toy(rt, "Dummybanda", "Untagged", group, spot(t.at + 8, t.side, 0), "character", vec3(1.0f), {1, 1, 1, 1});
        figure.get<eng::MeshRenderer>()->variant = 3;
        figure.setActive(false);
        g.bystander = &figure;
        break;
    }
    case K::Swap1: case K::Swap2: case K::Swap3: {
        int n = t.kind == K::Swap1 ? 1 : t.kind == K::Swap2 ? 2 : 3;
        const char* swaps[] = {shell::names::Swap1, shell::names::Swap2, shell::names::Swap3};
        gate(rt, swaps[n - 1], group, spot(t.at, 0, 0), width);
        parasols(g, group, n, spot(t.at + 6, t.side, 0));
        break;
    }
    case K::Floatie: {   // solid and with a wake around it: the rider's body meets it either way
        GameObject& o = toy(rt, "Floatie", "objectfree", group, spot(t.at, t.side, 0.2f), "torus", {1.3f, 0.45f, 1.3f}, {1, 1, 1, 1});
        o.get<eng::MeshRenderer>()->variant = 7;
        o.add<eng::BoxCollider>(vec3(1.3f, 0.8f, 1.3f));
        o.add<eng::BoxCollider>(vec3(1.8f, 1.6f, 1.8f), true);
        sleeping(o, "spin");
        break;
    }
    case K::BeachBall:
        sleeping(toy(rt, "BeachBall", "objectfreeleft", group, spot(t.at, t.side, 0.4f), "sphere", vec3(0.8f), {1, 0.4f, 0.7f, 1}), "bob")
            .add<eng::BoxCollider>(vec3(1.2f), true);
        break;
    case K::RubberDuck: {   // knocked off, it flies up and off the slide's side
        pieces::Spot at = spot(t.at, t.side, 0.3f);
        GameObject& o = toy(rt, "RubberDuck", "duck", group, at, "sphere", {0.7f, 0.6f, 0.9f}, {1, 0.9f, 0.1f, 1});
        o.add<eng::BoxCollider>(vec3(0.8f));
        auto& body = o.add<eng::Rigidbody>();
        body.isKinematic = true;
        body.velocity = at.path->right(at.at) * (t.side < 0 ? -3.0f : 3.0f) + vec3(0, 5, 0);
        break;
    }
    default: break;
    }
}

// Three floating tubes a little apart, one of which the track's script shows.
void randomTubes(eng::Runtime& rt, GameObject& group, const std::array<pieces::Spot, 3>& at) {
    GameObject& holder = rt.create("RandomTubes", &group);
    auto& pick = holder.add<track::RandonSelect>();
    eng::Ref<GameObject>* slots[3] = {&pick.Tube1, &pick.Tube2, &pick.Tube3};
    for (int i = 0; i < 3; ++i) {
        GameObject& tube = rt.create("FloatingTube" + std::to_string(i + 1), &holder);
        pieces::place(tube, at[size_t(i)]);
        auto& m = tube.add<eng::MeshRenderer>();
        m.mesh = "torus";
        m.variant = 3 + 5 * i;
        m.size = {1.4f, 0.5f, 1.4f};
        tube.setActive(false);
        *slots[i] = &tube;
    }
}

// The opening shot of the riders waiting at the start, switched to the ride's camera by the track's script.
void cameraIntro(eng::Runtime& rt, GameObject& group, GameObject& cam, GameObject& rider, const pieces::Spot& start) {
    GameObject& holder = rt.create("CameraIntro", &group);
    GameObject& shot = rt.create("IntroShot", &holder);
    shot.add<eng::Camera>().depth = 4;
    pieces::frameStart(shot, start, rider);
    shot.add<track::ShotFollows>().rider = &rider;   // and the rider still, once the ride moves it
    shot.setActive(false);
    auto& sw = holder.add<track::SwitchCamera>();
    sw.Cam1 = &cam;
    sw.AnimCam = &shot;
}

}  // namespace

ENG_REFLECT(LevelStartAt, r) { r.field("rider", &LevelStartAt::rider).field("position", &LevelStartAt::position); }

void LevelStartAt::start() {
    auto* f = rider->get<eng::SplineFollower>();
    if (f && f->path()) f->setPosition(position);
}

void placeTrackItems(Gameplay& g, GameObject& root, const BuiltCourse& built, const LevelData& data) {
    eng::Runtime& rt = g.rt;
    const eng::SplinePath& path = *built.path;
    const float len = std::max(1.0f, path.length());
    GameObject& rider = *g.rider.root;
    GameObject& cam = *g.cameraRig;
    GameObject& group = rt.create("Track", &root);
    auto spot = [&](float at, float side, float up = 0) { return pieces::Spot{&path, std::clamp(at / len, 0.0f, 1.0f), side, up}; };
    using K = TrackItem::Kind;
    for (const TrackItem& t : data.track) {
        pieces::Spot s = spot(t.at, t.side);
        switch (t.kind) {
        case K::BoostPad: pieces::boostPad(group, s, rider); break;
        case K::FastPad: pieces::fastPad(group, s, rider); break;
        case K::CameraLift: pieces::cameraLift(group, s, cam); break;
        case K::CutScene: {
            pieces::Spot back = spot(t.to, 0);
            pieces::cutScene(group, s, rider, cam, t.to >= 0 ? &back : nullptr);
            break;
        }
        case K::Tunnel: pieces::tunnel(group, s, t.length, g.riderLooks, data.course.width); break;
        case K::Tutorial: pieces::tutorialStop(group, s); break;
        case K::LevelOne:
            marker(rt, "LevelOneStop", "levelone", group, s, vec3(data.course.width, 0.1f, 1.0f), "pad", {0.3f, 0.9f, 1, 1});
            break;
        case K::Sound:
            marker(rt, "SoundWaves", "soundwaves", group, s, vec3(data.course.width, 0.1f, 1.0f), "pad", {0.6f, 0.9f, 1, 0.5f});
            break;
        case K::Duck: pieces::enemy(group, s); break;
        case K::Ball: {
            GameObject& b = marker(rt, "Football", "Football", group, s, vec3(0.8f), "sphere", {1, 1, 1, 1});
            auto& anim = b.add<eng::Animator>();
            anim.clip = "bounce";
            anim.setEnabled(false);
            break;
        }
        case K::RandomTubes:
            randomTubes(rt, group, {spot(t.at, t.side, 0.5f), spot(t.at + 3.0f, t.side, 0.5f), spot(t.at + 6.0f, t.side, 0.5f)});
            break;
        case K::Fan: pieces::fan(group, pieces::positionOf(spot(t.at, t.side, 2.0f))); break;
        case K::CameraIntro: cameraIntro(rt, group, cam, rider, spot(data.start, 0)); break;
        case K::Water:
            pieces::waterSurface(group, pieces::positionOf(spot(t.at, t.side, -1.0f)), {10, 10}, 0.3f, t.side < 0);
            break;
        default: placeRiderPiece(g, group, t, data.course.width, spot); break;
        }
    }
    // The coins spin; spinning markers stand over the checkpoints of the course.
    for (GameObject* c : built.coins)
        if (!c->get<track::coinrotate>()) c->add<track::coinrotate>();
    for (const CourseItem& c : data.course.items)
        if (c.kind == CourseItem::Kind::Checkpoint) pieces::checkpointMarker(group, spot(c.at, 0), data.course.width + 1);
}

LevelData fallbackLevel(eng::Runtime& rt, const std::string& message) {
    rt.log.write("level file not used: " + message);
    LevelData d;
    d.file = "(fallback)";
    d.title = "Plain slide";
    d.course.points = {{0, 20, 0}, {0, 10, 120}, {0, 0, 240}};
    d.course.items.push_back({CourseItem::Kind::Finish, 230, 0});
    d.length = 240;
    addRunOut(d.course);
    return d;
}

}  // namespace scenes
