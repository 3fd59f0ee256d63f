// The largest level file of each kind the loader accepts is ridden through the game's own scene, as the bot
// plays it, within the heap a ride may take; one more of the kind is refused. (What its frames cost is
// measured by bench/level_limits_bench.cpp.)
#include <gtest/gtest.h>
#include <malloc.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "bot/autoplay.h"
#include "scenes/level_file.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapCounted = false;   // the sanitizer's allocator keeps its own books
#else
constexpr bool kHeapCounted = true;
#endif

size_t heapBytes() {
    const struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
}

std::vector<std::string> kindNames() {
    std::vector<std::string> v;
    for (const scenes::KindBound& b : scenes::kindBounds()) v.push_back(b.kind);
    return v;
}

class LargestLevel : public testing::TestWithParam<std::string> {};

TEST_P(LargestLevel, RidesWithinItsHeapAndOneMoreIsRefused) {
    const std::string kind = GetParam();
    int most = 0;
    for (const scenes::KindBound& b : scenes::kindBounds())
        if (b.kind == kind) most = b.most;
    char tmpl[] = "/tmp/splash_limits_XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    fs::create_directories(dir + "/levels");
    const json level = scenes::largestLevelOf(kind);
    std::ofstream(dir + "/levels/most.json") << level.dump();

    scenes::setUserDataDir(dir);
    const scenes::MyLevelCatalogue cat = scenes::myLevels();
    scenes::setUserDataDir("");
    ASSERT_TRUE(cat.errors.empty()) << cat.errors.front();
    const scenes::LevelData d = scenes::loadLevelFile(dir + "/levels/most.json", "levels/most.json");
    EXPECT_EQ(d.course.items.size() + d.track.size(), size_t(kind == "finish" ? 1 : most + 1));
    EXPECT_GT(d.length, 4500);

    const size_t before = heapBytes();
    size_t peak = before;
    bot::Options opt;
    opt.timeLimit = 6;   // seconds of riding past the start
    opt.watch = [&](eng::Runtime&) { peak = std::max(peak, heapBytes()); };
    const bot::Result r = bot::rideLevel(6, int(cat.levels.size()), opt, dir);
    EXPECT_TRUE(r.problems.empty()) << r.json() << "\n" << r.problems.front();
    EXPECT_GE(r.seconds, 5.9) << r.json() << ": the ride did not run";
    // The whole process stays within 64 MB: the game without a level takes about 13 MB.
    if (kHeapCounted) {
        EXPECT_LT(double(peak - before) / (1 << 20), 40.0);
    }

    if (kind != "finish") {
        json more = level;
        more["items"].push_back({{"kind", kind}, {"at", 40}});
        EXPECT_THROW(scenes::parseLevel(more, "more.json"), scenes::LevelError);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, LargestLevel, testing::ValuesIn(kindNames()),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
