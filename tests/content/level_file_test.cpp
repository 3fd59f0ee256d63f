// Level files: every bundled file loads, and broken files are refused with the file, the field and the reason.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "scenes/level_file.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The smallest level the parser accepts, about 120 units long (two stretches of sqrt(60² + 5²),
// roughly 60.2 each). The tests below change it by position: items[0] is the coin, items[1] the
// finish, and the first item they append becomes items[2]. Reordering or adding items here changes
// the field paths that the expected messages spell out.
json minimal() {
    return json::parse(R"({"path": {"points": [[0, 10, 0], [0, 5, 60], [0, 0, 120]]}, "width": 6,
                           "items": [{"kind": "coin", "at": 30}, {"kind": "finish", "at": 110}]})");
}

TEST(LevelFile, EveryBundledLevelLoads) {
    for (int mode = 1; mode <= 5; ++mode) {
        // Fatal, because a mode that reports no levels would otherwise let the inner loop run zero
        // times and pass unnoticed.
        ASSERT_GT(scenes::bundledLevelCount(mode), 0);
        for (int level = 1; level <= scenes::bundledLevelCount(mode); ++level) {
            SCOPED_TRACE(scenes::bundledLevelName(mode, level));
            scenes::LevelData d = scenes::loadBundledLevel(mode, level);
            EXPECT_GT(d.length, 0);
            // A ride at 11 units per second lasts roughly 40 to 120 seconds.
            EXPECT_GT(d.length / 11.0f, 35.0f);
            // In distance, the two limits are 385 and 2420 units.
            EXPECT_LT(d.length / 11.0f, 220.0f);
        }
    }
    // The loop above stops at mode 5, so the bundled My levels courses are covered through the
    // catalogue instead. The folder is a setting shared by the whole process that myLevels()
    // reads, so it is set right before the call.
    scenes::setUserDataDir("");
    scenes::MyLevelCatalogue cat = scenes::myLevels();
    EXPECT_GE(cat.levels.size(), 6u);
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(cat.errors.empty()) << cat.errors.front();
}

// Every kind of item is met somewhere on the bundled courses, and each mode gets harder level by level.
TEST(LevelFile, BundledCoursesHoldEveryKindAndRiseInDifficulty) {
    // Distinct kinds seen over all modes, stored as numbers so that the set sizes can be compared
    // with the expected totals at the end.
    std::set<int> course, track;
    bool cutSceneWithReturn = false, timedCutScene = false;
    for (int mode = 1; mode <= 5; ++mode) {
        // The starting values let level 1 of each mode pass the comparisons with a previous level:
        // no width exceeds 1e9, no length is below 0, and 0.8 * -1 is negative.
        float lastWidth = 1e9f;
        int lastObstacles = -1, firstObstacles = 0;
        float lastLength = 0;
        for (int level = 1; level <= scenes::bundledLevelCount(mode); ++level) {
            SCOPED_TRACE(scenes::bundledLevelName(mode, level));
            scenes::LevelData d = scenes::loadBundledLevel(mode, level);
            int obstacles = 0;
            for (auto& i : d.course.items) {
                course.insert(int(i.kind));
                // Adds the truth value, so a hurdle or a barrier counts 1 and any other kind 0.
                obstacles += i.kind == scenes::CourseItem::Kind::Hurdle || i.kind == scenes::CourseItem::Kind::Barrier;
            }
            for (auto& t : d.track) {
                track.insert(int(t.kind));
                // The conditional picks which of the two flags to set. A set of kinds cannot tell
                // the two forms of cut scene apart, so they are tracked separately: a "to" of zero
                // or more counts as one with a return, a negative one as timed.
                if (t.kind == scenes::TrackItem::Kind::CutScene) (t.to >= 0 ? cutSceneWithReturn : timedCutScene) = true;
            }
            // Slides may keep their width or get narrower from one level to the next, never wider.
            EXPECT_LE(d.course.width, lastWidth);
            if (mode != 5) { EXPECT_GE(d.length, lastLength); }   // Modern levels start part-way along their path
            // Level by level about as many obstacles or more (the fast pads' stretches hold fewer, further
            // apart), and far more by the end of the mode.
            EXPECT_GE(float(obstacles), 0.8f * float(lastObstacles));
            // The first level's count is the yardstick for the last level, which must hold at
            // least twice as many. With 0.8 as the step limit, a level after one with 20 obstacles
            // may drop to 16, so the step check alone would let a mode get easier over time.
            if (level == 1) firstObstacles = obstacles;
            if (level == scenes::bundledLevelCount(mode)) { EXPECT_GE(obstacles, 2 * firstObstacles); }
            lastWidth = d.course.width;
            lastLength = d.length;
            lastObstacles = obstacles;
        }
    }
    // The totals are exact: once a bundled level uses a new kind, the number here must go up, and
    // if the last level using a kind loses it, this fails.
    EXPECT_EQ(course.size(), 8u);   // coin, balloon, hurdle, barrier, skateboard, checkpoint, finish, token
    EXPECT_EQ(track.size(), 22u);   // every track piece
    EXPECT_TRUE(cutSceneWithReturn);
    EXPECT_TRUE(timedCutScene);
}

TEST(LevelFile, RowsAndGeneratedPaths) {
    json j = minimal();
    // Five coins from 40 to 60 leave four gaps of 5, so they stand at 40, 45, 50, 55 and 60. The
    // sides list is handed out in turn, which puts the second coin on side 1.
    j["items"].push_back({{"kind", "coin"}, {"at", 40}, {"until", 60}, {"count", 5}, {"sides", {-1, 1}}});
    j["items"].push_back({{"kind", "tunnel"}, {"at", 50}, {"length", 20}});
    scenes::LevelData d = scenes::parseLevel(j, "t.json");
    // Parsed items keep the file's order, so the row fills indices 2 to 6. The tunnel is a track
    // piece and lands in d.track, not in this count.
    ASSERT_EQ(d.course.items.size(), 7u);   // coin, finish, five in the row
    EXPECT_FLOAT_EQ(d.course.items[2].at, 40);
    EXPECT_FLOAT_EQ(d.course.items[6].at, 60);
    EXPECT_FLOAT_EQ(d.course.items[3].side, 1);
    ASSERT_EQ(d.track.size(), 1u);
    EXPECT_FLOAT_EQ(d.track[0].length, 20);
    EXPECT_EQ(d.vehicle, "tube") << "a file without a vehicle rides a tube";

    json g = minimal();
    // Replaces the whole path object, which also drops the points; a path holding both forms is
    // refused.
    g["path"] = {{"generate", {{"seed", 7}, {"length", 300}, {"drop", 40}, {"bend", 20}}}};
    scenes::LevelData a = scenes::parseLevel(g, "g.json"), b = scenes::parseLevel(g, "g.json");
    // The generated length only comes near the 300 asked for, hence the looser bound.
    EXPECT_GT(a.length, 280);
    EXPECT_EQ(a.course.points, b.course.points);   // the same seed makes the same slide
}

// Each broken level names the file, the field and the reason.
TEST(LevelFile, BrokenLevelsAreRefusedWithTheFieldAndTheReason) {
    // One way to spoil the minimal level, and a part of the message it must cause. The message is
    // searched for as a substring, so a case may quote only the beginning of a longer text.
    struct Case {
        const char* what;
        std::function<void(json&)> breakIt;
        const char* message;
    };
    // Positions in the messages follow from minimal(). In "too many of a kind" the coins add up to
    // 1, then 501 at items[2], then 1001 at items[3], so items[3] is the one named. The tunnel in
    // "tunnel past the end" runs from 100 to 140 on a path of about 120.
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
        {"too many of a kind", [](json& j) { for (int i = 0; i < 3; ++i) j["items"].push_back({{"kind", "coin"}, {"at", 1}, {"until", 100}, {"count", 500}}); },
         "t.json: items[3].count: the level would hold more than 1000 of kind \"coin\""},
        {"too many in all", [](json& j) {
             // Neither kind breaks its own limit here: 501 coins of 1000 (with the one from
             // minimal()) and 60 checkpoints of 80. Only the sum of the shares, 50% + 75% = 125%,
             // is too much.
             j["items"].push_back({{"kind", "coin"}, {"at", 1}, {"until", 100}, {"count", 500}});
             j["items"].push_back({{"kind", "checkpoint"}, {"at", 1}, {"until", 100}, {"count", 60}});
         },
         "t.json: items: the level holds more than a ride can carry: its kinds take 125% of it, at most 100%; most: 60 checkpoint (75% of 80), 501 coin (50% of 1000)"},
        {"not an object", [](json& j) { j = json::array(); }, "t.json: (top): a level file holds one JSON object"},
        {"unknown park", [](json& j) { j["scenery"] = "moon"; }, "t.json: scenery: \"moon\" is not one of day, evening"},
        {"unknown vehicle", [](json& j) { j["vehicle"] = "canoe"; },
         "t.json: vehicle: \"canoe\" is not \"tube\", \"boat\" or \"dolphin\""},
        {"vehicle by number", [](json& j) { j["vehicle"] = 3; }, "t.json: vehicle: must be a string, not a number"},
        {"finish behind the start", [](json& j) { j["start"] = 80; j["items"][1]["at"] = 50; },
         "t.json: items[1].at: the finish at 50 is not ahead of the start 80"},
        {"finish at the start", [](json& j) { j["start"] = 50; j["items"][1]["at"] = 50; }, "t.json: items[1].at: the finish at 50 is not ahead"},
        {"fractional count", [](json& j) { j["items"][0]["until"] = 60; j["items"][0]["count"] = 2.5; },
         "t.json: items[0].count: 2.5 is not a whole number"},
        {"fractional seed", [](json& j) { j["path"] = {{"generate", {{"seed", 7.5}, {"length", 300}}}}; },
         "t.json: path.generate.seed: 7.5 is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that the changes do not pile up and each message has a
        // single cause.
        json j = minimal();
        c.breakIt(j);
        try {
            scenes::parseLevel(j, "t.json");
            // Reached only when nothing was thrown. It records the failure without leaving the
            // test, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const scenes::LevelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// A folder of its own for one test, removed with everything in it when the object goes out of
// scope, also when an ASSERT leaves the test early.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char t[] = "/tmp/splash_levels_XXXXXX";
        path = mkdtemp(t);
    }
    ~TempDir() {
        // The error_code form does not throw, which matters in a destructor. remove_all deletes
        // symbolic links themselves and not what they point to, so the link tests below leave
        // their targets to their own owners.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // Writes a file and returns its full path. The name may hold folders, as in "levels/x.json",
    // which are created first. An existing file is replaced, so a loop can reuse one name.
    std::string write(const std::string& name, const std::string& text) const {
        fs::create_directories(fs::path(path + "/" + name).parent_path());
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the caller gets the path.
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

    // Empties the collected output, so that the next search cannot match text from an earlier
    // check.
    out.str("");
    // The text is 9 bytes long including the trailing space, and it ends where the value of "path"
    // should begin, which is why the message names that field.
    std::string bad = dir.write("bad.json", "{\"path\": ");
    EXPECT_EQ(scenes::checkLevelFile(bad, out), 1);
    EXPECT_NE(out.str().find(bad + ": path: parse error: the text ends after 9 bytes"), std::string::npos) << out.str();

    out.str("");
    // One byte over the limit. Spaces alone are not JSON either, so expecting the size message
    // shows that the size is judged before the content.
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
    // Named to sort before the good file: the broken level must not stop the ones after it from
    // loading.
    dir.write("levels/a_broken.json", broken.dump());
    dir.write("levels/notes.txt", "not a level");
    // The link points to a valid level, so its refusal can only come from being a link.
    fs::create_symlink(dir.path + "/levels/b_backyard.json", dir.path + "/levels/c_link.json");
    scenes::setUserDataDir(dir.path);
    scenes::MyLevelCatalogue cat = scenes::myLevels();
    // Reset before the first ASSERT, since a failing one returns at once and would leave later
    // tests reading this folder.
    scenes::setUserDataDir("");
    // Six bundled levels, then Backyard at index 6. The text file is passed over without an error,
    // so only the broken level and the link are reported, in name order.
    ASSERT_EQ(cat.levels.size(), 7u);
    EXPECT_FALSE(cat.levels[5].custom);
    EXPECT_TRUE(cat.levels[6].custom);
    EXPECT_EQ(cat.levels[6].title, "Backyard");
    ASSERT_EQ(cat.errors.size(), 2u);
    EXPECT_NE(cat.errors[0].find("levels/a_broken.json: items[0].at: 900 is beyond"), std::string::npos) << cat.errors[0];
    EXPECT_NE(cat.errors[1].find("levels/c_link.json: (file): is a link"), std::string::npos) << cat.errors[1];
}

// Numbers the JSON reader cannot hold, text that is not JSON, and files that are no files: each is one
// LevelError naming the file, the field and the reason, through the same entry point the game uses (a
// number out of range once escaped as another exception and ended the game).
TEST(LevelFile, EveryProblemOfAFileIsALevelErrorNamingTheField) {
    TempDir dir;
    struct Case { const char* text; const char* says; };
    // The texts stay raw because json::parse could not build most of them. In the one cut off
    // after "at": 3, the 35 bytes leave the outer object, the items array and the item's object
    // open, which makes the 3 in the message.
    const Case cases[] = {
        {R"({"path": {"generate": {"length": 1e400}}, "items": []})", "path.generate.length: number overflow parsing '1e400'"},
        {R"({"width": -1e400, "path": {"generate": {"length": 100}}, "items": []})", "width: number overflow"},
        {R"({"path": {"points": [[0, 0, 0], [0, 5, 3e999]]}, "items": []})", "path.points[1][2]: number overflow"},
        {R"({"path": {"generate": {"length": 100}}, "items": [{"kind": "coin", "at": 5}, {"kind": "finish", "at": 1e999}]})",
         "items[1].at: number overflow"},
        {R"({"name": "x", "items": [1, 2, }")", "items[2]: parse error"},
        {R"({"width": 5, "path": {"generate": {"length": 100}}, "width": 6, "items": []})", "width: is given twice in one object"},
        {R"({"items": [{"kind": "coin", "at": 3, "kind": "hurdle"}]})", "items[0].kind: is given twice"},
        {R"({"items": [{"kind": "coin", "at": 3)", "items[0].at: parse error: the text ends after 35 bytes with 3 arrays or objects left open"},
        {"\xef\xbb\xbf\xff", "parse error"},
        {"", "parse error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The same name each time, so the folder holds exactly one level file and the catalogue
        // below has exactly one error.
        const std::string file = dir.write("levels/bad.json", c.text);
        try {
            scenes::loadLevelFile(file, "levels/bad.json");
            ADD_FAILURE() << "loaded";
        } catch (const scenes::LevelError& e) {
            // rfind with position 0 can only match at the start, so this checks that the message
            // begins with the name passed in, not with the path on disk.
            EXPECT_EQ(std::string(e.what()).rfind("levels/bad.json: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        // The same file again through the catalogue, which must turn the exception into an entry
        // of its error list.
        scenes::setUserDataDir(dir.path);
        scenes::MyLevelCatalogue cat = scenes::myLevels();
        scenes::setUserDataDir("");
        ASSERT_EQ(cat.errors.size(), 1u);
        EXPECT_NE(cat.errors[0].find(c.says), std::string::npos) << cat.errors[0];
    }
    // text that ends inside a hundred thousand open arrays: the message is short and says where it ends
    {
        // The opening {"items": with its space takes 10 bytes, so the text is 100010 bytes long,
        // and the object plus 100000 arrays makes 100001 left open.
        const std::string file = dir.write("levels/bad.json", "{\"items\": " + std::string(100000, '['));
        try {
            scenes::loadLevelFile(file, "levels/bad.json");
            ADD_FAILURE() << "loaded";
        } catch (const scenes::LevelError& e) {
            const std::string m = e.what();
            // Spelling out an index for each open array would make the field path enormous; the
            // depth is given as a number instead.
            EXPECT_LT(m.size(), 300u) << m;
            EXPECT_NE(m.find("(100001 levels deep): parse error: the text ends after 100010 bytes with 100001 arrays or objects left open"),
                      std::string::npos) << m;
        }
    }
    // a pipe posing as a level file is refused without waiting for a writer
    fs::remove(dir.path + "/levels/bad.json");
    // Opening a pipe for reading normally blocks until someone writes to it, so the file type has
    // to be checked without such an open. If that breaks, this test hangs rather than fails. The
    // bad file was removed first so that the pipe is the only error.
    ASSERT_EQ(::mkfifo((dir.path + "/levels/pipe.json").c_str(), 0600), 0);
    scenes::setUserDataDir(dir.path);
    scenes::MyLevelCatalogue cat = scenes::myLevels();
    scenes::setUserDataDir("");
    ASSERT_EQ(cat.errors.size(), 1u);
    EXPECT_NE(cat.errors[0].find("levels/pipe.json: (file): is not a regular file"), std::string::npos) << cat.errors[0];
}

TEST(LevelFile, ALevelsFolderThatIsALinkIsNotRead) {
    TempDir dir, elsewhere;
    // A valid level directly in the target folder: it would show up as a custom level if the link
    // were followed.
    elsewhere.write("mine.json", minimal().dump());
    fs::create_symlink(elsewhere.path, dir.path + "/levels");
    scenes::setUserDataDir(dir.path);
    scenes::MyLevelCatalogue cat = scenes::myLevels();
    scenes::setUserDataDir("");
    for (const auto& l : cat.levels) EXPECT_FALSE(l.custom) << l.path;
    // One error for the folder as a whole, none for the file behind it.
    ASSERT_EQ(cat.errors.size(), 1u);
    EXPECT_NE(cat.errors[0].find("levels: (folder): is a link"), std::string::npos) << cat.errors[0];
}

// A long title is cut to what a button shows, never inside a character.
TEST(LevelFile, ALongTitleIsCutAtACharacterBoundary) {
    TempDir dir;
    struct Case { std::string name; std::string title; };
    const std::string rides(59, 'r');
    // The title limit is 60 bytes, not characters. After 59 letters the two-byte one would end at
    // byte 61 and is dropped whole; after 58 the three-byte mark would too; after 56 the four-byte
    // one ends exactly at 60 and stays. The literals are split after some escapes because a hex
    // escape swallows any hex digits that follow, such as the "a" of "after".
    const Case cases[] = {
        {"Short", "Short"},
        {std::string(60, 'a'), std::string(60, 'a')},
        {std::string(80, 'a'), std::string(60, 'a')},
        {rides + "\xc3\xbc" "after", rides},                       // a two-byte letter across the cut
        {std::string(58, 'r') + "\xe2\x9c\x93\xe2\x9c\x93", std::string(58, 'r')},   // a three-byte mark
        {std::string(56, 'r') + "\xf0\x9f\x8c\x8a!", std::string(56, 'r') + "\xf0\x9f\x8c\x8a"},   // a four-byte one that fits
    };
    for (const Case& c : cases) {
        json j = minimal();
        j["name"] = c.name;
        EXPECT_EQ(scenes::loadLevelFile(dir.write("t.json", j.dump()), "levels/t.json").title, c.title) << c.name;
    }
    json j = minimal();
    // Cutting has its bounds: a name of 80 is shortened, but one of 201 is refused as an error.
    j["name"] = std::string(201, 'n');
    EXPECT_THROW(scenes::loadLevelFile(dir.write("t.json", j.dump()), "levels/t.json"), scenes::LevelError);
}

}  // namespace

namespace {

// Text from a file reaches messages, the log and the terminal only escaped, and cut: a file cannot move the
// terminal's cursor, retitle its window, reorder the line or fill the My levels page.
TEST(LevelFile, MessagesEscapeTheFilesTextAndStayShort) {
    EXPECT_EQ(scenes::printable("caf\xc3\xa9 \xf0\x9f\x8c\x8a ok"), "caf\xc3\xa9 \xf0\x9f\x8c\x8a ok");   // letters and marks stay
    struct Case { std::string text, printed; };
    // Each byte that may not be shown becomes four visible characters, a backslash, an x and two
    // hex digits. The direction override is valid UTF-8 and is still escaped, because of its
    // effect on the line.
    const Case cases[] = {
        {"\x1b[2Jred\x07", "\\x1b[2Jred\\x07"},
        {"a\nb\tc\x7f", "a\\x0ab\\x09c\\x7f"},
        {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},                 // the one-character CSI
        {"abc\xe2\x80\xae" "cba", "abc\\xe2\\x80\\xaecba"},    // right-to-left override
        {"\xff\xc3", "\\xff\\xc3"},                         // no UTF-8 at all, a cut character
        {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},              // an overlong slash
    };
    for (const Case& c : cases) EXPECT_EQ(scenes::printable(c.text), c.printed) << c.printed;

    TempDir dir;
    // File names may contain control characters too, so the name is as much a source of them as
    // the content. This file has them in both its name and an unknown field.
    const std::string evil = "x\x1b]0;owned\x07.json";
    json j = minimal();
    j["\x1b[31mwidth"] = 5;
    dir.write("levels/" + evil, j.dump());
    json longKey = minimal();
    longKey[std::string(5000, 'k')] = 1;
    dir.write("levels/long.json", longKey.dump());
    json titled = minimal();
    titled["name"] = "Fun\x1b[8m";
    dir.write("levels/titled.json", titled.dump());
    scenes::setUserDataDir(dir.path);
    scenes::MyLevelCatalogue cat = scenes::myLevels();
    scenes::setUserDataDir("");
    // The level with the odd title is valid: it loads with its title escaped and is the only
    // custom level, hence the last in the list.
    ASSERT_EQ(cat.errors.size(), 2u);
    // The 5000-character field name is cut to 80 and marked with dots, so the reason after it
    // remains readable.
    EXPECT_EQ(cat.errors[0], "levels/long.json: " + std::string(80, 'k') + "...: is not a field of a level");
    EXPECT_EQ(cat.errors[1], "levels/x\\x1b]0;owned\\x07.json: \\x1b[31mwidth: is not a field of a level");
    EXPECT_EQ(cat.levels.back().title, "Fun\\x1b[8m");

    std::ostringstream out;
    // The command gets the raw path, so this covers the escaping of the path as well as of the
    // field.
    scenes::checkLevelFile(dir.path + "/levels/" + evil, out);
    EXPECT_EQ(out.str().find('\x1b'), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find('\x07'), std::string::npos) << out.str();

    // a reason is cut to 200 characters, never inside a character
    EXPECT_EQ(scenes::levelMessage("f.json", "name", std::string(300, 'a')), "f.json: name: " + std::string(200, 'a') + "...");
    // This limit counts characters, unlike the one for titles: 199 letters and one two-byte letter
    // are 200 characters in 201 bytes and are kept, and only the second two-byte letter goes.
    EXPECT_EQ(scenes::cutText(std::string(199, 'a') + "\xc3\xa9\xc3\xa9", 200), std::string(199, 'a') + "\xc3\xa9...");
    // Text within the limit comes back unchanged, without the dots.
    EXPECT_EQ(scenes::cutText("short", 200), "short");
}

}  // namespace
