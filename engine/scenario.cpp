#include "engine/scenario.h"

#include <cmath>
#include <sstream>

#include "engine/inspect.h"
#include "engine/runtime.h"
#include "engine/ui.h"

namespace eng {

using nlohmann::json;

namespace {

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

bool parseInt(const std::string& s, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end || errno || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool parseFloat(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !*end && std::isfinite(out);
}

bool keyByName(const std::string& n, Key& k) {
    static const std::pair<const char*, Key> keys[] = {{"escape", Key::Escape}, {"left", Key::Left}, {"right", Key::Right},
                                                       {"up", Key::Up},         {"down", Key::Down}, {"enter", Key::Enter},
                                                       {"space", Key::Space}};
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

bool ScenarioRunner::fail(const std::string& msg, int lineNo) {
    // Text from the script, the log or the store may be any bytes: bad UTF-8 prints as U+FFFD, never throws.
    out_ << json{{"error", msg}, {"line", lineNo}}.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    out_.flush();
    return false;
}

Button* ScenarioRunner::resolveTarget(const std::string& target, std::string& error) const {
    if (!target.empty() && target[0] == '@') {
        std::string cls, op, arg;
        bool hasArg;
        if (!splitOp(target.substr(1), cls, op, arg, hasArg)) {
            error = "bad target " + target + " (expected @CLASS.OP or @CLASS.OP(ARG))";
            return nullptr;
        }
        OpArg a;
        if (hasArg) {
            int i;
            if (parseInt(arg, i)) { a.kind = ArgKind::Int; a.i = i; }
            else if (GameObject* o = rt_.find(arg)) { a.kind = ArgKind::Object; a.obj = o; }
            else { error = "no object " + arg + " for the argument of " + target; return nullptr; }
        }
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
    GameObject* o = rt_.find(target);
    if (!o) { error = "no object " + target; return nullptr; }
    Button* b = o->get<Button>();
    if (!b) { error = target + " is not a control"; return nullptr; }
    return b;
}

bool ScenarioRunner::runLine(const std::string& raw, int lineNo) {
    std::string line = trim(raw);
    if (line.empty() || line[0] == '#') return true;
    std::istringstream ss(line);
    std::string cmd;
    ss >> cmd;
    std::string rest;
    std::getline(ss, rest);
    rest = trim(rest);
    std::vector<std::string> args;
    {
        std::istringstream as(rest);
        std::string a;
        while (as >> a) args.push_back(a);
    }
    auto need = [&](size_t n) { return args.size() == n; };

    if (cmd == "dump") {
        if (!need(0)) return fail("dump takes no argument", lineNo);
        out_ << dumpState(rt_).dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
        out_.flush();
        return true;
    }
    if (cmd == "pref" || cmd == "prefs") {
        if (args.empty()) return fail(cmd + " needs a key", lineNo);
        std::string key = args[0];
        std::string value = trim(rest.substr(rest.find(key) + key.size()));
        if (cmd == "pref") {
            int v;
            if (!need(2) || !parseInt(args[1], v)) return fail("pref needs a key and an integer", lineNo);
            rt_.prefs().setInt(key, v);
        } else {
            rt_.prefs().setString(key, value);
        }
        rt_.prefs().commit();
        return true;
    }
    if (cmd == "launch") {
        if (!need(0)) return fail("launch takes no argument", lineNo);
        rt_.ensureServices();
        if (!rt_.loadSceneNow(0)) return fail("no start-up scene (build index 0)", lineNo);
        return true;
    }
    if (cmd == "open") {
        if (!need(1)) return fail("open needs a build index or a scene name", lineNo);
        rt_.ensureServices();
        int idx;
        bool ok = parseInt(rest, idx) ? rt_.loadSceneNow(idx) : rt_.loadSceneNow(rest);
        if (!ok) return fail("no scene " + rest, lineNo);
        return true;
    }
    if (cmd == "frames" || cmd == "seconds") {
        long n = 0;
        const std::string most = std::to_string(kMaxFrames);
        if (cmd == "frames") {
            int v;
            if (!need(1) || !parseInt(args[0], v) || v < 0 || v > kMaxFrames)
                return fail("frames needs a count from 0 to " + most, lineNo);
            n = v;
        } else {
            double s;
            if (!need(1) || !parseFloat(args[0], s) || s < 0 || s > 1e6)
                return fail("seconds needs a number of seconds from 0 to 1000000", lineNo);
            const double count = std::ceil(s / rt_.fixedDt - 1e-6);   // dt is at least a millisecond: finite
            if (!(count <= double(kMaxFrames))) return fail("seconds " + args[0] + " would run more than " + most + " frames", lineNo);
            n = count > 0 ? static_cast<long>(count) : 0;
        }
        for (long i = 0; i < n && !rt_.quitRequested; ++i) rt_.step();
        return true;
    }
    if (cmd == "press" || cmd == "down" || cmd == "up") {
        if (rest.empty()) return fail(cmd + " needs a target", lineNo);
        std::string err;
        Button* b = resolveTarget(rest, err);
        if (!b) return fail(err, lineNo);
        if (cmd == "up") {
            if (!held_.count(b)) return fail(rest + " is not held down", lineNo);
            held_.erase(b);
            b->pressed = false;
            rt_.runBindings(b->onUp);
            rt_.prefs().commit();
            return true;
        }
        if (!b->gameObject().activeInHierarchy()) return fail(rest + " is not shown", lineNo);
        if (!b->interactable) return fail(rest + " is not usable", lineNo);
        if (cmd == "down") {
            held_.insert(b);
            b->pressed = true;
            rt_.runBindings(b->onDown);
        } else {
            std::weak_ptr<Component> keep = b->weak_from_this();
            rt_.runBindings(b->onDown);
            if (!keep.expired()) rt_.runBindings(b->onUp);
            if (!keep.expired()) rt_.runBindings(b->onClick);
        }
        rt_.prefs().commit();
        return true;
    }
    if (cmd == "call") {
        if (args.empty() || args.size() > 2) return fail("call needs CLASS.OP and at most one argument", lineNo);
        std::string cls, op, dummy;
        bool hasArg;
        if (!splitOp(args[0], cls, op, dummy, hasArg) || hasArg) return fail("call needs CLASS.OP", lineNo);
        Script* target = nullptr;
        for (Script* s : rt_.scriptsOf(cls))
            if (s->gameObject().activeInHierarchy()) { target = s; break; }
        if (!target) return fail("no shown instance of " + cls, lineNo);
        const OpInfo* info = target->info().op(op);
        if (!info) return fail(cls + " has no operation " + op, lineNo);
        OpArg a;
        a.kind = info->arg;
        if (info->arg == ArgKind::None && args.size() == 2) return fail(cls + "." + op + " takes no argument", lineNo);
        if (info->arg == ArgKind::Int && (args.size() != 2 || !parseInt(args[1], a.i)))
            return fail(cls + "." + op + " needs an integer argument", lineNo);
        if (info->arg == ArgKind::Object) {
            if (args.size() != 2) return fail(cls + "." + op + " needs an object path", lineNo);
            GameObject* o = rt_.find(args[1]);
            if (!o) return fail("no object " + args[1], lineNo);
            a.obj = o;
        }
        rt_.callOp(*target, op, a);
        rt_.prefs().commit();
        return true;
    }
    if (cmd == "key") {
        Key k;
        if (!need(1) || !keyByName(args[0], k)) return fail("key needs one of escape, left, right, up, down", lineNo);
        rt_.input.tap(k);
        return true;
    }
    if (cmd == "tilt") {
        double v[3] = {0, 0, 0};
        if (args.size() != 1 && args.size() != 3) return fail("tilt needs X or X Y Z", lineNo);
        for (size_t i = 0; i < args.size(); ++i)   // bounded: a double beyond a float's range has no float value
            if (!parseFloat(args[i], v[i]) || std::fabs(v[i]) > 1000) return fail("tilt needs numbers from -1000 to 1000", lineNo);
        rt_.input.acceleration = vec3(float(v[0]), float(v[1]), float(v[2]));
        return true;
    }
    return fail("unknown command " + cmd, lineNo);
}

int ScenarioRunner::run(std::istream& in) {
    std::string line;
    int lineNo = 0;
    bool ok = true;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!runLine(line, lineNo)) ok = false;
    }
    return ok ? 0 : 1;
}

}  // namespace eng
