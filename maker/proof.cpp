/*
 * Lets the autoplay bot ride a slide in a runtime of its own and records whether it got to the
 * finish, or where and why not. The constructor writes the level into a scratch folder, loads it
 * through the level loader and opens the ride's scene; advance() then steps the ride and watches
 * for its end. Every outcome goes through end(), after which advance() does nothing. The chosen
 * level and the user data folder are global, so the constructor borrows them and puts them back.
 */
#include "maker/proof.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/runtime.h"
#include "engine/spline.h"
#include "maker/editor.h"
#include "menus/my_level_pick.h"
#include "ride/GameManagerSlide.h"
#include "ride/PlayerController.h"
#include "scenes/game.h"
#include "scenes/level_file.h"
#include "shell/keys.h"
#include "shell/names.h"

namespace maker {

namespace fs = std::filesystem;

namespace {

// The mode handed to shell::modeInfo() and stored under keys::Mode. It equals kMakerSceneIndex in
// value only; that one numbers a scene.
constexpr int kMyLevels = 6;

// mkdtemp() replaces the X's in place, hence the writable copy with its closing zero. An empty
// result means failure, which the constructor turns into a refusal.
std::string scratchDir() {
    std::error_code ec;
    std::string base = fs::temp_directory_path(ec).string();
    if (ec || base.empty()) base = "/tmp";
    std::string tmpl = base + "/splashride_proof_XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    const char* made = mkdtemp(buf.data());
    return made ? std::string(made) : std::string();
}

std::string round0(float v) { return std::to_string(int(std::lround(v))); }

}  // namespace

// A refusal on the way returns before the pilot exists; done() is then already true, so advance()
// never touches it.
Proof::Proof(const std::string& levelText, const bot::Options& opt) : opt_(opt) {
    dir_ = scratchDir();
    if (dir_.empty()) {
        end(State::Refused, "no scratch folder for the bot's ride");
        return;
    }
    const std::string file = dir_ + "/levels/slide.json";
    if (std::string err = writeAtomically(file, levelText); !err.empty()) {
        end(State::Refused, scenes::printable(err));
        return;
    }
    // The checks of --check-level.
    try {
        length_ = scenes::loadLevelFile(file, "slide.json").length;
    } catch (const std::exception& e) {
        end(State::Refused, e.what());
        return;
    }
    // A long slide takes long to ride: the time limit grows with it (the rider goes at 7 a second, faster on pads).
    opt_.timeLimit = std::max(opt_.timeLimit, double(length_) / 5.0 + 60.0);
    // The bot rides it as one of the player's own My levels, on a scratch store and data folder.
    rt_ = std::make_unique<eng::Runtime>(dir_ + "/prefs.sqlite");
    eng::standBack(*rt_);   // current only while it runs
    eng::UseRuntime use(*rt_);
    scenes::registerGame(*rt_);
    rt_->fixedDt = opt_.dt;
    rt_->random.seed(opt_.seed);
    // Both values are shared with the maker that is running now. They are restored right after the
    // scene is loaded and before the result is checked, so a ride that fails to open restores them
    // too.
    const std::string previousDir = scenes::userDataDir();
    const menus::MyLevelChoice previousPick = menus::MyLevelPick::chosen;
    scenes::setUserDataDir(dir_);
    // Counted after the data folder is switched, so that the list includes the scratch file: with
    // three bundled levels this gives 4.
    const int level = int(scenes::myLevels().levels.size());   // the bundled ones, then this file
    menus::MyLevelPick::chosen = {level, file};
    const shell::ModeInfo* info = shell::modeInfo(kMyLevels);
    shell::set(*rt_, shell::keys::Mode, kMyLevels);
    shell::set(*rt_, info->levelCounter, level);
    shell::set(*rt_, shell::keys::SelectTube, 1);
    shell::set(*rt_, shell::keys::SelectChar, 1);
    bool opened = info->sceneIndex >= 0 ? rt_->loadSceneNow(info->sceneIndex) : rt_->loadSceneNow(info->sceneName);
    scenes::setUserDataDir(previousDir);
    menus::MyLevelPick::chosen = previousPick;
    if (!opened) {
        end(State::Refused, "the ride's scene could not be opened");
        return;
    }
    pilot_ = std::make_unique<bot::Pilot>(*rt_, opt_);
    // Taken after the scene is loaded, so that the first frame compares with the ride's starting
    // health.
    health_ = ride::GameManagerSlide::HealthCount;
}

// The order matters: the pilot was built on the runtime, and the runtime's store lies in the
// folder that is deleted last.
Proof::~Proof() {
    pilot_.reset();
    rt_.reset();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

void Proof::end(State s, std::string why) {
    state_ = s;
    why_ = std::move(why);
}

// Full only for a finished ride. Otherwise 350 of 1400 gives 0.25, and an unknown length gives 0.
float Proof::progress() const {
    if (state_ == State::Rideable) return 1;
    return length_ > 0 ? std::clamp(at_ / length_, 0.0f, 1.0f) : 0;
}

void Proof::advance(int frames) {
    if (done() || !rt_) return;
    eng::UseRuntime use(*rt_);
    for (int n = 0; n < frames && !done(); ++n) {
        pilot_->update();
        rt_->step();
        ++frames_;
        if (opt_.watch) opt_.watch(*rt_);
        eng::GameObject* player = rt_->find(shell::names::Player);
        eng::SplineFollower* f = player ? player->get<eng::SplineFollower>() : nullptr;
        // position() is a fraction of the path, turned into a distance here. The maximum keeps
        // progress from going backwards.
        if (f && f->path()) at_ = std::max(at_, float(f->position()) * f->path()->length());
        // Where the barriers took health and the hurdles lives.
        if (ride::GameManagerSlide::HealthCount < health_) lastBarrierAt_ = at_;
        health_ = ride::GameManagerSlide::HealthCount;
        auto riders = rt_->findAll<ride::PlayerController>();
        if (!riders.empty()) {
            // lives_ starts at 0, so the first frame only stores the count; a later drop marks the
            // place of a hurdle.
            if (riders.front()->hurdlecount < lives_) lastHurdleAt_ = at_;
            lives_ = riders.front()->hurdlecount;
        }
        // Stays 0 until the pilot has started, so the limit in seconds cannot end a ride that
        // never starts. The cap on frames does: 340 s at a step of 0.02 allows 17000 * 3 + 3000 =
        // 54000 frames.
        const double ridden = pilot_->started() ? rt_->time.time - pilot_->startedAt() : 0;
        rideSeconds_ = ridden;
        const bot::Ending e = bot::ending(*rt_);
        if (e == bot::Ending::Finished) {
            end(State::Rideable, "");
        } else if (e == bot::Ending::Failed) {
            // Falling off is the default reason. When health or hurdle lives are used up, the
            // place of the last hit is reported instead.
            failedAt_ = at_;
            std::string why = "it fell off the slide";
            if (ride::GameManagerSlide::HealthCount <= 0 && lastBarrierAt_ >= 0) {
                failedAt_ = lastBarrierAt_;
                why = "it hit a barrier it could not pass";
            } else if (!riders.empty() && riders.front()->hurdlecount <= 0 && lastHurdleAt_ >= 0) {
                failedAt_ = lastHurdleAt_;
                why = "it hit a hurdle it could not pass";
            }
            end(State::NotFinished, "The bot could not finish: " + why + ", at " + round0(failedAt_) + " of " + round0(length_));
        } else if (pilot_->started() && ridden > opt_.timeLimit) {
            // The limit is the one raised by the constructor: a length of 1400 allows at least
            // 1400 / 5 + 60 = 340 s.
            failedAt_ = at_;
            end(State::NotFinished, "The bot could not finish: it had not reached the finish after " +
                                        round0(float(opt_.timeLimit)) + " s, at " + round0(at_) + " of " + round0(length_));
        } else if (frames_ > int(opt_.timeLimit / std::max(1e-3f, opt_.dt)) * 3 + 3000) {
            failedAt_ = at_;
            end(State::NotFinished, "The bot could not finish: the ride never got under way");
        }
    }
}

// Ends for every slide, because the cap on frames in advance() stops even a ride that never
// starts.
void Proof::finish() {
    while (!done()) advance(600);
}

}  // namespace maker
