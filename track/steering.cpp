#include "track/steering.h"

#include <algorithm>
#include <cmath>

#include "engine/math.h"
#include "engine/spline.h"
#include "engine/reflect_impl.h"
#include "shell/names.h"
#include "track/track_util.h"

namespace track {

ENG_REFLECT(rotationplayer, r) {
    r.field("Player", &rotationplayer::Player).field("leftturn", &rotationplayer::leftturn);
    r.field("rightturn", &rotationplayer::rightturn).field("testing", &rotationplayer::testing);
    r.field("vehicle", &rotationplayer::vehicle);
    r.op("left_Down", &rotationplayer::left_Down).op("left_up", &rotationplayer::left_up);
    r.op("right_Down", &rotationplayer::right_Down).op("right_up", &rotationplayer::right_up);
    r.op("waitkr", &rotationplayer::waitkr);
}

// The flag must change before steer runs, because steer works from both flags: with both held the
// input is 0, and releasing left then gives +1 at once.
void rotationplayer::left_Down() { leftturn = true; steer(); }
void rotationplayer::left_up() { leftturn = false; steer(); }
void rotationplayer::right_Down() { rightturn = true; steer(); }
void rotationplayer::right_up() { rightturn = false; steer(); }
void rotationplayer::waitkr() { right_Down(); }

void rotationplayer::steer() {
    if (auto* v = vehicle.get()) v->steer = (rightturn ? 1.0f : 0.0f) - (leftturn ? 1.0f : 0.0f);
}

// A left lean reads as a high angle: 10 degrees to the left is 350, which is why the left limits
// below lie near 300.
float rotationplayer::leanAngle() const { return eng::wrapDegrees(Player->transform.localEulerAngles().z); }

void rotationplayer::roll(float rate) { Player->transform.rotate(eng::vec3(0, 0, rate * rt().time.deltaTime)); }

void rotationplayer::update() {
    // Step 1: the left button, or the return towards the right when nothing holds the lean.
    if (leftturn) {
        float a = leanAngle();
        // Rolling stops inside the band from 295 to 300. At 80 degrees per second a step is
        // smaller than the 5-degree band as long as the frame is shorter than 1/16 s.
        if (a > 300 || a < 295) roll(kLeftRate);
    } else if (!rightturn && !testing) {
        float a = leanAngle();
        if (a < 359 || a > 295) roll(kBackRight);
    }
    // Step 2: the right button, or the return towards the left. Reads the angle step 1 left.
    if (rightturn) {
        float a = leanAngle();
        if (a > 65 || a < 60) {
            roll(kRightRate);
            // Keeps step 1 from rolling back to the right after the button is released, until step
            // 2 has brought the lean back.
            testing = true;
        }
    } else if (leftturn) {
        // the left rule of step 1 holds the lean
    } else {
        // After a right lean of 62, frames of 0.02 s take off 1 degree each until the angle wraps
        // below 0 and reaches 359 or less; testing then clears. Near upright, the +50 of step 1
        // and the -50 here cancel out, so the model rests.
        float a = leanAngle();
        if (a < 65 || a > 359) roll(kBackLeft);
        else testing = false;
    }
}

ENG_REFLECT(WallHold, r) {}

void WallHold::lateUpdate() {
    auto* f = gameObject().get<eng::SplineFollower>();
    const eng::SplinePath* path = f ? f->path() : nullptr;
    const eng::SlideWalls* walls = path ? path->gameObject().get<eng::SlideWalls>() : nullptr;
    if (!walls) return;
    const float t = static_cast<float>(f->position());
    const eng::vec3 pt = path->point(t), right = path->right(t);
    const eng::vec3 up = glm::normalize(glm::cross(path->tangent(t), right));
    eng::Transform& tr = transform();
    const eng::vec3 d = tr.position() - pt;
    const float x = glm::dot(d, right), y = glm::dot(d, up), ax = std::fabs(x);
    const int side = x >= 0 ? 1 : -1;
    const float floor = walls->floorHalf(), limit = walls->wallLimit();
    const bool open = walls->openingAt(t * path->length(), side) != nullptr;
    // Over the edge: left alone until it comes back in. A long frame that carried a rider from inside past a
    // wall that holds does not put it over.
    if (ax > walls->halfWidth && (!inside_ || open)) {
        inside_ = false;
        return;
    }
    inside_ = true;
    float nx = ax;
    if (ax > floor && !open) {
        const float k = kFullSide / (0.8f * std::max(0.05f, limit - floor));
        nx = std::clamp(ax - k * (ax - floor) * rt().time.deltaTime, floor, limit);
    }
    // The rider sits on the trough's curve: level on the floor, higher up the wall.
    const float up01 = std::clamp((std::min(nx, limit) - floor) / std::max(0.05f, limit - floor), 0.0f, 1.0f);
    const float ny = kClimb * up01 * up01;
    tr.setPosition(tr.position() + right * (float(side) * nx - x) + up * (ny - y));
}

ENG_REFLECT(controlbutton, r) {
    r.field("popup", &controlbutton::popup).field("player", &controlbutton::player);
    r.field("gameplaybtns", &controlbutton::gameplaybtns);
    r.op("Select_control", &controlbutton::Select_control);
}

void controlbutton::Select_control(int value) {
    popup->setActive(false);
    show(gameplaybtns, 0, true);
    auto& vc = eng::componentOn<eng::VehicleController>(eng::at(player, 0));
    if (value == 1) {
        vc.steerByTilt = true;
        show(gameplaybtns, 1, false);
        show(gameplaybtns, 2, false);
    } else {
        vc.steerByTilt = false;
    }
    rt().setTimeScale(1);
}

ENG_REFLECT(CAMERACHAL, r) {
    r.field("camera_", &CAMERACHAL::camera_).field("popups", &CAMERACHAL::popups).field("buttons", &CAMERACHAL::buttons);
    r.op("Select_control", &CAMERACHAL::Select_control);
}

void CAMERACHAL::onEnable() {
    camera_->setActive(true);
    popups->setActive(true);
}

// Unlike controlbutton, this changes neither the steering mode nor the time scale.
void CAMERACHAL::Select_control(int value) {
    popups->setActive(false);
    if (value == 1) {
        show(buttons, 0, true);
        show(buttons, 1, true);
    }
}

ENG_REFLECT(charactermove, r) {
    r.field("point", &charactermove::point).field("p", &charactermove::p);
}

void charactermove::start() { p = 0; }

void charactermove::update() {
    auto& t = transform();
    // The sign is tested before the cast, since a negative p would become a huge index.
    if (p >= 0 && static_cast<size_t>(p) < point.size() &&
        glm::distance(t.position(), eng::at(point, p)->transform.position()) < 2.0f) {
        rt().log.write("Reach");
        ++p;
    }
    // Tested again because p may just have passed the end: after three points p is 3 and the
    // object stays where it is.
    if (p < 0 || static_cast<size_t>(p) >= point.size()) return;
    t.lookAt(eng::at(point, p)->transform.position());
    t.setPosition(t.position() + eng::vec3(4.0f * rt().time.deltaTime, 0, 0));
}

ENG_REFLECT(controller, r) {
    r.field("raft", &controller::raft).field("speed", &controller::speed).field("rotateSpeed", &controller::rotateSpeed);
    r.op("Boost", &controller::Boost).op("Speed", &controller::Speed);
}

void controller::start() { raft = gameObject().get<eng::Rigidbody>(); }

void controller::update() {
    if (rt().input.keyDown(eng::Key::Right))
        transform().setPosition(transform().position() + eng::vec3(0, 1, 2));
}

void controller::onTriggerEnter(eng::GameObject& other) {
    if (other.tag == shell::tags::Boost) Boost();
}

// An immediate jump, not a velocity: the default speed moves it 3 units per call.
void controller::Boost() { transform().setPosition(transform().position() + transform().forward() * speed); }

void controller::Speed() {}

ENG_REFLECT(rebuild, r) { r.op("resetkr", &rebuild::resetkr); }

// The animator starts its clip again from the start; the parameters the scripts have set (the pose the button
// just chose) stay, so that a reset bound after a pose change shows the new pose instead of clearing it.
void rebuild::resetkr() {
    eng::Animator& a = eng::componentOn<eng::Animator>(gameObject());
    std::map<std::string, float> set = a.floats;
    a.rebind();
    for (auto& [name, v] : set) a.floats[name] = v;
}

ENG_REFLECT(controlbuttons, r) { r.field("buttons", &controlbuttons::buttons); }

}  // namespace track
