// Every key of the preference store, with its type and meaning, and the table of game modes.
// This is the one place where key names live: scripts use these constants, never a typed string.
#pragma once
#include <string>

namespace eng {
class Runtime;
}

namespace shell {

struct IntKey { const char* name; };
struct TextKey { const char* name; };

// Reads and writes of a runtime's preference store: a script passes its own runtime (rt()).
int get(eng::Runtime& rt, IntKey k);                         // 0 when absent
void set(eng::Runtime& rt, IntKey k, int v);
int add(eng::Runtime& rt, IntKey k, int delta);              // read-modify-write, stopping at the int range;
                                                             // returns the new value
std::string countText(eng::Runtime& rt, IntKey k);           // a counter or balance as a label shows it: never below 0
std::string get(eng::Runtime& rt, TextKey k);                // "" when absent
void set(eng::Runtime& rt, TextKey k, const std::string& v);

namespace keys {
// Mode chosen in the menu: 1 Classic, 2 Race, 3 Boat, 4 Dolphin, 5 Modern, 6 My levels; 0 none yet.
inline constexpr IntKey Mode{"Mode"};
// Level counters (the level to play, from 1) and completion counters (levels completed in order).
inline constexpr IntKey level{"level"};
inline constexpr IntKey levelrace{"levelrace"};
inline constexpr IntKey levelboat{"levelboat"};
inline constexpr IntKey levelDolphin{"levelDolphin"};
inline constexpr IntKey levelModern{"levelModern"};
inline constexpr IntKey Mylevel{"Mylevel"};
inline constexpr IntKey levelcomplete{"levelcomplete"};
inline constexpr IntKey levelcomplete2{"levelcomplete2"};
inline constexpr IntKey levelcomplete3{"levelcomplete3"};
inline constexpr IntKey levelcomplete4{"levelcomplete4"};
inline constexpr IntKey levelcomplete5{"levelcomplete5"};
inline constexpr IntKey Mylevelcomplete{"Mylevelcomplete"};
// Return-page code read by the menu when it starts (1, 7, 8, 9, 10 or 0) and the My levels flag.
inline constexpr IntKey selectionopen{"selectionopen"};
inline constexpr IntKey myselectionopen{"myselectionopen"};
// Selected tube 1..25 and character 1..3 (0: none selected yet).
inline constexpr IntKey SelectTube{"SelectTube"};
inline constexpr IntKey SelectChar{"SelectChar"};
// Character 2 and 3 owned. Tube ownership: tubeOwned(n) below.
inline constexpr IntKey Char1{"Char1"};
inline constexpr IntKey Char2{"Char2"};
inline constexpr IntKey coinscore{"coinscore"};       // coin balance
inline constexpr IntKey balloonscore{"balloonscore"}; // balloon total
inline constexpr IntKey Coin{"Coin"};                 // running count of coin pick-ups, never reset
inline constexpr IntKey money{"money"};               // never written; reads 0
inline constexpr IntKey Tutorial{"Tutorial"};         // 1 once the first-ride tutorial was shown
inline constexpr IntKey PolicyAccepted{"PolicyAccepted"};
inline constexpr TextKey isVolume{"isVolume"};        // "on" or "off"; "" when never set
}  // namespace keys

// Ownership key of tube n (2..25): "Tube1" .. "Tube24". Tube 1 has none (always owned).
IntKey tubeOwned(int tube);
bool ownsTube(eng::Runtime& rt, int tube);        // tube 1 always; 2..25 by key; others false
bool ownsChar(eng::Runtime& rt, int character);   // character 1 always; 2 by "Char1", 3 by "Char2"
inline constexpr int kTubes = 25;
inline constexpr int kChars = 3;

struct ModeInfo {
    int mode;                 // the value of "Mode"
    const char* name;         // "Classic", ...
    IntKey levelCounter;
    IntKey completion;
    const char* levelPage;    // the menu's level-selection page object
    int sceneIndex;           // gameplay build index, or -1 when opened by name
    const char* sceneName;    // the gameplay scene's name when opened by name, else ""
    int levels;               // bundled levels (My levels: the buttons of its page decide)
    int returnCode;           // the "selectionopen" code that reopens this mode's page (My levels: 0, it has its flag)
};

const ModeInfo* modeInfo(int mode);       // nullptr outside 1..6
const ModeInfo* currentMode(eng::Runtime& rt);   // by the stored "Mode"

#ifdef SPLASH_KEYS_ON_CURRENT_RUNTIME
// The same on the current runtime (eng::rt()), for the tests and benchmarks that drive a single one. The game's
// own code always names the runtime it means: the build declares these for tests/ and bench/ only.
int get(IntKey k);
void set(IntKey k, int v);
int add(IntKey k, int delta);
std::string countText(IntKey k);
std::string get(TextKey k);
void set(TextKey k, const std::string& v);
bool ownsTube(int tube);
bool ownsChar(int character);
const ModeInfo* currentMode();
#endif

}  // namespace shell
