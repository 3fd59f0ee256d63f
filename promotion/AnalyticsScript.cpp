/*
 * Picks an object list and a level counter from the saved mode, then activates the one object for
 * that level; an unlisted mode does nothing.
 */
#include "promotion/AnalyticsScript.h"

#include "engine/reflect_impl.h"
#include "shell/keys.h"

namespace promotion {

ENG_REFLECT(AnalyticsScript, r) {
    r.field("Levels", &AnalyticsScript::Levels)
        .field("LevelsRace", &AnalyticsScript::LevelsRace)
        .field("LevelBoat", &AnalyticsScript::LevelBoat)
        .field("LevelDolphin", &AnalyticsScript::LevelDolphin);
}

void AnalyticsScript::start() {
    using namespace shell::keys;
    const std::vector<eng::Ref<eng::GameObject>>* list = nullptr;
    // Only an initial value: each listed mode replaces it, and the default case returns before it
    // is read.
    shell::IntKey counter{""};
    switch (shell::get(rt(), Mode)) {
    case 1: list = &Levels; counter = level; break;
    case 2: list = &LevelsRace; counter = levelrace; break;
    case 3: list = &LevelBoat; counter = levelboat; break;
    case 4: list = &LevelDolphin; counter = levelDolphin; break;
    default: return;
    }
    int k = shell::get(rt(), counter);
    // Levels count from 1 and the list from 0, so level 10 uses entry 9; a counter outside 1 to 10
    // activates nothing.
    if (k >= 1 && k <= 10) eng::at(*list, k - 1)->setActive(true);
}

}  // namespace promotion
