// What the preference store's files share (prefs.cpp: the store; prefs_disk.cpp: the file, its sidecars and
// their headers on the disk; prefs_sqlite.cpp: opening, checking and reading the SQLite file).
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/prefs.h"

namespace eng::prefs_detail {

inline constexpr int kAppId = 0x53706c50;  // "SplP"
inline constexpr int kFormat = 2;            // 2: rows carry a checksum
inline constexpr int kFormatNoSums = 1;
inline constexpr int kBusyTimeoutMs = 100;  // a commit waits at most this long for another process's lock
inline constexpr int kTypeInt = 0;
inline constexpr int kTypeString = 1;

inline const char* const kSchema =
    "CREATE TABLE prefs("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL CHECK(type IN (0, 1)),"
    " ivalue INTEGER,"
    " svalue TEXT,"
    " sum INTEGER NOT NULL"
    ") WITHOUT ROWID";

// FNV-1a over the row as stored (sizes and integers as little-endian bytes): any changed, lost or added
// byte of the key or the value changes it.
sqlite3_int64 rowSum(const std::string& key, const PrefValue& value);

// SQLite files keep these next to the database; they belong to it and move with it.
inline const char* const kSidecars[] = {"-wal", "-shm", "-journal"};

bool exists(const std::string& p);
std::string errnoText(const std::string& what, int err);

// Creates an empty file with mode 0600 so that SQLite (which gives its -wal and -shm files the mode
// of the database) never leaves the preferences readable by others. An existing file is left alone.
bool createEmpty(const std::string& path, std::string& err);
// Renames `from` to `to` without ever replacing an existing `to`.
bool renameNoReplace(const std::string& from, const std::string& to, int& err);
// The first free `<path>.damaged-<N>`: no file of that name, nor any of its sidecars.
std::string freeAsideName(const std::string& path, int& n);
// Moves `path` (and its SQLite sidecar files) to the first free `<path>.damaged-<N>`.
// Returns the new name, or "" with `err` set.
std::string moveAside(const std::string& path, std::string& err);
// Copies the regular file `from` to a new file `to` (never replacing one), mode 0600, and syncs it.
bool copyFile(const std::string& from, const std::string& to, std::string& err);
// What a path is when it is not a regular file ("" when it is one, or when there is nothing there).
std::string notAFile(const std::string& path);
// Reads a whole regular file (not through a link, never blocking), up to `limit` bytes.
bool readSmallFile(const std::string& path, size_t limit, std::string& out);
std::uint32_t be32(const unsigned char* p);
// What the first 100 bytes of the file say. SQLite judges a file that is not SQLite at all; this catches the
// header fields that make SQLite refuse to write a file (or to read it) although its pages are sound.
struct Header {
    bool sqlite = false;            // 100 bytes of an SQLite file were read
    std::uint32_t appId = 0, userVersion = 0;
    std::string damage;             // "" when SQLite can read and write a file with this header
};

Header readHeader(const std::string& path);
struct JournalCheck {
    enum Kind { Fine, NotApplied, Foreign } kind = Fine;   // NotApplied: ours, but SQLite will not apply all of it
    std::string reason;
};

JournalCheck checkJournalFiles(const std::string& path, bool mainExists);

bool isDamage(int rc);
std::string sqlError(sqlite3* db);
// The outcome of opening and reading a file.
struct Opened {
    enum Kind { Ok, ReadOnly, Damaged, Foreign, Newer, Unavailable } kind = Ok;   // Foreign: sound, but not ours
    std::string reason;
    int format = kFormat;                                                  // as found in the file
    std::map<std::string, PrefValue> values;   // what was read; when Damaged, the values whose rows are whole
    std::vector<std::string> reset;            // when Damaged, the keys whose rows are not ("" for an unreadable one)
};

// Runs a statement that yields a single integer.
int queryInt(sqlite3* db, const char* sql, int& out);
int exec(sqlite3* db, const char* sql);
Opened fail(sqlite3* db, int rc, const std::string& what);
Opened outcome(Opened::Kind kind, const std::string& why);
Opened damaged(const std::string& why);
// A key as it may appear in a message: control characters and bytes above 0x7e escaped, shortened.
std::string shown(const std::string& key);
std::string headerPragmas(int format);
// Gives an empty database the preference schema.
int initialise(sqlite3* db);
// A format 1 file gets the checksum column, each row its checksum, in one transaction.
int upgrade(sqlite3* db, const std::map<std::string, PrefValue>& values);
// Checks the open file and reads every value from it. An empty database (a file we created but
// never got to fill) is given the schema first. Damage does not stop the reading: every row that is whole
// is kept, and the keys of the others are listed, so that damage costs only what is damaged.
Opened readAll(sqlite3* db);
// Reads what can be read of a file whose header stops SQLite: a copy in memory, its header mended, is read as
// any damaged file is. The file itself is not changed.
Opened salvageCopy(const std::string& path, const std::string& reason);
// The file's name with the folders above it resolved, so that SQLite, told not to follow links, refuses only a
// link in the file's own place (its -wal, -shm and journal names are made from this one).
std::string resolvedPath(const std::string& path);
// Opens an existing file, checks it and reads it. On Ok the connection is left in `db`, set up
// for committing; otherwise `db` is closed without writing anything into the file. With `readOnly`
// nothing is ever written (the connection is closed after reading, and Ok means the values were read).
// `immutable` reads the file as it stands, with no locks and no -shm file (for a folder that cannot take
// one); only right when no -wal file holds commits.
Opened openFile(const std::string& given, sqlite3*& db, bool readOnly = false, bool immutable = false);

}  // namespace eng::prefs_detail
