/*
 * Pairs the picked number with its file name; a number outside the list gets an empty name.
 */
#include "menus/my_level_pick.h"

#include "engine/reflect_impl.h"

namespace menus {

ENG_REFLECT(MyLevelPick, r) { r.op("choose", &MyLevelPick::choose); }

void MyLevelPick::choose(int level) {
    const bool known = level >= 1 && size_t(level) <= files.size();
    chosen = {level, known ? files[size_t(level - 1)] : std::string()};
}

}  // namespace menus
