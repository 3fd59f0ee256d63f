/*
 * Resolves the data folder to a string. A path from the environment or the build is returned
 * unchecked; the search beside the executable accepts a folder only if it contains "levels".
 */
#include "scenes/game_data.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace scenes {

namespace {

#ifndef SPLASH_DATA_DIR
// The first of the places beside the executable that holds the level files.
std::string besideExecutable() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    fs::path bin = exe.parent_path();
    // For /opt/x/bin/splashride this tries /opt/x/share/splashride, then /opt/x/bin/data.
    for (const fs::path& dir : {bin.parent_path() / "share" / "splashride", bin / "data"})
        if (fs::is_directory(dir / "levels", ec)) return dir.string();
    return "";
}
#endif

}  // namespace

std::string gameDataDir() {
    if (const char* env = std::getenv("SPLASHRIDE_DATA"); env && *env) return env;
#ifdef SPLASH_DATA_DIR
    return SPLASH_DATA_DIR;
#else
    // Searched once per process, while the environment variable is read again on each call.
    static const std::string found = besideExecutable();
    return found.empty() ? "data" : found;
#endif
}

}  // namespace scenes
