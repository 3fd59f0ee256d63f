// The benchmark runner. Besides the usual console and --benchmark_out output, `--markdown=FILE` writes the
// figures and the in-process budgets as Markdown (scripts/bench.sh puts them into BENCHMARKS.md).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One benchmark run as a table row needs it. An empty error means the run was measured, and the
// time is held in seconds whatever unit the benchmark reports in.
struct Figure {
    std::string name, label, error;
    double seconds = 0;   // mean real time of one iteration
    benchmark::UserCounters counters;
};

// Prints to the console as usual and keeps a copy of each run, because the Markdown can only be
// written once all the runs are over.
class Collector : public benchmark::ConsoleReporter {
public:
    std::vector<Figure> figures;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Aggregate runs, such as the mean over repetitions, are left out; with repetitions
            // switched on, each repetition becomes a figure of its own.
            if (r.run_type != Run::RT_Iteration) continue;
            Figure f;
            f.name = r.benchmark_name();
            f.label = r.report_label;
            if (r.error_occurred) f.error = r.error_message;
            // The adjusted time is per iteration in the run's own unit, and the multiplier is
            // units per second: 2.5 ms / 1000 = 0.0025 s. Benchmarks with manual time give the
            // time they set themselves.
            f.seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            f.counters = r.counters;
            figures.push_back(f);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Gives -1 for a counter the benchmark did not set, so callers test for >= 0 before they show the
// value.
double counter(const Figure& f, const char* name) {
    auto it = f.counters.find(name);
    return it == f.counters.end() ? -1 : it->second.value;
}

// The format must take exactly one double; text beyond 63 characters is cut off.
std::string fmt(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Picks the unit by size, so 0.0000425 s reads "42.5 µs" and 0.0125 s reads "12.50 ms".
std::string timeText(double s) {
    if (s < 1e-6) return fmt("%.1f ns", s * 1e9);
    if (s < 1e-3) return fmt("%.1f µs", s * 1e6);
    if (s < 1) return fmt("%.2f ms", s * 1e3);
    return fmt("%.2f s", s);
}

bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

void writeBudgets(std::ofstream& md, const std::vector<Figure>& figs);

void writeMarkdown(const std::string& path, const std::vector<Figure>& figs) {
    std::ofstream md(path);
    md << "### In-process figures (Google Benchmark)\n\n"
       << "| benchmark | what | mean | median | 99th percentile | notes |\n|---|---|---|---|---|---|\n";
    for (const Figure& f : figs) {
        // These two counters are in microseconds, hence the division by 1e6 before timeText. They
        // have columns of their own, so the loop below keeps them out of the notes.
        double p50 = counter(f, "p50_us"), p99 = counter(f, "p99_us");
        std::string notes = f.error.empty() ? "" : "**not measured: " + f.error + "**";
        for (auto& [k, c] : f.counters) {
            if (k == "p50_us" || k == "p99_us") continue;
            notes += (notes.empty() ? "" : ", ") + k + " " + fmt("%.4g", c.value);
        }
        md << "| `" << f.name << "` | " << f.label << " | " << timeText(f.seconds) << " | "
           << (p50 >= 0 ? timeText(p50 / 1e6) : "") << " | " << (p99 >= 0 ? timeText(p99 / 1e6) : "") << " | " << notes
           << " |\n";
    }
    writeBudgets(md, figs);
}

// Each budget against its figure: "pass", "falls short", or "not measured".
void writeBudgets(std::ofstream& md, const std::vector<Figure>& figs) {
    md << "\n### In-process budgets\n\n| budget | figure | result |\n|---|---|---|\n";
    // "Not measured" is decided before pass is looked at: a missing figure is -1, which would
    // otherwise meet every "at most" budget.
    auto row = [&](const std::string& budget, const std::string& figure, bool measured, bool pass) {
        md << "| " << budget << " | " << figure << " | "
           << (!measured ? "not measured" : pass ? "pass" : "falls short") << " |\n";
    };
    {
        const Figure* busiest = nullptr;
        for (const Figure& f : figs)
            if (startsWith(f.name, "BM_RideFrameBusiest")) busiest = &f;
        bool ok = busiest && busiest->error.empty();
        double p99 = ok ? counter(*busiest, "p99_us") : -1;
        row("logic at most 100 µs per frame in the busiest scene (99th percentile)",
            ok ? timeText(p99 / 1e6) + " (" + busiest->label + "), median " + timeText(counter(*busiest, "p50_us") / 1e6) : "-",
            ok, p99 <= 100);
    }
    {
        // Starting at -1 lets any measured load replace it, and a value still negative after the
        // loop means none was measured.
        double worst = -1;
        std::string which;
        for (const Figure& f : figs)
            if (startsWith(f.name, "BM_SceneLoad") && f.error.empty() && f.seconds > worst) { worst = f.seconds; which = f.label; }
        row("a scene load at most 30 ms (slowest load, mean)", worst >= 0 ? timeText(worst) + " (" + which + ")" : "-",
            worst >= 0, worst <= 0.030);
    }
    {
        double worst = -1, waits = 0;
        std::string which;
        for (const Figure& f : figs)
            if (startsWith(f.name, "BM_LaunchToMenu") && f.error.empty() && f.seconds > worst) {
                worst = f.seconds;
                // Taken from the same launch as the worst time, so that the row describes one run
                // rather than mixing two.
                waits = counter(f, "waits_s");
                which = f.label;
            }
        row("launch to first menu frame at most 200 ms apart from the deliberate waits",
            worst >= 0 ? timeText(worst) + " of work (" + which + "); deliberate waits " + fmt("%.2f s", waits) + " of game time" : "-",
            worst >= 0, worst <= 0.200);
    }
    // The loading bars a player waits for: a returning player's start-up, and a level button's bar in the menu.
    auto waitsOf = [&](const char* prefix) {
        // The first run without an error whose name starts with the prefix decides; the "/1" in a
        // prefix picks the benchmark's argument.
        for (const Figure& f : figs)
            if (startsWith(f.name, prefix) && f.error.empty()) return counter(f, "waits_s");
        return -1.0;
    };
    // Waits are a frame count times the frame length, so the 1e-6 in the checks below lets a bar
    // of exactly 1 s or 2 s pass despite rounding.
    double startup = waitsOf("BM_LaunchToMenu/1"), level = waitsOf("BM_MenuToLevel");
    row("start-up loading bar at most 1 s (a returning player's launch to a usable menu, game time)",
        startup >= 0 ? fmt("%.2f s", startup) : "-", startup >= 0, startup <= 1.0 + 1e-6);
    row("the menu's level loading bar at most 2 s (level button to the gameplay scene, game time)",
        level >= 0 ? fmt("%.2f s", level) : "-", level >= 0, level <= 2.0 + 1e-6);
}

}  // namespace

int main(int argc, char** argv) {
    std::string markdown;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        // Taken out before the library sees the arguments, since it would report the flag as
        // unrecognized and end the run. The prefix is 11 characters long, so the file name starts
        // at index 11.
        if (std::strncmp(argv[i], "--markdown=", 11) == 0) markdown = argv[i] + 11;
        else args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    // Initialize removes the flags it knows and lowers n; whatever remains after the program name
    // is an error.
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    if (!markdown.empty()) writeMarkdown(markdown, collector.figures);
    return 0;
}
