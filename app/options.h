// The command line of the game's executable.
#pragma once
#include <optional>
#include <string>

namespace app {

// Frame lengths a run may ask for: below a millisecond a run of seconds would take billions of frames.
inline constexpr double kMinDt = 0.001, kMaxDt = 1.0;
inline constexpr double kMaxSeconds = 1e6;

struct Options {
    bool headless = false;
    std::string dataDir;          // "" = the user's data folder
    unsigned seed = 1;
    double dt = 1.0 / 60.0;
    std::string script;           // scenario file, "-" for standard input
    double seconds = 12;          // length of a plain headless run
    bool help = false;
    bool version = false;         // --version: print the version and stop
    std::string checkLevel;       // --check-level FILE: check a level file and say what is wrong with it
    std::string autoplay;         // --autoplay MODE:LEVEL|all: the bot rides levels headless

    // Windowed play and pictures.
    bool fullscreen = false;      // --fullscreen; --windowed asks for a window (the default)
    bool windowed = false;
    bool gles = false;            // --gles: draw through OpenGL ES 3.0 instead of OpenGL 3.3 core
    std::string scene;            // --scene INDEX|NAME: open this scene instead of launching
    std::string screenshot;       // --screenshot FILE: draw `frames` frames off screen and write a PNG
    int frames = -1;              // --frames N (default 60 for a screenshot, 300 for --bench-render)
    bool benchRender = false;     // --bench-render: print drawing frame times
    int width = 1280, height = 720;   // --size WxH of screenshots, benchmarks and the first window
};

// Parses argv; on a bad command line returns nullopt and sets error.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
std::string usage();
// The data folder, where the save lives: --data-dir, else $SPLASHRIDE_SAVE_DIR (or its earlier name
// $SPLASHRIDE_DATA_DIR), else $XDG_DATA_HOME/splashride when XDG_DATA_HOME is absolute, else
// HOME/.local/share/splashride with HOME from the environment when absolute, else from the user's passwd
// entry. "" with `error` set when there is no home to be found.
std::string dataFolder(const Options& o, std::string& error);

}  // namespace app
