// The game's executable under conditions a hostile or unlucky player creates: a second copy on the same
// data folder, a folder it may read but not write, a full disk, a store that cannot be written, absurd
// clocks. Each case runs the real executable on a scenario and looks at its status, its standard error and
// its dumps.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "tests/reliability/exec_game.h"
#include "tests/reliability/read_only.h"
#include "tests/reliability/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Outcome {
    int status = -1;
    std::string out, err;
    std::vector<json> dumps() const {
        std::vector<json> d;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) d.push_back(json::parse(line));
        return d;
    }
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the game with `args` on the scenario `script` (written to a file beside the outputs). `prepare` runs in
// the child before the game starts (dropping root, mounting a full disk); it returns false to give up.
Outcome game(const reliability::TempDir& tmp, const std::vector<std::string>& args, const std::string& script,
         const std::function<bool()>& prepare = {}) {
    const std::string in = tmp.file("script.txt"), out = tmp.file("out.txt"), err = tmp.file("err.txt");
    std::ofstream(in) << script;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int i = ::open(in.c_str(), O_RDONLY), o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666),
                  e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (i < 0 || o < 0 || e < 0) ::_exit(125);
        if (prepare && !prepare()) ::_exit(126);
        ::dup2(i, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        reliability::execGame(args);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    Outcome r;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

std::vector<std::string> scenarioArgs(const std::string& data) {
    return {"--headless", "--data-dir", data, "--script", "-"};
}

// A save with progress in it, made by the game itself.
const char* const kProgress = "pref coinscore 1200\npref PolicyAccepted 1\npref levelcomplete 4\n";

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

bool noticeShown(const json& dump) {
    for (const json& o : dump["objects"])
        if (o["path"] == "AdsManager/AdsCanvas/SaveNotice") return o["active"].get<bool>();
    return false;
}

// The notice's title and text in a dump, "" when it is hidden.
std::string noticeText(const json& dump) {
    if (!noticeShown(dump)) return "";
    std::string text;
    for (const json& o : dump["objects"])
        if (o["path"] == "AdsManager/AdsCanvas/SaveNotice/SaveNoticeTitle" || o["path"] == "AdsManager/AdsCanvas/SaveNotice/SaveNoticeReason")
            text += o["components"].dump() + "\n";
    return text;
}

// A game that reads its scenario from a pipe: the test writes part of it, waits for its dumps, changes the
// world (the player's files) and writes the rest.
class PipedGame {
public:
    explicit PipedGame(const std::string& data) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, 2);
            ::close(in[1]);
            ::close(out[0]);
            ::execl(SPLASH_GAME_EXE, SPLASH_GAME_EXE, "--headless", "--data-dir", data.c_str(), "--script", "-", nullptr);
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_ = in[1];
        from_ = ::fdopen(out[0], "r");
    }
    ~PipedGame() {
        if (to_ >= 0) ::close(to_);
        if (from_) std::fclose(from_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    // Sends lines and reads one printed line per `dump` among them.
    std::vector<json> send(const std::string& lines) {
        if (::write(to_, lines.data(), lines.size()) != ssize_t(lines.size())) return {};
        std::vector<json> got;
        for (int n = count(lines, "dump\n"); n > 0; --n) {
            char* line = nullptr;
            size_t cap = 0;
            if (::getline(&line, &cap, from_) <= 0) {
                std::free(line);
                break;
            }
            got.push_back(json::parse(line));
            std::free(line);
        }
        return got;
    }

    // Ends the game at once, as a crash or a power cut would.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int to_ = -1;
    FILE* from_ = nullptr;
};

// What opening a troubled save costs, as the player sees it: the notice says it in words, and a run whose
// progress cannot reach the file ends with status 5.
TEST(HostileLaunch, TroubleWithTheSaveIsToldOnScreen) {
    auto sql = [](const char* statement) {
        return [statement](const std::string& data) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((data + "/prefs.sqlite").c_str(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        };
    };
    struct Case {
        const char* name;
        std::function<void(const std::string& data)> change;   // made to the saved folder before the launch
        const char* shown;      // in the notice
        int status;
        int coins;              // in the first dump
        bool reader = false;    // the folder and the save become read-only to the game
        const char* then = "";  // in the notice once the first has had its time
    };
    const Case cases[] = {
        {"a newer version's save", sql("PRAGMA user_version=9"), "saved by a newer version of the game", 5, 0},
        {"a damaged row", sql("UPDATE prefs SET ivalue = 99999 WHERE key = 'levelcomplete'"),
         "Part of the save was damaged and reset: Classic levels completed. Everything else was kept.", 0, 1200},
        // a kill leaves the last coins in the write-ahead log, which is then lost: the main file's are kept
        {"the write-ahead log lost after a kill", [](const std::string& data) {
             PipedGame killed(data);
             ASSERT_EQ(killed.send("pref coinscore 4287\nframes 2\ndump\n").size(), 1u);
             killed.kill();
             ASSERT_GT(fs::file_size(data + "/prefs.sqlite-wal"), 0u);
             fs::remove(data + "/prefs.sqlite-wal");
         },
         "The save's last changes were damaged or missing", 0, 1200},
        // what is not a file and cannot be moved aside is left alone: play goes on from memory
        {"the save a FIFO that cannot be moved", [](const std::string& data) {
             fs::remove(data + "/prefs.sqlite");
             ASSERT_EQ(::mkfifo((data + "/prefs.sqlite").c_str(), 0600), 0);
         },
         "(it is a FIFO, not a file) and could not be moved aside", 5, 0, true, "The save could not be read, so a new game starts."},
        {"its -wal a link that cannot be moved", [](const std::string& data) {
             std::ofstream(data + "/../outside") << "";
             fs::create_symlink(data + "/../outside", data + "/prefs.sqlite-wal");
         },
         "prefs.sqlite-wal is a link, not a file, and cannot be moved aside", 5, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reliability::TempDir tmp;
        const std::string data = tmp.file("data");
        ASSERT_EQ(game(tmp, scenarioArgs(data), kProgress).status, 0);
        c.change(data);
        if (c.reader) {
            reliability::makeReadOnly(data);
            ::chmod(tmp.path().c_str(), 0711);   // the reader may pass through to its folder
        }
        Outcome r = game(tmp, scenarioArgs(data), "launch\nframes 5\ndump\npref coinscore 5\nseconds 9\ndump\n",
                         c.reader ? std::function<bool()>(reliability::becomeReader) : nullptr);
        reliability::writable(data);
        EXPECT_EQ(r.status, c.status) << r.err;
        ASSERT_EQ(r.dumps().size(), 2u) << r.out << r.err;
        EXPECT_EQ(r.dumps()[0]["prefs"].value("coinscore", 0), c.coins);
        EXPECT_NE(noticeText(r.dumps()[0]).find(c.shown), std::string::npos) << noticeText(r.dumps()[0]);
        if (*c.then) {
            EXPECT_NE(noticeText(r.dumps()[1]).find(c.then), std::string::npos) << noticeText(r.dumps()[1]);
        } else {
            EXPECT_EQ(noticeText(r.dumps()[1]), "") << "the notice goes after its time";
        }
        if (fs::exists(tmp.file("outside"))) {
            EXPECT_EQ(fs::file_size(tmp.file("outside")), 0u) << "written through the link";
        }
    }
}

TEST(HostileLaunch, SecondCopyOnOneFolderIsRefusedAndAKillLeavesNoLock) {
    reliability::TempDir tmp;
    const std::string data = tmp.file("data");
    // The first copy waits on its standard input, which this test holds open.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t first = ::fork();
    if (first == 0) {
        ::dup2(fds[0], 0);
        ::close(fds[1]);
        int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::execl(SPLASH_GAME_EXE, SPLASH_GAME_EXE, "--headless", "--data-dir", data.c_str(), "--script", "-", nullptr);
        ::_exit(127);
    }
    ::close(fds[0]);
    const std::string start = "launch\n";
    ASSERT_EQ(::write(fds[1], start.data(), start.size()), ssize_t(start.size()));
    for (int i = 0; i < 200 && !fs::exists(data + "/prefs.sqlite"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));

    Outcome second = game(tmp, scenarioArgs(data), std::string(kProgress) + "dump\n");
    EXPECT_EQ(second.status, 4) << second.err;
    EXPECT_NE(second.err.find("the game is already running on the data folder " + data), std::string::npos) << second.err;
    EXPECT_EQ(second.out, "") << "the second copy must not run at all";

    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    ::close(fds[1]);
    Outcome after = game(tmp, scenarioArgs(data), std::string(kProgress) + "dump\n");
    EXPECT_EQ(after.status, 0) << after.err;
    ASSERT_EQ(after.dumps().size(), 1u);
    EXPECT_EQ(after.dumps()[0]["prefs"]["coinscore"], 1200);
}

// The save can be read but not written: the progress is shown, the player is told once (log line and the
// on-screen notice), and the run ends with status 5 and a line naming what was not saved.
TEST(HostileLaunch, ReadOnlyFolderShowsTheProgressAndSaysItWillNotBeSaved) {
    reliability::TempDir tmp;
    const std::string data = tmp.file("data");
    ASSERT_EQ(game(tmp, scenarioArgs(data), kProgress).status, 0);
    reliability::makeReadOnly(data);
    ::chmod(tmp.path().c_str(), 0711);   // the reader may pass through to its folder
    Outcome r = game(tmp, scenarioArgs(data), "launch\nframes 5\ndump\npref coinscore 0\nframes 1\ndump\n", reliability::becomeReader);
    reliability::writable(data);
    EXPECT_EQ(r.status, 5) << r.err;
    ASSERT_EQ(r.dumps().size(), 2u) << r.out << r.err;
    const json first = r.dumps()[0];
    EXPECT_EQ(first["prefs"]["coinscore"], 1200);
    EXPECT_EQ(first["prefs"]["levelcomplete"], 4);
    EXPECT_FALSE(first["ads"]["consentShown"].get<bool>()) << "consent was given in the saved progress";
    EXPECT_EQ(count(r.out, "progress will not be saved"), 1) << r.out;
    EXPECT_TRUE(noticeShown(first));
    EXPECT_NE(r.err.find("progress not saved: coinscore"), std::string::npos) << r.err;
}

// A full disk at launch: a small private tmpfs (in a mount namespace of the child's own) holds the save
// and is filled up before the game starts. Needs the right to mount; skipped without it.
TEST(HostileLaunch, FullDiskAtLaunchShowsTheProgressAndReportsWhatWasNotSaved) {
    reliability::TempDir tmp;
    const std::string data = tmp.file("data"), saved = tmp.file("saved");
    ASSERT_EQ(game(tmp, scenarioArgs(saved), kProgress).status, 0);
    fs::create_directory(data);
    auto fullDisk = [&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=256k") != 0)
            return false;
        fs::copy_file(saved + "/prefs.sqlite", data + "/prefs.sqlite");
        std::ofstream fill(data + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (fill.write(block.data(), block.size()) && fill.flush()) {}
        return true;
    };
    Outcome r = game(tmp, scenarioArgs(data), "launch\nframes 5\ndump\npref coinscore 0\n", fullDisk);
    if (r.status == 126) GTEST_SKIP() << "cannot mount a small file system here";
    EXPECT_EQ(r.status, 5) << r.err;
    ASSERT_EQ(r.dumps().size(), 1u) << r.out << r.err;
    EXPECT_EQ(r.dumps()[0]["prefs"]["coinscore"], 1200);
    EXPECT_TRUE(noticeShown(r.dumps()[0]));
    EXPECT_NE(r.err.find("progress not saved: coinscore"), std::string::npos) << r.err;
}

// Writes that never reach the file are never reported as success.
TEST(HostileLaunch, StoreThatCannotBeWrittenEndsTheRunWithStatus5) {
    struct Case {
        const char* name;
        std::function<void(const std::string& data)> make;
    };
    const Case cases[] = {
        {"a folder where the store should be", [](const std::string& data) { fs::create_directories(data + "/prefs.sqlite"); }},
        {"a file where the data folder should be", [](const std::string& data) { std::ofstream(data) << "x"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reliability::TempDir tmp;
        const std::string data = tmp.file("data");
        c.make(data);
        Outcome r = game(tmp, scenarioArgs(data), "launch\nframes 2\npref coinscore 300\nprefs isVolume off\nframes 2\ndump\n");
        EXPECT_EQ(r.status, 5) << r.err;
        EXPECT_NE(r.err.find("progress not saved: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("coinscore"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("isVolume"), std::string::npos) << r.err;
        ASSERT_EQ(r.dumps().size(), 1u);
        EXPECT_EQ(r.dumps()[0]["prefs"]["coinscore"], 300) << "the run goes on from memory";
        EXPECT_TRUE(noticeShown(r.dumps()[0]));
    }
    // and a run that saved everything ends with 0
    reliability::TempDir tmp;
    EXPECT_EQ(game(tmp, scenarioArgs(tmp.file("data")), "launch\npref coinscore 300\nframes 2\n").status, 0);
}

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

// Where the save lives when the environment is odd: never under the folder the game was started from, and a
// variable naming a folder that is not there stops the game with a message (status 2).
TEST(HostileLaunch, WhereTheSaveLivesWhenTheEnvironmentIsOdd) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> env;   // nullptr value: unset
        int status;
        const char* error;       // in standard error, for status 2
        const char* saveIn;      // the folder (under the scratch folder) that must hold the save
        bool noHome = false;     // run as a user with no passwd entry (needs root)
    };
    const Case cases[] = {
        {"the game files at a missing folder", {{"SPLASHRIDE_GAME_FILES", "/nonexistent/splashride"}}, 2,
         "$SPLASHRIDE_GAME_FILES is /nonexistent/splashride, which is not a folder", nullptr},
        {"the game files by the earlier name, at a missing folder", {{"SPLASHRIDE_DATA", "/nonexistent/splashride"}}, 2,
         "$SPLASHRIDE_DATA is /nonexistent/splashride, which is not a folder", nullptr},
        {"the save folder by its name", {{"SPLASHRIDE_SAVE_DIR", "saves"}}, 0, nullptr, "saves"},
        {"the save folder by the earlier name", {{"SPLASHRIDE_DATA_DIR", "legacy"}}, 0, nullptr, "legacy"},
        {"HOME empty and XDG_DATA_HOME relative", {{"HOME", ""}, {"XDG_DATA_HOME", "rel"}}, 0, nullptr, nullptr},
        {"no home at all", {{"HOME", nullptr}, {"XDG_DATA_HOME", nullptr}}, 2, "--data-dir", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.noHome && ::geteuid() != 0) continue;
        reliability::TempDir tmp;
        const std::string home = ::getpwuid(::getuid()) ? ::getpwuid(::getuid())->pw_dir : "";
        auto prepare = [&] {
            for (const char* v : {"SPLASHRIDE_GAME_FILES", "SPLASHRIDE_DATA", "SPLASHRIDE_SAVE_DIR", "SPLASHRIDE_DATA_DIR"}) ::unsetenv(v);
            for (const auto& [k, v] : c.env) v ? ::setenv(k, v, 1) : ::unsetenv(k);
            if (::chdir(tmp.path().c_str()) != 0) return false;
            if (c.status == 0 && !c.saveIn) {
                // The save goes to the passwd entry's home: a scratch one, in a mount namespace of the child's own.
                if (home.empty() || ::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount("tmpfs", home.c_str(), "tmpfs", 0, "size=4m") != 0)
                    return false;
            }
            return !c.noHome || (::setresgid(54321, 54321, 54321) == 0 && ::setresuid(54321, 54321, 54321) == 0);
        };
        Outcome r = game(tmp, {"--headless", "--script", "-"}, "pref coinscore 5\ndump\n", prepare);
        if (r.status == 126) {
            std::printf("skipped \"%s\": cannot mount a scratch home here\n", c.name);
            continue;
        }
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.error) {
            EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
        }
        if (c.saveIn) {
            EXPECT_TRUE(fs::exists(tmp.file(c.saveIn) + "/prefs.sqlite"));
        }
        for (const char* stray : {"rel", ".splashride", "splashride"})
            EXPECT_FALSE(fs::exists(tmp.file(stray))) << "a save under the current folder: " << stray;
    }
}

// Saving that fails, works again and fails again is told each time it starts failing, not only the first time.
TEST(HostileLaunch, NoticeShowsEachTimeSavingStartsFailingAgain) {
    reliability::TempDir tmp;
    const std::string data = tmp.file("data");
    PipedGame game(data);
    ASSERT_EQ(game.send("launch\nframes 2\ndump\n").size(), 1u);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((data + "/prefs.sqlite").c_str(), &other), SQLITE_OK);
    auto blocked = [&](int coins) {   // another connection holds the write lock while the game saves
        EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        auto d = game.send("pref coinscore " + std::to_string(coins) + "\nframes 2\ndump\n");
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        return d.empty() ? json() : d[0];
    };
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const json failing = blocked(100 * round);
        EXPECT_NE(noticeText(failing).find("Progress will not be saved"), std::string::npos) << failing["log"];
        const auto saved = game.send("seconds 9\ndump\n");   // saving works again; the notice goes
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(noticeText(saved[0]), "");
        EXPECT_NE(saved[0]["log"].dump().find("works again"), std::string::npos) << saved[0]["log"];
    }
    sqlite3_close(other);
}

// In the child, before the game starts: flock() fails with ENOLCK, as on a network file system without a lock
// service.
bool withoutFlock() {
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_flock, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOLCK),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A data folder that cannot be locked could let a second copy undo this one's progress: the game says so, names
// --data-dir, and does not run.
TEST(HostileLaunch, AFolderThatCannotBeLockedStopsTheGame) {
    reliability::TempDir tmp;
    const std::string data = tmp.file("data");
    Outcome r = game(tmp, scenarioArgs(data), std::string(kProgress) + "dump\n", withoutFlock);
    if (r.status == 126) GTEST_SKIP() << "cannot filter system calls here";
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("cannot lock the data folder " + data + " (No locks available)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--data-dir"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "the game must not run";
    EXPECT_FALSE(fs::exists(data + "/prefs.sqlite"));
}

// Nothing in the data folder gets a second copy past the lock, which is held on the folder itself: not a `lock`
// that is a folder or a link (what earlier versions locked), not the `lock` file deleted while the first runs.
TEST(HostileLaunch, NothingInTheFolderLetsASecondCopyIn) {
    struct Case {
        const char* name;
        bool whileRunning;   // the change comes once the first copy runs
        std::function<void(const std::string& data)> change;
    };
    const Case cases[] = {
        {"lock a folder", false, [](const std::string& data) { fs::create_directories(data + "/lock"); }},
        {"lock a link", false, [](const std::string& data) { fs::create_symlink("/dev/null", data + "/lock"); }},
        {"lock deleted while the first runs", true, [](const std::string& data) { fs::remove(data + "/lock"); }},
        {"everything in the folder deleted while the first runs", true, [](const std::string& data) {
             for (auto& e : fs::directory_iterator(data)) fs::remove_all(e.path());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reliability::TempDir tmp;
        const std::string data = tmp.file("data");
        fs::create_directories(data);
        std::ofstream(data + "/lock") << "";
        if (!c.whileRunning) {
            fs::remove(data + "/lock");
            c.change(data);
        }
        PipedGame first(data);
        ASSERT_EQ(first.send("launch\ndump\n").size(), 1u);
        if (c.whileRunning) c.change(data);
        Outcome second = game(tmp, scenarioArgs(data), std::string(kProgress) + "dump\n");
        EXPECT_EQ(second.status, 4) << second.err;
        EXPECT_NE(second.err.find("the game is already running on the data folder " + data), std::string::npos) << second.err;
        EXPECT_EQ(second.out, "");
    }
}

}  // namespace
