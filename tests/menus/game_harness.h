// The whole game in-process for the menu and start-up tests: a Runtime on a prefs file in a fresh temporary
// folder, the game's scenes registered, the scenario runner for commands, and helpers to reach objects.
#pragma once
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/scenario.h"
#include "scenes/game.h"
#include "shell/keys.h"

namespace harness {

using nlohmann::json;

class Game {
public:
    Game() {
        char tmpl[] = "/tmp/splash_menus_XXXXXX";
        dir_ = mkdtemp(tmpl);
        boot();
    }
    ~Game() {
        rt_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    eng::Runtime& rt() { return *rt_; }
    const std::string& dir() const { return dir_; }

    // A new process on the same data folder.
    void relaunch() {
        rt_.reset();
        boot();
    }

    // Runs scenario lines; every command must succeed unless allowFail. Returns the dumps.
    std::vector<json> run(const std::string& script, bool allowFail = false) {
        std::istringstream in(script);
        std::ostringstream out;
        int status = eng::ScenarioRunner(*rt_, out).run(in);
        std::vector<json> dumps;
        std::istringstream o(out.str());
        std::string line;
        while (std::getline(o, line)) {
            json j = json::parse(line);
            if (!allowFail) {
                EXPECT_FALSE(j.contains("error")) << j.dump() << "\nscript:\n" << script;
            }
            dumps.push_back(j);
        }
        if (!allowFail) {
            EXPECT_EQ(status, 0) << script;
        }
        return dumps;
    }
    bool ok(const std::string& line) {   // one command; false when it was refused
        std::ostringstream out;
        return eng::ScenarioRunner(*rt_, out).runLine(line, 1);
    }
    void frames(int n) { for (int i = 0; i < n; ++i) rt_->step(); }
    void seconds(double s) { frames(static_cast<int>(s / rt_->fixedDt + 0.5)); }

    // Launch, accept consent when asked, run until the menu shows.
    void toMenu() {
        run("launch\nframes 1");
        if (rt_->ads.consentShown) run("press @AdsManager.accept");
        for (int i = 0; i < 600 && rt_->sceneIndex() != 1; ++i) rt_->step();
        ASSERT_EQ(rt_->sceneIndex(), 1);
        frames(1);
    }
    // Services started, then the menu opened straight away with the given prefs (as when a ride returns).
    void openMenuWith(const std::vector<std::pair<shell::IntKey, int>>& prefs) {
        run("launch\nframes 1");
        for (auto& [k, v] : prefs) shell::set(k, v);
        ASSERT_TRUE(rt_->loadSceneNow(1));
        frames(1);
    }

    eng::GameObject* find(const std::string& path) const { return rt_->find(path); }
    eng::GameObject& obj(const std::string& path) const {
        eng::GameObject* o = rt_->find(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    bool shown(const std::string& path) const { return obj(path).activeInHierarchy(); }
    template <class T>
    T& script(const std::string& cls) const {
        auto all = rt_->scriptsOf(cls);
        if (all.empty()) throw std::runtime_error("no script " + cls);
        return *dynamic_cast<T*>(all.front());
    }
    std::string text(const std::string& path) const { return obj(path).get<eng::Text>()->text; }

private:
    void boot() {
        rt_ = std::make_unique<eng::Runtime>(dir_ + "/prefs.sqlite");
        scenes::registerGame(*rt_);
    }
    std::string dir_;
    std::unique_ptr<eng::Runtime> rt_;
};

}  // namespace harness
