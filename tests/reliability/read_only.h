// A folder that the code under test can read but not write, whether the tests run as root or not: the folder
// and its files lose their write bits and, under root, go to the "nobody" user, which the code under test
// then runs as (in a forked child: becomeReader()). writable() undoes it so that the folder can be removed.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace reliability {

inline constexpr uid_t kNobody = 65534;

inline void makeReadOnly(const std::string& dir) {
    namespace fs = std::filesystem;
    auto lock = [](const fs::path& p, bool folder) {
        if (::geteuid() == 0 && ::lchown(p.c_str(), kNobody, kNobody) != 0) return;
        ::chmod(p.c_str(), folder ? 0555 : 0444);
    };
    for (const auto& e : fs::recursive_directory_iterator(dir)) lock(e.path(), e.is_directory());
    lock(dir, true);
}

// In a forked child, before it touches the folder: under root, become the folder's owner without root's
// power to write anywhere.
inline bool becomeReader() {
    if (::geteuid() != 0) return true;
    return ::setresgid(kNobody, kNobody, kNobody) == 0 && ::setresuid(kNobody, kNobody, kNobody) == 0;
}

inline void writable(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    ::chmod(dir.c_str(), 0700);
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        ::chmod(it->path().c_str(), it->is_directory() ? 0700 : 0600);
}

}  // namespace reliability
