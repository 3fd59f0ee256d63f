/*
 * Puts a slide's text into the levels folder under a free name made from its title, and finds a
 * file there that already holds the same text. publish() takes the stem from fileNameFor(), writes
 * a temporary file in the same folder and then gives it its final name. It does not look for an
 * equal slide itself, so a caller that wants no duplicates asks alreadyPublished() first.
 */
#include "maker/publish.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <unistd.h>

#include "maker/editor.h"
#include "scenes/level_file.h"

namespace maker {

namespace fs = std::filesystem;

// Each run of other characters becomes one dash, with none at the start or the end: " Big
// Dipper!" gives "big-dipper.json". Bytes outside ASCII count as other characters. The cut at 40
// comes before the trimming, so a cut name does not end in a dash either.
std::string fileNameFor(const std::string& title) {
    std::string stem;
    for (char c : title) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (ok) stem += c;
        else if (!stem.empty() && stem.back() != '-') stem += '-';
        if (stem.size() >= 40) break;
    }
    while (!stem.empty() && stem.back() == '-') stem.pop_back();
    return (stem.empty() ? std::string("slide") : stem) + ".json";
}

std::string publish(const std::string& dataDir, const std::string& title, const std::string& levelText, std::string& why) {
    why.clear();
    if (dataDir.empty()) {
        why = "there is no data folder to keep the slide in";
        return "";
    }
    const fs::path dir = fs::path(dataDir) / "levels";
    std::error_code ec;
    fs::create_directories(dir, ec);
    // symlink_status() looks at the folder's own entry and does not follow it, which a plain
    // status() would.
    if (fs::is_symlink(fs::symlink_status(dir, ec))) {
        why = "the levels folder is a link, which My levels does not read";
        return "";
    }
    const std::string stem = fs::path(fileNameFor(title)).stem().string();
    // Written whole beside its place, then linked in under the first free name (a link never replaces a file).
    const std::string tmp = (dir / ("." + stem + ".publish")).string();
    if (std::string err = writeAtomically(tmp, levelText); !err.empty()) {
        why = scenes::printable(err);
        return "";
    }
    std::string made;
    for (int n = 1; n < 1000 && made.empty(); ++n) {
        const std::string path = (dir / (n == 1 ? stem + ".json" : stem + "-" + std::to_string(n) + ".json")).string();
        // Link fails with EEXIST when the name is taken, so testing and claiming are one step, and
        // the loop goes on to "-2", up to "-999". Afterwards the unlink drops only the temporary
        // name; the linked file stays.
        if (::link(tmp.c_str(), path.c_str()) == 0) {
            made = path;
        } else if (errno == EPERM || errno == ENOTSUP || errno == ENOSYS || errno == EMLINK) {
            // A file system without hard links (the browser's): check the name is free, then rename.
            if (fs::exists(fs::symlink_status(path, ec))) continue;
            // rename() would replace an existing file, hence the check just before it.
            if (::rename(tmp.c_str(), path.c_str()) == 0) made = path;
            else why = scenes::printable(std::string("cannot write ") + fs::path(path).filename().string() + ": " + std::strerror(errno));
            break;
        } else if (errno != EEXIST) {
            why = scenes::printable(std::string("cannot write ") + fs::path(path).filename().string() + ": " + std::strerror(errno));
            break;
        }
    }
    ::unlink(tmp.c_str());
    if (made.empty() && why.empty()) why = "every name for \"" + stem + "\" is taken";
    return made;
}

std::string alreadyPublished(const std::string& dataDir, const std::string& levelText) {
    if (dataDir.empty()) return "";
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(dataDir) / "levels", ec)) {
        const fs::path& p = e.path();
        if (p.extension() != ".json" || !fs::is_regular_file(fs::symlink_status(p, ec))) continue;
        // Comparing sizes first means that only files of the same length are read below. An error
        // while reading the size also skips the file.
        if (fs::file_size(p, ec) != levelText.size() || ec) continue;
        names.push_back(p.filename().string());
    }
    std::sort(names.begin(), names.end());   // the first of them as My levels lists them
    for (const std::string& name : names) {
        std::ifstream in(fs::path(dataDir) / "levels" / name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text == levelText) return name;
    }
    return "";
}

}  // namespace maker
