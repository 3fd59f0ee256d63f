// Every name a script schedules, cancels or asks about by name (invoke, cancelInvoke, isInvoking) is an
// operation of that script's own class: a walk over the sources of every script folder, checked against the
// tables the classes declare (ENG_REFLECT). At run time an unknown name would end only its handler.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bot/autoplay.h"
#include "engine/reflect_impl.h"
#include "engine/runtime.h"

// A script with a misspelled scheduled name in its every-frame handler.
class Misspelt : public eng::Script {
    ENG_SCRIPT(Misspelt)
public:
    int updates = 0, reached = 0;
    void update() override {
        ++updates;
        invoke("tick_", 1);
        ++reached;
    }
    void tick() {}
};
ENG_REFLECT(Misspelt, r) { r.op("tick", &Misspelt::tick); }

namespace {

namespace fs = std::filesystem;

// The text with comments blanked out (string literals kept, so a "//" inside one stays).
std::string withoutComments(const std::string& s) {
    std::string out = s;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"' || s[i] == '\'') {
            char q = s[i];
            for (++i; i < s.size() && s[i] != q; ++i)
                if (s[i] == '\\') ++i;
        } else if (s.compare(i, 2, "//") == 0) {
            for (; i < s.size() && s[i] != '\n'; ++i) out[i] = ' ';
        } else if (s.compare(i, 2, "/*") == 0) {
            size_t end = s.find("*/", i + 2);
            end = end == std::string::npos ? s.size() : end + 2;
            for (; i < end; ++i)
                if (s[i] != '\n') out[i] = ' ';
            --i;
        }
    }
    return out;
}

// The header beside a source file (or the source beside a header), comments blanked; "" if there is none.
std::string sibling(const fs::path& file) {
    fs::path other = file;
    other.replace_extension(file.extension() == ".h" ? ".cpp" : ".h");
    std::ifstream in(other);
    std::stringstream buf;
    buf << in.rdbuf();
    return withoutComments(buf.str());
}

// The script class a reference, pointer or reference variable called `name` is declared with in `text`, when
// exactly one registered script class fits ("" otherwise).
std::string declaredScript(const std::string& name, const std::string& text) {
    const std::regex decl("(?:Ref<\\s*(?:\\w+::)*(\\w+)\\s*>|\\b(\\w+)\\s*[*&])\\s*" + name + "\\b");
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), decl), end; it != end; ++it) {
        std::string type = (*it)[1].matched ? (*it)[1] : (*it)[2];
        if (eng::findClass(type)) found.insert(type);
    }
    return found.size() == 1 ? *found.begin() : "";
}

struct Use {
    std::string file, cls, call, name;
    int line;
    std::string where() const { return file + ":" + std::to_string(line) + ": " + cls + " " + call + "(\"" + name + "\")"; }
};

int lineAt(const std::string& text, size_t pos) { return 1 + int(std::count(text.begin(), text.begin() + long(pos), '\n')); }

// The calls by name in one file, each with the script class it runs in: the class of the member function
// defined around it (`Type Cls::op(...)` in a source file) or of the class body it sits in (ENG_SCRIPT).
void collect(const fs::path& file, const std::string& label, std::vector<Use>& uses, std::vector<std::string>& unchecked) {
    std::ifstream in(file);
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string text = withoutComments(buf.str());
    std::vector<std::pair<size_t, std::string>> context;
    static const std::regex member(R"(\n[A-Za-z_][\w:<>,\s\*&]*?\b(\w+)::~?\w+\s*\()");
    static const std::regex body(R"(ENG_SCRIPT\((\w+)\)|ENG_REFLECT\((\w+),)");
    for (std::sregex_iterator it(text.begin(), text.end(), member), end; it != end; ++it)
        context.push_back({size_t(it->position(0)), (*it)[1]});
    for (std::sregex_iterator it(text.begin(), text.end(), body), end; it != end; ++it)
        context.push_back({size_t(it->position(0)), (*it)[1].matched ? (*it)[1] : (*it)[2]});
    std::sort(context.begin(), context.end());

    static const std::regex call(R"(\b(invoke|invokeRepeating|cancelInvoke|isInvoking)\s*\()");
    static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
        size_t at = size_t(it->position(0));
        int line = lineAt(text, at);
        std::string before = text.substr(text.rfind('\n', at) + 1, at - text.rfind('\n', at) - 1);
        // On another script (`rider->invoke(...)`): the class its reference or pointer is declared with.
        std::string receiver;
        static const std::regex through(R"((\w+)\s*(?:->|\.)\s*$)");
        std::smatch rm;
        if (std::regex_search(before, rm, through)) {
            receiver = declaredScript(rm[1], text + "\n" + sibling(file));
            if (receiver.empty()) {
                unchecked.push_back(label + ":" + std::to_string(line) + ": called through \"" + std::string(rm[1]) +
                                    "\", whose script class is not declared in this file or its header");
                continue;
            }
        }
        // The name argument: up to the first comma or closing parenthesis outside brackets.
        size_t p = at + size_t(it->length(0));
        int depth = 0;
        size_t q = p;
        for (; q < text.size(); ++q) {
            char c = text[q];
            if (c == '"') {
                for (++q; q < text.size() && text[q] != '"'; ++q)
                    if (text[q] == '\\') ++q;
            } else if (c == '(') ++depth;
            else if (c == ')' && depth-- == 0) break;
            else if (c == ',' && depth == 0) break;
        }
        std::string arg = text.substr(p, q - p);
        if (arg.find_first_not_of(" \t\n") == std::string::npos) continue;   // cancelInvoke(): every call
        auto ctx = std::upper_bound(context.begin(), context.end(), std::make_pair(at, std::string("\xff")));
        std::string cls = !receiver.empty() ? receiver : ctx == context.begin() ? "" : std::prev(ctx)->second;
        bool any = false;
        for (std::sregex_iterator l(arg.begin(), arg.end(), literal), e; l != e; ++l) {
            uses.push_back({label, cls, (*it)[1], (*l)[1], line});
            any = true;
        }
        if (!any) unchecked.push_back(label + ":" + std::to_string(line) + ": the name is not written out: " + arg);
    }
}

TEST(ScheduledNames, EveryNameAScriptUsesIsAnOperationOfItsClass) {
    const fs::path root = SPLASH_SOURCE_DIR;
    std::vector<Use> uses;
    std::vector<std::string> unchecked;
    for (const char* folder : {"shell", "ride", "track", "menus", "promotion", "scenes"}) {
        ASSERT_TRUE(fs::is_directory(root / folder)) << (root / folder);
        for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
            std::string ext = e.path().extension().string();
            if (ext == ".cpp" || ext == ".h") collect(e.path(), fs::relative(e.path(), root).string(), uses, unchecked);
        }
    }
    if (getenv("SPLASH_NAMES_VERBOSE")) for (auto& u : uses) std::cout << u.where() << "\n";
    EXPECT_GT(uses.size(), 50u) << "the walk found too few calls to be looking in the right places";
    for (const std::string& u : unchecked) ADD_FAILURE() << u;
    for (const Use& u : uses) {
        const eng::ClassInfo* info = eng::findClass(u.cls);
        if (!info) {
            ADD_FAILURE() << u.where() << ": no script class \"" << u.cls << "\" is registered";
            continue;
        }
        EXPECT_NE(info->op(u.name), nullptr) << u.where() << ": " << u.cls << " has no operation of that name";
    }
}

}  // namespace

namespace {

// In a real ride: the misspelled name ends only the handler that used it, every frame, with one log line, and
// the ride goes on to its finish.
TEST(ScheduledNames, AnUnknownNameEndsOnlyItsHandlerAndTheRideGoesOn) {
    Misspelt* m = nullptr;   // lives as long as the ride's runtime
    int updates = 0, reached = 0;
    bot::Options opt;
    opt.watch = [&](eng::Runtime& rt) {
        if (!m) m = &rt.find("Player")->add<Misspelt>();
        updates = m->updates;
        reached = m->reached;
    };
    bot::Result r = bot::rideLevel(1, 2, opt);
    EXPECT_TRUE(r.finished) << r.json();
    EXPECT_GT(updates, 100);
    EXPECT_EQ(reached, 0);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0], "UnknownOperation: Misspelt has no operation named \"tick_\" to schedule; ended update on Player");
}

}  // namespace
