// The player's own level files keep their completion by file, wherever they sort once other files are added,
// and every one of them is open on the My levels page at once: a slide made or shared rides straight away.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "bot/autoplay.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "menus/MainMenu.h"
#include "menus/my_level_pick.h"
#include "scenes/game.h"
#include "scenes/level_file.h"
#include "shell/keys.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json shortLevel(const std::string& name) {
    return {{"name", name},
            {"path", {{"points", {{0, 10, 0}, {0, 5, 60}, {0, 0, 120}}}}},
            {"items", {{{"kind", "coin"}, {"at", 30}}, {{"kind", "finish"}, {"at", 90}}}}};
}

std::vector<bool> usableMyLevels(eng::Runtime& rt) {
    std::vector<bool> out;
    rt.loadSceneNow(1);
    rt.step();
    for (auto& b : rt.findAll<menus::MainMenu>().front()->levels6) out.push_back(b->get<eng::Button>()->interactable);
    return out;
}

TEST(MyLevels, APlayersFileKeepsItsCompletionWhereverItSorts) {
    char tmpl[] = "/tmp/splash_mylevels_XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    fs::create_directories(dir + "/levels");
    std::ofstream(dir + "/levels/b.json") << shortLevel("Bravo").dump();
    std::ofstream(dir + "/levels/c.json") << shortLevel("Charlie").dump();
    scenes::setUserDataDir(dir);
    const int bundled = int(scenes::myLevels().levels.size()) - 2;
    {
        eng::Runtime rt(dir + "/prefs.sqlite");
        scenes::registerGame(rt);
        shell::set(rt, shell::keys::PolicyAccepted, 1);
        shell::set(rt, shell::keys::Tutorial, 1);
        shell::set(rt, shell::keys::Mode, 6);
        shell::set(rt, shell::keys::Mylevelcomplete, bundled);   // every bundled My level done
        shell::set(rt, shell::keys::Mylevel, bundled + 1);        // b.json, the first of the player's
        ASSERT_TRUE(rt.loadSceneNow("MyGamePlay"));
        bot::Pilot pilot(rt);
        for (int f = 0; f < 3600 && !shell::get(rt, shell::IntKey{"Mylevelcomplete:b.json"}); ++f) {
            pilot.update();
            rt.step();
        }
        EXPECT_EQ(shell::get(rt, shell::IntKey{"Mylevelcomplete:b.json"}), 1) << "b.json ridden to its end";
        EXPECT_EQ(shell::get(rt, shell::keys::Mylevelcomplete), bundled + 1) << "the counter as for every mode";
        EXPECT_EQ(shell::get(rt, shell::IntKey{"Mylevelcomplete:c.json"}), 0);

        // Two files sorting before it: b.json moves two places on, beyond what the counter opens.
        std::ofstream(dir + "/levels/a0.json") << shortLevel("Alpha").dump();
        std::ofstream(dir + "/levels/a1.json") << shortLevel("Alpha one").dump();
        const std::vector<bool> usable = usableMyLevels(rt);
        ASSERT_EQ(usable.size(), size_t(bundled + 4));
        const size_t a0 = size_t(bundled), a1 = a0 + 1, b = a0 + 2, c = a0 + 3;
        for (size_t i : {a0, a1, b, c}) EXPECT_TRUE(usable[i]) << "the player's file " << i;
        for (size_t i = 0; i < a0; ++i) EXPECT_TRUE(usable[i]) << "bundled " << i;
        EXPECT_EQ(shell::get(rt, shell::IntKey{"Mylevelcomplete:b.json"}), 1) << "b.json keeps its mark";
    }
    {
        // A fresh player: the bundled levels open one after another, the player's own files all at once.
        std::filesystem::remove(dir + "/prefs.sqlite");
        eng::Runtime rt(dir + "/prefs.sqlite");
        scenes::registerGame(rt);
        shell::set(rt, shell::keys::PolicyAccepted, 1);
        shell::set(rt, shell::keys::Tutorial, 1);
        shell::set(rt, shell::keys::Mode, 6);
        const std::vector<bool> usable = usableMyLevels(rt);
        ASSERT_EQ(usable.size(), size_t(bundled + 4));
        EXPECT_TRUE(usable[0]);
        for (int i = 1; i < bundled; ++i) EXPECT_FALSE(usable[size_t(i)]) << "bundled " << i << " waits its turn";
        for (int i = bundled; i < bundled + 4; ++i) EXPECT_TRUE(usable[size_t(i)]) << "the player's file " << i;
    }
    scenes::setUserDataDir("");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
