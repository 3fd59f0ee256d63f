// The scenario runner: drives the game from a text script, one command a line, and prints JSON.
// Every `dump` prints one JSON object on its own line; a command that cannot be carried out prints
// {"error": "...", "line": N}. Only `frames` and `seconds` run frames; other commands act between frames.
// The commands are listed in the README.
#pragma once
#include <istream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace eng {

class Runtime;
class Button;

class ScenarioRunner {
public:
    static constexpr long kMaxFrames = 60'000'000;          // one `frames` or `seconds` line at most: 1e6 s at 60 Hz
    static constexpr size_t kMaxLineBytes = 1 << 20;        // a longer line ends the script (status 1)
    ScenarioRunner(Runtime& rt, std::ostream& out) : rt_(rt), out_(out) {}
    int run(std::istream& in);                              // 0 when every command worked, else 1
    bool runLine(const std::string& line, int lineNo);      // false when the command failed
    Button* resolveTarget(const std::string& target, std::string& error) const;

private:
    struct Line;   // one command line, split up
    // One step function per command (the table is in runLine); each returns false when its command failed.
    bool runDump(const Line& l);
    bool runPref(const Line& l);      // pref, prefs
    bool runLaunch(const Line& l);
    bool runOpen(const Line& l);
    bool runFrames(const Line& l);    // frames, seconds
    bool runPress(const Line& l);     // press, down, up
    bool runCall(const Line& l);
    bool runKey(const Line& l);
    bool runTilt(const Line& l);
    bool runPoint(const Line& l);
    bool fail(const std::string& msg, int lineNo);
    Runtime& rt_;
    std::ostream& out_;
    std::set<Button*> held_;
};

}  // namespace eng
