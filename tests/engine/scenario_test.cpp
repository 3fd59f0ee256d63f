// The scenario runner against a fixture scene: commands, targets, errors and the dump's members.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "engine/runtime.h"
#include "engine/scenario.h"
#include "fixtures.h"

using eng::GameObject;
using eng::Runtime;
using nlohmann::json;

namespace {

// Each test drives one runtime through script text. The start scene holds one button that can be
// pressed and two that cannot, for different reasons, plus a recorder whose references point at
// the buttons.
struct ScenarioTest : ::testing::Test {
    Runtime rt;
    std::ostringstream out;
    void SetUp() override {
        rt.startServices = [](Runtime& r) {
            GameObject& s = r.create("Ads");
            r.dontDestroyOnLoad(s);
        };
        // A static is registered as a function that supplies its value, and the dump lists the
        // result under the registered name.
        rt.addStatic("touch.fail", [] { return false; });
        rt.registerScene(0, "Start", [](Runtime& r) {
            GameObject& canvas = r.create("Canvas");
            canvas.add<eng::Canvas>();
            GameObject& logic = r.create("Logic");
            auto& rec = logic.add<fixture::Recorder>();
            rec.quiet = true;
            GameObject& go = r.create("Go", &canvas);
            // One button carries two listeners. The fixed argument 3 becomes part of the
            // listener's name in the dump and in @ targets, as in Recorder.pingInt(3).
            go.add<eng::Button>().click(rec, "ping").click(rec, "pingInt", 3);
            GameObject& off = r.create("Off", &canvas);
            off.add<eng::Button>().click(rec, "pingInt", 4);
            // Off is inactive, while Dead below stays active but is not interactable. A press must
            // fail on both.
            off.setActive(false);
            GameObject& dead = r.create("Dead", &canvas);
            dead.add<eng::Button>().interactable = false;
            rec.target = &go;
            rec.items = {&go, &off};
        });
        rt.registerScene(1, "Other", [](Runtime& r) { r.create("Nothing"); });
    }
    // Runs a script with a new runner on the same runtime and parses each output line as one JSON
    // value. A line that is not JSON makes the parser throw and fails the test.
    std::vector<json> run(const std::string& script, int* status = nullptr) {
        std::istringstream in(script);
        // Clears the text of an earlier run, so the result holds only this script's lines.
        out.str("");
        int s = eng::ScenarioRunner(rt, out).run(in);
        if (status) *status = s;
        std::vector<json> lines;
        std::istringstream o(out.str());
        std::string l;
        while (std::getline(o, l)) lines.push_back(json::parse(l));
        return lines;
    }
};

TEST_F(ScenarioTest, DumpHasEveryMember) {
    int status = -1;
    // A pref's value is the rest of its line, so "off now" stays one string, while 12 is stored as
    // a number.
    auto lines = run("launch\npref coinscore 12\nprefs isVolume off now\nframes 3\npress Canvas/Go\ndump\n", &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(lines.size(), 1u);
    json d = lines[0];
    for (auto* m : {"frame", "timeScale", "time", "realtime", "scene", "prefs", "statics", "objects", "scripts", "log", "ads",
                    "urls", "quit"})
        EXPECT_TRUE(d.contains(m)) << m;
    // Only the frames command moves the counter; the launch and the press add nothing to it.
    EXPECT_EQ(d["frame"], 3);
    EXPECT_EQ(d["scene"], (json{{"name", "Start"}, {"index", 0}}));
    EXPECT_EQ(d["prefs"]["coinscore"], 12);
    EXPECT_EQ(d["prefs"]["isVolume"], "off now");
    EXPECT_EQ(d["statics"]["touch.fail"], false);
    EXPECT_EQ(d["ads"]["interstitials"], 0);
    std::vector<std::string> paths;
    for (auto& o : d["objects"]) paths.push_back(o["path"]);
    // Objects come depth first, in creation order, with the surviving service after the scene's
    // own. The indexes used below rely on this order.
    EXPECT_EQ(paths, (std::vector<std::string>{"Canvas", "Canvas/Go", "Canvas/Off", "Canvas/Dead", "Logic", "Ads"}));
    json go = d["objects"][1];
    for (auto* m : {"path", "name", "tag", "active", "visible", "position", "euler", "localPosition", "localEuler", "components"})
        EXPECT_TRUE(go.contains(m)) << m;
    EXPECT_EQ(go["components"]["Button"]["onClick"], (json{"Recorder.ping", "Recorder.pingInt(3)"}));
    EXPECT_EQ(d["objects"][2]["visible"], false);
    ASSERT_EQ(d["scripts"].size(), 1u);
    EXPECT_EQ(d["scripts"][0]["class"], "Recorder");
    EXPECT_EQ(d["scripts"][0]["fields"]["target"], "Canvas/Go");
    EXPECT_EQ(d["scripts"][0]["fields"]["items"], (json{"Canvas/Go", "Canvas/Off"}));
}

TEST_F(ScenarioTest, FailedCommandsReportTheirLineAndTheRunGoesOn) {
    int status = 0;
    auto lines = run("open Start\n# a comment\n\npress Canvas/Off\npress Canvas/Dead\npress @Recorder.pingInt(4)\n"
                     "press @Recorder.pingInt(3)\nbogus\nframes x\ncall Recorder.pingInt\ncall Recorder.pingInt 5\n"
                     "up Canvas/Go\nopen Nowhere\ndump\n",
                     &status);
    // One failed command is enough for status 1, whatever succeeds after it.
    EXPECT_EQ(status, 1);
    std::vector<int> errLines;
    for (auto& l : lines)
        if (l.contains("error")) errLines.push_back(l["line"]);
    EXPECT_EQ(errLines, (std::vector<int>{4, 5, 6, 8, 9, 10, 12, 13}));
    EXPECT_TRUE(lines.back().contains("frame")) << "the dump still prints";
}

TEST_F(ScenarioTest, SecondsRunWholeFramesAndOpenKeepsTheSurvivor) {
    // Half a second at 60 frames a second is 30 frames. The open command takes a scene's index or
    // its name.
    auto lines = run("open 0\nseconds 0.5\ndump\nopen Other\ndump\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["frame"], 30);
    EXPECT_EQ(lines[1]["scene"]["name"], "Other");
    // Opening a scene restarts the scene time even though frames have already run.
    EXPECT_EQ(lines[1]["time"], 0);
    std::vector<std::string> paths;
    for (auto& o : lines[1]["objects"]) paths.push_back(o["path"]);
    EXPECT_EQ(paths, (std::vector<std::string>{"Nothing", "Ads"}));
}

}  // namespace
