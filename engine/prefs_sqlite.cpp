// Opening, checking and reading the preference store's SQLite file: the integrity check, every row's checksum,
// upgrades of older formats, and what can be salvaged from a damaged file.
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

namespace eng::prefs_detail {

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

bool isDamage(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB || rc == SQLITE_FORMAT;
}

std::string sqlError(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }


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

namespace {

// Damage found while reading: the first one found names the file's damage.
void markDamaged(Opened& result, const std::string& why) {
    if (result.kind != Opened::Damaged) result.reason = why;
    result.kind = Opened::Damaged;
}

// Whose file it is: an empty one is given the schema, another program's or a newer game's is not read. True
// with the outcome in `early` when reading stops there.
bool identify(sqlite3* db, int& format, Opened& early) {
    int appId = 0, objects = 0;
    int rc = queryInt(db, "PRAGMA application_id", appId);
    if (rc == SQLITE_OK) rc = queryInt(db, "PRAGMA user_version", format);
    if (rc == SQLITE_OK) rc = queryInt(db, "SELECT count(*) FROM sqlite_schema", objects);
    if (rc != SQLITE_OK) return early = fail(db, rc, "cannot read it"), true;
    if (appId == 0 && format == 0 && objects == 0) {
        if (sqlite3_db_readonly(db, "main") == 1) return early = outcome(Opened::ReadOnly, "it is read-only"), true;
        rc = initialise(db);
        early = rc != SQLITE_OK ? fail(db, rc, "cannot set it up") : Opened{};
        return true;
    }
    if (appId != kAppId) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "it is an SQLite file of another program, application_id 0x%08x",
                      static_cast<unsigned>(appId));
        return early = outcome(Opened::Foreign, buf), true;
    }
    if (format > kFormat)
        return early = outcome(Opened::Newer, "it was saved by a newer version of the game (format " + std::to_string(format) + ")"), true;
    return false;
}

// SQLite's integrity check (damage is noted and reading goes on) and the prefs table (without it nothing can be
// read: true with the outcome in `early`).
bool checkSchema(sqlite3* db, Opened& result, Opened& early) {
    {
        Stmt check(db, "PRAGMA integrity_check(1)");
        const int rc = check.prepared() == SQLITE_OK ? sqlite3_step(check.get()) : check.prepared();
        const auto* first = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0)) : nullptr;
        if (rc != SQLITE_ROW) markDamaged(result, "integrity_check failed: " + sqlError(db));
        else if (!first || std::strcmp(first, "ok") != 0) markDamaged(result, std::string("integrity_check: ") + (first ? first : "no result"));
    }
    Stmt kind(db, "SELECT type FROM sqlite_schema WHERE name = 'prefs'");
    const int rc = kind.prepared() == SQLITE_OK ? sqlite3_step(kind.get()) : kind.prepared();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        early = fail(db, rc, "cannot read its schema");
        if (result.kind == Opened::Damaged) early.reason = result.reason;
        return true;
    }
    const auto* type = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(kind.get(), 0)) : nullptr;
    if (!type || std::strcmp(type, "table") != 0) return early = damaged("wrong schema: no prefs table"), true;
    return false;
}

// One row of the prefs table into `result`: its value when the row is whole, its key among those to reset when
// not; a key whose whole rows disagree goes into `twice`.
void readRow(sqlite3_stmt* r, bool sums, Opened& result, std::set<std::string>& twice) {
    if (sqlite3_column_type(r, 0) != SQLITE_TEXT) {
        markDamaged(result, "a key that is not text");
        result.reset.emplace_back();
        return;
    }
    std::string key(reinterpret_cast<const char*>(sqlite3_column_text(r, 0)), sqlite3_column_bytes(r, 0));
    auto bad = [&](const std::string& why) {
        markDamaged(result, why);
        result.reset.push_back(key);
    };
    if (key.size() > PrefStore::kMaxKeyBytes) {
        markDamaged(result, "a key of " + std::to_string(key.size()) + " bytes");
        result.reset.emplace_back();
        return;
    }
    const int type = sqlite3_column_int(r, 1);
    PrefValue value;
    if (type == kTypeInt && sqlite3_column_type(r, 2) == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_column_int64(r, 2);
        if (v < INT_MIN || v > INT_MAX) return bad("value of '" + shown(key) + "' is out of range");
        value = static_cast<int>(v);
    } else if (type == kTypeString && sqlite3_column_type(r, 3) == SQLITE_TEXT) {
        const auto* s = reinterpret_cast<const char*>(sqlite3_column_text(r, 3));
        const size_t n = static_cast<size_t>(sqlite3_column_bytes(r, 3));
        if (n > PrefStore::kMaxTextBytes) return bad("value of '" + shown(key) + "' is " + std::to_string(n) + " bytes long");
        value = std::string(s, n);
    } else {
        return bad("bad value for '" + shown(key) + "'");
    }
    if (sums && (sqlite3_column_type(r, 4) != SQLITE_INTEGER || sqlite3_column_int64(r, 4) != rowSum(key, value)))
        return bad("the checksum of '" + shown(key) + "' does not match");
    auto [at, added] = result.values.emplace(key, value);
    if (!added && at->second != value) twice.insert(key);   // two whole rows that disagree: neither can be trusted
    if (!added) markDamaged(result, "a key stored twice");
}

// The keys to reset once every row is read: those stored twice with different values, but not a key that also
// has a whole row; each once, in order.
void settleResets(Opened& result, const std::set<std::string>& twice) {
    std::map<std::string, PrefValue>& values = result.values;
    for (const std::string& key : twice) {
        values.erase(key);
        result.reset.push_back(key);
    }
    result.reset.erase(std::remove_if(result.reset.begin(), result.reset.end(),
                                      [&values](const std::string& k) { return values.count(k) > 0; }),
                       result.reset.end());
    std::sort(result.reset.begin(), result.reset.end());
    result.reset.erase(std::unique(result.reset.begin(), result.reset.end()), result.reset.end());
}

}  // namespace

// Checks the open file and reads every value from it. An empty database (a file we created but
// never got to fill) is given the schema first. Damage does not stop the reading: every row that is whole
// is kept, and the keys of the others are listed, so that damage costs only what is damaged.
Opened readAll(sqlite3* db) {
    int format = 0;
    Opened early;
    if (identify(db, format, early)) return early;
    Opened result;
    result.format = format;
    if (format < kFormatNoSums) markDamaged(result, "unknown format " + std::to_string(format));
    if (checkSchema(db, result, early)) return early;

    // A file whose format was lost still carries its checksums; without them a row could be anything.
    const bool sums = format != kFormatNoSums;
    Stmt rows(db, sums ? "SELECT key, type, ivalue, svalue, sum FROM prefs" : "SELECT key, type, ivalue, svalue FROM prefs");
    if (rows.prepared() != SQLITE_OK) {
        if (isDamage(rows.prepared())) return fail(db, rows.prepared(), "cannot read its values");
        return damaged("wrong schema: " + sqlError(db));
    }
    std::set<std::string> twice;
    int rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) readRow(rows.get(), sums, result, twice);
    if (rc != SQLITE_DONE) {
        if (!isDamage(rc) && result.values.empty() && result.kind != Opened::Damaged) return fail(db, rc, "cannot read its values");
        markDamaged(result, "cannot read all its values: " + sqlError(db));
        result.reset.emplace_back();   // rows beyond the damage, whatever they were
    }
    settleResets(result, twice);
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

// Opens an existing file, checks it and reads it. On Ok the connection is left in `db`, set up
// for committing; otherwise `db` is closed without writing anything into the file. With `readOnly`
// nothing is ever written (the connection is closed after reading, and Ok means the values were read).
// `immutable` reads the file as it stands, with no locks and no -shm file (for a folder that cannot take
// one); only right when no -wal file holds commits.
Opened openFile(const std::string& given, sqlite3*& db, bool readOnly, bool immutable) {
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

}  // namespace eng::prefs_detail
