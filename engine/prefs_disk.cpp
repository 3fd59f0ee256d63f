// The preference store's file on the disk: its folder, an empty file made safely, moving a damaged file aside,
// copies, and what the headers of the file, its write-ahead log and its journal say.
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/prefs_detail.h"

namespace eng {

namespace prefs_detail {

bool exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

std::string errnoText(const std::string& what, int err) { return what + ": " + std::strerror(err); }

}  // namespace prefs_detail

using namespace prefs_detail;

bool makeParentFolders(const std::string& path, std::string& err) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string dir = path.substr(0, slash);
        struct stat st;
        if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            err = errnoText("cannot create folder " + dir, errno);
            return false;
        }
    }
    return true;
}

namespace prefs_detail {

// Creates an empty file with mode 0600 so that SQLite (which gives its -wal and -shm files the mode
// of the database) never leaves the preferences readable by others. An existing file is left alone.
bool createEmpty(const std::string& path, std::string& err) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return true;
        err = std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0600);  // the umask may have taken bits away; it cannot have added any
    ::close(fd);
    return true;
}

// Renames `from` to `to` without ever replacing an existing `to`.
bool renameNoReplace(const std::string& from, const std::string& to, int& err) {
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    err = errno;
    if (err == EEXIST) return false;
    if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP && err != EMLINK) return false;
    // The file system has no hard links: check, then rename.
    if (exists(to)) {
        err = EEXIST;
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    err = errno;
    return false;
}

// The first free `<path>.damaged-<N>`: no file of that name, nor any of its sidecars.
std::string freeAsideName(const std::string& path, int& n) {
    for (; n < 100000; ++n) {
        const std::string to = path + ".damaged-" + std::to_string(n);
        bool taken = exists(to);
        for (const char* s : kSidecars) taken = taken || exists(to + s);
        if (!taken) return to;
    }
    return "";
}

// Moves `path` (and its SQLite sidecar files) to the first free `<path>.damaged-<N>`.
// Returns the new name, or "" with `err` set.
std::string moveAside(const std::string& path, std::string& err) {
    for (int n = 1;; ++n) {
        const std::string to = freeAsideName(path, n);
        if (to.empty()) break;
        int e = 0;
        if (!renameNoReplace(path, to, e)) {
            if (e == EEXIST) continue;  // someone took the name meanwhile
            err = errnoText("cannot rename it", e);
            return "";
        }
        for (const char* s : kSidecars) {
            if (!exists(path + s)) continue;
            if (!renameNoReplace(path + s, to + s, e)) {
                // A stale -wal left at the old name would be replayed into the fresh store.
                err = errnoText("moved it to " + to + " but cannot move its " + s + " file", e);
                return "";
            }
        }
        return to;
    }
    err = "no free .damaged-<N> name";
    return "";
}

// Copies the regular file `from` to a new file `to` (never replacing one), mode 0600, and syncs it.
bool copyFile(const std::string& from, const std::string& to, std::string& err) {
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        err = errnoText("cannot read " + from, errno);
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        err = errnoText("cannot create " + to, errno);
        ::close(in);
        return false;
    }
    char buf[65536];
    bool ok = true;
    for (ssize_t n; ok && (n = ::read(in, buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buf + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            done += w;
        }
    }
    if (ok) ok = ::fsync(out) == 0;
    if (!ok) err = errnoText("cannot copy " + from + " to " + to, errno);
    ::close(in);
    ::close(out);
    if (!ok) ::unlink(to.c_str());
    return ok;
}

// What a path is when it is not a regular file ("" when it is one, or when there is nothing there).
std::string notAFile(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
    if (S_ISLNK(st.st_mode)) return "a link";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISDIR(st.st_mode)) return "a folder";
    return "a device";
}

// Reads a whole regular file (not through a link, never blocking), up to `limit` bytes.
bool readSmallFile(const std::string& path, size_t limit, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= limit;
    out.clear();
    char buf[65536];
    for (ssize_t n; ok && (n = ::read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || out.size() + size_t(n) > limit) ok = false;
        else out.append(buf, size_t(n));
    }
    ::close(fd);
    return ok;
}

std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// ---- the file header


Header readHeader(const std::string& path) {
    Header h;
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return h;
    unsigned char b[100];
    const ssize_t n = ::pread(fd, b, sizeof b, 0);
    ::close(fd);
    if (n != ssize_t(sizeof b) || std::memcmp(b, "SQLite format 3", 16) != 0) return h;
    h.sqlite = true;
    h.userVersion = be32(b + 60);
    h.appId = be32(b + 68);
    if (b[18] > 2) h.damage = "byte 18 of its header, the write version, is " + std::to_string(b[18]);
    else if (b[19] > 2) h.damage = "byte 19 of its header, the read version, is " + std::to_string(b[19]);
    else if (b[21] != 64 || b[22] != 32 || b[23] != 32) h.damage = "bytes 21 to 23 of its header are wrong";
    else if (be32(b + 44) > 4) h.damage = "its header's schema format (bytes 44 to 47) is " + std::to_string(be32(b + 44));
    return h;
}

// ---- the write-ahead log

// What the -wal file holds, read as SQLite's recovery reads it.
struct WalScan {
    bool header = false;            // a sound header
    unsigned char salts[8] = {};
    std::uint32_t lastCommit = 0;   // the last frame SQLite will apply (0: none)
    bool commitLost = false;        // a sound commit lies beyond a damaged frame: SQLite will not apply it
};

void walSum(const unsigned char* d, size_t n, bool big, std::uint32_t& s0, std::uint32_t& s1) {
    for (size_t i = 0; i + 8 <= n; i += 8) {
        std::uint32_t x0, x1;
        if (big) {
            x0 = be32(d + i);
            x1 = be32(d + i + 4);
        } else {
            x0 = std::uint32_t(d[i]) | std::uint32_t(d[i + 1]) << 8 | std::uint32_t(d[i + 2]) << 16 | std::uint32_t(d[i + 3]) << 24;
            x1 = std::uint32_t(d[i + 4]) | std::uint32_t(d[i + 5]) << 8 | std::uint32_t(d[i + 6]) << 16 | std::uint32_t(d[i + 7]) << 24;
        }
        s0 += x0 + s1;
        s1 += x1 + s0;
    }
}

WalScan scanWal(const std::string& bytes) {
    WalScan w;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 32) return w;
    const std::uint32_t magic = be32(b), pageSize = be32(b + 8);
    if ((magic != 0x377f0682 && magic != 0x377f0683) || be32(b + 4) != 3007000) return w;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return w;
    const bool big = magic & 1;
    std::uint32_t s0 = 0, s1 = 0;
    walSum(b, 24, big, s0, s1);
    if (s0 != be32(b + 24) || s1 != be32(b + 28)) return w;
    w.header = true;
    std::memcpy(w.salts, b + 16, 8);
    const size_t frame = 24 + size_t(pageSize);
    bool damaged = false;
    for (size_t at = 32; at + frame <= bytes.size(); at += frame) {
        const unsigned char* f = b + at;
        if (std::memcmp(f + 8, w.salts, 8) != 0) break;   // a frame of an earlier log: the end
        std::uint32_t c0 = s0, c1 = s1;
        walSum(f, 8, big, c0, c1);
        walSum(f + 24, pageSize, big, c0, c1);
        const bool sound = c0 == be32(f + 16) && c1 == be32(f + 20);
        const bool commit = be32(f + 4) != 0;
        if (!damaged && !sound) damaged = true;
        else if (!damaged && commit) w.lastCommit = std::uint32_t((at - 32) / frame + 1);
        else if (damaged && sound && commit) {
            w.commitLost = true;
            break;
        }
        // Past a damaged frame, each frame is checked against the sums its predecessor carries.
        s0 = damaged ? be32(f + 16) : c0;
        s1 = damaged ? be32(f + 20) : c1;
    }
    return w;
}

// What the -shm file (the log's index, which outlives a killed process) says the log held at the last commit.
struct ShmIndex {
    bool valid = false;
    std::uint32_t lastFrame = 0;    // frames committed to the log
    std::uint32_t backfilled = 0;   // of them, frames already copied into the main file
    unsigned char salts[8] = {};
};

ShmIndex readShm(const std::string& path) {
    ShmIndex s;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return s;
    unsigned char b[136];
    const ssize_t n = ::pread(fd, b, sizeof b, 0);
    ::close(fd);
    std::uint32_t version = 0;
    if (n != ssize_t(sizeof b)) return s;
    std::memcpy(&version, b, 4);   // the index is in the machine's own byte order
    if (version != 3007000 || b[12] != 1 || std::memcmp(b, b + 48, 48) != 0) return s;
    s.valid = true;
    std::memcpy(&s.lastFrame, b + 16, 4);
    std::memcpy(s.salts, b + 32, 8);
    std::memcpy(&s.backfilled, b + 96, 4);
    return s;
}


JournalCheck checkJournalFiles(const std::string& path, bool mainExists) {
    std::string bytes;
    const bool walFile = readSmallFile(path + "-wal", size_t(64) << 20, bytes);
    const WalScan wal = walFile ? scanWal(bytes) : WalScan{};
    const ShmIndex shm = readShm(path + "-shm");
    const bool commits = wal.lastCommit > 0;
    if (!mainExists) {
        if (commits) return {JournalCheck::Foreign, "a write-ahead log lies there without its save"};
        return {};
    }
    if (shm.valid) {
        const bool pending = shm.lastFrame > shm.backfilled;   // commits the main file has not got yet
        const bool same = wal.header && std::memcmp(wal.salts, shm.salts, 8) == 0;
        if (wal.header && !same && commits)
            return {JournalCheck::Foreign, "its write-ahead log belongs to another save"};
        if (pending && !same)
            return {JournalCheck::NotApplied, "its write-ahead log is missing (" + std::to_string(shm.lastFrame - shm.backfilled) +
                                                  " pages of committed changes)"};
        if (pending && wal.lastCommit < shm.lastFrame)
            return {JournalCheck::NotApplied, "its write-ahead log is cut or damaged (it applies up to page " +
                                                  std::to_string(wal.lastCommit) + " of " + std::to_string(shm.lastFrame) + ")"};
    } else if (commits) {
        return {JournalCheck::Foreign, "its write-ahead log was not left by this save (it has no index)"};
    }
    if (wal.commitLost) return {JournalCheck::NotApplied, "its write-ahead log is damaged before its last commit"};
    return {};
}

}  // namespace prefs_detail

}  // namespace eng
