// MyLevelPick (on "MenuManager"): remembers, for the rest of the launch, which file the player chose on the
// My levels page, so that the gameplay scene rides that file and not whatever sits at its place in the
// sorted list by then (a file added, renamed or removed meanwhile moves the others). Each My levels button
// calls `choose` with its level number next to MainMenu.MyLevels.
#pragma once
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/script.h"

namespace menus {

// The launch-wide choice: "Mylevel" as the choice set it, and the file chosen ("" for none).
struct MyLevelChoice {
    int level = 0;
    std::string file;
};

class MyLevelPick : public eng::Script {
    ENG_SCRIPT(MyLevelPick)
public:
    std::vector<std::string> files;   // the page's level files, in button order (set by the scene)
    void choose(int level);           // level from 1

    static inline MyLevelChoice chosen;
    // Why the chosen file could not be ridden ("" when it could); the My levels page shows it once.
    static inline std::string problem;
    static void forget() {            // a new launch
        chosen = MyLevelChoice();
        problem.clear();
    }
};

}  // namespace menus
