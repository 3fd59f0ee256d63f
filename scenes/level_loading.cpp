// Level files on disk: opened safely (no links where the player's own are read, a bounded size), their text
// parsed with the field a problem lies in named, the bundled and the player's own levels listed, and
// --check-level.
#include "scenes/level_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/spline.h"
#include "scenes/game_data.h"

namespace scenes {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::string userDir;   // the player's data folder (setUserDataDir)

// Where a file's text goes wrong: walks it as the parser reads it and, at the first problem, names the field
// being read ("path.generate.length", "items[3].at") and the reason: the parser's, or a key given twice in
// one object. Only the first kMaxNamedLevels levels of nesting are named; deeper ones are counted, so that
// text that ends inside thousands of open arrays still gets the parser's word on where it ends.
class FindField : public json::json_sax_t {
public:
    std::string field, reason;
    bool found() const { return !reason.empty(); }

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(json::number_integer_t) override { return value(); }
    bool number_unsigned(json::number_unsigned_t) override { return value(); }
    bool number_float(json::number_float_t, const json::string_t&) override { return value(); }
    bool string(json::string_t&) override { return value(); }
    bool binary(json::binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return open(false); }
    bool key(json::string_t& k) override {
        if (depth_ > levels_.size() || levels_.empty()) return true;
        Level& l = levels_.back();
        l.key = k;
        if (!l.keys.insert(k).second) {
            name();
            reason = "is given twice in one object";
            return false;
        }
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception& e) override {
        name();
        reason = e.what();
        if (depth_ > 0 && reason.find("unexpected end of input") != std::string::npos)
            reason = "parse error: the text ends after " + std::to_string(at > 0 ? at - 1 : 0) + " bytes with " + std::to_string(depth_) +
                     (depth_ == 1 ? " array or object" : " arrays or objects") + " left open";
        if (reason.empty()) reason = "is not valid JSON";
        return false;
    }

private:
    static constexpr size_t kMaxNamedLevels = 8;   // a level file nests 4 deep
    struct Level {
        bool array;
        std::string key;
        long count = 0;   // elements of an array seen so far
        std::set<std::string> keys;
    };
    void name() {
        std::string f;
        for (size_t i = 0; i < levels_.size(); ++i) {
            const Level& l = levels_[i];
            // an array's element that failed has not been counted yet
            const bool last = i + 1 == levels_.size() && depth_ == levels_.size();
            if (l.array) f += "[" + std::to_string(last ? l.count : l.count - 1) + "]";
            else if (!l.key.empty()) f += (f.empty() ? "" : ".") + l.key;
        }
        if (depth_ > levels_.size()) f += "... (" + std::to_string(depth_) + " levels deep)";
        field = f.empty() ? "(json)" : f;
    }
    bool value() {
        if (depth_ == levels_.size() && !levels_.empty() && levels_.back().array) ++levels_.back().count;
        return true;
    }
    bool open(bool array) {
        value();
        if (depth_++ < kMaxNamedLevels) levels_.push_back({array, {}, 0, {}});
        return true;
    }
    bool close() {
        if (depth_ > 0 && depth_-- <= levels_.size()) levels_.pop_back();
        return true;
    }
    std::vector<Level> levels_;
    size_t depth_ = 0;
};

// The parser's reason without its "[json.exception...]" prefix.
std::string plainReason(const std::string& what) {
    const size_t p = what.find("] ");
    return what.rfind("[json.exception", 0) == 0 && p != std::string::npos ? what.substr(p + 2) : what;
}

// Opens `name` (relative to the folder `dir`, or AT_FDCWD) to read, never blocking; with `noLink`, a link in
// the file's place is refused, not followed. The result is checked to be a regular file by fstat: a pipe,
// a device or a folder posing as a level is refused.
int openLevel(int dir, const std::string& name, const std::string& label, bool noLink) {
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (noLink ? O_NOFOLLOW : 0));
    if (fd < 0) {
        const int e = errno;
        if (noLink && e == ELOOP) failLevel(label, "(file)", "is a link; put the level file itself in the levels folder");
        failLevel(label, "(file)", e == ENOENT ? "cannot be found" : "cannot be opened: " + std::string(std::strerror(e)));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        failLevel(label, "(file)", "is not a regular file");
    }
    return fd;
}

// Reads at most kMaxLevelFileBytes + 1 bytes from an opened, regular file (and closes it): a file that grows
// after a size check cannot make the game read more.
std::string readLimited(int fd, const std::string& label) {
    struct stat st {};
    (void)::fstat(fd, &st);
    std::string text;
    text.resize(std::min<size_t>(kMaxLevelFileBytes + 1, st.st_size > 0 ? size_t(st.st_size) + 1 : 4096));
    size_t got = 0;
    while (got <= kMaxLevelFileBytes) {
        if (got == text.size()) text.resize(std::min(kMaxLevelFileBytes + 1, text.size() * 2));
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            failLevel(label, "(file)", "cannot be read: " + std::string(std::strerror(e)));
        }
        if (n == 0) break;
        got += size_t(n);
    }
    ::close(fd);
    if (got > kMaxLevelFileBytes)
        failLevel(label, "(file)", "is larger than " + std::to_string(kMaxLevelFileBytes) + " bytes; level files are limited to " + std::to_string(kMaxLevelFileBytes));
    text.resize(got);
    return text;
}

// The player's levels folder, opened without following a link in its place; -1 when there is none (or it
// is no folder). `link` tells a link apart.
int openUserLevelDir(bool& link) {
    link = false;
    const std::string dir = userLevelDir();
    if (dir.empty()) return -1;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        struct stat st {};
        link = errno == ELOOP || (::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    }
    return fd;
}

LevelData readLevelText(const std::string& text, const std::string& label) {
    FindField where;
    json::sax_parse(text, &where);
    if (where.found()) failLevel(label, where.field, plainReason(where.reason));
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) failLevel(label, "(json)", "is not valid JSON");
    return parseLevel(j, label);
}

}  // namespace

// Every exception the reading can meet ends here as a LevelError naming the file, the field and the reason.
static LevelData loadLevelAt(int dir, const std::string& name, const std::string& label, bool noLink) {
    try {
        return readLevelText(readLimited(openLevel(dir, name, label, noLink), label), label);
    } catch (const LevelError&) {
        throw;
    } catch (const json::exception& e) {
        failLevel(label, "(json)", plainReason(e.what()));
    } catch (const std::bad_alloc&) {
        failLevel(label, "(file)", "is too large to load (out of memory)");
    } catch (const std::exception& e) {
        failLevel(label, "(file)", e.what());
    }
}

LevelData loadLevelFile(const std::string& path, const std::string& label) { return loadLevelAt(AT_FDCWD, path, label, false); }

bool isUserLevel(const std::string& path) {
    const std::string dir = userLevelDir();
    return !dir.empty() && path.size() > dir.size() + 1 && path.compare(0, dir.size() + 1, dir + "/") == 0 &&
           path.find('/', dir.size() + 1) == std::string::npos;
}

LevelData loadMyLevel(const std::string& path, const std::string& label) {
    if (!isUserLevel(path)) return loadLevelFile(path, label);
    bool link = false;
    const int dir = openUserLevelDir(link);
    if (dir < 0)
        failLevel(label, "(file)", link ? "its levels folder is a link; make the levels folder a real folder" : "cannot be found");
    try {
        LevelData d = loadLevelAt(dir, path.substr(userLevelDir().size() + 1), label, true);
        ::close(dir);
        return d;
    } catch (...) {
        ::close(dir);
        throw;
    }
}

std::string bundledLevelDir() { return gameDataDir() + "/levels"; }
void setUserDataDir(const std::string& dir) { userDir = dir; }
const std::string& userDataDir() { return userDir; }
std::string userLevelDir() { return userDir.empty() ? std::string() : userDir + "/levels"; }

int bundledLevelCount(int mode) {
    switch (mode) {
    case 1: return 14;
    case 2: case 3: case 4: case 5: return 10;
    default: return 0;
    }
}

std::string bundledLevelName(int mode, int level) {
    static const char* const prefix[] = {"", "classic", "race", "boat", "dolphin", "modern", "my"};
    if (mode < 1 || mode > 6) return "";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%02d.json", prefix[mode], level);
    return buf;
}

LevelData loadBundledLevel(int mode, int level) {
    std::string name = bundledLevelName(mode, level);
    return loadLevelFile(bundledLevelDir() + "/" + name, "levels/" + name);
}

MyLevelCatalogue myLevels() {
    MyLevelCatalogue cat;
    for (int n = 1;; ++n) {
        std::string name = bundledLevelName(6, n);
        std::string path = bundledLevelDir() + "/" + name;
        std::error_code ec;
        if (!fs::exists(path, ec)) break;
        try {
            LevelData d = loadLevelFile(path, "levels/" + name);
            cat.levels.push_back({path, d.title, false, d.vehicle});
        } catch (const LevelError& e) {
            cat.errors.push_back(e.what());
        }
    }
    // The player's files, read through the folder opened once (a link in its place is not read), each opened
    // relative to it without following a link.
    bool link = false;
    const int dir = openUserLevelDir(link);
    if (link) cat.errors.push_back(levelMessage("levels", "(folder)", "is a link; make the levels folder a real folder"));
    if (dir < 0) return cat;
    std::vector<std::string> files;
    if (DIR* listing = ::fdopendir(::dup(dir))) {
        while (const dirent* e = ::readdir(listing)) {
            const std::string name = e->d_name;
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) files.push_back(name);
            if (files.size() >= 200) break;   // a page of buttons, not a file system
        }
        ::closedir(listing);
    }
    std::sort(files.begin(), files.end());
    for (const std::string& name : files) {
        const std::string label = "levels/" + name;
        try {
            LevelData d = loadLevelAt(dir, name, label, true);
            cat.levels.push_back({userLevelDir() + "/" + name, d.title, true, d.vehicle});
        } catch (const LevelError& e) {
            cat.errors.push_back(e.what());
        }
    }
    ::close(dir);
    return cat;
}

int checkLevelFile(const std::string& path, std::ostream& out) {
    try {
        LevelData d = loadLevelFile(path, path);
        std::ostringstream length;   // in the stream's own default format, whatever `out`'s is
        length << std::round(d.length);
        out << printable(path) << ": fine: \"" << d.title << "\", path " << length.str() << " long, "
            << d.course.items.size() + d.track.size() << " items\n";
        return 0;
    } catch (const LevelError& e) {
        out << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        out << levelMessage(path, "(file)", e.what()) << "\n";
        return 1;
    }
}

}  // namespace scenes
