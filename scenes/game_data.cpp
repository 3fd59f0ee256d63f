/*
 * Finds the folder of the game's own files, trying the environment first, then the build's fixed
 * folder or a search beside the executable. gameDataDir returns the variable's folder unchecked;
 * gameDataProblem is the separate test that explains a bad one.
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
    // For /opt/games/splashride, bin is /opt/games, so /opt/share/splashride is tried before
    // /opt/games/data.
    for (const fs::path& dir : {bin.parent_path() / "share" / "splashride", bin / "data"})
        if (fs::is_directory(dir / "levels", ec)) return dir.string();
    return "";
}
#endif

// The variable that names the game's own files, and its earlier name, still read.
const char* const kGameFilesVars[] = {"SPLASHRIDE_GAME_FILES", "SPLASHRIDE_DATA"};

const char* gameFilesVar() {
    // A variable set to an empty string counts as unset, and the first name wins when both are
    // set.
    for (const char* var : kGameFilesVars)
        if (const char* env = std::getenv(var); env && *env) return var;
    return nullptr;
}

}  // namespace

std::string gameDataProblem() {
    const char* var = gameFilesVar();
    if (!var) return "";
    const std::string dir = std::getenv(var);
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return "$" + std::string(var) + " is " + dir + ", which is not a folder; it names the game's own files (its levels folder and store.json)";
    if (!fs::is_directory(fs::path(dir) / "levels", ec))
        return "$" + std::string(var) + " is " + dir + ", which holds no levels folder; it names the game's own files (its levels folder and store.json)";
    return "";
}

std::string gameDataDir() {
    if (const char* var = gameFilesVar()) return std::getenv(var);
#ifdef SPLASH_DATA_DIR
    return SPLASH_DATA_DIR;
#else
    // Searched once, on the first call to get here; the variable above is read again on every
    // call.
    static const std::string found = besideExecutable();
    return found.empty() ? "data" : found;
#endif
}

}  // namespace scenes
