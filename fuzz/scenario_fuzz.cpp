// Scenario scripts as the runner reads them, against the real game: any text must give error lines or
// dumps, never a crash, a hang or an escaped exception. Runs of frames are capped per input so that each
// input stays fast; everything else goes to the runner as it stands.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/runtime.h"
#include "engine/scenario.h"
#include "scenes/game.h"

namespace {

constexpr long kFrameBudget = 600;   // frames per input, over all its `frames` and `seconds` lines

// How many frames a `frames` or `seconds` line asks for (0 for any other line; huge when unreadable,
// so the line is still handed over and the runner's own checks are fuzzed).
long framesAsked(const std::string& line, float dt) {
    std::istringstream ss(line);
    std::string cmd, arg;
    ss >> cmd >> arg;
    if (cmd != "frames" && cmd != "seconds") return 0;
    char* end = nullptr;
    double v = std::strtod(arg.c_str(), &end);
    if (end == arg.c_str() || !(v >= 0) || v > 1e9) return 0;   // refused by the runner
    return cmd == "frames" ? static_cast<long>(v) : static_cast<long>(v / dt) + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    eng::Runtime rt;   // the store lives in memory
    scenes::registerGame(rt);
    std::ostringstream out;
    eng::ScenarioRunner runner(rt, out);
    long budget = kFrameBudget;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        long n = framesAsked(line, rt.fixedDt);
        if (n > budget) continue;
        budget -= n;
        runner.runLine(line, lineNo);
        if (rt.quitRequested) break;
        if (out.tellp() > (1 << 22)) out.str("");
    }
    return 0;
}
