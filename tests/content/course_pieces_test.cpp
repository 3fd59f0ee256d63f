// Track pieces of the bundled courses where a player meets them, ridden by the bot through the real gameplay
// scenes: every tunnel switches its lights on at its entrance and off at its exit, wherever the course bends.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bot/autoplay.h"
#include "engine/runtime.h"
#include "engine/spline.h"
#include "scenes/level_file.h"

namespace {

struct Level {
    int mode, level;
};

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
