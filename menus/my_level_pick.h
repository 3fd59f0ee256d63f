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
    bool fromMaker = false;   // a ride of the slide maker's: the player's own tube, and back to the maker after
};

class MyLevelPick : public eng::Script {
    ENG_SCRIPT(MyLevelPick)
public:
    std::vector<std::string> files;   // the page's level files, in button order (set by the scene)
    std::vector<bool> custom;         // whether each is one of the player's own files (set by the scene)
    void choose(int level);           // level from 1
    void start() override;            // back from a ride of the maker's, or asked for a code: the maker
    void make();                      // "Make a slide": the maker's scene
    void addShared();                 // "Add a shared slide": the maker's scene, asking for a code
    static inline bool openedAnew = false;   // the maker is opened from the page, not back from a ride or a step
    static inline bool askForCode = false;   // the maker opens on its "Add a shared slide" panel (set at launch
                                             // when the game was opened with a shared slide)

    // Whether button i (from 0) is open whatever the completion counter says: every one of the player's own
    // files is, so that a slide just made or shared rides at once. The counter opens the bundled levels one
    // after another, as for every mode; a player's file keeps its completion mark by file.
    bool openByFile(size_t i) const;
    // The stored mark of a player's file once completed: "Mylevelcomplete:" and the file's name.
    static std::string completionKey(const std::string& file);
    static bool completed(eng::Runtime& rt, const std::string& file);

    static inline MyLevelChoice chosen;
    // Why the chosen file could not be ridden ("" when it could); the My levels page shows it once.
    static inline std::string problem;
    static void forget() {            // a new launch
        chosen = MyLevelChoice();
        problem.clear();
    }
};

// MyLevelDone (on the level root of a ride of one of the player's files): when the level manager's
// congratulations show, marks the file completed, so that it stays open wherever it sorts later.
class MyLevelDone : public eng::Script {
    ENG_SCRIPT(MyLevelDone)
public:
    eng::Ref<eng::GameObject> CongratsScreen;
    std::string file;
    void update() override;
private:
    bool marked_ = false;
};

}  // namespace menus
