/*
 * Carries the player's pick from the My levels page to later scenes and moves between that page
 * and the maker. The choice and the maker flags are static, so they survive scene loads, while
 * completion is kept in the preference store by file name.
 */
#include "menus/my_level_pick.h"

#include "engine/reflect_impl.h"
#include "shell/keys.h"

namespace menus {

ENG_REFLECT(MyLevelPick, r) {
    r.op("choose", &MyLevelPick::choose);
    r.op("make", &MyLevelPick::make);
    r.op("addShared", &MyLevelPick::addShared);
}

void MyLevelPick::start() {
    if (askForCode) {   // opened with a shared slide: the maker offers it
        openedAnew = true;
        rt().loadScene("Maker");
        return;
    }
    if (!chosen.fromMaker) return;
    // Cleared before leaving, or the next start would see fromMaker and load the maker again.
    chosen = MyLevelChoice();
    rt().loadScene("Maker");
}

void MyLevelPick::make() {
    openedAnew = true;
    rt().loadScene("Maker");
}

void MyLevelPick::addShared() {
    openedAnew = true;
    askForCode = true;
    rt().loadScene("Maker");
}
ENG_REFLECT(MyLevelDone, r) {
    r.field("CongratsScreen", &MyLevelDone::CongratsScreen);
    r.field("file", &MyLevelDone::file);
}

std::string MyLevelPick::completionKey(const std::string& file) {
    // "a/b/slide.txt" gives "Mylevelcomplete:slide.txt"; a name without a slash is used whole.
    const size_t slash = file.rfind('/');
    return "Mylevelcomplete:" + (slash == std::string::npos ? file : file.substr(slash + 1));
}

bool MyLevelPick::completed(eng::Runtime& rt, const std::string& file) {
    const std::string key = completionKey(file);
    return shell::get(rt, shell::IntKey{key.c_str()}) > 0;
}

bool MyLevelPick::openByFile(size_t i) const {
    return i < files.size() && i < custom.size() && custom[i];
}

void MyLevelDone::update() {
    if (marked_ || file.empty() || !CongratsScreen || !CongratsScreen->activeInHierarchy()) return;
    // Makes the store write happen once, not on every frame the screen shows.
    marked_ = true;
    const std::string key = MyLevelPick::completionKey(file);
    shell::set(rt(), shell::IntKey{key.c_str()}, 1);
}

void MyLevelPick::choose(int level) {
    // An unknown level is still recorded, with an empty file.
    const bool known = level >= 1 && size_t(level) <= files.size();
    chosen = {level, known ? files[size_t(level - 1)] : std::string()};
}

}  // namespace menus
