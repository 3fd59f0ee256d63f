/*
 * Turns the command line into one Options value and picks the folder for the save. parseOptions
 * walks the arguments once, hands numeric values to small parsers that check their ranges, and
 * finally tests the combination as a whole. Failures travel as a message in `error` beside a
 * false, empty or nullopt result; main prints it and stops. Nothing here opens a window or touches
 * the disk for the game, so the choices can be judged before anything starts.
 */
#include "app/options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace app {

// The defaults and limits are written out by hand. They have to follow the initial values in
// Options, the kMinDt, kMaxDt and kMaxSeconds limits, and the 60 and 300 frames that main
// substitutes when --frames is absent.
std::string usage() {
    return "usage: splashride [--headless] [--data-dir DIR] [--seed N] [--dt SECONDS] [--script FILE|-] [--seconds S]\n"
           "  --headless      run without a window (always so when no display is available)\n"
           "  --data-dir DIR  where the save lives (default: $SPLASHRIDE_SAVE_DIR, else the user's data folder)\n"
           "  --seed N        seed of the random numbers (default 1)\n"
           "  --dt SECONDS    frame length of a headless run, 0.001 to 1 (default 1/60)\n"
           "  --script FILE   run a scenario script headless and print JSON (FILE - reads standard input)\n"
           "  --seconds S     length of a plain headless run, up to 1000000 (default 12)\n"
           "  --autoplay MODE:LEVEL|all  the bot rides levels headless; one JSON line per level\n"
           "  --check-level FILE  check a level file and print what is wrong with it\n"
           "  --version       print the version\n"
           "windowed play (the default when a display is available):\n"
           "  --windowed      play in a window (F11 toggles fullscreen)\n"
           "  --fullscreen    play fullscreen\n"
           "  --gles          draw through OpenGL ES 3.0 (as on phones and in browsers) instead of OpenGL 3.3\n"
           "  --size WxH      size of the first window, of screenshots and of --bench-render (default 1280x720)\n"
           "  --scene S       open scene S (build index or name) instead of launching\n"
           "  --screenshot FILE  draw --frames N frames off screen (after --script FILE, if given) and write a PNG\n"
           "  --frames N      frames to draw for --screenshot (default 60) or --bench-render (default 300)\n"
           "  --bench-render  print the median and 99th percentile drawing time per frame\n";
}

namespace {

bool parseFrames(const std::string& v, Options& o, std::string& error) {
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    // `*end` rejects trailing text such as "12x", and the empty check is needed because strtol
    // reads "" as 0 with nothing left over. A number too large for long comes back clamped to its
    // limit, so the range test catches it too.
    if (v.empty() || *end || n < 0 || n > 1000000) { error = "--frames needs a whole number from 0 to 1000000"; return false; }
    o.frames = static_cast<int>(n);
    return true;
}

bool parseSize(const std::string& v, Options& o, std::string& error) {
    // strtol, not sscanf: a number too large for an int is undefined behaviour for %d
    const size_t x = v.find_first_of("xX");
    // Digits only, so signs and spaces fail. Five of them make at most 99999, which fits an int
    // before the range is tested.
    auto side = [](const std::string& t, int& out) {
        if (t.empty() || t.size() > 5 || t.find_first_not_of("0123456789") != std::string::npos) return false;
        out = static_cast<int>(std::strtol(t.c_str(), nullptr, 10));
        return out >= 64 && out <= 8192;
    };
    int w = 0, h = 0;
    // "1280x720" splits at index 4 into "1280" and "720". In "1280x720x2" the second part is
    // "720x2", which fails the digit test, and "1280x" leaves an empty height.
    if (x == std::string::npos || !side(v.substr(0, x), w) || !side(v.substr(x + 1), h)) {
        error = "--size needs WIDTHxHEIGHT from 64x64 to 8192x8192, not \"" + v + "\"";
        return false;
    }
    o.width = w;
    o.height = h;
    return true;
}

// --seed, --dt and --seconds.
bool parseNumber(const std::string& a, const std::string& v, Options& o, std::string& error) {
    char* end = nullptr;
    double d = std::strtod(v.c_str(), &end);
    // strtod also accepts "nan" and "inf". NaN compares false with both limits, so without
    // isfinite it would pass the range tests for --dt and --seconds.
    if (*end || v.empty() || !std::isfinite(d)) { error = a + " needs a number, not \"" + v + "\""; return false; }
    if (a == "--seed") {
        // The value arrives as a double, so "1e3" is seed 1000 while 1.5 differs from its floor
        // and is refused. The upper limit is the largest 32-bit unsigned value; converting a
        // double beyond the target's range is undefined.
        if (d < 0 || d > 4294967295.0 || d != std::floor(d)) { error = "--seed needs a whole number from 0"; return false; }
        o.seed = static_cast<unsigned>(d);
    } else if (a == "--dt") {
        if (d < kMinDt || d > kMaxDt) {
            error = "--dt needs a frame length from 0.001 to 1 second, not \"" + v + "\"";
            return false;
        }
        o.dt = d;
    } else {
        // Reached for every name but the two above, so a new numeric option needs its own branch.
        // With the shortest --dt, the longest run is 1000000 / 0.001, about a billion frames.
        if (d < 0 || d > kMaxSeconds) { error = "--seconds needs 0 to 1000000 seconds, not \"" + v + "\""; return false; }
        o.seconds = d;
    }
    return true;
}

// Options that cannot go together.
bool consistent(const Options& o, std::string& error) {
    // Runs after all arguments are read, so their order on the command line makes no difference.
    if (!o.screenshot.empty() && o.benchRender) { error = "--screenshot and --bench-render go one at a time"; return false; }
    if (o.fullscreen && o.windowed) { error = "--windowed and --fullscreen contradict each other"; return false; }
    if (!o.scene.empty() && !o.script.empty()) { error = "--scene and --script go one at a time (open the scene in the script)"; return false; }
    // -1 means --frames was not given; an explicit 0 therefore counts as given and needs a picture
    // option as well.
    if (o.frames >= 0 && o.screenshot.empty() && !o.benchRender) { error = "--frames goes with --screenshot or --bench-render"; return false; }
    return true;
}

}  // namespace

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument whatever it looks like, which is how "--script -" gets its
        // "-". It advances the loop's own `i`, so the value is not read again as an option.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) { error = a + " needs a value"; return false; }
            out = argv[++i];
            return true;
        };
        std::string v;
        // Flags are only recorded: --help does not end the parsing, and a bad option after it
        // still fails. When an option with a value is repeated, the last one wins.
        if (a == "--headless") o.headless = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--data-dir") { if (!value(o.dataDir)) return std::nullopt; }
        else if (a == "--script") { if (!value(o.script)) return std::nullopt; o.headless = true; }
        else if (a == "--autoplay") { if (!value(o.autoplay)) return std::nullopt; o.headless = true; }
        else if (a == "--check-level") { if (!value(o.checkLevel)) return std::nullopt; }
        else if (a == "--windowed") o.windowed = true;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--gles") o.gles = true;
        else if (a == "--bench-render") o.benchRender = true;
        else if (a == "--screenshot") { if (!value(o.screenshot)) return std::nullopt; }
        else if (a == "--scene") { if (!value(o.scene)) return std::nullopt; }
        else if (a == "--frames") { if (!value(v) || !parseFrames(v, o, error)) return std::nullopt; }
        else if (a == "--size") { if (!value(v) || !parseSize(v, o, error)) return std::nullopt; }
        else if (a == "--seed" || a == "--dt" || a == "--seconds") {
            if (!value(v) || !parseNumber(a, v, o, error)) return std::nullopt;
        } else {
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    if (!consistent(o, error)) return std::nullopt;
    return o;
}

std::string dataFolder(const Options& o, std::string& error) {
    // First match wins. On success `error` is left untouched, since main judges the outcome by
    // that string and not by the returned path.
    if (!o.dataDir.empty()) return o.dataDir;
    // A variable set to an empty string counts as unset, and the search moves on.
    for (const char* var : {"SPLASHRIDE_SAVE_DIR", "SPLASHRIDE_DATA_DIR"})   // the second: its earlier name
        if (const char* e = std::getenv(var); e && *e) return e;
    // A relative XDG_DATA_HOME is to be ignored; a relative or empty HOME would put the save under whatever
    // folder the game was started from.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return std::string(x) + "/splashride";
    std::string home;
    // The passwd entry is consulted only when HOME is missing or not absolute, and its folder must
    // be absolute as well.
    if (const char* h = std::getenv("HOME"); h && *h == '/') home = h;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') home = pw->pw_dir;
    if (home.empty()) {
        error = "cannot tell where to keep the save: HOME is not set and the user has no home folder; "
                "give the game a folder with --data-dir DIR (or $SPLASHRIDE_SAVE_DIR)";
        return "";
    }
    return home + "/.local/share/splashride";
}

}  // namespace app
