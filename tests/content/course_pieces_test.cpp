// Track pieces of the bundled courses where a player meets them, ridden by the bot through the real gameplay
// scenes: every tunnel switches its lights on at its entrance and off at its exit, wherever the course bends,
// and every row of the rider's trigger tables happens on the courses that place its piece.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bot/autoplay.h"
#include "engine/runtime.h"
#include "engine/spline.h"
#include "ride/ChangeControl.h"
#include "ride/PlayerController.h"
#include "scenes/level_file.h"
#include "tests/sweep.h"

namespace {

using sweep::Level;

// Every bundled level (My levels as mode 6) whose file holds an item of `kind`.
std::vector<Level> bundledWith(scenes::TrackItem::Kind kind) {
    std::vector<Level> out;
    auto holds = [&](const scenes::LevelData& d) {
        for (auto& t : d.track)
            if (t.kind == kind) return true;
        return false;
    };
    for (int mode = 1; mode <= 5; ++mode)
        for (int level = 1; level <= scenes::bundledLevelCount(mode); ++level)
            if (holds(scenes::loadBundledLevel(mode, level))) out.push_back({mode, level});
    scenes::setUserDataDir("");
    auto my = scenes::myLevels();
    for (size_t i = 0; i < my.levels.size(); ++i)
        if (holds(scenes::loadLevelFile(my.levels[i].path, my.levels[i].path))) out.push_back({6, int(i) + 1});
    return out;
}

eng::SplineFollower* riderFollower(eng::Runtime& rt) {
    eng::GameObject* p = rt.find("Player");
    auto* f = p ? p->get<eng::SplineFollower>() : nullptr;
    return f && f->path() ? f : nullptr;
}

bool lit(const eng::GameObject& tunnel) {
    for (int i = 0; i < 3; ++i) {
        const eng::GameObject* l = tunnel.find("TunnelLight" + std::to_string(i));
        if (l && l->get<eng::Light>()->enabled()) return true;
    }
    return false;
}

// What the rider met in one tunnel.
struct TunnelSeen {
    float exitAt = 0;        // fraction of the rider's path
    float exitOffPath = 0;   // how far the exit trigger lies from the path
    bool litInside = false, darkAfter = false, checkedAfter = false;
};

TEST(Tunnels, EveryBundledTunnelLightsUpInsideAndGoesDarkPastItsExit) {
    std::vector<Level> levels = bundledWith(scenes::TrackItem::Kind::Tunnel);
    ASSERT_GE(levels.size(), 6u);
    int tunnels = 0;
    for (const Level& lv : levels) {
        SCOPED_TRACE("mode " + std::to_string(lv.mode) + " level " + std::to_string(lv.level));
        std::map<eng::GameObject*, TunnelSeen> seen;
        bot::Options opt;
        opt.watch = [&](eng::Runtime& rt) {
            eng::SplineFollower* f = riderFollower(rt);
            if (!f) return;
            const eng::SplinePath& path = *f->path();
            if (seen.empty()) {
                for (eng::GameObject* o : rt.allObjects()) {
                    if (o->name != "Tunnel" || !o->activeInHierarchy()) continue;
                    eng::vec3 exit = o->find("TunnelExit")->transform.position();
                    float t = path.nearest(exit);
                    seen[o] = {t, glm::length(path.point(t) - exit)};
                }
            }
            float d = float(f->position()) * path.length();
            for (auto& [tunnel, s] : seen) {
                float exit = s.exitAt * path.length();
                if (d < exit - 1 && d > exit - 8) s.litInside = s.litInside || lit(*tunnel);
                if (d > exit + 2 && !s.checkedAfter) {   // the first frame well past the exit
                    s.checkedAfter = true;
                    s.darkAfter = !lit(*tunnel);
                }
            }
        };
        bot::Result r = bot::rideLevel(lv.mode, lv.level, opt);
        EXPECT_TRUE(r.finished) << r.json();
        EXPECT_FALSE(seen.empty()) << "no tunnel on the rider's course";
        for (auto& [tunnel, s] : seen) {
            ++tunnels;
            EXPECT_LT(s.exitOffPath, 0.5f) << "the exit lies off the path";
            EXPECT_TRUE(s.litInside) << "the lights were off inside the tunnel";
            EXPECT_TRUE(s.checkedAfter) << "the ride never got past the exit";
            EXPECT_TRUE(s.darkAfter) << "the lights were still on past the exit";
        }
    }
    EXPECT_EQ(tunnels, int(levels.size()));   // one tunnel a level on the bundled courses
}

}  // namespace

namespace {

eng::GameObject* named(eng::Runtime& rt, const std::string& name) {
    for (eng::GameObject* o : rt.allObjects())
        if (o->name == name) return o;
    return nullptr;
}

bool awake(eng::Runtime& rt, const char* name) {   // the object's animator has been started
    eng::GameObject* o = named(rt, name);
    return o && o->get<eng::Animator>()->enabled();
}

// One row of the rider's tables (PlayerController's trigger and collision tables, ChangeControl's events): the
// courses that place its piece and what a player sees once the rider has met it (true on some frame).
struct Row {
    std::string what;
    std::vector<Level> courses;
    std::function<bool(eng::Runtime&, ride::PlayerController&, ride::ChangeControl&)> happened;
};

std::vector<Row> rows() {
    auto swapped = [](const eng::Ref<eng::GameObject>& off, const eng::Ref<eng::GameObject>& on) {
        return !off->activeSelf() && on->activeSelf();
    };
    return {
        {"tag objectfree (trigger and collision): its animator starts", {{1, 7}, {3, 2}, {4, 3}},
         [](eng::Runtime& rt, ride::PlayerController&, ride::ChangeControl&) { return awake(rt, "Floatie"); }},
        {"tag objectfreeleft: its animator starts and the ball sound plays with it", {{1, 7}, {2, 6}},
         [plays = std::make_shared<int>(-1)](eng::Runtime& rt, ride::PlayerController&, ride::ChangeControl& cc) {
             bool now = awake(rt, "BeachBall");
             bool sounded = *plays >= 0 && cc.Ballsounds->plays() > *plays;   // in the frame the ball woke
             *plays = cc.Ballsounds->plays();
             return now && sounded;
         }},
        {"name Cube Collider: Dummybanda shows", {{1, 4}, {2, 2}},
         [](eng::Runtime&, ride::PlayerController& pc, ride::ChangeControl&) { return pc.Dummybanda->activeInHierarchy(); }},
        {"name Transform1: Transforma gives way to Transformb", {{1, 6}, {5, 4}},
         [=](eng::Runtime&, ride::PlayerController& pc, ride::ChangeControl&) { return swapped(pc.Transforma, pc.Transformb); }},
        {"name Transform2: Transformc gives way to Transformd", {{1, 6}, {5, 4}},
         [=](eng::Runtime&, ride::PlayerController& pc, ride::ChangeControl&) { return swapped(pc.Transformc, pc.Transformd); }},
        {"name Transform3: Transforme gives way to Transformf", {{1, 6}, {5, 4}},
         [=](eng::Runtime&, ride::PlayerController& pc, ride::ChangeControl&) { return swapped(pc.Transforme, pc.Transformf); }},
        {"name backet: the splash shows with the crowd and the bucket's trigger is spent", {{1, 2}, {6, 1}},
         [](eng::Runtime& rt, ride::PlayerController& pc, ride::ChangeControl&) {
             eng::GameObject* b = named(rt, "backet");
             return pc.first->activeInHierarchy() && b && !b->activeSelf() && pc.env->get<eng::AudioSource>()->playing();
         }},
        {"name backet: the splash goes again 1.5 s later", {{1, 2}, {6, 1}},
         [](eng::Runtime& rt, ride::PlayerController& pc, ride::ChangeControl&) {
             eng::GameObject* b = named(rt, "backet");
             return b && !b->activeSelf() && !pc.first->activeInHierarchy();
         }},
        {"collision tag duck: its body is let go and it falls off the slide", {{1, 5}, {3, 6}, {4, 6}},
         [](eng::Runtime& rt, ride::PlayerController&, ride::ChangeControl&) {
             eng::GameObject* d = named(rt, "RubberDuck");
             auto* body = d ? d->get<eng::Rigidbody>() : nullptr;
             return body && !body->isKinematic && body->velocity.y < -5;   // over a second after it was let go
         }},
    };
}

TEST(RiderTables, EveryRowHappensOnTheCoursesThatPlaceItsPiece) {
    std::vector<Row> table = rows();
    std::map<std::pair<int, int>, std::vector<size_t>> byCourse;   // one ride per course for all its rows
    for (size_t i = 0; i < table.size(); ++i)
        for (const Level& c : table[i].courses) byCourse[{c.mode, c.level}].push_back(i);
    for (auto& [course, which] : byCourse) {
        SCOPED_TRACE("mode " + std::to_string(course.first) + " level " + std::to_string(course.second));
        std::set<size_t> seen;
        bot::Options opt;
        opt.watch = [&](eng::Runtime& rt) {
            auto pcs = rt.findAll<ride::PlayerController>();
            auto ccs = rt.findAll<ride::ChangeControl>();
            if (pcs.empty() || ccs.empty()) return;
            for (size_t i : which)
                if (!seen.count(i) && table[i].happened(rt, *pcs.front(), *ccs.front())) seen.insert(i);
        };
        bot::Result r = bot::rideLevel(course.first, course.second, opt);
        EXPECT_TRUE(r.finished) << r.json();
        EXPECT_TRUE(r.problems.empty()) << r.problems.front();
        for (size_t i : which) EXPECT_TRUE(seen.count(i)) << table[i].what;
    }
}

}  // namespace
