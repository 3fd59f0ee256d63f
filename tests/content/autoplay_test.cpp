// The autoplay bot finishes every bundled level of every mode (one case per mode so that ctest -j spreads them),
// and every ride ends on the slide: from the finish to the end panel the rider stays on it, and no lose banner
// or fail panel shows with the completion panel.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>

#include "bot/autoplay.h"
#include "engine/runtime.h"
#include "engine/spline.h"
#include "ride/ride_flags.h"
#include "scenes/level_file.h"

namespace {

// Watches a ride for the rider leaving the slide once past its finish.
struct FinishWatch {
    double finishAt = -1;   // the finish's fraction of the rider's path, once found
    bool offAfterFinish = false;
    void operator()(eng::Runtime& rt) {
        eng::GameObject* player = rt.find("Player");
        auto* f = player ? player->get<eng::SplineFollower>() : nullptr;
        if (!f || !f->path()) return;
        if (finishAt < 0) {
            for (eng::GameObject* o : rt.allObjects()) {
                if ((o->name != "Finish" && o->name != "finishLine") || !o->activeInHierarchy()) continue;
                float t = f->path()->nearest(o->transform.position());
                if (glm::length(f->path()->point(t) - o->transform.position()) < 3) finishAt = t;
            }
            if (finishAt < 0) return;
        }
        if (f->position() >= finishAt && ride::RideFlags::touchFail) offAfterFinish = true;
    }
};

void everyLevelOf(int mode) {
    int count = mode == 6 ? int(scenes::myLevels().levels.size()) : scenes::bundledLevelCount(mode);
    ASSERT_GT(count, 0);
    for (int level = 1; level <= count; ++level) {
        bot::Options opt;
        opt.tilt = level % 3 == 0;   // both steering modes get ridden
        FinishWatch end;
        opt.watch = [&](eng::Runtime& rt) { end(rt); };
        bot::Result r = bot::rideLevel(mode, level, opt);
        EXPECT_TRUE(r.finished) << r.json();
        EXPECT_TRUE(r.cleanEnd) << r.json();
        EXPECT_GE(end.finishAt, 0) << r.json() << ": no finish on the rider's path";
        EXPECT_FALSE(end.offAfterFinish) << r.json() << ": the rider left the slide after the finish";
        // Roughly 40 to 120 seconds at normal speed, with the openings and stops on top.
        EXPECT_GT(r.seconds, 30) << r.json();
        EXPECT_LT(r.seconds, 180) << r.json();
        EXPECT_GT(r.coins, 0) << r.json();
        EXPECT_TRUE(r.problems.empty()) << r.json() << "\n" << r.problems.front();
        std::cout << r.json() << "\n";
    }
}

std::string modeName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"Classic", "Race", "Boat", "Dolphin", "Modern", "MyLevels"};
    return names[info.param - 1];
}

struct EveryLevel : ::testing::TestWithParam<int> {};
TEST_P(EveryLevel, IsFinishedByTheBot) { everyLevelOf(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Autoplay, EveryLevel, ::testing::Range(1, 7), modeName);

TEST(Autoplay, CommandLinePrintsOneLinePerLevelAndRefusesBadSpecs) {
    std::ostringstream out;
    EXPECT_EQ(bot::autoplay("/nonexistent", "1:1", 3, out), 0);
    nlohmann::json j = nlohmann::json::parse(out.str());
    EXPECT_EQ(j["mode"], 1);
    EXPECT_EQ(j["level"], 1);
    EXPECT_EQ(j["finished"], true);
    for (const char* bad : {"7:1", "1:15", "1", "1:x", "all please", ""}) {
        std::ostringstream o;
        EXPECT_EQ(bot::autoplay("/nonexistent", bad, 1, o), 1) << bad;
        EXPECT_TRUE(nlohmann::json::parse(o.str()).contains("error")) << bad;
    }
}

}  // namespace

namespace {

TEST(Autoplay, DemoRidesClassicOneAndPrintsItsEvents) {
    std::ostringstream out;
    EXPECT_EQ(bot::demo(out), 0) << out.str();
    const std::string s = out.str();
    EXPECT_NE(s.find("start button pressed"), std::string::npos) << s;
    EXPECT_NE(s.find("controls: lean buttons"), std::string::npos) << s;
    EXPECT_NE(s.find("coin (1 this ride)"), std::string::npos) << s;
    EXPECT_NE(s.find("finished"), std::string::npos) << s;
    if (getenv("SPLASH_BOT_VERBOSE")) std::cout << s;
}

}  // namespace
