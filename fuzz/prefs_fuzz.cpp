// A damaged preference store: the input becomes the file (and, when its first byte is odd, also the -wal
// file beside it). Opening it must never crash; a file that opens keeps every value it had; and a commit
// that reports success must be there when the store is opened again, for new keys and for keys the file
// already held (a damaged file whose rows are out of key order takes a new row beside the old one, which
// then comes back at the next launch: a purchase undone).
//
// Input: byte 0 = flags (bit 0: a -wal file follows), with bit 0 set bytes 1-2 = the length of the main
// file (little-endian, taken modulo what is left); the rest is the file, then the -wal file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/log.h"
#include "engine/prefs.h"

namespace {

const std::string& folder() {
    static const std::string dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "prefs-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        return tmpl;
    }();
    return dir;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void fault(const char* what) {
    std::fprintf(stderr, "prefs fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 20)) return 0;
    const std::string dir = folder();
    for (auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
    const std::string path = dir + "/prefs.sqlite";
    const bool withWal = data[0] & 1;
    const uint8_t* body = data + 1;
    size_t left = size - 1, mainLen = left;
    if (withWal) {
        if (left < 2) return 0;
        size_t want = static_cast<size_t>(body[0]) | static_cast<size_t>(body[1]) << 8;
        body += 2;
        left -= 2;
        mainLen = want % (left + 1);
    }
    writeFile(path, body, mainLen);
    if (withWal) writeFile(path + "-wal", body + mainLen, left - mainLen);

    eng::Log log;
    std::map<std::string, eng::PrefValue> before;
    bool saved = false;
    {
        eng::PrefStore store(path, &log);
        before = store.all();
        int overwritten = 0;
        for (auto& [key, value] : before) {
            store.getInt(key);
            store.getString(key);
            if (overwritten++ < 16) {
                value = std::string("overwritten");
                store.setString(key, "overwritten");
            }
        }
        store.setInt("fuzz.int", 42);
        store.setString("fuzz.text", std::string("with\0nul", 8));
        store.commit();
        saved = !store.dirty();
    }
    eng::PrefStore again(path, &log);
    auto after = again.all();
    if (saved) {
        if (again.getInt("fuzz.int") != 42 || again.getString("fuzz.text") != std::string("with\0nul", 8))
            fault("a commit reported as done was not in the file");
        if (!again.movedAside().empty()) fault("the store it wrote itself was found damaged");
        after.erase("fuzz.int");
        after.erase("fuzz.text");
        before.erase("fuzz.int");
        before.erase("fuzz.text");
        if (after != before) fault("values of the file, or the ones written over them, changed across a reopen");
    }
    return 0;
}
