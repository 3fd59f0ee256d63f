// What the largest level files the loader accepts cost to ride: for each kind of item, the file that holds
// the most of it (scenes::largestLevelOf) is ridden in "MyGamePlay" as a player would get there, and every
// frame of the ride's logic is timed; the heap it takes is counted over the whole ride. Together these show
// that any file `--check-level` calls fine rides within the frame and memory budgets.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/runtime.h"
#include "scenes/game.h"
#include "scenes/level_file.h"
#include "shell/keys.h"

namespace {

using Clock = std::chrono::steady_clock;

double heapMB() {
    const struct mallinfo2 m = ::mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// A data folder whose levels folder holds one file: `level` as "most.json".
class DataDir {
public:
    explicit DataDir(const nlohmann::json& level) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "level-limits-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) dir_ = tmpl;
        std::filesystem::create_directories(dir_ + "/levels");
        std::ofstream(dir_ + "/levels/most.json") << level.dump();
    }
    ~DataDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& path() const { return dir_; }
private:
    std::string dir_;
};

void BM_LargestLevelOfAKind(benchmark::State& state) {
    const scenes::KindBound& bound = scenes::kindBounds()[size_t(state.range(0))];
    DataDir data(scenes::largestLevelOf(bound.kind));
    scenes::setUserDataDir(data.path());
    const double heapBefore = heapMB();
    double heapPeak = heapBefore;
    {
        auto rt = std::make_unique<eng::Runtime>("");
        scenes::registerGame(*rt);
        rt->ensureServices();
        const scenes::MyLevelCatalogue cat = scenes::myLevels();
        if (!cat.errors.empty()) {
            state.SkipWithError(cat.errors.front().c_str());
            return;
        }
        const int first = int(cat.levels.size());   // the player's file comes last
        shell::set(shell::keys::PolicyAccepted, 1);
        shell::set(shell::keys::Tutorial, 1);
        shell::set(shell::keys::Mode, 6);
        shell::set(shell::keys::Mylevel, first);
        shell::set(shell::keys::Mylevelcomplete, first);
        if (!rt->loadSceneNow("MyGamePlay")) {
            state.SkipWithError("no My levels scene");
            return;
        }
        // the start, then the control choice a few seconds in, as the scenes' own controls offer them
        for (int f = 0; f < 600; ++f) {
            rt->step();
            if (f == 60 || f == 300) rt->time.timeScale = 1;
        }
        std::vector<double> us;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            rt->step();
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            if (us.size() % 60 == 0) heapPeak = std::max(heapPeak, heapMB());
        }
        std::sort(us.begin(), us.end());
        state.counters["p50_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
        state.counters["max_us"] = us.back();
        state.counters["objects"] = double(rt->allObjects().size());
        state.counters["heap_MB"] = heapPeak - heapBefore;
    }
    scenes::setUserDataDir("");
    state.SetLabel(std::to_string(bound.most) + " " + bound.kind);
}
BENCHMARK(BM_LargestLevelOfAKind)
    ->DenseRange(0, int(scenes::kindBounds().size()) - 1)
    ->Iterations(1200)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
