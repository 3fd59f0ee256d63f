// Level files: one slide course as JSON (the format is described in the README, "Level files"), the loader
// that checks a file and turns it into a Course plus the track pieces along it, and the catalogue of bundled
// and player-made levels.
//
// Files are read only from the game's own level folder (levels/ in gameDataDir()) and from the `levels` folder
// of the player's data folder (setUserDataDir), and never when larger than kMaxLevelFileBytes. Every problem
// is reported as a LevelError whose text names the file, the field and the reason, e.g.
//   levels/classic03.json: items[4].at: 512 is beyond the path's length 380
#pragma once
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/runtime.h"
#include "scenes/course.h"

namespace scenes {

inline constexpr std::size_t kMaxLevelFileBytes = 1 << 20;

struct LevelError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Text from a file made safe to print or log: control characters (C0, DEL, C1), marks that reorder text
// (U+202A..U+202E, U+2066..U+2069) and bytes that are no UTF-8 become "\x1b" escapes.
std::string printable(std::string_view text);
// At most `chars` characters of UTF-8 text, "..." after a cut.
std::string cutText(std::string text, size_t chars);
// "label: field: reason", printable; the label and the reason are cut to kMaxReasonChars characters each,
// the field to kMaxFieldChars, so that one message never fills a page.
inline constexpr size_t kMaxReasonChars = 200;
inline constexpr size_t kMaxFieldChars = 80;
std::string levelMessage(const std::string& label, const std::string& field, const std::string& why);
// Throws a LevelError with that message.
[[noreturn]] void failLevel(const std::string& label, const std::string& field, const std::string& why);

// The items a Course does not carry: pieces whose scripts act on the rider, its cameras or the scene.
struct TrackItem {
    enum class Kind {
        BoostPad,      // boostspeed: speed 15, back to 7 after 4 s
        FastPad,       // FAstestBoost: speed 30, back to 7 after 15 s
        CameraLift,    // SetHight: chase camera height 10, back to 4 after 4 s
        CutScene,      // levelOneCutScene to a finish camera; `to` (optional) places a REturntoMaincamera
        Tunnel,        // tunnel of `length` with lights switched at entrance and exit, and the model swap
        Tutorial,      // the "Tutorials" stop (TutorialsScript, once per data folder)
        LevelOne,      // the "levelone" stop (Classic and Boat: the rider waits 5 s with the tutorial panel)
        Sound,         // a "soundwaves" object: the rider's splash sound
        Duck,          // enemytouching: wakes and disappears 1.5 s after the rider passes
        Ball,          // a "Football": its animator starts and the ball sound plays
        RandomTubes,   // RandonSelect: one of three floating tubes beside the slide
        Fan,           // rotatefan scenery beside the slide
        Water,         // a scrolling water surface beside the slide
        CameraIntro,   // SwitchCamera: the first 8 s of the level seen from a camera over this spot
        Bucket,        // a tipping bucket over the slide; its trigger "backet" splashes the rider (the rider's table)
        Bystander,     // the trigger "Cube Collider" across the slide; the rider's figure Dummybanda appears beside it
        Swap1,         // the triggers "Transform1" to "Transform3" across the slide; each swaps a pair of the
        Swap2,         //   rider's scenery objects (Transforma/b, c/d, e/f) standing beside it
        Swap3,
        Floatie,       // an inflatable on the slide tagged "objectfree": touched, its animator starts
        BeachBall,     // a ball on the slide tagged "objectfreeleft": met, its animator starts and the ball sound plays
        RubberDuck,    // a duck on the slide tagged "duck", a kinematic body until the rider knocks it off
    };
    Kind kind = Kind::BoostPad;
    float at = 0;        // distance along the path
    float side = 0;      // sideways offset, to the rider's right
    float to = -1;       // cut-scene return distance (-1: none)
    float length = 12;   // tunnel length
};

struct LevelData {
    std::string file;            // as reported in messages: "levels/classic03.json"
    std::string title;           // shown on the My levels page
    Course course;
    std::vector<TrackItem> track;
    float banking = 0;           // degrees the slide's bed leans into its bends
    std::string look = "water";  // "water" (open slide) or "channel" (boat and dolphin canals)
    std::string vehicle = "tube";   // what My levels rides it in: "tube", "boat" or "dolphin"
    std::string scenery = "day"; // the park around the slides: one of sceneryNames()
    float start = 0;             // distance along the path where the rider starts
    float length = 0;            // the path's length, once checked
};

// On a level root whose file starts the ride part-way along the path: once before its first frame (after the
// level script has given the rider its path) it moves the rider's follower to `position` (a fraction).
class LevelStartAt : public eng::Script {
    ENG_SCRIPT(LevelStartAt)
public:
    eng::Ref<eng::GameObject> rider;
    float position = 0;
    void start() override;
};

// The parks a level may name in "scenery", in the order of the park mesh's variants.
const std::vector<std::string>& sceneryNames();

// The most of each kind of item a level file may hold, by kind name. A file also holds at most what a ride
// can carry in all: the shares of their bounds its kinds take add up to at most 1 (the finish aside).
struct KindBound {
    std::string kind;
    int most;
};
const std::vector<KindBound>& kindBounds();
// An accepted file holding the most of `kind` along the longest generated slide, with its finish near the
// end (for the tests and benchmarks that ride the limits); null for a kind the format does not have.
nlohmann::json largestLevelOf(const std::string& kind);

// Reading and checking. `label` is the name used in messages.
LevelData parseLevel(const nlohmann::json& j, const std::string& label);
LevelData loadLevelFile(const std::string& path, const std::string& label);
// A My levels entry's file: one of the player's (a file directly in userLevelDir()) is opened relative to the
// levels folder, which must not be a link, and never through a link in the file's own place; a bundled one
// as loadLevelFile does.
LevelData loadMyLevel(const std::string& path, const std::string& label);
bool isUserLevel(const std::string& path);

// Folders. The player's data folder is unset ("") until the application names it.
std::string bundledLevelDir();                 // the game's data folder (scenes/game_data.h) + "/levels"
void setUserDataDir(const std::string& dir);
const std::string& userDataDir();
std::string userLevelDir();                    // "<data folder>/levels", or "" when unset

// Bundled levels by mode (1..5) and number; My levels (mode 6) come from myLevels().
int bundledLevelCount(int mode);               // 14, 10, 10, 10, 10; 0 for other modes
std::string bundledLevelName(int mode, int level);   // "classic03.json", "race10.json", ...
LevelData loadBundledLevel(int mode, int level);

// The My levels list: the bundled ones (my01.json ...) then the player's own files in name order. A file
// that does not load is left out and its message is kept in `errors`.
struct MyLevelEntry {
    std::string path;
    std::string title;
    bool custom = false;
    std::string vehicle = "tube";
};
struct MyLevelCatalogue {
    std::vector<MyLevelEntry> levels;
    std::vector<std::string> errors;
};
MyLevelCatalogue myLevels();

// `GAME --check-level FILE`: prints what is wrong with the file (returns 1) or that it is fine (returns 0).
int checkLevelFile(const std::string& path, std::ostream& out);

}  // namespace scenes
