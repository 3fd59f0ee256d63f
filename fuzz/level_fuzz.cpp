// Level files as the game reads them: the input becomes a file in a player's levels folder and goes through
// the game's own entry point (the file loader, then the My levels catalogue). Any bytes must end in a
// LevelData or a LevelError naming the file, the field and the reason; never a crash, a hang or another
// exception (a number out of range for a double once escaped the loader as a JSON exception).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "scenes/level_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "level-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        std::filesystem::create_directory(tmpl + "/levels");
        scenes::setUserDataDir(tmpl);
        return tmpl;
    }();
    const std::string path = dir + "/levels/fuzz.json";
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        scenes::LevelData level = scenes::loadLevelFile(path, "levels/fuzz.json");
        (void)level;
    } catch (const scenes::LevelError&) {
    }
    if (size % 16 == 0) {   // now and then the whole catalogue, as the menu reads it
        scenes::MyLevelCatalogue cat = scenes::myLevels();
        (void)cat;
    }
    return 0;
}
