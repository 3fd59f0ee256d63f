// A kill at any moment loses nothing that was saved. The game's executable runs a scenario that writes
// preferences and runs a frame, over and over, and reports each finished step; it is killed with SIGKILL
// at a random moment, and the store it leaves must pass SQLite's integrity check, open without being moved
// aside, and hold every value written before the last reported step. Each round's copy must also get going:
// a kill must never leave the data folder locked.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>

#include "engine/log.h"
#include "engine/prefs.h"
#include "tests/reliability/temp_dir.h"

namespace {

constexpr int kSteps = 20000;    // more than any run gets through before its kill

// Line 1 launches the game; step i (from 1) is lines 4i-2 .. 4i+1: two writes, a frame, and `mark`, an
// unknown command whose error line (flushed at once, with its line number) tells that step i is done.
void writeScript(const std::string& path, int base) {
    std::ofstream f(path);
    f << "launch\n";
    for (int i = 1; i <= kSteps; ++i)
        f << "pref crash.counter " << base + i << "\nprefs crash.text v" << base + i << "\nframes 1\nmark\n";
}

int stepOfLine(int line) { return (line - 1) / 4; }

struct Child {
    pid_t pid = -1;
    int out = -1;
};

Child start(const std::string& dataDir, const std::string& script) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) ::dup2(devnull, 2);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl(SPLASH_GAME_EXE, SPLASH_GAME_EXE, "--headless", "--data-dir", dataDir.c_str(), "--script",
                script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// Reads the child's reports until the deadline (or, with firstOnly, until one arrives); returns the last
// step reported done.
int readReports(int fd, std::string& buffer, std::chrono::steady_clock::time_point until, bool& eof,
                bool firstOnly = false) {
    int last = 0;
    char chunk[65536];
    while (!eof && !(firstOnly && last > 0)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::max<int64_t>(0, left.count()))) <= 0) break;
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) { eof = true; break; }
        buffer.append(chunk, static_cast<size_t>(n));
        size_t nl;
        while ((nl = buffer.find('\n')) != std::string::npos) {
            std::string line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            size_t at = line.find("\"line\":");
            if (line.find("unknown command mark") != std::string::npos && at != std::string::npos)
                last = std::max(last, stepOfLine(std::atoi(line.c_str() + at + 7)));
        }
    }
    return last;
}

std::string integrity(const std::string& path) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return result;
}

TEST(CrashSafety, SigkillAtRandomMomentsLosesNothingSaved) {
    reliability::TempDir dir;
    const std::string store = dir.file("data/prefs.sqlite");
    {   // a value from an earlier launch that every later kill must leave alone
        eng::PrefStore first(store);
        first.setString("crash.first", "kept");
        first.commit();
    }
    std::mt19937 rng(20261223);
    int killedMidRun = 0;
    for (int round = 0; round < 30; ++round) {
        const int base = (round + 1) * 1000000;
        const std::string script = dir.file("run.txt");
        writeScript(script, base);
        Child c = start(dir.file("data"), script);
        ASSERT_GT(c.pid, 0);
        std::string buffer;
        bool eof = false;
        // Wait for the first finished step, so the kill lands in the writing loop and not in start-up.
        int done = readReports(c.out, buffer, std::chrono::steady_clock::now() + std::chrono::seconds(60), eof, true);
        ASSERT_GT(done, 0) << "round " << round << ": the game never finished a step";
        int delayUs = std::uniform_int_distribution<int>(0, 60000)(rng);
        done = std::max(done, readReports(c.out, buffer, std::chrono::steady_clock::now() + std::chrono::microseconds(delayUs), eof));
        ::kill(c.pid, SIGKILL);
        int status = 0;
        ::waitpid(c.pid, &status, 0);
        // Reports written before the kill are still in the pipe.
        done = std::max(done, readReports(c.out, buffer, std::chrono::steady_clock::now() + std::chrono::milliseconds(200), eof));
        ::close(c.out);
        if (WIFSIGNALED(status)) ++killedMidRun;

        const std::string where = "round " + std::to_string(round) + " (kill after " + std::to_string(delayUs) +
                                  " us, step " + std::to_string(done) + " reported)";
        ASSERT_EQ(integrity(store), "ok") << where;
        eng::Log log;
        eng::PrefStore reopened(store, &log);
        ASSERT_EQ(reopened.movedAside(), "") << where;
        int counter = reopened.getInt("crash.counter");
        EXPECT_GE(counter, base + done) << where;
        EXPECT_LE(counter, base + kSteps) << where;
        // The text is written right after the counter: it holds the same step or the one before.
        std::string text = reopened.getString("crash.text");
        EXPECT_TRUE(text == "v" + std::to_string(counter) || text == "v" + std::to_string(counter - 1))
            << where << ": counter " << counter << ", text " << text;
        EXPECT_EQ(reopened.getString("crash.first"), "kept") << where;
    }
    EXPECT_GT(killedMidRun, 20) << "most runs should still have been writing when killed";
}

}  // namespace
