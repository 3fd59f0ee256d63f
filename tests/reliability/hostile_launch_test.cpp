// The game's executable under conditions a hostile or unlucky player creates: a second copy on the same
// data folder, a folder it may read but not write, a full disk, a store that cannot be written, absurd
// clocks. Each case runs the real executable on a scenario and looks at its status, its standard error and
// its dumps.
#include "tests/reliability/hostile_launch.h"

namespace {

using namespace hostile;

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
