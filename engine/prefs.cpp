// The preference store on top of one SQLite file.
//
// File layout: one table, prefs(key, type, ivalue, svalue, sum); type 0 is an integer kept in ivalue,
// type 1 a string kept in svalue; sum is a checksum of the row's key, type and value. The header carries
// application_id kAppId and user_version kFormat, so a file that belongs to some other program (or to a
// newer game) is recognised and not used. Format 1 files (no sum column) are upgraded when opened.
//
// Checks when a file is opened: SQLite's full integrity_check (the quick check misses rows out of key
// order, which make a later write of that key land beside the old row instead of replacing it), then
// every row's checksum (damage inside a key or a value, which no structural check can see).
//
// Durability: the file runs in WAL mode with synchronous=FULL. A commit appends its pages to the
// -wal file and fsyncs it before sqlite3_step(COMMIT) returns, so once commit() has returned the
// change survives the process being killed (the bytes are with the kernel) and also a power cut
// (they are on the disk). A torn WAL append is ignored on the next open thanks to the per-frame
// checksums, so a kill in the middle of a commit loses that commit and nothing else. WAL is chosen
// over a DELETE journal because a commit costs one fsync instead of three (journal, database,
// directory), which matters when the runtime commits at the end of a frame. If the file system
// refuses WAL (no shared memory support), the store falls back to a DELETE journal, still with
// synchronous=FULL, which is just as safe, only slower.
#include "engine/prefs.h"

#include "engine/log.h"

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

namespace eng {

namespace {

constexpr int kAppId = 0x53706c50;  // "SplP"
constexpr int kFormat = 2;            // 2: rows carry a checksum
constexpr int kFormatNoSums = 1;
constexpr int kBusyTimeoutMs = 100;  // a commit waits at most this long for another process's lock
constexpr int kTypeInt = 0;
constexpr int kTypeString = 1;

const char* const kSchema =
    "CREATE TABLE prefs("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL CHECK(type IN (0, 1)),"
    " ivalue INTEGER,"
    " svalue TEXT,"
    " sum INTEGER NOT NULL"
    ") WITHOUT ROWID";

// FNV-1a over the row as stored (sizes and integers as little-endian bytes): any changed, lost or added
// byte of the key or the value changes it.
sqlite3_int64 rowSum(const std::string& key, const PrefValue& value) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto byte = [&h](unsigned char c) {
        h ^= c;
        h *= 0x100000001b3ull;
    };
    auto number = [&](std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) byte(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto text = [&](const std::string& t) {
        number(t.size(), 8);
        for (char c : t) byte(static_cast<unsigned char>(c));
    };
    text(key);
    if (const int* i = std::get_if<int>(&value)) {
        byte('i');
        number(static_cast<std::uint32_t>(*i), 4);
    } else {
        byte('s');
        text(std::get<std::string>(value));
    }
    return static_cast<sqlite3_int64>(h);   // two's complement since C++20
}

// SQLite files keep these next to the database; they belong to it and move with it.
const char* const kSidecars[] = {"-wal", "-shm", "-journal"};

bool exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

std::string errnoText(const std::string& what, int err) { return what + ": " + std::strerror(err); }

}  // namespace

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

namespace {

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

// What the first 100 bytes of the file say. SQLite judges a file that is not SQLite at all; this catches the
// header fields that make SQLite refuse to write a file (or to read it) although its pages are sound.
struct Header {
    bool sqlite = false;            // 100 bytes of an SQLite file were read
    std::uint32_t appId = 0, userVersion = 0;
    std::string damage;             // "" when SQLite can read and write a file with this header
};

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

struct JournalCheck {
    enum Kind { Fine, NotApplied, Foreign } kind = Fine;   // NotApplied: ours, but SQLite will not apply all of it
    std::string reason;
};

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

bool isDamage(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB || rc == SQLITE_FORMAT;
}

std::string sqlError(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// The outcome of opening and reading a file.
struct Opened {
    enum Kind { Ok, ReadOnly, Damaged, Foreign, Newer, Unavailable } kind = Ok;   // Foreign: sound, but not ours
    std::string reason;
    int format = kFormat;                                                  // as found in the file
    std::map<std::string, PrefValue> values;   // what was read; when Damaged, the values whose rows are whole
    std::vector<std::string> reset;            // when Damaged, the keys whose rows are not ("" for an unreadable one)
};

class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) : rc_(sqlite3_prepare_v2(db, sql, -1, &s_, nullptr)) {}
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    int prepared() const { return rc_; }
    sqlite3_stmt* get() const { return s_; }
private:
    sqlite3_stmt* s_ = nullptr;
    int rc_;
};

// Runs a statement that yields a single integer.
int queryInt(sqlite3* db, const char* sql, int& out) {
    Stmt st(db, sql);
    if (st.prepared() != SQLITE_OK) return st.prepared();
    const int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
    out = sqlite3_column_int(st.get(), 0);
    return SQLITE_OK;
}

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

Opened fail(sqlite3* db, int rc, const std::string& what) {
    Opened o;
    o.kind = isDamage(rc) ? Opened::Damaged : Opened::Unavailable;
    o.reason = what + ": " + sqlError(db);
    return o;
}

Opened outcome(Opened::Kind kind, const std::string& why) {
    Opened o;
    o.kind = kind;
    o.reason = why;
    return o;
}

Opened damaged(const std::string& why) { return outcome(Opened::Damaged, why); }

// A key as it may appear in a message: control characters and bytes above 0x7e escaped, shortened.
std::string shown(const std::string& key) {
    std::string out;
    for (size_t i = 0; i < key.size() && i < 40; ++i) {
        const auto c = static_cast<unsigned char>(key[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return key.size() <= 40 ? out : out + "...";
}

std::string headerPragmas(int format) {
    return "PRAGMA application_id=" + std::to_string(kAppId) + "; PRAGMA user_version=" + std::to_string(format);
}

// Gives an empty database the preference schema.
int initialise(sqlite3* db) {
    int rc = exec(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return rc;
    rc = exec(db, kSchema);
    if (rc == SQLITE_OK) rc = exec(db, headerPragmas(kFormat).c_str());
    if (rc == SQLITE_OK) rc = exec(db, "COMMIT");
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db)) exec(db, "ROLLBACK");
    return rc;
}

// A format 1 file gets the checksum column, each row its checksum, in one transaction.
int upgrade(sqlite3* db, const std::map<std::string, PrefValue>& values) {
    int rc = exec(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return rc;
    rc = exec(db, "ALTER TABLE prefs ADD COLUMN sum INTEGER NOT NULL DEFAULT 0");
    if (rc == SQLITE_OK) {
        Stmt set(db, "UPDATE prefs SET sum = ?1 WHERE key = ?2");
        rc = set.prepared();
        for (auto it = values.begin(); rc == SQLITE_OK && it != values.end(); ++it) {
            sqlite3_reset(set.get());
            sqlite3_bind_int64(set.get(), 1, rowSum(it->first, it->second));
            sqlite3_bind_text(set.get(), 2, it->first.data(), static_cast<int>(it->first.size()), SQLITE_STATIC);
            rc = sqlite3_step(set.get());
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
    }
    if (rc == SQLITE_OK) rc = exec(db, headerPragmas(kFormat).c_str());
    if (rc == SQLITE_OK) rc = exec(db, "COMMIT");
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db)) exec(db, "ROLLBACK");
    return rc;
}

// Checks the open file and reads every value from it. An empty database (a file we created but
// never got to fill) is given the schema first. Damage does not stop the reading: every row that is whole
// is kept, and the keys of the others are listed, so that damage costs only what is damaged.
Opened readAll(sqlite3* db) {
    int appId = 0, format = 0, objects = 0;
    int rc = queryInt(db, "PRAGMA application_id", appId);
    if (rc == SQLITE_OK) rc = queryInt(db, "PRAGMA user_version", format);
    if (rc == SQLITE_OK) rc = queryInt(db, "SELECT count(*) FROM sqlite_schema", objects);
    if (rc != SQLITE_OK) return fail(db, rc, "cannot read it");

    if (appId == 0 && format == 0 && objects == 0) {
        if (sqlite3_db_readonly(db, "main") == 1) return outcome(Opened::ReadOnly, "it is read-only");
        rc = initialise(db);
        if (rc != SQLITE_OK) return fail(db, rc, "cannot set it up");
        return {};
    }
    if (appId != kAppId) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "it is an SQLite file of another program, application_id 0x%08x",
                      static_cast<unsigned>(appId));
        return outcome(Opened::Foreign, buf);
    }
    if (format > kFormat)
        return outcome(Opened::Newer, "it was saved by a newer version of the game (format " + std::to_string(format) + ")");

    Opened result;
    result.format = format;
    auto damage = [&result](const std::string& why) {
        if (result.kind != Opened::Damaged) result.reason = why;   // the first one found names the file's damage
        result.kind = Opened::Damaged;
    };
    if (format < kFormatNoSums) damage("unknown format " + std::to_string(format));
    {
        Stmt check(db, "PRAGMA integrity_check(1)");
        rc = check.prepared() == SQLITE_OK ? sqlite3_step(check.get()) : check.prepared();
        const auto* first = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0)) : nullptr;
        if (rc != SQLITE_ROW) damage("integrity_check failed: " + sqlError(db));
        else if (!first || std::strcmp(first, "ok") != 0) damage(std::string("integrity_check: ") + (first ? first : "no result"));
    }
    {
        Stmt kind(db, "SELECT type FROM sqlite_schema WHERE name = 'prefs'");
        rc = kind.prepared() == SQLITE_OK ? sqlite3_step(kind.get()) : kind.prepared();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            Opened f = fail(db, rc, "cannot read its schema");
            if (result.kind == Opened::Damaged) f.reason = result.reason;
            return f;
        }
        const auto* type = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(kind.get(), 0)) : nullptr;
        if (!type || std::strcmp(type, "table") != 0) return damaged("wrong schema: no prefs table");
    }

    // A file whose format was lost still carries its checksums; without them a row could be anything.
    const bool sums = format != kFormatNoSums;
    Stmt rows(db, sums ? "SELECT key, type, ivalue, svalue, sum FROM prefs" : "SELECT key, type, ivalue, svalue FROM prefs");
    if (rows.prepared() != SQLITE_OK) {
        if (isDamage(rows.prepared())) return fail(db, rows.prepared(), "cannot read its values");
        return damaged("wrong schema: " + sqlError(db));
    }
    std::map<std::string, PrefValue>& values = result.values;
    std::set<std::string> twice;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        sqlite3_stmt* r = rows.get();
        if (sqlite3_column_type(r, 0) != SQLITE_TEXT) {
            damage("a key that is not text");
            result.reset.emplace_back();
            continue;
        }
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(r, 0)), sqlite3_column_bytes(r, 0));
        auto bad = [&](const std::string& why) {
            damage(why);
            result.reset.push_back(key);
        };
        if (key.size() > PrefStore::kMaxKeyBytes) {
            damage("a key of " + std::to_string(key.size()) + " bytes");
            result.reset.emplace_back();
            continue;
        }
        const int type = sqlite3_column_int(r, 1);
        PrefValue value;
        if (type == kTypeInt && sqlite3_column_type(r, 2) == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(r, 2);
            if (v < INT_MIN || v > INT_MAX) {
                bad("value of '" + shown(key) + "' is out of range");
                continue;
            }
            value = static_cast<int>(v);
        } else if (type == kTypeString && sqlite3_column_type(r, 3) == SQLITE_TEXT) {
            const auto* s = reinterpret_cast<const char*>(sqlite3_column_text(r, 3));
            const size_t n = static_cast<size_t>(sqlite3_column_bytes(r, 3));
            if (n > PrefStore::kMaxTextBytes) {
                bad("value of '" + shown(key) + "' is " + std::to_string(n) + " bytes long");
                continue;
            }
            value = std::string(s, n);
        } else {
            bad("bad value for '" + shown(key) + "'");
            continue;
        }
        if (sums && (sqlite3_column_type(r, 4) != SQLITE_INTEGER || sqlite3_column_int64(r, 4) != rowSum(key, value))) {
            bad("the checksum of '" + shown(key) + "' does not match");
            continue;
        }
        auto [at, added] = values.emplace(key, value);
        if (!added && at->second != value) twice.insert(key);   // two whole rows that disagree: neither can be trusted
        if (!added) damage("a key stored twice");
    }
    if (rc != SQLITE_DONE) {
        if (!isDamage(rc) && values.empty() && result.kind != Opened::Damaged) return fail(db, rc, "cannot read its values");
        damage("cannot read all its values: " + sqlError(db));
        result.reset.emplace_back();   // rows beyond the damage, whatever they were
    }
    for (const std::string& key : twice) {
        values.erase(key);
        result.reset.push_back(key);
    }
    // A key both whole and damaged (two rows) keeps its whole value.
    result.reset.erase(std::remove_if(result.reset.begin(), result.reset.end(),
                                      [&values](const std::string& k) { return values.count(k) > 0; }),
                       result.reset.end());
    std::sort(result.reset.begin(), result.reset.end());
    result.reset.erase(std::unique(result.reset.begin(), result.reset.end()), result.reset.end());
    if (result.kind == Opened::Ok && sqlite3_db_readonly(db, "main") == 1) {
        result.kind = Opened::ReadOnly;
        result.reason = "it is read-only";
    }
    return result;
}

// Reads what can be read of a file whose header stops SQLite: a copy in memory, its header mended, is read as
// any damaged file is. The file itself is not changed.
Opened salvageCopy(const std::string& path, const std::string& reason) {
    Opened o = damaged(reason);
    std::string bytes;
    if (!readSmallFile(path, size_t(256) << 20, bytes) || bytes.size() < 100) return o;
    bytes[18] = bytes[19] = 1;   // no write-ahead log for a copy in memory
    bytes[21] = 64;
    bytes[22] = 32;
    bytes[23] = 32;
    if (be32(reinterpret_cast<const unsigned char*>(bytes.data()) + 44) > 4) bytes[44] = bytes[45] = bytes[46] = 0, bytes[47] = 4;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return o;
    }
    auto* mem = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
    if (mem) {
        std::memcpy(mem, bytes.data(), bytes.size());
        const auto n = static_cast<sqlite3_int64>(bytes.size());
        if (sqlite3_deserialize(db, "main", mem, n, n, SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) ==
            SQLITE_OK) {
            Opened r = readAll(db);
            if (r.kind == Opened::Ok || r.kind == Opened::ReadOnly || r.kind == Opened::Damaged) {
                o.values = std::move(r.values);
                o.reset = std::move(r.reset);
            }
        }
    }
    sqlite3_close(db);
    return o;
}

// Opens an existing file, checks it and reads it. On Ok the connection is left in `db`, set up
// for committing; otherwise `db` is closed without writing anything into the file. With `readOnly`
// nothing is ever written (the connection is closed after reading, and Ok means the values were read).
// `immutable` reads the file as it stands, with no locks and no -shm file (for a folder that cannot take
// one); only right when no -wal file holds commits.
// The file's name with the folders above it resolved, so that SQLite, told not to follow links, refuses only a
// link in the file's own place (its -wal, -shm and journal names are made from this one).
std::string resolvedPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    char* real = ::realpath(dir.c_str(), nullptr);
    if (!real) return path;
    std::string out = real;
    std::free(real);
    return (out == "/" ? "" : out) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
}

Opened openFile(const std::string& given, sqlite3*& db, bool readOnly = false, bool immutable = false) {
    db = nullptr;
    int rc;
    const std::string path = resolvedPath(given);
    const int noLinks = SQLITE_OPEN_NOFOLLOW;
    if (immutable) {
        std::string uri = "file:";
        for (char c : path) {
            if (c == '%' || c == '?' || c == '#') {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
                uri += hex;
            } else {
                uri += c;
            }
        }
        rc = sqlite3_open_v2((uri + "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | noLinks, nullptr);
    } else {
        rc = sqlite3_open_v2(path.c_str(), &db, (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | noLinks, nullptr);
    }
    Opened result;
    if (rc != SQLITE_OK) {
        result = fail(db, rc, "cannot open it");
    } else {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        result = readAll(db);
        if (readOnly && result.kind == Opened::ReadOnly) result.kind = Opened::Ok;
    }
    if (result.kind == Opened::Ok && !readOnly) {
        // The journal mode is stored in the file; the sync level belongs to the connection.
        bool wal = false;
        {
            Stmt mode(db, "PRAGMA journal_mode=WAL");
            wal = mode.prepared() == SQLITE_OK && sqlite3_step(mode.get()) == SQLITE_ROW &&
                  sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0)), "wal") == 0;
        }
        if (!wal) exec(db, "PRAGMA journal_mode=DELETE");
        rc = exec(db, "PRAGMA synchronous=FULL");
        if (rc == SQLITE_OK && result.format < kFormat) rc = upgrade(db, result.values);
        if (rc != SQLITE_OK) result = fail(db, rc, "cannot set it up");
    }
    if ((result.kind != Opened::Ok || readOnly) && db) {
        // A damaged file must stay exactly as it was: no checkpoint into it on close.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db);
        db = nullptr;
    }
    return result;
}

}  // namespace

PrefStore::PrefStore(const std::string& path, Log* log) : path_(path), log_(log) {
    if (!path_.empty()) open();
}

PrefStore::~PrefStore() {
    commit();
    closeDb(false);
}

int PrefStore::getInt(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : 0;
}

std::string PrefStore::getString(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return "";
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : "";
}

bool PrefStore::fits(const std::string& key, const PrefValue& value) {
    const std::string* text = std::get_if<std::string>(&value);
    if (key.size() <= kMaxKeyBytes && (!text || text->size() <= kMaxTextBytes)) return true;
    if (key.size() > kMaxKeyBytes)
        note("a key of " + std::to_string(key.size()) + " bytes was not stored; keys are at most " +
             std::to_string(kMaxKeyBytes) + " bytes");
    else
        note("the text for '" + shown(key) + "' (" + std::to_string(text->size()) + " bytes) was not stored; texts are at most " +
             std::to_string(kMaxTextBytes) + " bytes");
    return false;
}

bool PrefStore::setInt(const std::string& key, int value) {
    if (!fits(key, value)) return false;
    values_[key] = value;
    pending_[key] = value;
    return true;
}

bool PrefStore::setString(const std::string& key, const std::string& value) {
    if (!fits(key, value)) return false;
    values_[key] = value;
    pending_[key] = value;
    return true;
}

std::vector<std::string> PrefStore::unsaved() const {
    std::vector<std::string> keys;
    for (const auto& [key, value] : pending_) keys.push_back(key);
    return keys;
}

void PrefStore::note(const std::string& line) {
    if (log_) log_->write("Preferences: " + line);
}

void PrefStore::closeDb(bool keepFileAsIs) {
    if (!db_) return;
    sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    if (keepFileAsIs) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
}

bool PrefStore::openFresh(std::string& err) {
    if (!makeParentFolders(path_, err) || !createEmpty(path_, err)) return false;
    const Opened o = openFile(path_, db_);
    if (o.kind != Opened::Ok) {
        err = o.reason;
        return false;
    }
    if (!o.values.empty()) {  // someone else filled the file between our create and open
        closeDb(false);
        err = "the file was changed by another program";
        return false;
    }
    return prepareUpsert(err);
}

bool PrefStore::prepareUpsert(std::string& err) {
    const char* sql = "INSERT OR REPLACE INTO prefs(key, type, ivalue, svalue, sum) VALUES(?1, ?2, ?3, ?4, ?5)";
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) == SQLITE_OK) return true;
    err = sqlError(db_);
    closeDb(false);
    return false;
}

// A -wal, -shm or journal that is not a regular file (a link would take SQLite's writes out of the data
// folder, a FIFO would hang it) is moved aside; the save itself is then opened as usual.
bool PrefStore::sidecarsAreFiles() {
    for (const char* s : kSidecars) {
        const std::string side = path_ + s;
        const std::string what = notAFile(side);
        if (what.empty()) continue;
        int e = 0;
        std::string to;
        bool moved = false;
        for (int n = 1; !moved; ++n) {
            to = freeAsideName(side, n);
            if (to.empty()) break;
            moved = renameNoReplace(side, to, e);
            if (!moved && e != EEXIST) break;
        }
        if (!moved) {
            notSaved(side + " is " + what + ", not a file, and cannot be moved aside (" +
                     (to.empty() ? "no free name" : std::strerror(e)) + "); left it untouched");
            return false;
        }
        note(side + " was " + what + ", not a file; moved it to " + to);
    }
    return true;
}

// Before SQLite opens the file and replays its write-ahead log: a log that will not apply whole (damaged, cut
// or missing, where the log's index says it held more) is kept aside with the file, and SQLite then applies
// what it can; a log that does not belong to the file is moved aside before SQLite could replay it into the
// file. Either way the player is told.
bool PrefStore::checkJournal() {
    const bool mainExists = exists(path_);
    const JournalCheck c = checkJournalFiles(path_, mainExists);
    if (c.kind == JournalCheck::Fine) return true;
    int n = 1;
    const std::string to = freeAsideName(path_, n);
    std::string err = to.empty() ? "no free .damaged-<N> name" : "";
    bool kept = !to.empty() && (!mainExists || copyFile(path_, to, err));
    for (const char* s : {"-wal", "-shm"}) {
        if (!kept || !exists(path_ + s)) continue;
        if (c.kind == JournalCheck::Foreign) {
            int e = 0;
            kept = renameNoReplace(path_ + s, to + s, e);
            if (!kept) err = errnoText("cannot move its " + std::string(s) + " file", e);
        } else {
            kept = copyFile(path_ + s, to + s, err);
        }
    }
    if (!kept) {
        notSaved(path_ + ": " + c.reason + ", and it cannot be kept aside (" + err + "); left it untouched");
        return false;
    }
    loss_.kind = SaveLoss::Journal;
    loss_.keptAs = to;
    note(path_ + ": " + c.reason + "; " + (c.kind == JournalCheck::Foreign ? "moved it" : "kept a copy of the save and its log") +
         " to " + to + (c.kind == JournalCheck::Foreign ? ", and opened the save without it" : ", and opened what applies of it"));
    return true;
}

bool PrefStore::open() {
    if (!sidecarsAreFiles()) return false;
    const std::string what = notAFile(path_);
    if (!what.empty() && what != "a folder")
        return replaceDamaged("it is " + what + ", not a file", "cannot be used");
    if (!exists(path_)) {
        std::string err;
        if (!checkJournal()) return false;
        if (openFresh(err)) return true;
        notSaved("cannot create " + path_ + " (" + err + ")");
        return false;
    }
    const Header h = readHeader(path_);
    if (h.sqlite && std::int32_t(h.appId) == kAppId && h.userVersion > std::uint32_t(kFormat)) {
        notSaved(path_ + " was saved by a newer version of the game (format " + std::to_string(h.userVersion) +
                 "); left it untouched");
        return false;
    }
    if (!h.damage.empty()) {
        Opened o = salvageCopy(path_, h.damage);
        return replaceDamaged(o.reason, "is damaged", std::move(o.values), std::move(o.reset));
    }
    if (!checkJournal()) {
        // Show what the file holds without touching it or its log.
        sqlite3* reader = nullptr;
        Opened r = openFile(path_, reader, true, true);
        if (r.kind == Opened::Ok) values_ = std::move(r.values);
        return false;
    }
    return openExisting();
}

bool PrefStore::openExisting() {
    struct stat logFile;
    const bool logged = ::lstat((path_ + "-wal").c_str(), &logFile) == 0 && logFile.st_size > 0;
    Opened o = openFile(path_, db_);
    switch (o.kind) {
    case Opened::Ok: {
        values_ = std::move(o.values);
        std::string err;
        if (prepareUpsert(err)) {
            // What a killed run left in the write-ahead log goes into the main file now, and the log starts
            // empty: no frame of an earlier run stays behind in it.
            if (logged) checkpoint();
            return true;
        }
        notSaved("cannot write to " + path_ + " (" + err + ")");
        return false;
    }
    case Opened::ReadOnly:
    case Opened::Unavailable: {
        // A read-only folder, a full disk or a file we may not write: the saved progress is still shown.
        sqlite3* reader = nullptr;
        Opened r = openFile(path_, reader, true);
        struct stat wal;
        if (r.kind == Opened::Unavailable && (::stat((path_ + "-wal").c_str(), &wal) != 0 || wal.st_size == 0))
            r = openFile(path_, reader, true, true);
        if (r.kind == Opened::Ok) {
            values_ = std::move(r.values);
            notSaved(path_ + " cannot be written (" + o.reason + "); showing its saved progress");
            return false;
        }
        if (r.kind == Opened::Damaged || r.kind == Opened::Foreign)
            return replaceDamaged(r.reason, r.kind == Opened::Damaged ? "is damaged" : "cannot be used", std::move(r.values),
                                  std::move(r.reset));
        if (r.kind == Opened::Newer) {
            notSaved(path_ + " was saved by a newer version of the game; left it untouched");
            return false;
        }
        notSaved("cannot open " + path_ + " (" + o.reason + "); left it untouched");
        return false;
    }
    case Opened::Newer:
        notSaved(path_ + " " + o.reason.substr(o.reason.find("was saved")) + "; left it untouched");
        return false;
    case Opened::Damaged:
        return replaceDamaged(o.reason, "is damaged", std::move(o.values), std::move(o.reset));
    case Opened::Foreign:
        return replaceDamaged(o.reason, "cannot be used");
    }
    return false;
}

void PrefStore::setProblem(const std::string& why) {
    if (problem().empty() && !why.empty()) ++failures_;
    problem_ = why;
}

void PrefStore::setStorageProblem(const std::string& why) {
    if (problem().empty() && !why.empty()) ++failures_;
    if (why != storageProblem_) note(why.empty() ? "the save's storage works again" : why);
    storageProblem_ = why;
}

void PrefStore::notSaved(const std::string& why) {
    setProblem(why);
    note(why + "; progress will not be saved");
}

bool PrefStore::replaceDamaged(const std::string& reason, const std::string& what, std::map<std::string, PrefValue> kept,
                               std::vector<std::string> reset) {
    closeDb(true);
    std::string keptText;
    if (!kept.empty()) {
        keptText = "; kept " + std::to_string(kept.size()) + (kept.size() == 1 ? " value" : " values");
        if (!reset.empty()) {
            keptText += ", reset";
            for (size_t i = 0; i < reset.size() && i < 20; ++i)
                keptText += (i ? ", " : " ") + (reset[i].empty() ? std::string("what could not be read") : "'" + shown(reset[i]) + "'");
            if (reset.size() > 20) keptText += " and " + std::to_string(reset.size() - 20) + " more";
        }
    }
    loss_.kind = kept.empty() ? SaveLoss::Fresh : reset.empty() ? SaveLoss::None : SaveLoss::Reset;
    loss_.keys = kept.empty() ? std::vector<std::string>{} : std::move(reset);
    // The values that were whole go on in memory whatever happens to the file.
    values_ = kept;
    pending_ = std::move(kept);
    std::string err;
    const std::string to = moveAside(path_, err);
    if (to.empty()) {
        notSaved(path_ + " " + what + " (" + reason + ") and could not be moved aside (" + err + "); left it untouched" + keptText);
        return false;
    }
    movedAside_ = to;
    loss_.keptAs = to;
    if (!openFresh(err)) {
        notSaved(path_ + " " + what + " (" + reason + "); moved it to " + to + " but cannot start a fresh store (" + err + ")" +
                 keptText);
        return false;
    }
    note(path_ + " " + what + " (" + reason + "); moved it to " + to + " and started a fresh store" + keptText);
    commit();
    return true;
}

int PrefStore::writePending(std::string& err) {
    int rc = exec(db_, "BEGIN IMMEDIATE");
    for (auto it = pending_.begin(); rc == SQLITE_OK && it != pending_.end(); ++it) {
        sqlite3_reset(upsert_);
        sqlite3_bind_text(upsert_, 1, it->first.data(), static_cast<int>(it->first.size()), SQLITE_STATIC);
        if (const int* i = std::get_if<int>(&it->second)) {
            sqlite3_bind_int(upsert_, 2, kTypeInt);
            sqlite3_bind_int(upsert_, 3, *i);
            sqlite3_bind_null(upsert_, 4);
        } else {
            const std::string& s = std::get<std::string>(it->second);
            sqlite3_bind_int(upsert_, 2, kTypeString);
            sqlite3_bind_null(upsert_, 3);
            sqlite3_bind_text(upsert_, 4, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
        }
        sqlite3_bind_int64(upsert_, 5, rowSum(it->first, it->second));
        rc = sqlite3_step(upsert_);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc == SQLITE_OK) rc = exec(db_, "COMMIT");
    if (rc == SQLITE_OK) return rc;
    err = sqlError(db_);  // before the rollback replaces it
    if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
    return rc;
}

void PrefStore::commit() {
    if (pending_.empty()) return;
    if (!db_) {
        // Memory only by request: nothing to write. A store that failed to open keeps its changes
        // pending, so dirty() keeps telling the truth: they are not saved.
        if (path_.empty()) pending_.clear();
        return;
    }
    std::string failure;
    int rc = writePending(failure);
    if (rc != SQLITE_OK && isDamage(rc)) {
        // The file went bad under us. Everything is still in memory: set it aside and write it all afresh.
        const SaveLoss before = loss_;
        if (!replaceDamaged(failure, "became damaged while in use", values_)) return;
        loss_ = before;   // nothing was lost: every value is written afresh
        rc = writePending(failure);
    }
    if (rc == SQLITE_OK) {
        pending_.clear();
        if (!lastFailure_.empty()) note("saving to " + path_ + " works again");
        lastFailure_.clear();
        problem_.clear();
        return;
    }
    if (failure != lastFailure_) note("could not save to " + path_ + " (" + failure + "); will try again");
    lastFailure_ = failure;
    setProblem("could not save to " + path_ + " (" + failure + ")");
}

void PrefStore::checkpoint() {
    commit();
    if (!db_ || dirty()) return;
    int logPages = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logPages, &copied);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) note("could not copy the write-ahead log into " + path_ + " (" + sqlError(db_) + ")");
}

}  // namespace eng
