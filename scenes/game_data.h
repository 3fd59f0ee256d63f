// Where the game's own data lives (the bundled level files, store.json): the files that ship with it, as
// opposed to the player's data folder (app/options.h) where the save and the player's own levels are.
#pragma once
#include <string>

namespace scenes {

// $SPLASHRIDE_GAME_FILES (or its earlier name $SPLASHRIDE_DATA) when set; else a folder fixed by the build (SPLASH_DATA_DIR, the browser build's virtual
// files); else found from the executable's own place (links followed): PREFIX/share/splashride for an installed
// PREFIX/games/splashride (or any PREFIX/DIR/splashride), or a `data` folder beside it (the build folder links the
// source tree's); else "data".
std::string gameDataDir();
// What is wrong with the folder the variable names ("" when it is unset or holds a levels folder).
std::string gameDataProblem();

}  // namespace scenes
