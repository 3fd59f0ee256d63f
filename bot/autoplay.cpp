/*
 * Rides levels without a player and reports how each ride went. autoplay turns a choice into mode
 * and level pairs, rideLevel opens each in a fresh runtime on a throwaway store, and ride
 * alternates Pilot::update with a runtime step until an end panel shows or time runs out. In each
 * update the pilot gets the ride started, lists the items along the path once, picks a sideways
 * offset and holds a button or tilt towards it. The user data folder is process-wide state, so the
 * functions that change it put the previous one back.
 */
#include "bot/autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/runtime.h"
#include "engine/spline.h"
#include "engine/ui.h"
#include "ride/GameManagerSlide.h"
#include "ride/PlayerController.h"
#include "scenes/game.h"
#include "scenes/level_file.h"
#include "shell/keys.h"
#include "shell/names.h"

namespace tags = shell::tags;
namespace names = shell::names;

namespace bot {

using eng::GameObject;
using eng::vec3;

namespace {

constexpr const char* kStart = "Canvas/HUD/StartButton";
constexpr const char* kLeft = "Canvas/GameplayUI/GamePlayButtons/Left";
constexpr const char* kRight = "Canvas/GameplayUI/GamePlayButtons/Right";
constexpr const char* kBoost = "Canvas/GameplayUI/RaceButton";
constexpr const char* kChoice = "Canvas/ControlChoice";
constexpr float kSideSpeed = 2.8f;   // a little under the sideways speed of both steering modes

// Null unless the object is active and its button interactable, so the pilot can press only what a
// player could.
eng::Button* shownButton(eng::Runtime& rt, const std::string& path) {
    GameObject* o = rt.find(path);
    if (!o || !o->activeInHierarchy()) return nullptr;
    eng::Button* b = o->get<eng::Button>();
    return b && b->interactable ? b : nullptr;
}

bool shown(eng::Runtime& rt, const char* path) {
    GameObject* o = rt.find(path);
    return o && o->activeInHierarchy();
}

// The banners and panels of the three failure paths: the rider's, the fall-off's and the level manager's.
bool failureShown(eng::Runtime& rt) {
    // Wider than the failures ending() looks for: the lose banner and the loss screen count here
    // but do not end a ride.
    for (const char* p : {"Canvas/LoseBanner", "Canvas/FailPanel", "Canvas/LossScreen", "Canvas/Fail"})
        if (shown(rt, p)) return true;
    return false;
}

ride::PlayerController* rider(eng::Runtime& rt) {
    auto all = rt.findAll<ride::PlayerController>();
    return all.empty() ? nullptr : all.front();
}

std::string fixed1(double v) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(1) << v;
    return s.str();
}

}  // namespace

// Written by hand, which works because the values are numbers and booleans that need no escaping.
// cleanEnd appears only when it is false.
std::string Result::json() const {
    std::ostringstream s;
    s << "{\"mode\": " << mode << ", \"level\": " << level << ", \"finished\": " << (finished ? "true" : "false")
      << ", \"seconds\": " << fixed1(seconds) << ", \"coins\": " << coins << ", \"tokens\": " << tokens << ", \"lives\": " << lives
      << ", \"health\": " << health << (cleanEnd ? "" : ", \"cleanEnd\": false") << "}";
    return s.str();
}

Pilot::Pilot(eng::Runtime& rt, const Options& opt) : rt_(rt), opt_(opt) {}

// Stamped with game time, not wall time; without an event stream nothing is written.
void Pilot::event(const std::string& what) {
    if (opt_.events) *opt_.events << "[" << fixed1(rt_.time.time) << " s] " << what << "\n";
}

// A whole tap within one call, with no frame between down and up. A button that is not shown is
// skipped silently, so callers that depend on the effect have to check for it afterwards.
void Pilot::press(const std::string& path) {
    eng::Button* b = shownButton(rt_, path);
    if (!b) return;
    b->pressed = true;
    rt_.runBindings(b->onDown);
    b->pressed = false;
    rt_.runBindings(b->onUp);
    rt_.runBindings(b->onClick);
}

// dir is the wanted direction along the offset axis, and sign_ is what the pilot has learnt about
// which control leads there. With dir 1 and sign_ -1 the left button is held. In tilt mode held_
// keeps the direction, in button mode the button.
void Pilot::hold(int dir) {
    if (opt_.tilt) {
        // Set on every call rather than only on a change, so a flipped sign_ reaches the tilt at
        // once.
        rt_.input.acceleration.x = dir == 0 ? 0.0f : (dir * sign_ > 0 ? 0.8f : -0.8f);
        held_ = dir;
        return;
    }
    int want = dir * sign_;   // +1 the right button, -1 the left one
    if (want == held_) return;
    // Looks the button up without asking whether it is shown: one that was hidden while held must
    // still get its onUp, or the lean would stay on.
    auto release = [&](const char* path) {
        GameObject* o = rt_.find(path);
        eng::Button* b = o ? o->get<eng::Button>() : nullptr;
        if (b && b->pressed) {
            b->pressed = false;
            rt_.runBindings(b->onUp);
        }
    };
    if (held_ > 0) release(kRight);
    if (held_ < 0) release(kLeft);
    // Cleared before the new press, so if that button is not shown held_ stays 0 and the next
    // update tries again.
    held_ = 0;
    if (want != 0) {
        if (eng::Button* b = shownButton(rt_, want > 0 ? kRight : kLeft)) {
            b->pressed = true;
            rt_.runBindings(b->onDown);
            held_ = want;
        }
    }
}

// The items of the level being ridden, by distance along the rider's path and sideways offset.
void Pilot::scan() {
    items_.clear();
    GameObject* player = rt_.find(names::Player);
    follower_ = player ? player->get<eng::SplineFollower>() : nullptr;
    eng::SplinePath* path = follower_ ? follower_->path() : nullptr;
    // Without a path the list stays empty, and update() scans again on the next frame.
    if (!path) return;
    length_ = std::max(1.0f, path->length());
    // Half the slide's width, used when the path's object has no mesh to measure.
    half_ = 3;
    if (auto* m = path->gameObject().get<eng::MeshRenderer>()) half_ = m->size.x * 0.5f;
    for (GameObject* o : rt_.allObjects()) {
        if (!o->activeInHierarchy()) continue;
        Item::Kind kind;
        if (o->tag == tags::Coin || o->tag == tags::Coins || o->tag == tags::Balloon || o->name == names::BoostPad ||
            o->name == names::FastPad)
            kind = Item::Coin;   // things worth riding over
        else if (o->tag == tags::ObjectFree || o->tag == tags::ObjectFreeLeft || o->tag == tags::Duck)
            kind = Item::Toy;    // the floating toys and the rubber duck: fun to knock, worth a detour
        else if (o->name == names::Hurdle) kind = Item::Hurdle;
        else if (o->tag == tags::Barrier) kind = Item::Barrier;
        else continue;
        vec3 p = o->transform.position();
        // nearest gives a fraction of the path, turned into distance below: 0.25 on a path 400
        // long is 100. The offset is the part of rel along the path's right-hand direction, so it
        // compares directly with the follower's offset.x. With half_ at 3, items more than 4.5 to
        // the side are dropped.
        float t = path->nearest(p);
        vec3 rel = p - path->point(t);
        float side = glm::dot(rel, path->right(t));
        if (std::fabs(side) > half_ + 1.5f || std::fabs(rel.y) > 4) continue;   // another lane's, or scenery
        items_.push_back({o, t * length_, side, kind});
    }
    // plan() stops at the first item beyond its look-ahead, so it relies on this order.
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.along < b.along; });
}

// For a ride that is already under way: marks the start and the control choice as done. The load
// count has to be taken over too, or the next update would see a new scene and reset all this.
void Pilot::takeOver() {
    sceneLoads_ = rt_.sceneLoads();
    started_ = chose_ = true;
    startedAt_ = rt_.time.time;
    framesInScene_ = 4;
}

// True once the pilot may steer. That includes the seconds between the start and the control
// choice, when the choice panel has not appeared yet; while it is up, steering waits.
bool Pilot::begin() {
    if (!started_) {
        // Like a player, wait for the scene's first frames (its scripts set up the ride then).
        if (++framesInScene_ > 3 && shownButton(rt_, kStart)) {
            press(kStart);
            started_ = true;
            startedAt_ = rt_.time.time;
            event("start button pressed");
            // Baselines for noteEvents(), so that only changes from here on are reported.
            if (ride::PlayerController* pc = rider(rt_)) {
                lastCoins_ = pc->countcoin;
                lastLives_ = pc->hurdlecount;
            }
            lastHealth_ = ride::GameManagerSlide::HealthCount;
        }
        return false;
    }
    if (!chose_ && shown(rt_, kChoice)) {
        press(std::string(kChoice) + (opt_.tilt ? "/Tilt" : "/Buttons"));
        // Counts as chosen only if the panel has gone; otherwise the next update presses again.
        chose_ = !shown(rt_, kChoice);
        if (chose_) event(opt_.tilt ? "controls: tilt" : "controls: lean buttons");
        return false;
    }
    return true;
}

// Compares the counts with those of the previous update, so two hits between updates give one
// line. Lives or health going up are taken over without a line.
void Pilot::noteEvents() {
    if (ride::PlayerController* pc = rider(rt_)) {
        int coins = pc->countcoin + 0;
        if (coins != lastCoins_) event("coin (" + std::to_string(coins) + " this ride)");
        if (pc->hurdlecount < lastLives_) event("hurdle hit, " + std::to_string(pc->hurdlecount) + " lives left");
        lastCoins_ = coins;
        lastLives_ = pc->hurdlecount;
    }
    if (ride::GameManagerSlide::HealthCount < lastHealth_)
        event("barrier hit, health " + std::to_string(ride::GameManagerSlide::HealthCount));
    lastHealth_ = ride::GameManagerSlide::HealthCount;
}

// Checks whether the last command moved the rider the way it was meant to. With command 1, going
// from 0.50 to 0.45 gives moved = -0.05, a wrong reading. Three of these with no right reading
// between them flip sign_; moves within 0.01 count for neither. update() does not reset sign_ on a
// scene load, so what was learnt carries over.
void Pilot::learnSign(float x) {
    if (lastCommand_ != 0) {
        float moved = (x - lastOffset_) * float(lastCommand_);
        if (moved < -0.01f) {
            if (++wrongWay_ >= 3) {
                sign_ = -sign_;
                wrongWay_ = 0;
            }
        } else if (moved > 0.01f) {
            wrongWay_ = 0;
        }
    }
    lastOffset_ = x;
}

// Each offset in reach costs its distance from here and from the middle, less what it takes, plus what it hits
// (counted where the rider will be when it gets to each item, heading for that offset).
float Pilot::plan(float x, float lim) const {
    float d = float(follower_->position()) * length_;
    // The floor keeps the division by speed below valid when the rider stands still. At speed 12
    // the pilot looks 28.8 ahead; at 9 or less, the minimum of 22 applies.
    float speed = std::max(follower_->speed, 6.0f);
    float look = std::max(22.0f, speed * 2.4f);
    float best = x, bestCost = 1e30f;
    // The small slack lets the last step at lim be tried although adding 0.1 repeatedly drifts.
    for (float c = -lim; c <= lim + 1e-4f; c += 0.1f) {
        float cost = 0.35f * std::fabs(c - x) + 0.05f * std::fabs(c);
        for (const Item& it : items_) {
            float dist = it.along - d;
            // Items up to 1 behind still count, since the rider may still be touching them.
            if (dist < -1.0f) continue;
            if (dist > look) break;
            // The list is made once per scene, so items that have since been taken or hidden are
            // passed over here.
            if (!it.obj->activeInHierarchy()) continue;
            // How far sideways the rider can get before reaching the item. With 6 to go at speed
            // 12 that is 2.8 * 6 / 12 = 1.4, so a rider at 0 heading for 2 meets the item at 1.4.
            float reach = kSideSpeed * std::max(0.0f, dist) / speed;
            float at = x + std::clamp(c - x, -reach, reach);
            float gap = std::fabs(at - it.side);
            // Weighs near items more: 1 at the edge of the look-ahead, 2 when the rider is level
            // with the item.
            float near = 1.0f + (look - dist) / look;
            if (it.kind == Item::Coin || it.kind == Item::Toy) {
                if (gap < 0.7f) cost -= (it.kind == Item::Toy ? 16.0f : 4.0f) * near;
            } else {
                float clear = it.kind == Item::Hurdle ? 1.6f : 1.5f;
                // The 0.2 makes even a graze cost over 200 * near, more than twelve toys at the
                // same distance bring in. A hurdle 1.0 away with near 1.5 costs 1000 * 1.5 * 0.8 =
                // 1200.
                if (gap < clear) cost += 1000.0f * near * (clear - gap + 0.2f);
            }
        }
        // The margin keeps the earlier offset on a near tie, so rounding noise does not decide.
        if (cost < bestCost - 1e-3f) {
            bestCost = cost;
            best = c;
        }
    }
    return best;
}

// To be called before each runtime step, so that the input set here counts for that frame.
void Pilot::update() {
    // A new scene means new objects: the follower and the items point into the old one and are
    // dropped, and held_ is cleared without a release because its button belonged to that scene.
    if (rt_.sceneLoads() != sceneLoads_) {
        sceneLoads_ = rt_.sceneLoads();
        started_ = chose_ = false;
        held_ = 0;
        follower_ = nullptr;
        items_.clear();
        framesInScene_ = 0;
    }
    if (!begin()) return;
    if (!follower_ || !follower_->path()) scan();
    if (!follower_ || !follower_->path()) return;
    noteEvents();
    float x = follower_->offset.x;
    learnSign(x);
    // Keeps 0.75 from the edge, so a half width of 3 gives 2.25; very narrow slides still leave
    // 0.3 to each side.
    float lim = std::max(0.3f, half_ - 0.75f);
    float best = plan(x, lim);
    // Stay on the slide whatever the plan says.
    if (x > lim) best = std::min(best, lim - 0.2f);
    // At x = -2.5 with lim 2.25 the target becomes at least -2.05, a little inside the limit.
    if (x < -lim) best = std::max(best, -lim + 0.2f);
    // Within 0.08 of the target no control is held, which stops the pilot from switching sides
    // every frame.
    int cmd = best > x + 0.08f ? 1 : best < x - 0.08f ? -1 : 0;
    hold(cmd);
    // With buttons this is what is really held, turned back into a direction. If the button was
    // not shown it is 0, and learnSign() does not judge a command that never went out.
    lastCommand_ = opt_.tilt ? cmd : (held_ == 0 ? 0 : held_ * sign_);

    // After a pad's return the ride is slower than normal; a tap of boost brings it back to speed.
    if (follower_->speed > 0.5f && follower_->speed < 10.5f && shownButton(rt_, kBoost)) {
        press(kBoost);
        event("boost tapped");
    }
}

// Failure is looked at first, so a ride showing both kinds of panel counts as failed.
Ending ending(eng::Runtime& rt) {
    if (shown(rt, "Canvas/FailPanel") || shown(rt, "Canvas/Fail")) return Ending::Failed;
    if (shown(rt, "Canvas/CompletePanel") || shown(rt, "Canvas/Complete")) return Ending::Finished;
    return Ending::Riding;
}

// Rides whatever scene is open in rt. The result's mode and level are left for the caller to fill
// in.
Result ride(eng::Runtime& rt, const Options& opt) {
    Result r;
    Pilot pilot(rt, opt);
    const int coin0 = shell::get(rt, shell::keys::Coin);
    // A bound in frames for rides that never start, because the time limit below counts only from
    // the start button. A limit of 300 s at 1/60 s a frame gives about 57000.
    const long maxFrames = long(opt.timeLimit / std::max(1e-3f, rt.fixedDt) * 3) + 3000;
    double endedAt = -1;
    for (long frame = 0; frame < maxFrames; ++frame) {
        pilot.update();
        rt.step();
        // Keeps each distinct missing-reference or unknown-operation line once, however often the
        // ride logs it.
        for (const std::string& line : rt.log.pending())
            if ((line.rfind("MissingReference", 0) == 0 || line.rfind("UnknownOperation", 0) == 0) &&
                std::find(r.problems.begin(), r.problems.end(), line) == r.problems.end())
                r.problems.push_back(line);
        // Called before the check for the end, so the watcher sees the final frame as well.
        if (opt.watch) opt.watch(rt);
        const Ending end = ending(rt);
        bool done = end == Ending::Finished, lost = end == Ending::Failed;
        if (done || lost) {
            r.finished = done && !lost;
            r.failed = lost;
            // A finish with any failure banner still up is not clean, even though the ride counts
            // as finished.
            r.cleanEnd = !lost && !failureShown(rt);
            endedAt = rt.time.time;
            break;
        }
        if (pilot.started() && rt.time.time - pilot.startedAt() > opt.timeLimit) break;
    }
    if (endedAt < 0) endedAt = rt.time.time;
    r.seconds = pilot.started() ? endedAt - pilot.startedAt() : 0;
    ride::PlayerController* pc = rider(rt);
    r.coins = pc ? pc->countcoin : 0;
    // The change in the stored coin total over the ride, unlike coins, which is the rider's own
    // count.
    r.tokens = shell::get(rt, shell::keys::Coin) - coin0;
    r.lives = pc ? pc->hurdlecount : 0;
    r.health = ride::GameManagerSlide::HealthCount;
    if (opt.events)
        *opt.events << "[" << fixed1(rt.time.time) << " s] "
                    << (r.finished ? "finished" : r.failed ? "failed" : "time limit reached") << "\n";
    return r;
}

// Each ride gets its own store in a temporary folder, so runs do not affect one another or a
// player's saved progress. An unknown mode, or a folder or scene that cannot be opened, returns a
// result with just the mode and level filled in.
Result rideLevel(int mode, int level, const Options& opt, const std::string& userDataDir) {
    Result r;
    r.mode = mode;
    r.level = level;
    const shell::ModeInfo* info = shell::modeInfo(mode);
    if (!info) return r;
    char tmpl[] = "/tmp/splashride_bot_XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) return r;
    {
        // Lives in an inner block so that it is destroyed, and its store with it, before the
        // folder is removed.
        eng::Runtime rt(std::string(dir) + "/prefs.sqlite");
        scenes::registerGame(rt);
        // The frame length and the seed are set before the scene loads, so its first frame already
        // uses them.
        rt.fixedDt = opt.dt;
        rt.random.seed(opt.seed);
        std::string previous = scenes::userDataDir();
        scenes::setUserDataDir(userDataDir);
        // The menu's choices, as the level buttons and shops leave them.
        shell::set(rt, shell::keys::Mode, mode);
        shell::set(rt, info->levelCounter, level);
        shell::set(rt, shell::keys::SelectTube, 1);
        shell::set(rt, shell::keys::SelectChar, 1);
        bool opened = info->sceneIndex >= 0 ? rt.loadSceneNow(info->sceneIndex) : rt.loadSceneNow(info->sceneName);
        if (opened) {
            Result got = ride(rt, opt);
            // ride() builds its own result without these two, and the assignment below replaces r
            // entirely.
            got.mode = mode;
            got.level = level;
            r = got;
        }
        scenes::setUserDataDir(previous);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return r;
}

// Returns 0 only if every ride finished; a choice that cannot be read gives one JSON error line
// and 1.
int autoplay(const std::string& dataDir, const std::string& choice, unsigned seed, std::ostream& out) {
    std::vector<std::pair<int, int>> runs;
    std::string previous = scenes::userDataDir();
    // Has to come before count(), which for mode 6 counts the levels found in this folder.
    scenes::setUserDataDir(dataDir);
    auto count = [](int mode) { return mode == 6 ? int(scenes::myLevels().levels.size()) : scenes::bundledLevelCount(mode); };
    if (choice == "all") {
        for (int m = 1; m <= 6; ++m)
            for (int l = 1; l <= count(m); ++l) runs.push_back({m, l});
    } else {
        int m = 0, l = 0;
        char colon = 0, extra = 0;
        std::istringstream in(choice);
        // "3:2" is read as mode 3, level 2, while "3-2" fails on the separator and "3:2x" on the
        // extra character. The mode is checked before count(m) is called with it.
        if (!(in >> m >> colon >> l) || colon != ':' || (in >> extra) || m < 1 || m > 6 || l < 1 || l > count(m)) {
            out << nlohmann::json({{"error", "autoplay wants MODE:LEVEL (mode 1 to 6, a level of that mode) or all, not \"" + choice + "\""}}).dump() << "\n";
            scenes::setUserDataDir(previous);
            return 1;
        }
        runs.push_back({m, l});
    }
    int status = 0;
    Options opt;
    opt.seed = seed;
    for (auto [m, l] : runs) {
        Result r = rideLevel(m, l, opt, dataDir);
        // Flushed after each ride, so a reader gets every result as it comes in a long run.
        out << r.json() << "\n" << std::flush;
        if (!r.finished) status = 1;
    }
    scenes::setUserDataDir(previous);
    return status;
}

int demo(std::ostream& out) {
    out << "Splash Ride demo: the autoplay bot rides Classic level 1 (no display here).\n";
    Options opt;
    opt.events = &out;
    Result r = rideLevel(1, 1, opt, scenes::userDataDir());
    out << r.json() << "\n";
    return r.finished ? 0 : 1;
}

}  // namespace bot
