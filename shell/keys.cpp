/*
 * Turns typed keys into reads and writes of a runtime's preference store, and answers ownership
 * and game-mode questions from the stored values. Nothing read is cached here, so a value set
 * through one call is what the next one works from. The forms without a runtime argument forward
 * to the others with eng::rt().
 */
#define SPLASH_KEYS_ON_CURRENT_RUNTIME   // defines the current-runtime forms
#include "shell/keys.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/runtime.h"

namespace shell {

int get(eng::Runtime& rt, IntKey k) { return rt.prefs().getInt(k.name); }
void set(eng::Runtime& rt, IntKey k, int v) { rt.prefs().setInt(k.name, v); }
// A counter stops at the ends of what its key holds: a long-saved balance never wraps round to a negative one.
int add(eng::Runtime& rt, IntKey k, int delta) {
    // Widened before adding, since int overflow is undefined: 2147483647 + 1 gives 2147483648 here
    // and is then clamped back to 2147483647.
    long long sum = static_cast<long long>(get(rt, k)) + delta;
    int v = static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    set(rt, k, v);
    return v;
}
// Only the text is floored: a stored -5 shows as "0" and stays -5.
std::string countText(eng::Runtime& rt, IntKey k) { return std::to_string(std::max(0, get(rt, k))); }
std::string get(eng::Runtime& rt, TextKey k) { return rt.prefs().getString(k.name); }
void set(eng::Runtime& rt, TextKey k, const std::string& v) { rt.prefs().setString(k.name, v); }

int get(IntKey k) { return get(eng::rt(), k); }
void set(IntKey k, int v) { set(eng::rt(), k, v); }
int add(IntKey k, int delta) { return add(eng::rt(), k, delta); }
std::string countText(IntKey k) { return countText(eng::rt(), k); }
std::string get(TextKey k) { return get(eng::rt(), k); }
void set(TextKey k, const std::string& v) { set(eng::rt(), k, v); }

IntKey tubeOwned(int tube) {
    // Static because IntKey holds just the c_str pointer, which must outlive this call.
    static const std::string names[] = {
        "Tube1",  "Tube2",  "Tube3",  "Tube4",  "Tube5",  "Tube6",  "Tube7",  "Tube8",
        "Tube9",  "Tube10", "Tube11", "Tube12", "Tube13", "Tube14", "Tube15", "Tube16",
        "Tube17", "Tube18", "Tube19", "Tube20", "Tube21", "Tube22", "Tube23", "Tube24"};
    if (tube < 2 || tube > kTubes) return IntKey{""};
    // Key numbers run one behind tube numbers: tube 2 takes names[0], "Tube1", and tube 25 takes
    // names[23], "Tube24".
    return IntKey{names[tube - 2].c_str()};
}

bool ownsTube(eng::Runtime& rt, int tube) {
    if (tube == 1) return true;
    if (tube < 2 || tube > kTubes) return false;
    return get(rt, tubeOwned(tube)) == 1;
}

bool ownsChar(eng::Runtime& rt, int c) {
    if (c == 1) return true;
    if (c == 2) return get(rt, keys::Char1) == 1;
    if (c == 3) return get(rt, keys::Char2) == 1;
    return false;
}

bool ownsTube(int tube) { return ownsTube(eng::rt(), tube); }
bool ownsChar(int c) { return ownsChar(eng::rt(), c); }

const ModeInfo* modeInfo(int mode) {
    using namespace keys;
    // Rows must stay in mode order, because the lookup below indexes by mode - 1.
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

// An absent Mode reads as 0, so callers get nullptr until a mode from 1 to 6 is stored.
const ModeInfo* currentMode(eng::Runtime& rt) { return modeInfo(get(rt, keys::Mode)); }
const ModeInfo* currentMode() { return currentMode(eng::rt()); }

}  // namespace shell
