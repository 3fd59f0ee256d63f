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

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// Moves `path` (and its SQLite sidecar files) to the first free `<path>.damaged-<N>`.
// Returns the new name, or "" with `err` set.
std::string moveAside(const std::string& path, std::string& err) {
    for (int n = 1; n < 100000; ++n) {
        const std::string to = path + ".damaged-" + std::to_string(n);
        bool taken = exists(to);
        for (const char* s : kSidecars) taken = taken || exists(to + s);
        if (taken) continue;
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

bool isDamage(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB || rc == SQLITE_FORMAT;
}

std::string sqlError(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// The outcome of opening and reading a file.
struct Opened {
    enum Kind { Ok, ReadOnly, Damaged, Foreign, Unavailable } kind = Ok;   // Foreign: sound, but not ours to use
    std::string reason;
    int format = kFormat;                                                  // as found in the file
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
    return {isDamage(rc) ? Opened::Damaged : Opened::Unavailable, what + ": " + sqlError(db)};
}

Opened damaged(const std::string& why) { return {Opened::Damaged, why}; }

// A key as it may appear in a message: bytes of any kind, shortened.
std::string shown(const std::string& key) {
    return key.size() <= 40 ? key : key.substr(0, 40) + "...";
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
// never got to fill) is given the schema first.
Opened readAll(sqlite3* db, std::map<std::string, PrefValue>& out) {
    int appId = 0, format = 0, objects = 0;
    int rc = queryInt(db, "PRAGMA application_id", appId);
    if (rc == SQLITE_OK) rc = queryInt(db, "PRAGMA user_version", format);
    if (rc == SQLITE_OK) rc = queryInt(db, "SELECT count(*) FROM sqlite_schema", objects);
    if (rc != SQLITE_OK) return fail(db, rc, "cannot read it");

    if (appId == 0 && format == 0 && objects == 0) {
        if (sqlite3_db_readonly(db, "main") == 1) return {Opened::ReadOnly, "it is read-only"};
        rc = initialise(db);
        if (rc != SQLITE_OK) return fail(db, rc, "cannot set it up");
        return {};
    }
    if (appId != kAppId) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "it is an SQLite file of another program, application_id 0x%08x",
                      static_cast<unsigned>(appId));
        return {Opened::Foreign, buf};
    }
    if (format > kFormat)
        return {Opened::Foreign, "it was written by a newer version of the game, format " + std::to_string(format)};
    if (format < kFormatNoSums) return damaged("unknown format " + std::to_string(format));

    {
        Stmt check(db, "PRAGMA integrity_check(1)");
        if (check.prepared() != SQLITE_OK) return fail(db, check.prepared(), "integrity_check failed");
        rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return fail(db, rc, "integrity_check failed");
        const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
        if (!first || std::strcmp(first, "ok") != 0)
            return damaged(std::string("integrity_check: ") + (first ? first : "no result"));
    }
    {
        Stmt kind(db, "SELECT type FROM sqlite_schema WHERE name = 'prefs'");
        rc = kind.prepared() == SQLITE_OK ? sqlite3_step(kind.get()) : kind.prepared();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(db, rc, "cannot read its schema");
        const auto* type = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(kind.get(), 0)) : nullptr;
        if (!type || std::strcmp(type, "table") != 0) return damaged("wrong schema: no prefs table");
    }

    const bool sums = format >= kFormat;
    Stmt rows(db, sums ? "SELECT key, type, ivalue, svalue, sum FROM prefs" : "SELECT key, type, ivalue, svalue FROM prefs");
    if (rows.prepared() != SQLITE_OK) {
        if (isDamage(rows.prepared())) return fail(db, rows.prepared(), "cannot read its values");
        return damaged("wrong schema: " + sqlError(db));
    }
    std::map<std::string, PrefValue> values;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        sqlite3_stmt* r = rows.get();
        if (sqlite3_column_type(r, 0) != SQLITE_TEXT) return damaged("a key that is not text");
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(r, 0)), sqlite3_column_bytes(r, 0));
        if (key.size() > PrefStore::kMaxKeyBytes) return damaged("a key of " + std::to_string(key.size()) + " bytes");
        const int type = sqlite3_column_int(r, 1);
        PrefValue value;
        if (type == kTypeInt && sqlite3_column_type(r, 2) == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(r, 2);
            if (v < INT_MIN || v > INT_MAX) return damaged("value of '" + shown(key) + "' is out of range");
            value = static_cast<int>(v);
        } else if (type == kTypeString && sqlite3_column_type(r, 3) == SQLITE_TEXT) {
            const auto* s = reinterpret_cast<const char*>(sqlite3_column_text(r, 3));
            const size_t n = static_cast<size_t>(sqlite3_column_bytes(r, 3));
            if (n > PrefStore::kMaxTextBytes)
                return damaged("value of '" + shown(key) + "' is " + std::to_string(n) + " bytes long");
            value = std::string(s, n);
        } else {
            return damaged("bad value for '" + shown(key) + "'");
        }
        if (sums && (sqlite3_column_type(r, 4) != SQLITE_INTEGER || sqlite3_column_int64(r, 4) != rowSum(key, value)))
            return damaged("the checksum of '" + shown(key) + "' does not match");
        if (!values.emplace(std::move(key), std::move(value)).second) return damaged("a key stored twice");
    }
    if (rc != SQLITE_DONE) return fail(db, rc, "cannot read its values");
    out = std::move(values);
    Opened result;
    result.format = format;
    if (sqlite3_db_readonly(db, "main") == 1) result = {Opened::ReadOnly, "it is read-only", format};
    return result;
}

// Opens an existing file, checks it and reads it. On Ok the connection is left in `db`, set up
// for committing; otherwise `db` is closed without writing anything into the file. With `readOnly`
// nothing is ever written (the connection is closed after reading, and Ok means the values were read).
// `immutable` reads the file as it stands, with no locks and no -shm file (for a folder that cannot take
// one); only right when no -wal file holds commits.
Opened openFile(const std::string& path, sqlite3*& db, std::map<std::string, PrefValue>& values, bool readOnly = false,
                bool immutable = false) {
    db = nullptr;
    int rc;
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
        rc = sqlite3_open_v2((uri + "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    } else {
        rc = sqlite3_open_v2(path.c_str(), &db, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr);
    }
    Opened result;
    if (rc != SQLITE_OK) {
        result = fail(db, rc, "cannot open it");
    } else {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        result = readAll(db, values);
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
        if (rc == SQLITE_OK && result.format < kFormat) rc = upgrade(db, values);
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
    std::map<std::string, PrefValue> none;
    const Opened o = openFile(path_, db_, none);
    if (o.kind != Opened::Ok) {
        err = o.reason;
        return false;
    }
    if (!none.empty()) {  // someone else filled the file between our create and open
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

bool PrefStore::open() {
    if (!exists(path_)) {
        std::string err;
        if (openFresh(err)) return true;
        notSaved("cannot create " + path_ + " (" + err + ")");
        return false;
    }
    std::map<std::string, PrefValue> loaded;
    const Opened o = openFile(path_, db_, loaded);
    switch (o.kind) {
    case Opened::Ok: {
        values_ = std::move(loaded);
        std::string err;
        if (prepareUpsert(err)) return true;
        notSaved("cannot write to " + path_ + " (" + err + ")");
        return false;
    }
    case Opened::ReadOnly:
    case Opened::Unavailable: {
        // A read-only folder, a full disk or a file we may not write: the saved progress is still shown.
        sqlite3* reader = nullptr;
        Opened r = openFile(path_, reader, loaded, true);
        struct stat wal;
        if (r.kind == Opened::Unavailable && (::stat((path_ + "-wal").c_str(), &wal) != 0 || wal.st_size == 0))
            r = openFile(path_, reader, loaded, true, true);
        if (r.kind == Opened::Ok) {
            values_ = std::move(loaded);
            notSaved(path_ + " cannot be written (" + o.reason + "); showing its saved progress");
            return false;
        }
        if (r.kind == Opened::Damaged || r.kind == Opened::Foreign)
            return replaceDamaged(r.reason, r.kind == Opened::Damaged ? "is damaged" : "cannot be used");
        notSaved("cannot open " + path_ + " (" + o.reason + "); left it untouched");
        return false;
    }
    case Opened::Damaged:
        return replaceDamaged(o.reason, "is damaged");
    case Opened::Foreign:
        return replaceDamaged(o.reason, "cannot be used");
    }
    return false;
}

void PrefStore::notSaved(const std::string& why) {
    problem_ = why;
    note(why + "; progress will not be saved");
}

bool PrefStore::replaceDamaged(const std::string& reason, const std::string& what) {
    closeDb(true);
    std::string err;
    const std::string to = moveAside(path_, err);
    if (to.empty()) {
        notSaved(path_ + " " + what + " (" + reason + ") and could not be moved aside (" + err + "); left it untouched");
        return false;
    }
    movedAside_ = to;
    if (!openFresh(err)) {
        notSaved(path_ + " " + what + " (" + reason + "); moved it to " + to + " but cannot start a fresh store (" + err + ")");
        return false;
    }
    note(path_ + " " + what + " (" + reason + "); moved it to " + to + " and started a fresh store");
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
        if (!replaceDamaged(failure, "became damaged while in use")) return;
        pending_ = values_;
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
    problem_ = "could not save to " + path_ + " (" + failure + ")";
}

}  // namespace eng
