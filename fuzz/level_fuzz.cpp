// Level files as the loader reads them: any bytes must end in a LevelData or a LevelError naming the file,
// the field and the reason; never a crash, a hang or another exception. Inputs above the loader's size
// limit are refused by the loader itself, so they are skipped here.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "scenes/level_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > scenes::kMaxLevelFileBytes) return 0;
    nlohmann::json j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (j.is_discarded()) return 0;
    try {
        scenes::LevelData level = scenes::parseLevel(j, "levels/fuzz.json");
        (void)level;
    } catch (const scenes::LevelError&) {
    }
    return 0;
}
