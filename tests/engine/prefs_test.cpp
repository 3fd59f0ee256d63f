/*
 * Exercises the preference store against real SQLite files in a temporary folder. A test typically
 * fills a store, commits and closes it, then harms, locks or edits the file through raw bytes or a
 * separate SQLite connection, and opens it again to see which values, log lines and moved files
 * result. Child processes stand in for a killed game and for a user without write access. Commit
 * and close come before any outside edit, since open stores may still hold data in the write-ahead
 * log.
 */
#include "engine/log.h"
#include "engine/prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/reliability/read_only.h"

namespace {

namespace fs = std::filesystem;
using eng::Log;
using eng::PrefStore;
using eng::PrefValue;
using Values = std::map<std::string, PrefValue>;

// A file that cannot be opened gives an empty string, not an error, so callers that need content
// must check for it.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the file is flushed and closed by the time the function returns.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs one SQL statement on the file through a connection of its own; returns the first column of the first row.
std::string sql(const std::string& path, const std::string& statement) {
    // Failures come back as text too. A statement without rows gives an empty string, so comparing
    // the result with "" is also the check that it succeeded.
    sqlite3* db = nullptr;
    std::string out = "open failed";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        out = "prepare failed";
        if (sqlite3_prepare_v2(db, statement.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            const int rc = sqlite3_step(st);
            out = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                  : rc == SQLITE_DONE ? ""
                                      : sqlite3_errmsg(db);
        }
        // Finalizing comes after the result was copied into `out`, because SQLite frees the column
        // text with the statement.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// Swaps the first two entries of the cell pointer array of the prefs table's leaf page: every row stays whole,
// but two of them are out of key order (what a torn or misdirected page write can leave).
void swapFirstTwoRows(const std::string& path) {
    // SQLite numbers pages from 1, so page n starts at (n - 1) times the page size. The page size
    // is stored big-endian at offset 16 of the file: the bytes 10 00 in hex mean 4096.
    const int root = std::stoi(sql(path, "SELECT rootpage FROM sqlite_schema WHERE name = 'prefs'"));
    std::string bytes = readBytes(path);
    const size_t pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    const size_t page = (root - 1) * pageSize;
    // 0x0a marks an index leaf, the page type SQLite uses for a WITHOUT ROWID table that fits on
    // one page. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(bytes.at(page), '\x0a') << "the prefs table should be one leaf page";
    // A leaf page's header is 8 bytes and each cell pointer 2, so bytes 8 and 9 trade places with
    // 10 and 11.
    std::swap_ranges(bytes.begin() + page + 8, bytes.begin() + page + 10, bytes.begin() + page + 10);
    writeBytes(path, bytes);
}

// Replaces the first `from` in the file with `to` (same length).
void patch(const std::string& path, const std::string& from, const std::string& to) {
    std::string bytes = readBytes(path);
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    // As many bytes are overwritten as `to` has, so the file keeps its size and nothing after the
    // spot shifts.
    bytes.replace(at, to.size(), to);
    writeBytes(path, bytes);
}

// Gives the permission bits alone, or 0 when the file cannot be examined, which no expected mode
// here equals.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Each test works in a new folder of its own, and `path` names a database that does not exist
// until a store or a statement creates it.
class PrefTest : public ::testing::Test {
public:  // the damage cases below build their files through the fixture
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "prefs-test-XXXXXX").string();
        // mkdtemp replaces the X's in place, so the string itself holds the folder's name
        // afterwards.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        path = dir + "/prefs.db";
    }
    void TearDown() override { fs::remove_all(dir); }

    // A valid store holding `values`, closed again.
    void makeStore(const Values& values) {
        // The store closes when the function ends, so the caller may change the file's bytes
        // directly.
        PrefStore s(path);
        for (const auto& [k, v] : values) {
            if (const int* i = std::get_if<int>(&v)) s.setInt(k, *i);
            else s.setString(k, std::get<std::string>(v));
        }
        s.commit();
    }

    std::string dir, path;
    Log log;
};

TEST_F(PrefTest, AbsentKeysAndOtherTypesReadAsEmpty) {
    // An empty path means a store in memory only. Both kinds must answer alike: reading a key as
    // the wrong type gives 0 or an empty string, just as a missing key does.
    for (const std::string& p : {std::string(), path}) {
        SCOPED_TRACE(p.empty() ? "memory" : "file");
        PrefStore s(p, &log);
        EXPECT_EQ(s.getInt("missing"), 0);
        EXPECT_EQ(s.getString("missing"), "");
        s.setString("name", "Ana");
        s.setInt("laps", 3);
        EXPECT_EQ(s.getInt("name"), 0);
        EXPECT_EQ(s.getString("laps"), "");
        EXPECT_EQ(s.getString("name"), "Ana");
        EXPECT_TRUE(s.dirty());
        s.commit();
        EXPECT_FALSE(s.dirty());
    }
    EXPECT_TRUE(log.pending().empty());
    // The single entry is the database of the second round; its write-ahead log is gone once the
    // store has closed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "memory store wrote a file";
}

TEST_F(PrefTest, ValuesSurviveAReopen) {
    // The length is given because the string would otherwise end at the zero byte and lose the b.
    const std::string withNul("a\0b", 3);
    const Values expected = {
        {"min", INT_MIN}, {"max", INT_MAX}, {"zero", 0}, {"neg", -1},
        {"empty", std::string()}, {"utf8", std::string("Rutsche \xc3\xbc\xe2\x9c\x93")},
        {"nul", withNul}, {"long", std::string(20000, 'x')},
        {"becomes string", std::string("now text")}, {"becomes int", 42},
    };
    {
        PrefStore s(path, &log);
        // Three keys start out with another type or value, so the second commit has to replace
        // rows and not just add them.
        s.setInt("becomes string", 7);
        s.setString("becomes int", "was text");
        s.setInt("max", 1);
        s.commit();
        makeStore({});  // a second store on the same file in between must not disturb anything
        for (const auto& [k, v] : expected) {
            if (const int* i = std::get_if<int>(&v)) s.setInt(k, *i);
            else s.setString(k, std::get<std::string>(v));
        }
        s.commit();
        EXPECT_FALSE(s.dirty());
    }
    // The first store is closed by now, so these values can only come from the file.
    PrefStore again(path, &log);
    EXPECT_EQ(again.all(), expected);
    EXPECT_EQ(again.getString("nul"), withNul);
    EXPECT_EQ(again.movedAside(), "");
    EXPECT_TRUE(log.pending().empty());
}

// SIGKILL gives the child no chance to run destructors, so what the parent finds is what commit()
// alone had put on disk: 1200, not 9999, and no "unsaved" key.
TEST_F(PrefTest, KillRightAfterCommitLosesOnlyUncommittedChanges) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PrefStore s(path);
        s.setInt("score", 1200);
        s.setString("slide", "Kamikaze");
        s.commit();
        s.setInt("score", 9999);       // changed and
        s.setInt("unsaved", 5);        // added after the last commit
        std::raise(SIGKILL);
        // Keeps the child from running on into the rest of the test should the signal not end it.
        std::_Exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An ordinary exit would mean the child was not killed after its commit, and the checks below
    // would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    {
        PrefStore s(path, &log);
        EXPECT_EQ(s.all(), (Values{{"score", 1200}, {"slide", std::string("Kamikaze")}}));
        EXPECT_EQ(s.movedAside(), "");
        EXPECT_TRUE(log.pending().empty());
    }
    EXPECT_EQ(sql(path, "PRAGMA integrity_check"), "ok");
}

// One way to spoil a file. `make` receives the fixture, so it can use its path and makeStore().
struct DamageCase {
    const char* name;
    std::function<void(PrefTest&)> make;
};
// GoogleTest finds this overload by the argument's type and prints the name instead of the
// object's raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class PrefDamageTest : public PrefTest, public ::testing::WithParamInterface<DamageCase> {};

// Whatever the damage, the outcome must be the same: the old file is kept byte for byte under a
// new name, one log line names both places, and an empty store takes over that can be saved and
// reopened without further complaint.
TEST_P(PrefDamageTest, DamagedFileIsMovedAsideAndPlayGoesOn) {
    GetParam().make(*this);
    // Read before the store opens, since opening it moves the file away.
    const std::string before = readBytes(path);
    ASSERT_FALSE(before.empty());
    {
        PrefStore s(path, &log);
        const std::string aside = path + ".damaged-1";
        EXPECT_EQ(s.movedAside(), aside);
        EXPECT_EQ(readBytes(aside), before);
        const auto lines = log.take();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("Preferences: " + path + " ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("moved it to " + aside + " and started a fresh store"), std::string::npos) << lines[0];
        EXPECT_TRUE(s.all().empty());
        s.setInt("laps", 2);
        s.commit();
    }
    PrefStore fresh(path, &log);
    EXPECT_EQ(fresh.all(), (Values{{"laps", 2}}));
    EXPECT_EQ(fresh.movedAside(), "");
    EXPECT_TRUE(log.pending().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pref, PrefDamageTest,
    ::testing::Values(
        DamageCase{"Garbage", [](PrefTest& t) { writeBytes(t.path, std::string(5000, '\x5a') + "not a database"); }},
        DamageCase{"Truncated",
                   [](PrefTest& t) {
                       // 400 values of 100 bytes make at least 40,000 bytes, so the file spans
                       // many pages and cutting it in half loses whole ones.
                       Values many;
                       for (int i = 0; i < 400; ++i) many["key" + std::to_string(i)] = std::string(100, 'a' + i % 26);
                       t.makeStore(many);
                       const auto size = fs::file_size(t.path);
                       ASSERT_GT(size, 16384u);
                       fs::resize_file(t.path, size / 2);
                   }},
        DamageCase{"ForeignDatabase",
                   [](PrefTest& t) { EXPECT_EQ(sql(t.path, "CREATE TABLE scores(name TEXT, points INTEGER)"), ""); }},
        DamageCase{"NewerFormat",
                   [](PrefTest& t) {
                       // The store writes version 2, so 7 stands for a format it does not know.
                       t.makeStore({{"a", 1}});
                       EXPECT_EQ(sql(t.path, "PRAGMA user_version=7"), "");
                   }},
        DamageCase{"RowsOutOfKeyOrder",   // passes SQLite's quick check; a later write of a key would not replace it
                   [](PrefTest& t) {
                       // Four short rows fit on one leaf page, as swapFirstTwoRows() needs.
                       t.makeStore({{"Char1", 1}, {"Tube1", 1}, {"coinscore", 900}, {"level", 3}});
                       swapFirstTwoRows(t.path);
                       EXPECT_EQ(sql(t.path, "PRAGMA quick_check"), "ok");
                   }},
        DamageCase{"ByteDamageInsideAKey",   // a sound file to every check of SQLite's own
                   [](PrefTest& t) {
                       t.makeStore({{"PolicyAccepted", 1}, {"coinscore", 900}});
                       // The last letter becomes a zero byte. The length of 14 is passed so that
                       // the zero is part of the string and the key keeps its size.
                       patch(t.path, "PolicyAccepted", std::string("PolicyAccepte\0", 14));
                       EXPECT_EQ(sql(t.path, "PRAGMA integrity_check"), "ok");
                   }},
        DamageCase{"ValueChangedBehindItsChecksum",
                   [](PrefTest& t) {
                       t.makeStore({{"coinscore", 900}, {"name", std::string("Ana")}});
                       // A plain UPDATE changes the text but not the stored checksum, so SQLite
                       // sees a healthy row and only the store can tell.
                       EXPECT_EQ(sql(t.path, "UPDATE prefs SET svalue = 'Bob' WHERE key = 'name'"), "");
                   }},
        DamageCase{"WrongSchema",
                   [](PrefTest& t) {
                       t.makeStore({{"a", 1}});
                       // Dropping the table leaves the application id and version in the file's
                       // header as they were, so the differing columns are what gives this file
                       // away.
                       EXPECT_EQ(sql(t.path, "DROP TABLE prefs"), "");
                       EXPECT_EQ(sql(t.path, "CREATE TABLE prefs(key TEXT, value BLOB)"), "");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefTest, FileOfTheFirstFormatIsUpgradedWithItsValues) {
    // Builds the older layout by hand, without checksums. Type 0 keeps its value in ivalue and
    // type 1 in svalue, with the other column null.
    EXPECT_EQ(sql(path, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL CHECK(type IN (0, 1)),"
                        " ivalue INTEGER, svalue TEXT) WITHOUT ROWID"), "");
    EXPECT_EQ(sql(path, "INSERT INTO prefs VALUES('coinscore', 0, 1500, NULL), ('isVolume', 1, NULL, 'off')"), "");
    EXPECT_EQ(sql(path, "PRAGMA application_id=1399876688"), "");
    EXPECT_EQ(sql(path, "PRAGMA user_version=1"), "");
    const Values expected{{"coinscore", 1500}, {"isVolume", std::string("off")}};
    // The store is a temporary that upgrades the file and closes at the end of the statement, so
    // the version read next is what it left on disk.
    EXPECT_EQ(PrefStore(path, &log).all(), expected);
    EXPECT_EQ(sql(path, "PRAGMA user_version"), "2");
    PrefStore again(path, &log);
    EXPECT_EQ(again.all(), expected);
    EXPECT_EQ(again.movedAside(), "");
    EXPECT_TRUE(log.pending().empty()) << log.pending()[0];
    // the upgraded rows carry checksums like any other
    EXPECT_EQ(sql(path, "UPDATE prefs SET ivalue = 99999 WHERE key = 'coinscore'"), "");
    // The changed number no longer fits its checksum, so this file is set aside where the same
    // edit in the old format had nothing to contradict it.
    EXPECT_NE(PrefStore(path, &log).movedAside(), "");
}

// The limits are inclusive: a text of exactly kMaxTextBytes is taken and one byte more is refused.
// Each refusal returns false and writes one log line, hence two.
TEST_F(PrefTest, KeysAndTextsHaveASizeLimit) {
    PrefStore s(path, &log);
    EXPECT_TRUE(s.setString("name", std::string(PrefStore::kMaxTextBytes, 'x')));
    EXPECT_FALSE(s.setString("name", std::string(PrefStore::kMaxTextBytes + 1, 'y')));
    EXPECT_FALSE(s.setInt(std::string(PrefStore::kMaxKeyBytes + 1, 'k'), 1));
    EXPECT_EQ(s.getString("name"), std::string(PrefStore::kMaxTextBytes, 'x')) << "a refused write changes nothing";
    EXPECT_EQ(log.take().size(), 2u);
    s.commit();
    // a longer text in the file than the store would write is damage
    EXPECT_EQ(sql(path, "UPDATE prefs SET svalue = svalue || 'x' WHERE key = 'name'"), "");
    EXPECT_NE(PrefStore(path, &log).movedAside(), "");
}

// A folder the game may read but not write (a read-only medium, a full disk, a copied-in save): the saved
// progress is shown, nothing is written, and the store says why, once. Also with a write-ahead log that a
// kill left behind, whose commits must be seen.
TEST_F(PrefTest, ReadOnlyFolderShowsTheSavedProgressAndSavesNothing) {
    for (bool afterKill : {false, true}) {
        SCOPED_TRACE(afterKill ? "after a kill" : "after a clean close");
        // The round before left the folder read-only, and it could not be emptied in that state.
        reliability::writable(dir);
        fs::remove_all(dir);
        fs::create_directory(dir);
        makeStore({{"coinscore", 1200}, {"PolicyAccepted", 1}});
        if (afterKill) {
            const pid_t child = ::fork();
            if (child == 0) {
                PrefStore s(path);
                s.setInt("Tube3", 1);
                s.commit();
                // Dying here skips the store's close, which would have emptied the log into the
                // main file. Tube3 is then to be found in the write-ahead log only.
                std::raise(SIGKILL);
            }
            ::waitpid(child, nullptr, 0);
            ASSERT_GT(fs::file_size(path + "-wal"), 0u);
        }
        // Taken before the reader runs, to show at the end that it left the main file alone.
        const std::string before = readBytes(path);
        reliability::makeReadOnly(dir);
        int fds[2];
        // The reader runs in a child process, whose failed expectations would not reach this one,
        // so it sends its findings back as one line of text.
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            std::string report = "cannot drop root";
            // Root may write whatever the permission bits say, so the child has to give up that
            // right first. If it can't, the report stays "cannot drop root" and the comparison
            // below fails.
            if (reliability::becomeReader()) {
                Log childLog;
                PrefStore s(path, &childLog);
                s.setInt("coinscore", 1);
                s.commit();
                // A second commit must not add a second log line.
                s.commit();
                report = std::to_string(s.all().size()) + " " + std::to_string(s.getInt("PolicyAccepted")) + " " +
                         std::to_string(s.getInt("Tube3")) + " " + std::to_string(s.dirty()) + " " +
                         std::to_string(childLog.pending().size()) + " " + std::to_string(!s.problem().empty()) + " " +
                         (childLog.pending().empty() ? "" : childLog.pending()[0]);
            }
            (void)!::write(fds[1], report.data(), report.size());
            // Ends the child without going back into the test framework, which would otherwise
            // carry on as a second copy of the test run.
            std::_Exit(0);
        }
        ::close(fds[1]);
        std::string report;
        char buf[4096];
        // Reading ends when no writer is left. The parent has to close its own writing end first,
        // or this loop would wait forever.
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, size_t(n));
        ::close(fds[0]);
        ::waitpid(child, nullptr, 0);
        // keys, PolicyAccepted, Tube3, dirty, log lines, problem, the line
        const std::string expect = afterKill ? "3 1 1 1 1 1 " : "2 1 0 1 1 1 ";
        EXPECT_EQ(report.substr(0, expect.size()), expect) << report;
        EXPECT_NE(report.find("showing its saved progress; progress will not be saved"), std::string::npos) << report;
        EXPECT_EQ(readBytes(path), before);
    }
    // Gives the write permission back so that TearDown can delete the folder.
    reliability::writable(dir);
}

// The number 1 is already taken, so the next free one is used and both damaged files keep their
// content.
TEST_F(PrefTest, MovingAsideNeverReplacesAnEarlierDamagedFile) {
    writeBytes(path + ".damaged-1", "first");
    writeBytes(path, "second");
    PrefStore s(path, &log);
    EXPECT_EQ(s.movedAside(), path + ".damaged-2");
    EXPECT_EQ(readBytes(path + ".damaged-1"), "first");
    EXPECT_EQ(readBytes(path + ".damaged-2"), "second");
}

TEST_F(PrefTest, DamageFoundWhileRunningKeepsEveryValue) {
    Values values;
    // 300 texts of 200 bytes come to 60,000 bytes, so most of the data lies beyond the first 4096
    // bytes that are spared below.
    for (int i = 0; i < 300; ++i) values["key" + std::to_string(i)] = std::string(200, 'a' + i % 26);
    makeStore(values);
    PrefStore s(path, &log);
    // Garbage over every page but the header page, then a write from another connection so that the
    // store drops its page cache and its next commit has to read the damaged pages.
    {
        // Opening for both reading and writing keeps the existing content; for writing alone the
        // stream would empty the file.
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(4096);
        f << std::string(fs::file_size(path) - 4096, 'Z');
    }
    ASSERT_EQ(sql(path, "PRAGMA user_version=1"), "");

    s.setInt("after", 1);
    // The rows on disk are unreadable by now, so this commit has to move the file aside and write
    // all values it holds in memory, the new key included, to a fresh one.
    s.commit();
    EXPECT_FALSE(s.dirty());
    EXPECT_EQ(s.movedAside(), path + ".damaged-1");
    EXPECT_TRUE(fs::exists(path + ".damaged-1-wal")) << "the write-ahead log must travel with its file";
    const auto lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("became damaged"), std::string::npos) << lines[0];
    values["after"] = 1;
    EXPECT_EQ(PrefStore(path).all(), values);
}

// The folders do not exist yet, so the store has to create them and sets their modes too. The
// write-ahead log is checked as well because it contains saved values.
TEST_F(PrefTest, FileIsPrivateToTheUser) {
    const std::string nested = dir + "/a/b/prefs.db";
    PrefStore s(nested, &log);
    s.setInt("x", 1);
    s.commit();
    EXPECT_EQ(modeOf(dir + "/a"), 0700u);
    EXPECT_EQ(modeOf(dir + "/a/b"), 0700u);
    EXPECT_EQ(modeOf(nested), 0600u);
    EXPECT_EQ(modeOf(nested + "-wal"), 0600u);
    EXPECT_TRUE(log.pending().empty());
}

TEST_F(PrefTest, UnusableFolderMeansMemoryOnlyWithOneLogLine) {
    writeBytes(dir + "/file", "");  // a file where the folder should be: fails even for root
    // No database can be made below a plain file, so the store keeps its values in memory: they
    // can be read back, but stay dirty through both commits.
    PrefStore s(dir + "/file/prefs.db", &log);
    s.setInt("laps", 3);
    s.commit();
    s.commit();
    EXPECT_EQ(s.getInt("laps"), 3);
    EXPECT_TRUE(s.dirty()) << "unsaved changes must not look saved";
    const auto lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("will not be saved"), std::string::npos) << lines[0];
}

TEST_F(PrefTest, FailedCommitKeepsChangesAndLogsOnce) {
    PrefStore s(path, &log);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // Takes SQLite's write lock at once, so the store can still read but each commit fails until
    // the rollback.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    s.setInt("laps", 4);
    s.commit();
    s.setString("name", "Bo");
    s.commit();
    // Neither failed commit may drop its change, and the second must not repeat the log line.
    EXPECT_TRUE(s.dirty());
    auto lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("could not save"), std::string::npos) << lines[0];

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // One commit now saves the changes of both failed ones, and the recovery is logged once.
    s.commit();
    EXPECT_FALSE(s.dirty());
    lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("works again"), std::string::npos) << lines[0];
    EXPECT_EQ(PrefStore(path).all(), (Values{{"laps", 4}, {"name", std::string("Bo")}}));
}

}  // namespace
