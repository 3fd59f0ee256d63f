// The slide's walls on every bundled level (the sanitizer build's sample of them, tests/sweep.h), in the real
// gameplay scenes: a full lean or a full tilt held for 3 s on a stretch where both walls hold never takes the
// rider off, and the same held from the ride's start takes it over an open side or a sharp bend's outer wall
// within 20 s, whichever way it leans.
#include "tests/menus/game_harness.h"

#include <cmath>

#include "bot/autoplay.h"
#include "engine/spline.h"
#include "ride/ride_flags.h"
#include "tests/sweep.h"

namespace {

using harness::Game;
namespace keys = shell::keys;

enum class Control { Lean, Tilt };

struct Ride {
    Game g;
    Control control;
    eng::SplineFollower* follower = nullptr;
    const eng::SlideWalls* walls = nullptr;

    Ride(int mode, int level, Control c) : control(c) {
        ride::RideFlags::touchFail = ride::RideFlags::sideDownFail = false;
        ride::RideFlags::sliderCheck = false;
        g.rt().fixedDt = 1.0f / 30.0f;
        const shell::ModeInfo* info = shell::modeInfo(mode);
        shell::set(keys::PolicyAccepted, 1);
        shell::set(keys::Tutorial, 1);
        shell::set(keys::Mode, mode);
        shell::set(info->levelCounter, level);
        shell::set(keys::SelectTube, 1);
        shell::set(keys::SelectChar, 1);
        bool opened = info->sceneIndex >= 0 ? g.rt().loadSceneNow(info->sceneIndex) : g.rt().loadSceneNow(info->sceneName);
        EXPECT_TRUE(opened);
        follower = g.obj("Player").get<eng::SplineFollower>();
    }
    // START and the control choice as the bot presses them; `lean` is held from START on (the rider waits on
    // its line until the ride moves it). Returns the game time at which the rider started moving.
    double start(int lean = 0) {
        bot::Options opt;
        opt.tilt = control == Control::Tilt;
        bot::Pilot p(g.rt(), opt);
        double moving = -1;
        for (int i = 0; i < 3000 && (!p.chose() || moving < 0); ++i) {
            if (!p.started() || (!p.chose() && g.shown("Canvas/ControlChoice"))) p.update();
            if (p.started() && lean) steer(lean);
            frame();
            if (moving < 0 && follower->speed > 0 && g.rt().time.timeScale > 0.5f) moving = g.rt().time.time;
        }
        EXPECT_TRUE(p.chose());
        walls = follower->path() ? follower->path()->gameObject().get<eng::SlideWalls>() : nullptr;
        EXPECT_NE(walls, nullptr);
        return moving;
    }
    // Holds a full lean (the lean button) or a full tilt to one side (-1 left, +1 right), or lets go (0).
    void steer(int dir) {
        if (control == Control::Tilt) {
            g.rt().input.acceleration.x = float(dir);
            return;
        }
        for (const char* name : {"Left", "Right"}) {
            bool down = (dir < 0 && name[0] == 'L') || (dir > 0 && name[0] == 'R');
            auto* b = g.obj(std::string("Canvas/GameplayUI/GamePlayButtons/") + name).get<eng::Button>();
            if (b->pressed == down) continue;
            b->pressed = down;
            g.rt().runBindings(down ? b->onDown : b->onUp);
        }
    }
    // One frame, keeping track of when the rider went off the slide: its contact volume left the slide and has
    // stayed off since (a moment off while a race puts the riders on their lanes is not a fall).
    double offAt = -1;
    float offAlong = 0, offSide = 0;
    void frame() {
        g.frames(1);
        if (!ride::RideFlags::touchFail) offAt = -1;
        else if (offAt < 0 && follower->path()) {
            offAt = g.rt().time.time;
            offAlong = along();
            offSide = side();
        }
    }
    float along() const { return float(follower->position()) * follower->path()->length(); }
    float side() const { return follower->offset.x; }
};

// The lengths of slide, between the ride's start and its finish, where a side's wall holds throughout.
std::vector<std::pair<float, float>> heldStretches(const eng::SlideWalls& w, int side, float from, float to) {
    std::vector<std::pair<float, float>> out;
    float at = from;
    for (const auto& o : w.openings) {
        if (o.side != side || o.to < at) continue;
        if (o.from > at) out.push_back({at, std::min(o.from, to)});
        at = std::max(at, o.to);
        if (at >= to) break;
    }
    if (at < to) out.push_back({at, to});
    return out;
}

using sweep::Level;
std::vector<Level> levelsOf(int mode) {
    std::vector<Level> out;
    int n = mode == 1 ? 14 : mode == 6 ? 6 : 10;
    for (int i : sweep::levels(n)) out.push_back({mode, i});
    return out;
}

float finishAlong(Game& g, const eng::SplinePath& path) {
    for (const char* name : {"finishLine", "Finish"})
        for (eng::GameObject* o : g.rt().allObjects())
            if (o->name == name && o->activeInHierarchy() && o->get<eng::Collider>())
                return path.nearest(o->transform.position()) * path.length();
    return path.length();
}

// Leans of 3 s started at the beginning of every stretch where the leaning side's wall holds for the whole of
// it (obstacles cleared away, so that the rider's lives and health never end a case): nothing takes the rider
// off, and it rests against the wall, short of its top.
void heldLeansStayOn(int mode) {
    for (const Level& l : levelsOf(mode))
        for (Control c : {Control::Lean, Control::Tilt}) {
            SCOPED_TRACE(std::to_string(l.mode) + ":" + std::to_string(l.level) + (c == Control::Tilt ? " tilt" : " lean"));
            Ride r(l.mode, l.level, c);
            r.start();
            ASSERT_NE(r.walls, nullptr);
            for (eng::GameObject* o : r.g.rt().allObjects())
                if (o->name == "hurdle" || o->tag == "barrier" || (o->tag == "EnemyAi" && o->parent())) o->setActive(false);
            const eng::SplinePath& path = *r.follower->path();
            const float finish = finishAlong(r.g, path) - 10;
            // Nothing solid to the chase camera (arch posts, banners, markers) stands where the rider can go.
            for (eng::Collider* c : r.g.rt().colliders()) {
                if (c->gameObject().name != "CameraBlock" || !c->gameObject().activeInHierarchy()) continue;
                const float t = path.nearest(c->gameObject().transform.position());
                const eng::vec3 right = path.right(t), up = glm::normalize(glm::cross(path.tangent(t), right));
                for (float along = -1; along <= 1; along += 0.5f)
                    for (float x = -r.walls->wallLimit(); x <= r.walls->wallLimit(); x += 0.25f) {
                        const float tt = std::clamp(t + along / path.length(), 0.0f, 1.0f);
                        const eng::vec3 p = path.point(tt) + right * x + up * 0.8f;
                        EXPECT_NE(eng::segmentHit(*c, p, p), 0) << c->gameObject().path() << " stands in the trough";
                    }
            }
            int tried = 0;
            for (int side : {-1, 1})
                for (auto [from, to] : heldStretches(*r.walls, side, r.along() + 5, finish)) {
                    const float speed = std::max(r.follower->speed, 7.0f);
                    if (to - from < speed * 3.5f) continue;   // too short to hold a 3 s lean on
                    r.follower->offset = {0, 0};
                    r.follower->setPosition((from + 1) / path.length());
                    // A stop on the course (the level-one panel) holds the ride for a while.
                    for (int f = 0; f < 30 * 8 && r.follower->speed <= 0; ++f) r.g.frames(1);
                    if (r.follower->speed <= 0 || r.along() > from + 5) continue;
                    r.steer(side);
                    float widest = 0, farthest = from;
                    bool off = false;
                    for (int f = 0; f < 90; ++f) {
                        r.g.frames(1);
                        widest = std::max(widest, r.side() * float(side));
                        farthest = r.along();
                        off = off || ride::RideFlags::touchFail;
                    }
                    r.steer(0);
                    r.g.frames(15);
                    off = off || ride::RideFlags::touchFail;
                    if (farthest > to) continue;   // a pad sped the ride past the stretch
                    ++tried;
                    EXPECT_FALSE(off) << "leaning " << side << " from " << from;
                    EXPECT_GT(widest, r.walls->floorHalf()) << "the lean never reached the wall, from " << from;
                    EXPECT_LE(widest, r.walls->wallLimit() + 1e-3f) << "from " << from;
                    EXPECT_FALSE(r.g.shown("Canvas/LoseBanner"));
                }
            EXPECT_GE(tried, 2) << "no stretch held a 3 s lean";
        }
}

// Held from START, either way, with either control: the rider goes over the edge within 20 s of moving, the
// lose banner follows 2 s later and the fail panel after it.
void leansFromTheStartGoOff(int mode) {
    for (const Level& l : levelsOf(mode))
        for (Control c : {Control::Lean, Control::Tilt})
            for (int side : {-1, 1}) {
                SCOPED_TRACE(std::to_string(l.mode) + ":" + std::to_string(l.level) + (c == Control::Tilt ? " tilt " : " lean ") +
                             std::to_string(side));
                Ride r(l.mode, l.level, c);
                double moving = r.start(side);
                ASSERT_GE(moving, 0);
                for (int f = 0; f < 30 * 26 && (r.offAt < 0 || r.g.rt().time.time - r.offAt < 1); ++f) {
                    r.steer(side);
                    r.frame();
                }
                ASSERT_GE(r.offAt, 0) << "still on the slide 25 s in";
                EXPECT_LT(r.offAt - moving, 20.0);
                EXPECT_GT(r.offSide * float(side), r.walls->wallLimit());
                const eng::SlideWalls::Opening* at = nullptr;
                for (float back = 0; !at && back < 12; back += 1) at = r.walls->openingAt(r.offAlong - back, side);
                EXPECT_NE(at, nullptr) << "went off where the wall holds, at " << r.offAlong;
                r.g.seconds(1.2);
                EXPECT_TRUE(r.g.shown("Canvas/LoseBanner") || r.g.shown("Canvas/FailPanel"));
            }
}

TEST(Walls, HoldALeanInClassic) { heldLeansStayOn(1); }
TEST(Walls, HoldALeanInRace) { heldLeansStayOn(2); }
TEST(Walls, HoldALeanInBoat) { heldLeansStayOn(3); }
TEST(Walls, HoldALeanInDolphin) { heldLeansStayOn(4); }
TEST(Walls, HoldALeanInModern) { heldLeansStayOn(5); }
TEST(Walls, HoldALeanInMyLevels) { heldLeansStayOn(6); }

TEST(Walls, OpenSomewhereEarlyInClassic) { leansFromTheStartGoOff(1); }
TEST(Walls, OpenSomewhereEarlyInRace) { leansFromTheStartGoOff(2); }
TEST(Walls, OpenSomewhereEarlyInBoat) { leansFromTheStartGoOff(3); }
TEST(Walls, OpenSomewhereEarlyInDolphin) { leansFromTheStartGoOff(4); }
TEST(Walls, OpenSomewhereEarlyInModern) { leansFromTheStartGoOff(5); }
TEST(Walls, OpenSomewhereEarlyInMyLevels) { leansFromTheStartGoOff(6); }

}  // namespace
