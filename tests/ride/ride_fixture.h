// The game in-process: the real scenes, an in-memory preference store, and the scenario runner's commands.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "bot/autoplay.h"
#include "engine/inspect.h"
#include "engine/runtime.h"
#include "engine/scenario.h"
#include "ride/ChangeControl.h"
#include "ride/LevelsScripts.h"
#include "ride/GameManagerSlide.h"
#include "ride/PlayerController.h"
#include "ride/ride_flags.h"
#include "scenes/game.h"
#include "shell/keys.h"

namespace ridetest {

struct Game : ::testing::Test {
    std::unique_ptr<eng::Runtime> rt = std::make_unique<eng::Runtime>("");
    std::ostringstream out;
    std::unique_ptr<eng::ScenarioRunner> runner;
    int lineNo = 0;

    void SetUp() override {
        scenes::registerGame(*rt);
        runner = std::make_unique<eng::ScenarioRunner>(*rt, out);
        ride::RideFlags::touchFail = ride::RideFlags::sideDownFail = false;
        ride::RideFlags::sliderCheck = ride::RideFlags::shake = false;
    }

    // Scenario commands ("open 2", "press Canvas/HUD/StartButton", "seconds 3", "tilt -0.5", ...); a command
    // that cannot be carried out fails the test.
    void cmd(const std::string& line) { EXPECT_TRUE(runner->runLine(line, ++lineNo)) << line << "\n" << out.str(); }
    nlohmann::json dump() { return eng::dumpState(*rt); }

    int pref(shell::IntKey k) { return rt->prefs().getInt(k.name); }
    void setPref(shell::IntKey k, int v) { rt->prefs().setInt(k.name, v); }

    // Opens a gameplay scene for a mode and level, with tube and character choices.
    void play(int mode, int level, int tube = 1, int character = 1) {
        setPref(shell::keys::Mode, mode);
        if (const shell::ModeInfo* m = shell::modeInfo(mode)) setPref(m->levelCounter, level);
        setPref(shell::keys::SelectTube, tube);
        setPref(shell::keys::SelectChar, character);
        const shell::ModeInfo* m = shell::modeInfo(mode);
        if (m && m->sceneIndex < 0) cmd(std::string("open ") + m->sceneName);
        else cmd("open " + std::to_string(m ? m->sceneIndex : 2));
    }
    // Start button, then the control choice when it shows 3 seconds in.
    void startRide() {
        cmd("frames 2");
        cmd("press Canvas/HUD/StartButton");
        cmd("seconds 3.1");
        cmd("press Canvas/ControlChoice/Buttons");
    }
    void frames(int n) { for (int i = 0; i < n; ++i) rt->step(); }
    void seconds(double s) { frames(static_cast<int>(s / rt->fixedDt + 0.5)); }
    // Runs frames until the object at `path` is shown (false after `limit` seconds).
    bool runUntilShown(const std::string& path, double limit = 60) {
        for (int i = 0; i < static_cast<int>(limit / rt->fixedDt); ++i) {
            if (shown(path)) return true;
            rt->step();
        }
        return shown(path);
    }

    // The object at a path; a missing one fails the running test (it throws).
    eng::GameObject* obj(const std::string& path) const {
        eng::GameObject* o = rt->find(path);
        if (!o) throw std::runtime_error("no object " + path);
        return o;
    }
    bool shown(const std::string& path) const {
        eng::GameObject* o = rt->find(path);
        return o && o->activeInHierarchy();
    }
    std::string text(const std::string& path) const {
        eng::GameObject* o = rt->find(path);
        return o && o->get<eng::Text>() ? o->get<eng::Text>()->text : "?";
    }
    template <class T>
    T* script() const {
        for (auto* s : rt->scriptsOf(T::classInfo().name))
            if (s->gameObject().activeInHierarchy()) return static_cast<T*>(s);
        return nullptr;
    }
    ride::GameManagerSlide& gm() const { return *script<ride::GameManagerSlide>(); }
    ride::PlayerController& pc() const { return *script<ride::PlayerController>(); }
    ride::ChangeControl& cc() const { return *script<ride::ChangeControl>(); }
    eng::SplineFollower& follower() const { return *obj("Player")->get<eng::SplineFollower>(); }

    // A track object put on the rider, so that the next frame's physics delivers its entry.
    eng::GameObject& touch(const std::string& name, const std::string& tag, bool mesh = false) {
        eng::GameObject* made = nullptr;
        rt->build([&] {
            eng::GameObject& o = rt->create(name);
            o.tag = tag;
            o.transform.setPosition(obj("Player")->transform.position());
            if (mesh) o.add<eng::MeshCollider>(eng::vec3(3.0f));
            else o.add<eng::BoxCollider>(eng::vec3(3.0f), true);
            made = &o;
        });
        rt->step();
        return *made;
    }
    // Rides the started level until an end panel shows (at most `limit` seconds); returns its name, or "none".
    // The autoplay bot steers the rest of the ride (the courses have hurdles and barriers to avoid).
    std::string rideToTheEnd(double limit = 180) {
        bot::Pilot pilot(*rt);
        pilot.takeOver();
        for (int i = 0; i < static_cast<int>(limit / rt->fixedDt); ++i) {
            for (const char* p : {"Canvas/CompletePanel", "Canvas/Complete", "Canvas/FailPanel", "Canvas/Fail"})
                if (shown(p)) return p;
            pilot.update();
            rt->step();
        }
        return "none";
    }
    // The names of the shown children of the canvas (panels, HUD).
    std::vector<std::string> shownPanels() const {
        std::vector<std::string> names;
        for (auto* c : obj("Canvas")->children())
            if (c->activeInHierarchy()) names.push_back(c->name);
        return names;
    }
};

}  // namespace ridetest
