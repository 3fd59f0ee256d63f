// What the tests that run the game's executable under hostile conditions share: the outcome of a run, the
// scenario's arguments, reading its dumps, and a game driven through a pipe.
#pragma once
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

#include "tests/files.h"
#include "tests/reliability/exec_game.h"
#include "tests/reliability/read_only.h"
#include "tests/reliability/temp_dir.h"

namespace hostile {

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

using testfiles::readAll;

// Runs the game with `args` on the scenario `script` (written to a file beside the outputs). `prepare` runs in
// the child before the game starts (dropping root, mounting a full disk); it returns false to give up.
inline Outcome game(const reliability::TempDir& tmp, const std::vector<std::string>& args, const std::string& script,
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
    r.out = readAll(out);
    r.err = readAll(err);
    return r;
}

inline std::vector<std::string> scenarioArgs(const std::string& data) {
    return {"--headless", "--data-dir", data, "--script", "-"};
}

// A save with progress in it, made by the game itself.
inline const char* const kProgress = "pref coinscore 1200\npref PolicyAccepted 1\npref levelcomplete 4\n";

inline int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

inline bool noticeShown(const json& dump) {
    for (const json& o : dump["objects"])
        if (o["path"] == "AdsManager/AdsCanvas/SaveNotice") return o["active"].get<bool>();
    return false;
}

// The notice's title and text in a dump, "" when it is hidden.
inline std::string noticeText(const json& dump) {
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

}  // namespace hostile
