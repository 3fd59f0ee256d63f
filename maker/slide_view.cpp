// The maker's 3D view: the slide built as a ride would show it, the camera that orbits the piece being edited
// or flies along the slide, and the pointer on the view that drags items and taps them away.
#include <algorithm>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/components.h"
#include "engine/spline.h"
#include "maker/slide_maker.h"
#include "scenes/course.h"
#include "scenes/level_file.h"
#include "scenes/scenery.h"
#include "scenes/track_pieces.h"

namespace maker {

using eng::vec3;

void buildSlideView(eng::Runtime& rt, eng::GameObject& parent, const Slide& s) {
    try {
        scenes::LevelData d = scenes::parseLevel(levelJson(s), "slide");
        eng::GameObject& root = rt.create("Built", &parent);
        scenes::BuiltCourse b = scenes::buildCourse(rt, d.course, root, {false, true}, "coin");
        if (auto* m = b.slide->get<eng::MeshRenderer>()) {
            m->texture = d.look;
            if (d.look == "channel") m->color = {0.35f, 0.55f, 0.45f, 1};
        }
        // The tunnels, which the ride's track pieces would add: the arch alone, its lights left off.
        const float len = std::max(1.0f, b.length);
        for (const scenes::TrackItem& t : d.track)
            if (t.kind == scenes::TrackItem::Kind::Tunnel)
                scenes::pieces::tunnel(root, {b.path, std::clamp(t.at / len, 0.0f, 1.0f), 0, 0}, t.length, {}, d.course.width);
        scenes::addPark(rt, root, d);
    } catch (const std::exception& e) {
        rt.log.write(std::string("Maker: the slide could not be built: ") + e.what());
    }
}


eng::SplinePath* SlideMaker::builtPath() {
    eng::GameObject* slide = course ? course->find("Built/Slide") : nullptr;
    eng::SplinePath* path = slide ? slide->get<eng::SplinePath>() : nullptr;
    return path && path->length() > 0 ? path : nullptr;
}

void SlideMaker::lateUpdate() {
    if (!camera || !course) return;
    eng::SplinePath* path = builtPath();
    if (!path) return;
    const float len = path->length();
    const float dt = rt().time.unscaledDeltaTime > 0 ? rt().time.unscaledDeltaTime : rt().fixedDt;
    if (session.flyAlong) {
        fly_ = std::fmod(fly_ + 9.0f * dt, std::max(1.0f, len - 10));
        const float t = fly_ / len;
        vec3 at = path->point(t), ahead = path->point(std::min(1.0f, t + 12.0f / len));
        camera->transform.setPosition(at - path->tangent(t) * 7.0f + vec3(0, 3.5f, 0));
        camera->transform.lookAt(ahead + vec3(0, 0.5f, 0));
        return;
    }
    const Layout l = layout(ed().slide());
    const int sel = ed().selected();
    const float a = l.pieceStart[size_t(sel)], b = l.pieceStart[size_t(sel) + 1];
    const vec3 centre = path->point(((a + b) * 0.5f) / len);
    if (!pointerHeld_) session.orbit += 0.25f * dt;   // the view holds still under a finger
    const float r = std::clamp((b - a) * 0.7f + 22.0f, 26.0f, 110.0f);
    camera->transform.setPosition(centre + vec3(std::sin(session.orbit) * r, r * 0.55f, std::cos(session.orbit) * r));
    camera->transform.lookAt(centre);
}

// ---- the pointer on the 3D view ----

namespace {

// The camera's view and projection, as the renderer makes them (left-handed, looking along the camera's +Z).
glm::mat4 viewProjection(const eng::GameObject& cam, float aspect) {
    const eng::Camera* c = cam.get<eng::Camera>();
    const vec3 eye = cam.transform.position();
    const glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(c ? c->fov : 60.0f), aspect, c ? c->nearClip : 0.1f,
                                                 c ? c->farClip : 500.0f);
    return proj * glm::lookAtLH(eye, eye + cam.transform.forward(), cam.transform.up());
}

// The 3D view between the maker's panels and bars, where the pointer is the slide's.
bool inView(eng::vec2 at) { return at.x > 0.22f && at.x < 0.78f && at.y > 0.14f && at.y < 0.86f; }

}  // namespace

bool SlideMaker::screenOf(size_t index, float aspect, eng::vec2& out) {
    eng::SplinePath* path = builtPath();
    if (!path || !camera || index >= ed().slide().items.size()) return false;
    const Item& it = ed().slide().items[index];
    const float t = layout(ed().slide()).at(it.piece, it.along) / path->length();
    const vec3 world = path->point(t) + path->right(t) * it.side + vec3(0, 0.5f, 0);
    const glm::vec4 clip = viewProjection(*camera, aspect) * glm::vec4(world, 1);
    if (clip.w <= 0.01f) return false;
    out = (eng::vec2(clip.x, clip.y) / clip.w + 1.0f) * 0.5f;
    return true;
}

int SlideMaker::itemAt(eng::vec2 at, float aspect) {
    int best = -1;
    float bestGap = 0.05f;   // of the screen's height
    for (size_t i = 0; i < ed().slide().items.size(); ++i) {
        eng::vec2 s;
        if (!screenOf(i, aspect, s)) continue;
        const float gap = glm::length(eng::vec2((s.x - at.x) * aspect, s.y - at.y));
        if (gap < bestGap) {
            bestGap = gap;
            best = int(i);
        }
    }
    return best;
}

// Where the pointer's ray meets the level of the item: the nearest place on the path, and how far across.
void SlideMaker::dropAt(size_t index, eng::vec2 at, float aspect) {
    eng::SplinePath* path = builtPath();
    if (!path || index >= ed().slide().items.size()) return;
    const Layout l = layout(ed().slide());
    const Item it = ed().slide().items[index];
    const glm::mat4 inv = glm::inverse(viewProjection(*camera, aspect));
    const eng::vec2 ndc = at * 2.0f - 1.0f;
    glm::vec4 a = inv * glm::vec4(ndc, -1, 1), b = inv * glm::vec4(ndc, 1, 1);
    const vec3 from = vec3(a) / a.w, dir = vec3(b) / b.w - from;
    if (std::fabs(dir.y) < 1e-5f) return;
    // The slide's height where the ray meets it: from the item's own, a few times again where the ray came down.
    float t = l.at(it.piece, it.along) / path->length();
    vec3 hit{0.0f};
    for (int round = 0; round < 4; ++round) {
        const float k = (path->point(t).y + 0.5f - from.y) / dir.y;
        if (k <= 0) return;
        hit = from + dir * k;
        t = path->nearest(hit);
    }
    const float d = std::min(t * path->length(), l.length);
    const int piece = l.pieceAt(d);
    const float span = std::max(1e-3f, l.pieceStart[size_t(piece) + 1] - l.pieceStart[size_t(piece)]);
    const float side = glm::dot(hit - path->point(t), path->right(t));
    selectedItem = int(index);
    const bool made = ed().moveItem(index, piece, (d - l.pieceStart[size_t(piece)]) / span, side);
    say(ed().notice());
    if (made) changed();
    else refresh();
}

void SlideMaker::followPointer() {
    const eng::ScenePointer& p = rt().input.scene;
    if (p.held && !pointerHeld_) {   // put down: on an item in the view, it is grabbed
        pointerHeld_ = true;
        pointerMoved_ = false;
        pressedAt_ = p.at;
        grabbed_ = !proving && inView(p.at) ? itemAt(p.at, p.aspect) : -1;
        if (grabbed_ >= 0) {
            selectedItem = grabbed_;
            refresh();
        }
    } else if (p.held) {
        if (glm::length(p.at - pressedAt_) > 0.02f) pointerMoved_ = true;
    } else if (pointerHeld_) {       // lifted: a tap takes the item away, a drag puts it where the pointer is
        pointerHeld_ = false;
        const int item = std::exchange(grabbed_, -1);
        if (item < 0) return;
        if (pointerMoved_) dropAt(size_t(item), p.at, p.aspect);
        else removeItem();
    }
}

}  // namespace maker
