// The slide maker's costs: the bot's proof of a slide (how many seconds of ride it checks a second, the figure
// behind "faster than real time"), one editing step with the loader's check of the level file it makes, and a
// share code's round trip.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "maker/editor.h"
#include "maker/proof.h"
#include "maker/share.h"
#include "maker/slide.h"

namespace {

// A slide of the kind a player makes in a few minutes: a dozen pieces of each kind, a few dozen items.
maker::Slide typicalSlide() {
    using maker::PieceKind;
    maker::Slide s;
    const PieceKind kinds[] = {PieceKind::CurveRight, PieceKind::Drop, PieceKind::Straight, PieceKind::CurveLeft,
                               PieceKind::Tunnel, PieceKind::Climb};
    for (int i = 0; i < 12; ++i) s.pieces.push_back(maker::defaultPiece(kinds[i % 6]));
    for (int i = 0; i < 36; ++i) s.items.push_back({i % 3 ? "coin" : "balloon", 1 + i % 12, (i % 4) / 4.0f, float(i % 3 - 1)});
    return s;
}

void BM_MakerProof(benchmark::State& state) {
    const std::string text = maker::levelText(typicalSlide());
    double ridden = 0, real = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        maker::Proof p(text);
        p.finish();
        real += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ridden += p.rideSeconds();
        if (!p.rideable()) state.SkipWithError(p.why().c_str());
    }
    state.counters["ride_s_per_s"] = real > 0 ? ridden / real : 0;   // seconds of the bot's ride checked a second
    state.counters["ride_s"] = ridden / double(state.iterations());
}
BENCHMARK(BM_MakerProof)->Unit(benchmark::kMillisecond);

// One step as a button makes it: the change, the loader's check of the whole file, the draft left alone.
void BM_MakerStep(benchmark::State& state) {
    maker::Editor e;
    e.replace(typicalSlide());
    int n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(e.lengthBy(++n % 2 ? 1 : -1));
}
BENCHMARK(BM_MakerStep)->Unit(benchmark::kMicrosecond);

void BM_ShareCodeRoundTrip(benchmark::State& state) {
    const std::string text = maker::levelText(typicalSlide());
    std::string code, why;
    for (auto _ : state) {
        code = maker::encodeShare(text);
        benchmark::DoNotOptimize(maker::decodeShare(code, why));
    }
    state.counters["file_bytes"] = double(text.size());
    state.counters["code_chars"] = double(code.size());
}
BENCHMARK(BM_ShareCodeRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
