/*
 * Reads the store addresses and promoted titles' names from a JSON file into a StoreConfig. The
 * file is checked as a whole first, then each entry passes through a small validator that returns
 * either the accepted text or an empty string with a log line. One bad entry therefore never costs
 * the others, and the caller gets a usable structure even when the file cannot be opened or
 * parsed.
 */
#include "scenes/store_config.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "scenes/game_data.h"

namespace scenes {

namespace {

bool isStoreAddress(const std::string& s) {
    return s.rfind("https://", 0) == 0 || s.rfind("http://", 0) == 0;
}

// Reads one address; anything but an http(s) string is reported and left empty.
std::string address(const nlohmann::json& v, const std::string& what, const std::string& path, eng::Log& log) {
    if (v.is_string() && isStoreAddress(v.get<std::string>())) return v.get<std::string>();
    log.write("Store configuration " + path + ": \"" + what + "\" is not an http or https address; that button will do nothing");
    return "";
}

// A title's name for its card: a short line of printable text.
std::string titleName(const nlohmann::json& v, size_t i, const std::string& path, eng::Log& log) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        // The limit counts bytes, not letters, so a name with accented letters in UTF-8 reaches 40
        // sooner. The unsigned loop variable keeps bytes above 0x7f positive, so they pass the
        // test for control characters.
        bool printable = !s.empty() && s.size() <= 40;
        for (unsigned char ch : s) printable = printable && ch >= 0x20 && ch != 0x7f;
        if (printable) return s;
    }
    log.write("Store configuration " + path + ": \"titles[" + std::to_string(i) +
              "]\" is not a name of 1 to 40 printable characters; that card shows no name");
    return "";
}

}  // namespace

std::string defaultStoreConfigPath() { return gameDataDir() + "/store.json"; }

StoreConfig loadStoreConfig(const std::string& path, eng::Log& log) {
    StoreConfig cfg;
    std::ifstream in(path);
    if (!in) {
        log.write("Store configuration " + path + " not found; the store and promotion buttons will do nothing");
        return cfg;
    }
    // With exceptions off, a syntax error yields a discarded value instead of a throw. The object
    // check that follows is needed too, because value() throws on anything but an object.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) {
        log.write("Store configuration " + path + " is not a JSON object; the store and promotion buttons will do nothing");
        return cfg;
    }
    // A missing key becomes a JSON null, which address() reports like any other wrong type, so
    // absent and malformed entries take the same path.
    cfg.game = address(j.value("game", nlohmann::json()), "game", path, log);
    cfg.developer = address(j.value("developer", nlohmann::json()), "developer", path, log);
    const nlohmann::json promoted = j.value("promoted", nlohmann::json());
    // The result always has four slots. A list of two fills slots 0 and 1 and reports 2 and 3; a
    // value that is no array reports all four, and extra entries are ignored.
    for (size_t i = 0; i < cfg.promoted.size(); ++i) {
        std::string what = "promoted[" + std::to_string(i) + "]";
        cfg.promoted[i] = address(promoted.is_array() && i < promoted.size() ? promoted[i] : nlohmann::json(), what, path, log);
    }
    if (j.contains("titles")) {   // optional: without it the cards show their pictures alone
        const nlohmann::json& titles = j["titles"];
        for (size_t i = 0; i < cfg.titles.size(); ++i)
            cfg.titles[i] = titleName(titles.is_array() && i < titles.size() ? titles[i] : nlohmann::json(), i, path, log);
    }
    return cfg;
}

}  // namespace scenes
