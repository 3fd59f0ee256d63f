// The autoplay bot: plays gameplay scenes headless through the controls a player has — the start button,
// the control-choice panel, the lean buttons (held down and released) or the tilt, and the boost button —
// steering towards coins and balloons and around hurdles and barriers, from the items it finds in the scene.
#pragma once
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace eng {
class Runtime;
class GameObject;
class SplineFollower;
}  // namespace eng

namespace bot {

struct Options {
    unsigned seed = 1;
    float dt = 1.0f / 30.0f;     // frame length of the runs autoplay() makes
    double timeLimit = 400;      // game seconds after the start button before a ride counts as not finished
    bool tilt = false;           // steer by tilt instead of the lean buttons
    std::ostream* events = nullptr;   // one line per ride event, when set
    std::function<void(eng::Runtime&)> watch;   // called after every frame of the ride, when set
};

struct Result {
    int mode = 0, level = 0;
    bool finished = false;
    bool failed = false;
    double seconds = 0;          // game seconds from the start button to the end panel
    int coins = 0;               // coins taken in this ride (they pay into the balance)
    int tokens = 0;              // tokens taken in this ride (they raise only the all-time total "Coin")
    int lives = 0;               // the rider's hurdle lives left
    int health = 0;              // the level manager's health left
    bool cleanEnd = true;        // nothing of a failure (lose banner, fail panel) showed with the end panel
    std::vector<std::string> problems;   // log lines of the ride that report a missing reference or an unknown name
    std::string json() const;    // {"mode": 1, "level": 3, "finished": true, ...}
};

// Steers one ride, frame by frame. Call update() before every frame.
class Pilot {
public:
    explicit Pilot(eng::Runtime& rt, const Options& opt = {});
    void update();
    // For a ride whose start button and control choice were already pressed: steer from now on.
    void takeOver();
    bool started() const { return started_; }
    bool chose() const { return chose_; }
    double startedAt() const { return startedAt_; }

private:
    struct Item {
        eng::GameObject* obj;
        float along, side;
        enum Kind { Coin, Toy, Hurdle, Barrier } kind;
    };
    void scan();
    // The ride's start: the start button once the scene's first frames have run, then the control choice. False
    // while the ride is not yet under way.
    bool begin();
    void noteEvents();                      // coins, hurdles and barriers since the last frame
    void learnSign(float x);                // which way the controls move the rider, from how it moved
    float plan(float x, float lim) const;   // the sideways offset to head for, from the items ahead
    void press(const std::string& path);
    void hold(int dir);   // -1 left, 0 none, +1 right
    void event(const std::string& what);

    eng::Runtime& rt_;
    Options opt_;
    int sceneLoads_ = -1;
    eng::SplineFollower* follower_ = nullptr;
    float half_ = 3, length_ = 1;
    std::vector<Item> items_;
    bool started_ = false, chose_ = false;
    double startedAt_ = 0;
    int held_ = 0;
    int framesInScene_ = 0;
    int sign_ = 1;          // which way a "right" command moves the rider's offset, learnt while riding
    int wrongWay_ = 0;
    float lastOffset_ = 0;
    int lastCommand_ = 0;
    int lastCoins_ = 0, lastLives_ = 0, lastHealth_ = 0;
};

// How the ride open in `rt` stands: going on, its completion panel shown, or its failure panel.
enum class Ending { Riding, Finished, Failed };
Ending ending(eng::Runtime& rt);

// Rides the gameplay scene that is open now until its completion or failure panel shows (or the time limit).
Result ride(eng::Runtime& rt, const Options& opt);

// A fresh runtime on a scratch preference store, the menu's choices written as preferences, the mode's
// gameplay scene opened, one ride.
Result rideLevel(int mode, int level, const Options& opt, const std::string& userDataDir = "");

// `GAME --headless --data-dir DIR --autoplay MODE:LEVEL|all`: one JSON line per level; 1 if any was not
// finished (or the choice is not understood), else 0. The player's own store is not touched: each ride uses a
// scratch store; the player's level folder in DIR supplies the custom My levels.
int autoplay(const std::string& dataDir, const std::string& choice, unsigned seed, std::ostream& out);

// The demo of a headless machine: the bot rides Classic level 1 and prints its events.
int demo(std::ostream& out);

}  // namespace bot
