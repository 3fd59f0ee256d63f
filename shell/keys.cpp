#include "shell/keys.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/runtime.h"

namespace shell {

int get(IntKey k) { return eng::rt().prefs().getInt(k.name); }
void set(IntKey k, int v) { eng::rt().prefs().setInt(k.name, v); }
// A counter stops at the ends of what its key holds: a long-saved balance never wraps round to a negative one.
int add(IntKey k, int delta) {
    long long sum = static_cast<long long>(get(k)) + delta;
    int v = static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    set(k, v);
    return v;
}
std::string countText(IntKey k) { return std::to_string(std::max(0, get(k))); }
std::string get(TextKey k) { return eng::rt().prefs().getString(k.name); }
void set(TextKey k, const std::string& v) { eng::rt().prefs().setString(k.name, v); }

IntKey tubeOwned(int tube) {
    static const std::string names[] = {
        "Tube1",  "Tube2",  "Tube3",  "Tube4",  "Tube5",  "Tube6",  "Tube7",  "Tube8",
        "Tube9",  "Tube10", "Tube11", "Tube12", "Tube13", "Tube14", "Tube15", "Tube16",
        "Tube17", "Tube18", "Tube19", "Tube20", "Tube21", "Tube22", "Tube23", "Tube24"};
    if (tube < 2 || tube > kTubes) return IntKey{""};
    return IntKey{names[tube - 2].c_str()};
}

bool ownsTube(int tube) {
    if (tube == 1) return true;
    if (tube < 2 || tube > kTubes) return false;
    return get(tubeOwned(tube)) == 1;
}

bool ownsChar(int c) {
    if (c == 1) return true;
    if (c == 2) return get(keys::Char1) == 1;
    if (c == 3) return get(keys::Char2) == 1;
    return false;
}

const ModeInfo* modeInfo(int mode) {
    using namespace keys;
    static const ModeInfo modes[] = {
        {1, "Classic", level, levelcomplete, "LevelSelection", 2, "", 14, 1},
        {2, "Race", levelrace, levelcomplete2, "LevelSelection2", 2, "", 10, 7},
        {3, "Boat", levelboat, levelcomplete3, "LevelSelection3", 3, "", 10, 8},
        {4, "Dolphin", levelDolphin, levelcomplete4, "LevelSelection4", 3, "", 10, 9},
        {5, "Modern", levelModern, levelcomplete5, "LevelSelection5", 4, "", 10, 10},
        {6, "My levels", Mylevel, Mylevelcomplete, "LevelSelection6", -1, "MyGamePlay", 0, 0},
    };
    if (mode < 1 || mode > 6) return nullptr;
    return &modes[mode - 1];
}

const ModeInfo* currentMode() { return modeInfo(get(keys::Mode)); }

}  // namespace shell
