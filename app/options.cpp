#include "app/options.h"

#include <cmath>
#include <cstdlib>

namespace app {

std::string usage() {
    return "usage: splashride [--headless] [--data-dir DIR] [--seed N] [--dt SECONDS] [--script FILE|-] [--seconds S]\n"
           "  --headless      run without a window (always so when no display is available)\n"
           "  --data-dir DIR  where the save lives (default: $SPLASHRIDE_DATA_DIR, else the user's data folder)\n"
           "  --seed N        seed of the random numbers (default 1)\n"
           "  --dt SECONDS    frame length of a headless run (default 1/60)\n"
           "  --script FILE   run a scenario script headless and print JSON (FILE - reads standard input)\n"
           "  --seconds S     length of a plain headless run (default 12)\n";
}

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) { error = a + " needs a value"; return false; }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") o.headless = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--data-dir") { if (!value(o.dataDir)) return std::nullopt; }
        else if (a == "--script") { if (!value(o.script)) return std::nullopt; o.headless = true; }
        else if (a == "--seed" || a == "--dt" || a == "--seconds") {
            if (!value(v)) return std::nullopt;
            char* end = nullptr;
            double d = std::strtod(v.c_str(), &end);
            if (*end || v.empty() || !std::isfinite(d)) { error = a + " needs a number, not \"" + v + "\""; return std::nullopt; }
            if (a == "--seed") {
                if (d < 0 || d > 4294967295.0 || d != std::floor(d)) { error = "--seed needs a whole number from 0"; return std::nullopt; }
                o.seed = static_cast<unsigned>(d);
            } else if (a == "--dt") {
                if (d <= 0 || d > 1) { error = "--dt needs seconds above 0 and at most 1"; return std::nullopt; }
                o.dt = d;
            } else {
                if (d < 0) { error = "--seconds needs 0 or more"; return std::nullopt; }
                o.seconds = d;
            }
        } else {
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    return o;
}

std::string dataFolder(const Options& o) {
    if (!o.dataDir.empty()) return o.dataDir;
    if (const char* e = std::getenv("SPLASHRIDE_DATA_DIR"); e && *e) return e;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/splashride";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/splashride";
    return ".splashride";
}

}  // namespace app
