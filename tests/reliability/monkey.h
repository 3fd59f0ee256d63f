// A seeded monkey: plays the whole game at random through its controls and checks the saved state after
// every action and every frame.
//
// Actions, drawn from the seed: a click on a random shown, usable control (pointer down, up and click, as
// the scenario runner's `press` does), holding a control down and releasing it later, tilting, the back
// key, the arrow keys, running frames (now and then up to a minute untouched, so that rides can end), and
// now and then opening a mode's gameplay scene or the menu directly. Quitting starts a fresh launch on the
// same store.
//
// Checked every frame and after every action:
//  - nothing throws out of the runtime (a crash or a sanitizer report ends the process anyway);
//  - "coinscore" is never below 0 and changes only while an operation that earns or spends coins ran
//    (kCoinChangers); it falls only through a purchase;
//  - tube and character ownership keys and the completion counters never decrease;
//  - every pending scheduled call and running sequence belongs to a script on a live object, and right
//    after a scene load none belongs to a script that is gone.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/runtime.h"

namespace reliability {

struct MonkeyReport {
    uint64_t frames = 0;
    int presses = 0, holds = 0, launches = 0, sceneLoads = 0;
    std::set<std::string> scenesSeen;
    std::set<std::string> opsRun;            // "CLASS.OP" of every operation that ran
    std::vector<std::string> violations;     // each with the seed and frame that reproduce it
    // The process's resident memory (MB) and the heap memory in use (MB, malloc's own count) against the time
    // since the run started (seconds), every 2000 frames.
    std::vector<std::pair<double, double>> rss, heap;
    std::vector<std::pair<double, double>> sqliteHeap;   // of the heap in use, what SQLite holds (MB)
};

// The process's resident set size in MB (from /proc/self/statm; 0 where there is none).
double residentMB();
// The heap memory in use in MB (mallinfo2: what is allocated and not yet freed).
double heapInUseMB();
// The slope in MB a minute of a least-squares line through the samples taken after `skipSeconds`; NaN with
// fewer than three samples there.
double rssSlopePerMinute(const std::vector<std::pair<double, double>>& rss, double skipSeconds);

class Monkey {
public:
    using Registration = std::function<void(eng::Runtime&)>;
    // registerScenes sets up the scenes and services of each launch (the game's by default).
    Monkey(uint32_t seed, std::string storePath, Registration registerScenes = {});
    ~Monkey();
    MonkeyReport run(uint64_t frames);

private:
    struct Saved;
    void launch();
    void step();
    void act();
    void check(const char* after);
    void violation(const std::string& what);
    Saved snapshot() const;
    std::vector<eng::Button*> usableControls() const;
    eng::Button* startControl() const;
    void openMode(int mode);
    void press(eng::Button& b);

    uint32_t seed_;
    std::string storePath_;
    Registration register_;
    std::unique_ptr<eng::Runtime> rt_;
    std::vector<std::weak_ptr<eng::Component>> held_;
    std::vector<std::string> opsSinceCheck_;
    std::vector<std::string> recentLog_;
    std::unique_ptr<Saved> saved_;
    int lastLoads_ = 0;
    uint64_t frames_ = 0;
    double startedAt_ = 0;
    uint32_t rngState_;
    MonkeyReport report_;
    uint32_t next();
    int pick(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

// Operations that may change the coin balance: +1 when the balance may rise, -1 when it may fall.
struct CoinChanger { const char* op; int direction; };
extern const CoinChanger kCoinChangers[];
extern const size_t kCoinChangerCount;

}  // namespace reliability
