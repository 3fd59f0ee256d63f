// The store addresses the menu and the cross-promotion panel open: the game's own page, the developer page
// and the four promoted titles. They live in data/store.json; a missing or malformed file (or entry) is
// reported with one log line and leaves that address empty, so its button does nothing. The promoted titles'
// names ("titles", optional) label the cross-promotion cards; an unusable name is reported and left empty.
#pragma once
#include <array>
#include <string>

namespace eng { class Log; }

namespace scenes {

struct StoreConfig {
    std::string game;                   // "game": the game's own store page
    std::string developer;              // "developer": the developer page
    std::array<std::string, 4> promoted;// "promoted": four title pages, in panel order
    std::array<std::string, 4> titles;  // "titles": the promoted titles' names, in the same order ("" when missing)
};

StoreConfig loadStoreConfig(const std::string& path, eng::Log& log);
std::string defaultStoreConfigPath();   // store.json in the game's data folder

}  // namespace scenes
