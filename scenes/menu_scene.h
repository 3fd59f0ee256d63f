// The menu scene's builder with its options. buildMenu() uses the bundled My levels list.
#pragma once
#include <string>
#include <vector>

namespace eng { class Runtime; }

namespace scenes {

struct MenuOptions {
    std::vector<std::string> myLevels;   // one button per entry on the My levels page, in level order
    std::vector<std::string> myLevelFiles;    // the file of each entry of myLevels (may be empty: chosen by place)
    std::vector<bool> myLevelCustom;          // whether each entry is one of the player's own files
    std::vector<std::string> myLevelTags;     // a small line under an entry's name ("" for none)
    std::vector<std::string> myLevelErrors;   // level files left out, shown as a note on that page
    std::string myLevelProblem;               // why the level chosen last could not be ridden, shown on that page
    std::string storeConfigPath;         // "" for the game's data/store.json
};

MenuOptions defaultMenuOptions();        // the bundled My levels, then the player's own level files
void buildMenuScene(eng::Runtime& rt, const MenuOptions& options);

}  // namespace scenes
