// The track pieces of a level file, placed along the built course: pads, camera triggers, tunnels, stops,
// sound objects, ducks and balls, and the scenery beside the slide.
#include <algorithm>
#include <cmath>

#include "engine/physics.h"
#include "scenes/gameplay_common.h"
#include "track/track_pieces.h"
#include "track/scenery.h"
#include "track/triggers.h"

namespace scenes {

using eng::GameObject;
using eng::vec3;
namespace pieces = track::pieces;

namespace {

GameObject& marker(eng::Runtime& rt, const std::string& name, const std::string& tag, GameObject& parent,
                   const pieces::Spot& at, vec3 size, const char* meshName, eng::vec4 color) {
    GameObject& o = rt.create(name, &parent);
    o.tag = tag;
    pieces::place(o, at);
    auto& m = o.add<eng::MeshRenderer>();
    m.mesh = meshName;
    m.size = size;
    m.color = color;
    o.add<eng::BoxCollider>(size + vec3(0, 1.5f, 0), true).center = vec3(0, 0.75f, 0);
    return o;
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
        case K::RandomTubes: {
            GameObject& holder = rt.create("RandomTubes", &group);
            auto& pick = holder.add<track::RandonSelect>();
            eng::Ref<GameObject>* slots[3] = {&pick.Tube1, &pick.Tube2, &pick.Tube3};
            for (int i = 0; i < 3; ++i) {
                GameObject& tube = rt.create("FloatingTube" + std::to_string(i + 1), &holder);
                pieces::place(tube, spot(t.at + 3.0f * float(i), t.side, 0.5f));
                auto& m = tube.add<eng::MeshRenderer>();
                m.mesh = "torus";
                m.variant = 3 + 5 * i;
                m.size = {1.4f, 0.5f, 1.4f};
                tube.setActive(false);
                *slots[i] = &tube;
            }
            break;
        }
        case K::Fan: pieces::fan(group, pieces::positionOf(spot(t.at, t.side, 2.0f))); break;
        case K::CameraIntro: {
            GameObject& holder = rt.create("CameraIntro", &group);
            GameObject& shot = rt.create("IntroShot", &holder);
            shot.add<eng::Camera>().depth = 4;
            shot.transform.setPosition(pieces::positionOf(spot(t.at + 25, t.side + 10, 12)));
            shot.transform.lookAt(pieces::positionOf(spot(t.at, t.side)));
            shot.setActive(false);
            auto& sw = holder.add<track::SwitchCamera>();
            sw.Cam1 = &cam;
            sw.AnimCam = &shot;
            break;
        }
        case K::Water:
            pieces::waterSurface(group, pieces::positionOf(spot(t.at, t.side, -1.0f)), {10, 10}, 0.3f, t.side < 0);
            break;
        }
    }
    // The coins spin; spinning markers stand over the checkpoints of the course.
    for (GameObject* c : built.coins)
        if (!c->get<track::coinrotate>()) c->add<track::coinrotate>();
    for (const CourseItem& c : data.course.items)
        if (c.kind == CourseItem::Kind::Checkpoint) pieces::checkpointMarker(group, spot(c.at, 0));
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
