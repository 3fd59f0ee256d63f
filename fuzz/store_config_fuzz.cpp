// The store address file (data/store.json) in any state: loading it must log and leave addresses empty,
// never crash or throw.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/log.h"
#include "scenes/store_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "store-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        return tmpl + "/store.json";
    }();
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    eng::Log log;
    scenes::StoreConfig c = scenes::loadStoreConfig(path, log);
    (void)c;
    return 0;
}
