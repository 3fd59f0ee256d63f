// Level files: every bundled file loads, and broken files are refused with the file, the field and the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "scenes/level_file.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

json minimal() {
    return json::parse(R"({"path": {"points": [[0, 10, 0], [0, 5, 60], [0, 0, 120]]}, "width": 6,
                           "items": [{"kind": "coin", "at": 30}, {"kind": "finish", "at": 110}]})");
}

TEST(LevelFile, EveryBundledLevelLoads) {
    for (int mode = 1; mode <= 5; ++mode) {
        ASSERT_GT(scenes::bundledLevelCount(mode), 0);
        for (int level = 1; level <= scenes::bundledLevelCount(mode); ++level) {
            SCOPED_TRACE(scenes::bundledLevelName(mode, level));
            scenes::LevelData d = scenes::loadBundledLevel(mode, level);
            EXPECT_GT(d.length, 0);
            // A ride at 11 units per second lasts roughly 40 to 120 seconds.
            EXPECT_GT(d.length / 11.0f, 35.0f);
            EXPECT_LT(d.length / 11.0f, 220.0f);
        }
    }
    scenes::setUserDataDir("");
    scenes::MyLevelCatalogue cat = scenes::myLevels();
    EXPECT_GE(cat.levels.size(), 6u);
    EXPECT_TRUE(cat.errors.empty()) << cat.errors.front();
}

// Every kind of item is met somewhere on the bundled courses, and each mode gets harder level by level.
TEST(LevelFile, BundledCoursesHoldEveryKindAndRiseInDifficulty) {
    std::set<int> course, track;
    bool cutSceneWithReturn = false, timedCutScene = false;
    for (int mode = 1; mode <= 5; ++mode) {
        float lastWidth = 1e9f;
        int lastObstacles = -1, firstObstacles = 0;
        float lastLength = 0;
        for (int level = 1; level <= scenes::bundledLevelCount(mode); ++level) {
            SCOPED_TRACE(scenes::bundledLevelName(mode, level));
            scenes::LevelData d = scenes::loadBundledLevel(mode, level);
            int obstacles = 0;
            for (auto& i : d.course.items) {
                course.insert(int(i.kind));
                obstacles += i.kind == scenes::CourseItem::Kind::Hurdle || i.kind == scenes::CourseItem::Kind::Barrier;
            }
            for (auto& t : d.track) {
                track.insert(int(t.kind));
                if (t.kind == scenes::TrackItem::Kind::CutScene) (t.to >= 0 ? cutSceneWithReturn : timedCutScene) = true;
            }
            EXPECT_LE(d.course.width, lastWidth);
            if (mode != 5) { EXPECT_GE(d.length, lastLength); }   // Modern levels start part-way along their path
            // Level by level about as many obstacles or more (the fast pads' stretches hold fewer, further
            // apart), and far more by the end of the mode.
            EXPECT_GE(float(obstacles), 0.8f * float(lastObstacles));
            if (level == 1) firstObstacles = obstacles;
            if (level == scenes::bundledLevelCount(mode)) { EXPECT_GE(obstacles, 2 * firstObstacles); }
            lastWidth = d.course.width;
            lastLength = d.length;
            lastObstacles = obstacles;
        }
    }
    EXPECT_EQ(course.size(), 7u);   // coin, balloon, hurdle, barrier, skateboard, checkpoint, finish
    EXPECT_EQ(track.size(), 22u);   // every track piece
    EXPECT_TRUE(cutSceneWithReturn);
    EXPECT_TRUE(timedCutScene);
}

TEST(LevelFile, RowsAndGeneratedPaths) {
    json j = minimal();
    j["items"].push_back({{"kind", "coin"}, {"at", 40}, {"until", 60}, {"count", 5}, {"sides", {-1, 1}}});
    j["items"].push_back({{"kind", "tunnel"}, {"at", 50}, {"length", 20}});
    scenes::LevelData d = scenes::parseLevel(j, "t.json");
    ASSERT_EQ(d.course.items.size(), 7u);   // coin, finish, five in the row
    EXPECT_FLOAT_EQ(d.course.items[2].at, 40);
    EXPECT_FLOAT_EQ(d.course.items[6].at, 60);
    EXPECT_FLOAT_EQ(d.course.items[3].side, 1);
    ASSERT_EQ(d.track.size(), 1u);
    EXPECT_FLOAT_EQ(d.track[0].length, 20);

    json g = minimal();
    g["path"] = {{"generate", {{"seed", 7}, {"length", 300}, {"drop", 40}, {"bend", 20}}}};
    scenes::LevelData a = scenes::parseLevel(g, "g.json"), b = scenes::parseLevel(g, "g.json");
    EXPECT_GT(a.length, 280);
    EXPECT_EQ(a.course.points, b.course.points);   // the same seed makes the same slide
}

// Each broken level names the file, the field and the reason.
TEST(LevelFile, BrokenLevelsAreRefusedWithTheFieldAndTheReason) {
    struct Case {
        const char* what;
        std::function<void(json&)> breakIt;
        const char* message;
    };
    const Case cases[] = {
        {"item beyond the path", [](json& j) { j["items"][0]["at"] = 512; }, "t.json: items[0].at: 512 is beyond the path's length"},
        {"item off the slide", [](json& j) { j["items"][0]["side"] = 4; }, "t.json: items[0].side: 4 is off the slide (half width 3)"},
        {"unknown kind", [](json& j) { j["items"][0]["kind"] = "shark"; }, "t.json: items[0].kind: \"shark\" is not one of"},
        {"misspelt field", [](json& j) { j["widht"] = 5; }, "t.json: widht: is not a field of a level"},
        {"wrong type", [](json& j) { j["width"] = "wide"; }, "t.json: width: must be a number, not a string"},
        {"too narrow", [](json& j) { j["width"] = 1; }, "t.json: width: 1 is outside 3 to 20"},
        {"no finish", [](json& j) { j["items"].erase(1); }, "t.json: items: the level has no finish"},
        {"two finishes", [](json& j) { j["items"].push_back({{"kind", "finish"}, {"at", 100}}); }, "t.json: items: the level has 2 finishes"},
        {"one point", [](json& j) { j["path"]["points"] = {{0, 0, 0}}; }, "t.json: path.points: needs at least 2 points"},
        {"both path forms", [](json& j) { j["path"]["generate"] = {{"length", 100}}; }, "t.json: path: needs exactly one of"},
        {"row without end", [](json& j) { j["items"][0]["count"] = 3; }, "t.json: items[0].count: a row of items needs \"until\""},
        {"tunnel past the end", [](json& j) { j["items"].push_back({{"kind", "tunnel"}, {"at", 100}, {"length", 40}}); },
         "t.json: items[2].length: the tunnel ends at 140"},
        {"endless slide", [](json& j) { j["path"]["points"] = {{0, 0, 0}, {0, 0, 90000}}; }, "t.json: path: is 90000 long; a slide is at most 6000"},
        {"too many items", [](json& j) { for (int i = 0; i < 11; ++i) j["items"].push_back({{"kind", "coin"}, {"at", 1}, {"until", 100}, {"count", 500}}); },
         "t.json: items[11]: the level would hold more than 5000 items"},
        {"not an object", [](json& j) { j = json::array(); }, "t.json: (top): a level file holds one JSON object"},
        {"unknown park", [](json& j) { j["scenery"] = "moon"; }, "t.json: scenery: \"moon\" is not one of day, evening"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json j = minimal();
        c.breakIt(j);
        try {
            scenes::parseLevel(j, "t.json");
            ADD_FAILURE() << "accepted";
        } catch (const scenes::LevelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

class TempDir {
public:
    TempDir() {
        char t[] = "/tmp/splash_levels_XXXXXX";
        path = mkdtemp(t);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string write(const std::string& name, const std::string& text) const {
        fs::create_directories(fs::path(path + "/" + name).parent_path());
        std::ofstream(path + "/" + name) << text;
        return path + "/" + name;
    }
    std::string path;
};

TEST(LevelFile, CheckCommandReportsAndRefusesLargeOrDamagedFiles) {
    TempDir dir;
    std::ostringstream out;
    EXPECT_EQ(scenes::checkLevelFile(dir.write("good.json", minimal().dump()), out), 0);
    EXPECT_NE(out.str().find("fine"), std::string::npos);

    out.str("");
    std::string bad = dir.write("bad.json", "{\"path\": ");
    EXPECT_EQ(scenes::checkLevelFile(bad, out), 1);
    EXPECT_NE(out.str().find(bad + ": (json): parse error"), std::string::npos) << out.str();

    out.str("");
    std::string big = dir.write("big.json", std::string(scenes::kMaxLevelFileBytes + 1, ' '));
    EXPECT_EQ(scenes::checkLevelFile(big, out), 1);
    EXPECT_NE(out.str().find("level files are limited to"), std::string::npos) << out.str();

    out.str("");
    EXPECT_EQ(scenes::checkLevelFile(dir.path + "/missing.json", out), 1);
    EXPECT_EQ(scenes::checkLevelFile(dir.path, out), 1);   // a folder
}

TEST(LevelFile, PlayerLevelsFollowTheBundledOnesAndBadOnesAreSkipped) {
    TempDir dir;
    json mine = minimal();
    mine["name"] = "Backyard";
    dir.write("levels/b_backyard.json", mine.dump());
    json broken = minimal();
    broken["items"][0]["at"] = 900;
    dir.write("levels/a_broken.json", broken.dump());
    dir.write("levels/notes.txt", "not a level");
    fs::create_symlink(dir.path + "/levels/b_backyard.json", dir.path + "/levels/c_link.json");
    scenes::setUserDataDir(dir.path);
    scenes::MyLevelCatalogue cat = scenes::myLevels();
    scenes::setUserDataDir("");
    ASSERT_EQ(cat.levels.size(), 7u);
    EXPECT_FALSE(cat.levels[5].custom);
    EXPECT_TRUE(cat.levels[6].custom);
    EXPECT_EQ(cat.levels[6].title, "Backyard");
    ASSERT_EQ(cat.errors.size(), 2u);
    EXPECT_NE(cat.errors[0].find("levels/a_broken.json: items[0].at: 900 is beyond"), std::string::npos) << cat.errors[0];
    EXPECT_NE(cat.errors[1].find("levels/c_link.json: (file): is a link"), std::string::npos) << cat.errors[1];
}

}  // namespace
