// The game's executable against absurd clocks, a scenario that tests its runner's contract, and a level file of
// the player's changed between the menu and the ride. Each case runs the real executable and looks at its status,
// its standard error and its dumps.
#include "tests/reliability/hostile_launch.h"

namespace {

using namespace hostile;

TEST(HostileLaunch, AbsurdClocksAreRefused) {
    reliability::TempDir tmp;
    const std::string data = tmp.file("data");
    for (const char* dt : {"0", "-1", "1e-12", "1e-40", "0.0009", "1.5", "1e400", "nan", "inf"}) {
        Outcome r = game(tmp, {"--headless", "--data-dir", data, "--dt", dt, "--script", "-"}, "launch\nseconds 1\ndump\n");
        EXPECT_EQ(r.status, 2) << dt;
        EXPECT_NE(r.err.find("--dt needs"), std::string::npos) << dt << ": " << r.err;
        EXPECT_EQ(r.out, "") << dt;
    }
    for (const char* seconds : {"-1", "1e7", "1e300"}) {
        Outcome r = game(tmp, {"--headless", "--data-dir", data, "--seconds", seconds}, "");
        EXPECT_EQ(r.status, 2) << seconds;
        EXPECT_NE(r.err.find("--seconds needs"), std::string::npos) << seconds << ": " << r.err;
    }
    // The edges of the range run; a run of frames beyond the cap is refused as a command, like seconds.
    struct Line { const char* dt; const char* script; int frames; const char* error; };
    const Line lines[] = {
        {"0.001", "seconds 1", 1000, nullptr},
        {"1", "seconds 3", 3, nullptr},
        {"0.001", "seconds 1000000", 0, "would run more than 60000000 frames"},
        {"0.0166", "frames 60000001", 0, "frames needs a count from 0 to 60000000"},
        {"0.0166", "frames 99999999999999999999", 0, "frames needs a count"},
        {"0.0166", "seconds 1e300", 0, "seconds needs a number of seconds from 0 to 1000000"},
        {"0.0166", "tilt 1e300", 0, "tilt needs numbers from -1000 to 1000"},
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(l.script);
        Outcome r = game(tmp, {"--headless", "--data-dir", data, "--dt", l.dt, "--script", "-"},
                     std::string("open 1\n") + l.script + "\ndump\n");
        auto d = r.dumps();
        ASSERT_EQ(d.size(), l.error ? 2u : 1u) << r.out << r.err;
        EXPECT_EQ(r.status, l.error ? 1 : 0);
        if (l.error) {
            EXPECT_NE(d[0]["error"].get<std::string>().find(l.error), std::string::npos) << d[0];
        }
        EXPECT_EQ(d.back()["frame"], l.frames);
    }
}

// The scenario runner keeps its contract: a folder for a script is a bad command line (status 2), a write the
// store refuses is a failed command (its error line, status 1), and a line over 1 MiB ends the script.
TEST(HostileLaunch, ScenarioRunnerKeepsItsContract) {
    reliability::TempDir tmp;
    const std::string data = tmp.file("data");
    struct Case {
        const char* name;
        std::string script;       // on standard input; "" with `file`
        std::string file;         // --script FILE instead
        int status;
        const char* error;        // in the error line (or standard error for status 2)
        size_t dumps;
    };
    const Case cases[] = {
        {"a folder", "", tmp.path(), 2, "is a folder", 0},
        {"a text over 64 KiB", "prefs isVolume " + std::string(65537, 'x') + "\ndump\n", "", 1,
         "the store refused a text of 65537 bytes", 2},
        {"a key over 1 KiB", "pref " + std::string(1025, 'k') + " 1\ndump\n", "", 1, "the store refused a key of 1025 bytes", 2},
        {"a line over 1 MiB", "dump\n" + std::string((1 << 20) + 1, 'x') + "\ndump\n", "", 1, "a line longer than 1048576 bytes", 2},
        {"/dev/zero", "", "/dev/zero", 1, "a line longer than 1048576 bytes", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome r = game(tmp, {"--headless", "--data-dir", data, "--script", c.file.empty() ? "-" : c.file}, c.script);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 2) {
            EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
            continue;
        }
        const auto d = r.dumps();
        ASSERT_EQ(d.size(), c.dumps) << r.out;
        bool found = false;
        for (const json& line : d) found = found || line.value("error", "").find(c.error) != std::string::npos;
        EXPECT_TRUE(found) << r.out.substr(0, 2000);
        EXPECT_EQ(d.back().count("prefs") ? d.back()["prefs"].size() : 0u, 0u) << "nothing refused is stored";
    }
}

json level(const std::string& name, int coins) {
    return {{"name", name},
            {"path", {{"generate", {{"seed", 3}, {"length", 300}}}}},
            {"items", {{{"kind", "coin"}, {"at", 40}, {"until", 200}, {"count", coins}}, {{"kind", "finish"}, {"at", 280}}}}};
}

int objectsUnder(const json& dump, const std::string& prefix) {
    int n = 0;
    for (const json& o : dump["objects"]) n += o["path"].get<std::string>().rfind(prefix, 0) == 0;
    return n;
}

// The player picks a level of their own on the My levels page; before the loading bar is full the levels
// folder changes. The ride is the file picked, wherever it now sorts; a file gone or broken sends the player
// back to the My levels page, which names it with the reason.
TEST(HostileLaunch, MyLevelChangedBetweenTheMenuAndTheRide) {
    struct Case {
        const char* name;
        std::function<void(const std::string& levels)> change;
        const char* reason;   // nullptr: the ride goes ahead with the file picked
    };
    const Case cases[] = {
        {"a file added before it", [](const std::string& l) { std::ofstream(l + "/b.json") << level("Bravo", 1).dump(); }, nullptr},
        {"a file before it removed", [](const std::string& l) { fs::remove(l + "/a.json"); }, nullptr},
        {"the file removed", [](const std::string& l) { fs::remove(l + "/c.json"); }, "levels/c.json: (file): cannot be found"},
        {"the file broken", [](const std::string& l) { std::ofstream(l + "/c.json") << R"({"path": {"generate": {"length": 1e400}}})"; },
         "levels/c.json: path.generate.length: number overflow"},
        // a link put in the file's place, or in the folder's, is not followed to what it names
        {"the file replaced by a link", [](const std::string& l) {
             std::ofstream(l + "/../elsewhere.json") << level("Elsewhere", 2).dump();
             fs::remove(l + "/c.json");
             fs::create_symlink(l + "/../elsewhere.json", l + "/c.json");
         },
         "levels/c.json: (file): is a link; put the level file itself in the levels folder"},
        {"the folder replaced by a link", [](const std::string& l) {
             fs::rename(l, l + ".real");
             fs::create_symlink(l + ".real", l);
         },
         "levels/c.json: (file): its levels folder is a link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reliability::TempDir tmp;
        const std::string data = tmp.file("data"), levels = data + "/levels";
        fs::create_directories(levels);
        std::ofstream(levels + "/a.json") << level("Alpha", 1).dump();
        std::ofstream(levels + "/c.json") << level("Charlie", 40).dump();   // My level 8, after the six bundled ones
        PipedGame game(data);
        // Open the menu on the My levels page with every level usable, and pick Charlie.
        auto menu = game.send("pref PolicyAccepted 1\npref Mode 6\npref Mylevelcomplete 20\nopen 1\nframes 2\n"
                              "pref myselectionopen 1\nopen 1\nframes 2\npress Canvas/LevelSelection6/Level8\nframes 2\ndump\n");
        ASSERT_EQ(menu.size(), 1u);
        ASSERT_EQ(menu[0]["prefs"]["Mylevel"], 8) << menu[0]["log"];
        c.change(levels);
        auto ride = game.send("seconds 8\ndump\n");
        ASSERT_EQ(ride.size(), 1u);
        const json& d = ride[0];
        if (!c.reason) {
            EXPECT_EQ(d["scene"]["name"], "MyGamePlay");
            EXPECT_GT(objectsUnder(d, "Levels/MyLevel8/Items/"), 40) << "Charlie's forty coins";
            continue;
        }
        EXPECT_EQ(d["scene"]["name"], "Main Menu");
        EXPECT_EQ(d["prefs"]["Mylevel"], 8) << "the page opens with the level that was picked";
        bool pageShown = false;
        std::string note;
        for (const json& o : d["objects"]) {
            if (o["path"] == "Canvas/LevelSelection6") pageShown = o["active"].get<bool>();
            if (o["path"] == "Canvas/LevelSelection6/LevelFileErrors") note = o["components"].dump();
        }
        EXPECT_TRUE(pageShown);
        EXPECT_NE(note.find(c.reason), std::string::npos) << note;
        EXPECT_NE(d["log"].dump().find(std::string("My levels: ") + c.reason), std::string::npos) << d["log"];
    }
}

}  // namespace
