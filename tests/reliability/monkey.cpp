/*
 * Plays the game with pseudo-random input drawn from a seed and checks that saved progress, coins
 * and scheduled work keep their rules. The run starts a runtime on the store file, then repeats
 * random actions until the frame limit or twenty violations. Frames, presses, holds and scene
 * openings are followed by a check, which compares the store with the snapshot left by the
 * previous check and explains coin changes by the operations recorded in between. A quit or an
 * exception starts a fresh runtime on the same store, and the snapshot carries over, so progress
 * lost across a restart is noticed too.
 */
#include "tests/reliability/monkey.h"

#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include <algorithm>
#include <exception>
#include <map>
#include <unordered_set>

#include "engine/ui.h"
#include "scenes/game.h"
#include "shell/keys.h"

namespace {

// Steady time cannot jump when the system clock is set; only differences between two readings mean
// anything.
double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

namespace reliability {

// Names must equal the script's type name, a dot and the operation, exactly as the hook in
// launch() builds them. Only the sign of a change is checked, not the amounts given here.
const CoinChanger kCoinChangers[] = {
    {"PlayerController.levelcomplete", +1},   // the rider's own finish: the ride's coins plus 500
    {"GameManagerSlide.OnNextbtnclick", +1},  // Next on the level manager's end panel: 500
    {"MainMenu.PurchaseTube", -1},
    {"MainMenu.PurchaseChar", -1},
};
const size_t kCoinChangerCount = sizeof(kCoinChangers) / sizeof(kCoinChangers[0]);

namespace {

const shell::IntKey kCompletions[] = {
    shell::keys::levelcomplete,  shell::keys::levelcomplete2, shell::keys::levelcomplete3,
    shell::keys::levelcomplete4, shell::keys::levelcomplete5, shell::keys::Mylevelcomplete,
};

// Keys whose value only ever grows: ownership and completion.
std::vector<shell::IntKey> monotoneKeys() {
    std::vector<shell::IntKey> keys(std::begin(kCompletions), std::end(kCompletions));
    // Counting starts at tube 2, so tube 1 has no ownership key in this list.
    for (int t = 2; t <= shell::kTubes; ++t) keys.push_back(shell::tubeOwned(t));
    keys.push_back(shell::keys::Char1);
    keys.push_back(shell::keys::Char2);
    return keys;
}

}  // namespace

struct Monkey::Saved {
    int coins = 0;
    std::map<std::string, int> monotone;
};

// The multiplication wraps at 32 bits and spreads neighbouring seeds apart: seed 0 starts at
// 0x9e3779b9, seed 1 at 0x3c6ef36a. A state of zero would stay zero through every shift, so it
// becomes 1.
Monkey::Monkey(uint32_t seed, std::string storePath, Registration registerScenes)
    : seed_(seed), storePath_(std::move(storePath)), register_(std::move(registerScenes)), rngState_(seed * 2654435761u + 0x9e3779b9u) {
    if (rngState_ == 0) rngState_ = 1;
}

// Defined here because destroying the snapshot needs the complete Saved type, which only this file
// has.
Monkey::~Monkey() = default;

uint32_t Monkey::next() {   // xorshift32: the same actions for the same seed on every machine
    // State 1 becomes 8193, stays 8193, then ends as 270369. Changing a shift or drawing one
    // number more or less changes what every seed replays from there on.
    rngState_ ^= rngState_ << 13;
    rngState_ ^= rngState_ >> 17;
    rngState_ ^= rngState_ << 5;
    return rngState_;
}

void Monkey::violation(const std::string& what) {
    // The same limit ends the loop in run(); anything found beyond it within the last action is
    // dropped.
    if (report_.violations.size() >= 20) return;
    std::string where = "seed " + std::to_string(seed_) + ", frame " + std::to_string(frames_) + ", scene \"" +
                        (rt_ ? rt_->sceneName() : std::string("?")) + "\": " + what;
    if (!recentLog_.empty()) {
        where += "\n  recent log:";
        for (auto& l : recentLog_) where += "\n    " + l;
    }
    report_.violations.push_back(where);
}

void Monkey::launch() {
    held_.clear();
    rt_.reset();   // the old launch ends (its store commits) before the next one opens the file
    rt_ = std::make_unique<eng::Runtime>(storePath_);
    // Each launch gets its own repeatable sequence: with seed 7 the first three launches use 7, 8
    // and 9.
    rt_->random.seed(seed_ + static_cast<uint32_t>(report_.launches));
    if (register_) register_(*rt_);
    else scenes::registerGame(*rt_);
    // Hooked up before the first scene loads, so operations run during that load are recorded too.
    rt_->onOperation = [this](const eng::Script& s, const std::string& op) {
        std::string name = std::string(s.typeName()) + "." + op;
        opsSinceCheck_.push_back(name);
        report_.opsRun.insert(name);
    };
    ++report_.launches;
    rt_->ensureServices();
    // Read before the start-up scene loads, so the check below counts that load and never compares
    // with the previous runtime's counter.
    lastLoads_ = rt_->sceneLoads();
    if (!rt_->loadSceneNow(0)) violation("no start-up scene");
    check("launch");
}

Monkey::Saved Monkey::snapshot() const {
    Saved s;
    s.coins = shell::get(shell::keys::coinscore);
    for (auto& k : monotoneKeys()) s.monotone[k.name] = shell::get(k);
    return s;
}

// Judges everything since the previous check as one net change. Earning 500 and spending 300 in
// between shows as a rise of 200, which needs a recorded operation allowed to raise coins.
void Monkey::check(const char* after) {
    auto& log = rt_->log;
    for (auto& line : log.take()) {
        recentLog_.push_back(line);
        if (recentLog_.size() > 8) recentLog_.erase(recentLog_.begin());
    }
    Saved now = snapshot();
    if (now.coins < 0) violation(std::string("\"coinscore\" is ") + std::to_string(now.coins) + " after " + after);
    if (saved_ && now.coins != saved_->coins) {
        int dir = now.coins > saved_->coins ? +1 : -1;
        bool allowed = false;
        for (auto& op : opsSinceCheck_)
            for (size_t i = 0; i < kCoinChangerCount; ++i)
                if (op == kCoinChangers[i].op && kCoinChangers[i].direction == dir) allowed = true;
        if (!allowed) {
            std::string ops;
            for (auto& op : opsSinceCheck_) ops += (ops.empty() ? "" : ", ") + op;
            violation("\"coinscore\" went from " + std::to_string(saved_->coins) + " to " + std::to_string(now.coins) +
                      " after " + after + " with no operation that may do so (ran: " + (ops.empty() ? "none" : ops) + ")");
        }
    }
    // Both snapshots are built from the same key list, so the lookup finds an entry. An equal
    // value is fine; only a fall is reported.
    if (saved_)
        for (auto& [key, value] : now.monotone)
            if (value < saved_->monotone[key])
                violation("\"" + key + "\" fell from " + std::to_string(saved_->monotone[key]) + " to " +
                          std::to_string(value) + " after " + after);
    // The new values become the baseline even after a violation, so one bad change is reported
    // once and not again at each later check.
    saved_ = std::make_unique<Saved>(std::move(now));
    opsSinceCheck_.clear();

    // Scheduled calls and sequences never outlive their object.
    std::unordered_set<const eng::GameObject*> live;
    for (auto* o : rt_->allObjects()) live.insert(o);
    bool justLoaded = rt_->sceneLoads() != lastLoads_;
    if (justLoaded) {
        report_.sceneLoads += rt_->sceneLoads() - lastLoads_;
        lastLoads_ = rt_->sceneLoads();
        report_.scenesSeen.insert(rt_->sceneName());
    }
    auto owners = [&](const std::vector<const eng::Component*>& list, const char* what) {
        for (const eng::Component* c : list) {
            // An owner already destroyed is tolerated between loads and reported only in the first
            // check after a scene load.
            if (!c) {
                if (justLoaded) violation(std::string("a ") + what + " of a destroyed script survived a scene load");
                continue;
            }
            if (!live.count(&c->gameObject()))
                violation(std::string("a ") + what + " of " + c->typeName() + " outlived its object");
        }
    };
    owners(rt_->pendingCallOwners(), "scheduled call");
    owners(rt_->sequenceOwners(), "sequence");
}

void Monkey::step() {
    try {
        rt_->step();
    } catch (const std::exception& e) {
        violation(std::string("a frame threw: ") + e.what());
        // A frame that threw still counts towards the frame limit.
        ++frames_;
        launch();
        return;
    }
    ++frames_;
    check("a frame");
    if (frames_ % 2000 == 0) {
        const double t = secondsNow() - startedAt_;
        report_.rss.emplace_back(t, residentMB());
        report_.heap.emplace_back(t, heapInUseMB());
        report_.sqliteHeap.emplace_back(t, double(sqlite3_memory_used()) / (1024.0 * 1024.0));
    }
    // Comes after the check, so the quitting frame is judged before its runtime is destroyed.
    if (rt_->quitRequested) launch();
}

// The pointers own nothing and may dangle once a frame or a binding has run, so callers use them
// at once or keep a weak reference.
std::vector<eng::Button*> Monkey::usableControls() const {
    std::vector<eng::Button*> out;
    for (auto* o : rt_->allObjects())
        if (o->activeInHierarchy())
            for (auto* b : o->getAll<eng::Button>())
                if (b->interactable) out.push_back(b);
    return out;
}

// Opens the gameplay scene of `mode` as the menu would: "Mode" and the mode's level counter set to a level
// the player could pick (up to one past the levels completed).
void Monkey::openMode(int mode) {
    const shell::ModeInfo* m = shell::modeInfo(mode);
    if (!m) return;
    shell::set(shell::keys::Mode, mode);
    // With 10 levels and 3 completed, open is 4 and the pick is 1 to 4; with all 10 completed it
    // stays 10. A mode reporting no levels still gets level 1.
    int open = std::max(1, std::min(std::max(1, m->levels), shell::get(m->completion) + 1));
    shell::set(m->levelCounter, 1 + pick(open));
    bool ok = m->sceneIndex >= 0 ? rt_->loadSceneNow(m->sceneIndex) : rt_->loadSceneNow(m->sceneName);
    if (!ok) violation(std::string("no gameplay scene for mode ") + m->name);
    rt_->prefs().commit();
    check("opening a gameplay scene");
}

// A shown, usable control that starts a ride (the start button or the control choice), or null.
eng::Button* Monkey::startControl() const {
    for (eng::Button* b : usableControls())
        for (auto* list : {&b->onClick, &b->onDown})
            for (auto& binding : *list)
                if (binding.op == "startbtnclick" || binding.op == "Select_control") return b;
    return nullptr;
}

// The scenario runner's press: pointer down, up and click, each only while the control still exists.
void Monkey::press(eng::Button& b) {
    // Weak on purpose: a shared pointer would keep the button alive and hide that its own binding
    // destroyed it.
    std::weak_ptr<eng::Component> keep = b.weak_from_this();
    rt_->runBindings(b.onDown);
    if (!keep.expired()) rt_->runBindings(b.onUp);
    if (!keep.expired()) rt_->runBindings(b.onClick);
    rt_->prefs().commit();
}

void Monkey::act() {
    // Out of 100: 40 run frames, 25 press, 8 hold, 8 release, 7 tilt, 5 tap Escape, 5 use an arrow
    // key and 2 open a scene. The roll is drawn even when the rare hands-off ride below replaces
    // it.
    int roll = pick(100);
    try {
        if (pick(200) == 0) {   // a player who just rides: level the phone, start, then hands off for up to a minute
            for (auto& w : held_)   // hands off: every held control and key let go, the phone level
                if (auto c = w.lock()) {
                    auto* b = static_cast<eng::Button*>(c.get());
                    b->pressed = false;
                    rt_->runBindings(b->onUp);
                }
            held_.clear();
            for (eng::Key k : {eng::Key::Left, eng::Key::Right, eng::Key::Up, eng::Key::Down}) rt_->input.setKey(k, false);
            rt_->input.acceleration = eng::vec3(0.0f);
            check("letting go");
            if (rt_->sceneIndex() < 2) openMode(1 + pick(6));
            // Compares the load count, not the scene index, so reloading the same scene also ends
            // the ride.
            int scene = rt_->sceneLoads();
            // The start control, then the control choice the rider shows a few seconds in.
            for (int f = 0; f < 600 && rt_->sceneLoads() == scene; ++f) {
                // One try every 15 frames gives at most 40 presses in the 600 frames.
                if (f % 15 == 0)
                    if (eng::Button* b = startControl()) {
                        press(*b);
                        check("a start press");
                    }
                step();
            }
            for (int n = 600 + pick(3000); n > 0 && rt_->sceneLoads() == scene; --n) step();
            return;
        }
        if (roll < 40) {   // let the game run a little
            for (int n = 1 + pick(20); n > 0; --n) step();
            return;
        }
        if (roll < 65) {
            auto controls = usableControls();
            if (controls.empty()) { step(); return; }
            press(*controls[pick(static_cast<int>(controls.size()))]);
            ++report_.presses;
            check("a press");
        } else if (roll < 73) {
            auto controls = usableControls();
            if (controls.empty()) { step(); return; }
            eng::Button* b = controls[pick(static_cast<int>(controls.size()))];
            // Stored before onDown runs, since that may destroy the button. A control can be held
            // twice and then has two entries, each released separately.
            held_.push_back(b->weak_from_this());
            b->pressed = true;
            rt_->runBindings(b->onDown);
            rt_->prefs().commit();
            ++report_.holds;
            check("a hold");
        } else if (roll < 81) {
            if (held_.empty()) { step(); return; }
            size_t i = static_cast<size_t>(pick(static_cast<int>(held_.size())));
            auto w = held_[i];
            held_.erase(held_.begin() + static_cast<long>(i));
            // A control destroyed while held is dropped without onUp. The locked pointer keeps a
            // living one valid while its onUp runs.
            if (auto c = w.lock()) {
                auto* b = static_cast<eng::Button*>(c.get());
                b->pressed = false;
                rt_->runBindings(b->onUp);
                rt_->prefs().commit();
            }
            check("a release");
        } else if (roll < 88) {
            // Gives -1.00 to 1.00 in steps of 0.01. The tilt lasts until another action changes it
            // or a new launch begins.
            float x = static_cast<float>(pick(201) - 100) / 100.0f;
            float y = static_cast<float>(pick(201) - 100) / 100.0f;
            rt_->input.acceleration = eng::vec3(x, y, -0.5f);
        } else if (roll < 93) {
            rt_->input.tap(eng::Key::Escape);
            step();
        } else if (roll < 98) {
            static const eng::Key arrows[] = {eng::Key::Left, eng::Key::Right, eng::Key::Up, eng::Key::Down};
            eng::Key k = arrows[pick(4)];
            if (pick(2)) rt_->input.tap(k);
            else rt_->input.setKey(k, pick(2) == 0);
            step();
        } else {
            // Straight into a mode's gameplay scene (as the menu would, through "Mode"), or back to the menu.
            int mode = pick(7);
            if (shell::modeInfo(mode)) openMode(mode);
            else rt_->loadSceneNow(1);
            rt_->prefs().commit();
            check("opening a scene");
        }
        if (rt_->quitRequested) launch();
    } catch (const std::exception& e) {
        // Operations recorded before the throw stay in the list, so the check inside launch() can
        // still match them to a coin change.
        violation(std::string("an action threw: ") + e.what());
        launch();
    }
}

// The second number in statm is resident pages: 25600 pages of 4096 bytes give 100 MB. Returns 0
// when it cannot be read.
double residentMB() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long pages = 0, resident = 0;
    const bool ok = std::fscanf(f, "%ld %ld", &pages, &resident) == 2;
    std::fclose(f);
    return ok ? double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

double heapInUseMB() { return double(::mallinfo2().uordblks) / (1024.0 * 1024.0); }

// Least-squares slope in MB per second, times 60. Samples (0, 100), (60, 101) and (120, 102) give
// 360 / 21600 * 60 = 1 MB per minute.
double rssSlopePerMinute(const std::vector<std::pair<double, double>>& rss, double skipSeconds) {
    double n = 0, st = 0, sm = 0, stt = 0, stm = 0;
    for (const auto& [t, mb] : rss) {
        if (t < skipSeconds) continue;
        n += 1;
        st += t;
        sm += mb;
        stt += t * t;
        stm += t * mb;
    }
    const double d = n * stt - st * st;
    // Fewer than three samples, or samples all at one time, have no usable slope. NaN makes
    // ordinary comparisons false, so callers must test for it.
    if (n < 3 || d <= 0) return std::nan("");
    return (n * stm - st * sm) / d * 60.0;
}

// The limit is tested between actions, so a long ride can overshoot it. The random state and last
// snapshot are not reset, so a second call continues from them.
MonkeyReport Monkey::run(uint64_t frames) {
    report_ = {};
    frames_ = 0;
    startedAt_ = secondsNow();
    launch();
    while (frames_ < frames && report_.violations.size() < 20) act();
    report_.frames = frames_;
    held_.clear();
    // Ends the last launch before returning, so the store is no longer held open by it.
    rt_.reset();
    return report_;
}

}  // namespace reliability
