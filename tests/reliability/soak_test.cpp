// The seeded monkey over the real game, and a check that the monkey notices what it is meant to notice.
// SPLASH_SOAK_FRAMES (frames per seed) and SPLASH_SOAK_SEEDS (e.g. "1-20" or "3,7") make the long soak
// of scripts/soak.sh; the defaults are a short run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/reflect_impl.h"
#include "engine/ui.h"
#include "shell/keys.h"
#include "tests/reliability/monkey.h"
#include "tests/reliability/temp_dir.h"

namespace {

using reliability::Monkey;

// An unset or empty variable gives the fallback; text that does not start with a number gives 0.
uint64_t envFrames(uint64_t fallback) {
    const char* v = std::getenv("SPLASH_SOAK_FRAMES");
    return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

// "1-3,7" becomes 1, 2, 3, 7. A range written backwards, such as "5-3", adds nothing, and a comma
// at the end is ignored.
std::vector<uint32_t> envSeeds(std::vector<uint32_t> fallback) {
    const char* v = std::getenv("SPLASH_SOAK_SEEDS");
    if (!v || !*v) return fallback;
    std::vector<uint32_t> out;
    std::string s = v;
    size_t pos = 0;
    while (pos < s.size()) {
        size_t comma = s.find(',', pos);
        std::string part = s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        size_t dash = part.find('-');
        uint32_t a = static_cast<uint32_t>(std::strtoul(part.c_str(), nullptr, 10));
        // Without a dash the range is a single seed, with both ends the same.
        uint32_t b = dash == std::string::npos ? a : static_cast<uint32_t>(std::strtoul(part.c_str() + dash + 1, nullptr, 10));
        for (uint32_t x = a; x <= b; ++x) out.push_back(x);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return out;
}

TEST(Soak, RandomPlayKeepsTheSaveWholeAcrossSceneLoads) {
    uint64_t frames = envFrames(2500);
    for (uint32_t seed : envSeeds({1, 2})) {
        reliability::TempDir dir;
        Monkey monkey(seed, dir.file("prefs.sqlite"));
        auto r = monkey.run(frames);
        for (auto& v : r.violations) ADD_FAILURE() << v;
        EXPECT_GE(r.frames, frames) << "seed " << seed;
        EXPECT_GE(r.sceneLoads, 2) << "seed " << seed << ": the monkey never left the first scene";
        std::string scenes, earners;
        for (auto& s : r.scenesSeen) scenes += " \"" + s + "\"";
        for (size_t i = 0; i < reliability::kCoinChangerCount; ++i)
            if (r.opsRun.count(reliability::kCoinChangers[i].op)) earners += std::string(" ") + reliability::kCoinChangers[i].op;
        std::printf("seed %u: %llu frames, %d presses, %d holds, %d launches, %d scene loads, %zu operations;%s; coin "
                    "operations:%s\n",
                    seed, static_cast<unsigned long long>(r.frames), r.presses, r.holds, r.launches, r.sceneLoads,
                    r.opsRun.size(), scenes.c_str(), earners.empty() ? " none" : earners.c_str());
        // Memory after the first two minutes (caches, the first scenes' buffers) must stay flat.
        const double slope = reliability::rssSlopePerMinute(r.rss, 120);
        const double last = r.rss.empty() ? reliability::residentMB() : r.rss.back().second;
        if (std::isnan(slope)) {
            std::printf("seed %u: resident memory %.1f MB at the end; the run was too short for its slope (two minutes first)\n",
                        seed, last);
        } else {
            // The heap in use is what the game holds; resident memory also counts what the allocator keeps of
            // what was freed (fragments between blocks still in use), which a flat heap in use rules out as a leak.
            const double heapSlope = reliability::rssSlopePerMinute(r.heap, 120);
            std::printf("seed %u: resident memory %.1f MB to %.1f MB, slope after the first two minutes %.3f MB a minute; "
                        "heap in use %.1f MB to %.1f MB, slope %.3f MB a minute (SQLite's part %.2f MB to %.2f MB)%s\n",
                        seed, r.rss.front().second, last, slope, r.heap.front().second, r.heap.back().second, heapSlope,
                        r.sqliteHeap.front().second, r.sqliteHeap.back().second,
                        slope >= 0.1 && heapSlope < 0.1 ? " (the growth is the allocator keeping freed memory, not the game's)" : "");
            EXPECT_LT(heapSlope, 0.1) << "seed " << seed << ": the game's memory grows";
        }
    }
}

// A scene whose only control breaks the rules: it pays coins through an operation that may not, and takes
// a tube away. The monkey must report both, with the seed.
class Cheat : public eng::Script {
    ENG_SCRIPT(Cheat)
public:
    // The tube must be owned before the press, or setting it to 0 would not be a fall.
    void awake() override { shell::set(shell::tubeOwned(2), 1); }
    void grab() {
        // The rise of 7 comes from "Cheat.grab", which is not in kCoinChangers, so check() finds
        // nothing that allows it.
        shell::add(shell::keys::coinscore, 7);
        shell::set(shell::tubeOwned(2), 0);
    }
};
// The button's click binding finds the method by this name, and the coin report shows it as
// "Cheat.grab".
ENG_REFLECT(Cheat, r) { r.op("grab", &Cheat::grab); }

TEST(Soak, MonkeyReportsCoinsFromNowhereAndLostOwnership) {
    auto registerCheat = [](eng::Runtime& rt) {
        rt.registerScene(0, "Cheat", [](eng::Runtime& r) {
            eng::GameObject& canvas = r.create("Canvas");
            canvas.add<eng::Canvas>();
            eng::GameObject& grab = r.create("Grab", &canvas);
            grab.add<eng::Button>().click(grab.add<Cheat>(), "grab");
        });
    };
    reliability::TempDir dir;
    // The folder is new, so the balance and ownership seen come from this scene alone. After the
    // first press the tube stays at 0, so it is reported once per launch, while each press brings
    // another coin report.
    auto r = Monkey(5, dir.file("prefs.sqlite"), registerCheat).run(400);
    bool coins = false, tube = false;
    for (auto& v : r.violations) {
        // Both texts must stand in one message, which proves that the report also names the
        // operation that ran.
        coins = coins || (v.find("\"coinscore\" went from") != std::string::npos && v.find("Cheat.grab") != std::string::npos);
        tube = tube || v.find("\"Tube1\" fell from 1 to 0") != std::string::npos;
        EXPECT_NE(v.find("seed 5, frame"), std::string::npos) << v;
    }
    EXPECT_TRUE(coins);
    EXPECT_TRUE(tube);
}

}  // namespace
