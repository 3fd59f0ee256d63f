/*
 * Interprets a text script against the Runtime and writes its results to out_ as JSON lines. run()
 * takes bounded lines from readLine() and hands them to runLine(), which splits off the command
 * word and calls the step function found in a table. A step checks its arguments first, then acts
 * on rt_; on a mistake it returns fail(), which prints the error and yields false. A failed
 * command doesn't stop the script: run() goes on and reports status 1 at the end. held_ carries
 * state between lines, linking a `down` to its later `up`.
 */
#include "engine/scenario.h"

#include <cmath>
#include <sstream>

#include "engine/inspect.h"
#include "engine/runtime.h"
#include "engine/ui.h"

namespace eng {

using nlohmann::json;

namespace {

// Carriage returns are stripped too, so scripts with CRLF line ends work. The early return is
// needed: for an all-blank string, substr(npos) would throw.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// The whole string must be a number: "12x" is refused because strtol stops at the x. errno catches
// values beyond a long, the range test those beyond an int where long is wider. `out` is written
// on success alone.
bool parseInt(const std::string& s, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end || errno || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// strtod also accepts "inf" and "nan" and turns overflow into infinity, so isfinite() is what
// refuses them. Unlike parseInt, this may write `out` even when it returns false.
bool parseFloat(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !*end && std::isfinite(out);
}

bool keyByName(const std::string& n, Key& k) {
    static const std::pair<const char*, Key> keys[] = {{"escape", Key::Escape}, {"left", Key::Left}, {"right", Key::Right},
                                                       {"up", Key::Up},         {"down", Key::Down}, {"enter", Key::Enter},
                                                       {"space", Key::Space},   {"backspace", Key::Backspace}};
    for (auto& [name, key] : keys)
        if (n == name) { k = key; return true; }
    return false;
}

// "CLASS.OP" or "CLASS.OP(ARG)"
bool splitOp(const std::string& s, std::string& cls, std::string& op, std::string& arg, bool& hasArg) {
    size_t dot = s.find('.');
    if (dot == std::string::npos || dot == 0) return false;
    cls = s.substr(0, dot);
    std::string rest = s.substr(dot + 1);
    hasArg = false;
    // Example: for "Shop.buy(3)" rest is "buy(3)", paren is 3 and the size 6, so arg is one
    // character from index 4, "3". The check for a closing ')' keeps that length from going below
    // zero. "Shop.buy()" passes with an empty arg and hasArg set; without parentheses arg is left
    // as it was.
    size_t paren = rest.find('(');
    if (paren != std::string::npos) {
        if (rest.back() != ')') return false;
        arg = rest.substr(paren + 1, rest.size() - paren - 2);
        rest = rest.substr(0, paren);
        hasArg = true;
    }
    op = rest;
    return !op.empty();
}

}  // namespace

// Returns false so that a step can report and fail in one return statement.
bool ScenarioRunner::fail(const std::string& msg, int lineNo) {
    // Text from the script, the log or the store may be any bytes: bad UTF-8 prints as U+FFFD, never throws.
    out_ << json{{"error", msg}, {"line", lineNo}}.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    // Flushed at once, so a program reading the output through a pipe sees the result before the
    // next command runs.
    out_.flush();
    return false;
}

// Finds a control either by its object's path or, with a leading '@', by the operation bound to
// it. On failure it returns null and fills `error`, leaving the printing to the caller.
Button* ScenarioRunner::resolveTarget(const std::string& target, std::string& error) const {
    if (!target.empty() && target[0] == '@') {
        std::string cls, op, arg;
        bool hasArg;
        if (!splitOp(target.substr(1), cls, op, arg, hasArg)) {
            error = "bad target " + target + " (expected @CLASS.OP or @CLASS.OP(ARG))";
            return nullptr;
        }
        // The kind of argument is inferred from its text. Integers are tried first, so an object
        // whose path is a plain number can't be named here.
        OpArg a;
        if (hasArg) {
            int i;
            if (parseInt(arg, i)) { a.kind = ArgKind::Int; a.i = i; }
            else if (GameObject* o = rt_.find(arg)) { a.kind = ArgKind::Object; a.obj = o; }
            else { error = "no object " + arg + " for the argument of " + target; return nullptr; }
        }
        // A shown control wins even when a hidden one bound to the same operation comes earlier in
        // the list. The first hidden match is kept just to make the error message more useful.
        Button* hidden = nullptr;
        for (GameObject* o : rt_.allObjects())
            for (Button* b : o->getAll<Button>())
                if (b->boundTo(cls, op, hasArg ? &a : nullptr)) {
                    if (o->activeInHierarchy()) return b;
                    if (!hidden) hidden = b;
                }
        error = hidden ? "no shown control is bound to " + target.substr(1) + " (" + hidden->gameObject().path() + " is hidden)"
                       : "no control is bound to " + target.substr(1);
        return nullptr;
    }
    // The path form also returns a control that is hidden; the caller has to check that itself, as
    // runPress() does.
    GameObject* o = rt_.find(target);
    if (!o) { error = "no object " + target; return nullptr; }
    Button* b = o->get<Button>();
    if (!b) { error = target + " is not a control"; return nullptr; }
    return b;
}

// One command line, split up: the command, the rest of the line as written, and the rest's words.
struct ScenarioRunner::Line {
    int no = 0;
    std::string cmd, rest;
    std::vector<std::string> args;
};

// Blank lines and lines starting with '#' count as successes.
bool ScenarioRunner::runLine(const std::string& raw, int lineNo) {
    std::string text = trim(raw);
    if (text.empty() || text[0] == '#') return true;
    Line l;
    l.no = lineNo;
    // Example: "prefs name Ann Lee" gives cmd "prefs", rest "name Ann Lee" and args "name", "Ann",
    // "Lee". Steps whose argument may hold spaces use rest, the others use args.
    std::istringstream ss(text);
    ss >> l.cmd;
    std::getline(ss, l.rest);
    l.rest = trim(l.rest);
    std::istringstream words(l.rest);
    for (std::string a; words >> a;) l.args.push_back(a);

    using Step = bool (ScenarioRunner::*)(const Line&);
    // Several names can share a step, which then looks at l.cmd to tell them apart. A new command
    // needs a row here, or it ends in the "unknown command" error.
    static const std::pair<const char*, Step> commands[] = {
        {"dump", &ScenarioRunner::runDump},     {"pref", &ScenarioRunner::runPref},     {"prefs", &ScenarioRunner::runPref},
        {"launch", &ScenarioRunner::runLaunch}, {"open", &ScenarioRunner::runOpen},     {"frames", &ScenarioRunner::runFrames},
        {"seconds", &ScenarioRunner::runFrames}, {"press", &ScenarioRunner::runPress},  {"down", &ScenarioRunner::runPress},
        {"up", &ScenarioRunner::runPress},      {"call", &ScenarioRunner::runCall},     {"key", &ScenarioRunner::runKey},
        {"tilt", &ScenarioRunner::runTilt},     {"point", &ScenarioRunner::runPoint},   {"drag", &ScenarioRunner::runPoint},
        {"release", &ScenarioRunner::runPoint}};
    for (auto& [name, step] : commands)
        if (l.cmd == name) return (this->*step)(l);
    return fail("unknown command " + l.cmd, lineNo);
}

bool ScenarioRunner::runDump(const Line& l) {
    if (!l.args.empty()) return fail("dump takes no argument", l.no);
    out_ << dumpState(rt_).dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    out_.flush();
    return true;
}

// Why the store refused a write (it refuses keys and texts above its limits).
std::string refused(const std::string& key, const std::string& text) {
    // The key is tested first; a key within its limit is taken to mean that the text was too long.
    if (key.size() > PrefStore::kMaxKeyBytes)
        return "the store refused a key of " + std::to_string(key.size()) + " bytes (at most " +
               std::to_string(PrefStore::kMaxKeyBytes) + ")";
    return "the store refused a text of " + std::to_string(text.size()) + " bytes (at most " +
           std::to_string(PrefStore::kMaxTextBytes) + ")";
}

// pref KEY INT / prefs KEY TEXT (the rest of the line)
bool ScenarioRunner::runPref(const Line& l) {
    if (l.args.empty()) return fail(l.cmd + " needs a key", l.no);
    const std::string& key = l.args[0];
    if (l.cmd == "pref") {
        int v;
        if (l.args.size() != 2 || !parseInt(l.args[1], v)) return fail("pref needs a key and an integer", l.no);
        if (!rt_.prefs().setInt(key, v)) return fail(refused(key, ""), l.no);
    } else {
        // Taken from rest instead of args so that spacing inside the text survives: "name Ann
        // Lee" stores "Ann  Lee" with both spaces. A key with nothing after it stores an empty
        // text.
        const std::string text = trim(l.rest.substr(l.rest.find(key) + key.size()));
        if (!rt_.prefs().setString(key, text)) return fail(refused(key, text), l.no);
    }
    rt_.prefs().commit();
    return true;
}

bool ScenarioRunner::runLaunch(const Line& l) {
    if (!l.args.empty()) return fail("launch takes no argument", l.no);
    rt_.ensureServices();
    if (!rt_.loadSceneNow(0)) return fail("no start-up scene (build index 0)", l.no);
    return true;
}

bool ScenarioRunner::runOpen(const Line& l) {
    if (l.args.size() != 1) return fail("open needs a build index or a scene name", l.no);
    rt_.ensureServices();
    int idx;
    // A word that parses as an integer is taken as a build index, so a scene with a purely numeric
    // name can't be opened by that name.
    bool ok = parseInt(l.rest, idx) ? rt_.loadSceneNow(idx) : rt_.loadSceneNow(l.rest);
    if (!ok) return fail("no scene " + l.rest, l.no);
    return true;
}

// frames N / seconds S
bool ScenarioRunner::runFrames(const Line& l) {
    long n = 0;
    const std::string most = std::to_string(kMaxFrames);
    if (l.cmd == "frames") {
        int v;
        if (l.args.size() != 1 || !parseInt(l.args[0], v) || v < 0 || v > kMaxFrames)
            return fail("frames needs a count from 0 to " + most, l.no);
        n = v;
    } else {
        double s;
        if (l.args.size() != 1 || !parseFloat(l.args[0], s) || s < 0 || s > 1e6)
            return fail("seconds needs a number of seconds from 0 to 1000000", l.no);
        // Rounds up to whole frames: with a step of 0.02, 0.05 s is 2.5 steps and runs 3 frames.
        // Subtracting 1e-6 keeps a tiny rounding error in the division from adding a frame, so 0.1
        // s runs 5 and not 6.
        const double count = std::ceil(s / rt_.fixedDt - 1e-6);   // dt is at least a millisecond: finite
        // Tested before the cast, since converting a double too large for a long is undefined. The
        // negated form refuses NaN as well.
        if (!(count <= double(kMaxFrames))) return fail("seconds " + l.args[0] + " would run more than " + most + " frames", l.no);
        n = count > 0 ? static_cast<long>(count) : 0;
    }
    // A quit request ends the loop early, and the command still counts as a success.
    for (long i = 0; i < n && !rt_.quitRequested; ++i) rt_.step();
    return true;
}

// press / down / up TARGET
bool ScenarioRunner::runPress(const Line& l) {
    if (l.rest.empty()) return fail(l.cmd + " needs a target", l.no);
    std::string err;
    // The target is the whole rest of the line, so object paths may contain spaces.
    Button* b = resolveTarget(l.rest, err);
    if (!b) return fail(err, l.no);
    // Handled before the shown and usable checks below, so a control held down can still be
    // released by its path after it was hidden or disabled.
    if (l.cmd == "up") {
        if (!held_.count(b)) return fail(l.rest + " is not held down", l.no);
        // The held state is cleared before the bindings run, so an operation they call already
        // sees the button as released.
        held_.erase(b);
        b->pressed = false;
        rt_.runBindings(b->onUp);
        rt_.prefs().commit();
        return true;
    }
    if (!b->gameObject().activeInHierarchy()) return fail(l.rest + " is not shown", l.no);
    if (!b->interactable) return fail(l.rest + " is not usable", l.no);
    if (l.cmd == "down") {
        held_.insert(b);
        b->pressed = true;
        rt_.runBindings(b->onDown);
    } else {
        // A binding may destroy the button, for instance by changing the scene. The weak pointer
        // is therefore tested again before b is used for the next list. A press runs down, up and
        // click in that order and leaves held_ and `pressed` alone.
        std::weak_ptr<Component> keep = b->weak_from_this();
        rt_.runBindings(b->onDown);
        if (!keep.expired()) rt_.runBindings(b->onUp);
        if (!keep.expired()) rt_.runBindings(b->onClick);
    }
    rt_.prefs().commit();
    return true;
}

// call CLASS.OP [ARG]
bool ScenarioRunner::runCall(const Line& l) {
    const auto& args = l.args;
    if (args.empty() || args.size() > 2) return fail("call needs CLASS.OP and at most one argument", l.no);
    std::string cls, op, dummy;
    bool hasArg;
    // The argument must be a separate word here, so the parenthesised form that targets use is
    // refused.
    if (!splitOp(args[0], cls, op, dummy, hasArg) || hasArg) return fail("call needs CLASS.OP", l.no);
    Script* target = nullptr;
    // The first instance on an active object takes the call. Whether the script itself is enabled
    // is not looked at.
    for (Script* s : rt_.scriptsOf(cls))
        if (s->gameObject().activeInHierarchy()) { target = s; break; }
    if (!target) return fail("no shown instance of " + cls, l.no);
    const OpInfo* info = target->info().op(op);
    if (!info) return fail(cls + " has no operation " + op, l.no);
    OpArg a;
    // The operation's declared argument kind decides how the text is read, whereas resolveTarget()
    // guesses the kind from the text.
    a.kind = info->arg;
    if (info->arg == ArgKind::None && args.size() == 2) return fail(cls + "." + op + " takes no argument", l.no);
    if (info->arg == ArgKind::Int && (args.size() != 2 || !parseInt(args[1], a.i)))
        return fail(cls + "." + op + " needs an integer argument", l.no);
    if (info->arg == ArgKind::Object) {
        if (args.size() != 2) return fail(cls + "." + op + " needs an object path", l.no);
        GameObject* o = rt_.find(args[1]);
        if (!o) return fail("no object " + args[1], l.no);
        a.obj = o;
    }
    rt_.callOp(*target, op, a);
    rt_.prefs().commit();
    return true;
}

bool ScenarioRunner::runKey(const Line& l) {
    Key k;
    if (l.args.size() != 1 || !keyByName(l.args[0], k)) return fail("key needs one of escape, left, right, up, down", l.no);
    rt_.input.tap(k);
    return true;
}

// tilt X [Y Z]
bool ScenarioRunner::runTilt(const Line& l) {
    // With X alone, Y and Z stay zero: "tilt 0.5" sets the acceleration to (0.5, 0, 0).
    double v[3] = {0, 0, 0};
    if (l.args.size() != 1 && l.args.size() != 3) return fail("tilt needs X or X Y Z", l.no);
    for (size_t i = 0; i < l.args.size(); ++i)   // bounded: a double beyond a float's range has no float value
        if (!parseFloat(l.args[i], v[i]) || std::fabs(v[i]) > 1000) return fail("tilt needs numbers from -1000 to 1000", l.no);
    rt_.input.acceleration = vec3(float(v[0]), float(v[1]), float(v[2]));
    return true;
}

// The pointer on the scene: `point X Y` puts it down, `drag X Y` moves it held, `release` lifts it (X and Y
// from 0 to 1 across and up the screen).
bool ScenarioRunner::runPoint(const Line& l) {
    ScenePointer& p = rt_.input.scene;
    if (l.cmd == "release") {
        if (!l.args.empty()) return fail("release takes no arguments", l.no);
        p.held = false;
        return true;
    }
    double v[2] = {0, 0};
    if (l.args.size() != 2) return fail(l.cmd + " needs X Y", l.no);
    for (size_t i = 0; i < 2; ++i)
        if (!parseFloat(l.args[i], v[i]) || v[i] < 0 || v[i] > 1) return fail(l.cmd + " needs X and Y from 0 to 1", l.no);
    // This check is the sole difference between the two commands: `point` on a pointer already
    // down simply moves it. It comes before the writes, so a refused line leaves the pointer as it
    // was.
    if (l.cmd == "drag" && !p.held) return fail("drag needs a pointer put down by point", l.no);
    p.held = true;
    p.at = vec2(float(v[0]), float(v[1]));
    return true;
}

namespace {

// One line of the script, without its newline; false at the end. A line longer than `limit` bytes stops the
// reading there (`tooLong`): nothing that long is a command, and a source without newlines never ends.
bool readLine(std::istream& in, std::string& line, size_t limit, bool& tooLong) {
    line.clear();
    tooLong = false;
    // Characters come straight from the stream buffer, which doesn't touch the stream's state, so
    // the end has to be marked by hand below. A last line without a newline is still returned; the
    // call after it finds nothing and returns false.
    std::streambuf* buf = in.rdbuf();
    if (!buf) return false;
    for (;;) {
        const int c = buf->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return !line.empty();
        }
        if (c == '\n') return true;
        // Tested after the newline, so a line of exactly `limit` bytes is accepted and one more
        // byte sets tooLong.
        if (line.size() >= limit) {
            tooLong = true;
            return true;
        }
        line.push_back(static_cast<char>(c));
    }
}

}  // namespace

int ScenarioRunner::run(std::istream& in) {
    std::string line;
    int lineNo = 0;
    bool ok = true, tooLong = false;
    while (readLine(in, line, kMaxLineBytes, tooLong)) {
        // Blank and comment lines are counted too, so the number in an error matches the line in
        // the script.
        ++lineNo;
        if (tooLong) {
            fail("a line longer than " + std::to_string(kMaxLineBytes) + " bytes; the rest of the script is not read", lineNo);
            return 1;
        }
        if (!runLine(line, lineNo)) ok = false;
    }
    return ok ? 0 : 1;
}

}  // namespace eng
