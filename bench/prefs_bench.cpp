// Cost of the preference store on the frame path: a write that only touches memory, and the
// end-of-frame commit of one changed key (one WAL append with an fsync) on a real file.
// The files go to $TMPDIR (or /tmp); point it at the disk the game saves to for figures that mean something.
#include "engine/prefs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "prefs-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~TempDir() {
        if (!path_.empty()) std::filesystem::remove_all(path_);
    }
    const std::string& path() const { return path_; }
private:
    std::string path_;
};

void BM_PrefWrite(benchmark::State& state) {
    TempDir dir;
    eng::PrefStore store(dir.path() + "/prefs.db");
    int i = 0;
    for (auto _ : state) store.setInt("best_time_ms", ++i);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefWrite);

void BM_PrefCommit(benchmark::State& state) {
    TempDir dir;
    eng::PrefStore store(dir.path() + "/prefs.db");
    for (int k = 0; k < 50; ++k) store.setInt("setting_" + std::to_string(k), k);  // a realistic store size
    store.commit();
    int i = 0;
    for (auto _ : state) {
        store.setInt("best_time_ms", ++i);
        store.commit();
    }
    if (store.dirty()) state.SkipWithError("commit failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefCommit);

}  // namespace
