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

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs one SQL statement on the file through a connection of its own; returns the first column of the first row.
std::string sql(const std::string& path, const std::string& statement) {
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
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// Swaps the first two entries of the cell pointer array of the prefs table's leaf page: every row stays whole,
// but two of them are out of key order (what a torn or misdirected page write can leave).
void swapFirstTwoRows(const std::string& path) {
    const int root = std::stoi(sql(path, "SELECT rootpage FROM sqlite_schema WHERE name = 'prefs'"));
    std::string bytes = readBytes(path);
    const size_t pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    const size_t page = (root - 1) * pageSize;
    ASSERT_EQ(bytes.at(page), '\x0a') << "the prefs table should be one leaf page";
    std::swap_ranges(bytes.begin() + page + 8, bytes.begin() + page + 10, bytes.begin() + page + 10);
    writeBytes(path, bytes);
}

// Replaces the first `from` in the file with `to` (same length).
void patch(const std::string& path, const std::string& from, const std::string& to) {
    std::string bytes = readBytes(path);
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, to.size(), to);
    writeBytes(path, bytes);
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

class PrefTest : public ::testing::Test {
public:  // the damage cases below build their files through the fixture
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "prefs-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        path = dir + "/prefs.db";
    }
    void TearDown() override { fs::remove_all(dir); }

    // A valid store holding `values`, closed again.
    void makeStore(const Values& values) {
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
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "memory store wrote a file";
}

TEST_F(PrefTest, ValuesSurviveAReopen) {
    const std::string withNul("a\0b", 3);
    const Values expected = {
        {"min", INT_MIN}, {"max", INT_MAX}, {"zero", 0}, {"neg", -1},
        {"empty", std::string()}, {"utf8", std::string("Rutsche \xc3\xbc\xe2\x9c\x93")},
        {"nul", withNul}, {"long", std::string(20000, 'x')},
        {"becomes string", std::string("now text")}, {"becomes int", 42},
    };
    {
        PrefStore s(path, &log);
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
    PrefStore again(path, &log);
    EXPECT_EQ(again.all(), expected);
    EXPECT_EQ(again.getString("nul"), withNul);
    EXPECT_EQ(again.movedAside(), "");
    EXPECT_TRUE(log.pending().empty());
}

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
        std::_Exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    {
        PrefStore s(path, &log);
        EXPECT_EQ(s.all(), (Values{{"score", 1200}, {"slide", std::string("Kamikaze")}}));
        EXPECT_EQ(s.movedAside(), "");
        EXPECT_TRUE(log.pending().empty());
    }
    EXPECT_EQ(sql(path, "PRAGMA integrity_check"), "ok");
}

struct DamageCase {
    const char* name;
    std::function<void(PrefTest&)> make;
    Values kept;                       // the values that go on in the fresh store
    std::vector<std::string> reset;    // the keys the player is told were reset
    bool partial = false;              // a cut file: some of its values come back, each as it was
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class PrefDamageTest : public PrefTest, public ::testing::WithParamInterface<DamageCase> {};

// Damage costs only what is damaged: the file is kept aside, every value whose row is whole goes on in a
// fresh store, and the damaged keys are reset and named.
TEST_P(PrefDamageTest, DamagedFileIsMovedAsideAndItsWholeValuesGoOn) {
    const DamageCase& c = GetParam();
    c.make(*this);
    const std::string before = readBytes(path);
    ASSERT_FALSE(before.empty());
    Values kept;
    {
        PrefStore s(path, &log);
        const std::string aside = path + ".damaged-1";
        EXPECT_EQ(s.movedAside(), aside);
        EXPECT_EQ(readBytes(aside), before);
        const auto lines = log.take();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("Preferences: " + path + " ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("moved it to " + aside + " and started a fresh store"), std::string::npos) << lines[0];
        kept = s.all();
        if (c.partial) {
            for (const auto& [k, v] : kept) EXPECT_EQ(v, PrefValue(std::string(100, 'a' + std::stoi(k.substr(3)) % 26))) << k;
            EXPECT_NE(s.loss().kind, eng::SaveLoss::None);
        } else {
            EXPECT_EQ(kept, c.kept);
            EXPECT_EQ(s.loss().keys, c.reset);
            EXPECT_EQ(s.loss().kind, c.kept.empty() ? eng::SaveLoss::Fresh : c.reset.empty() ? eng::SaveLoss::None : eng::SaveLoss::Reset);
        }
        EXPECT_EQ(s.loss().keptAs, aside);
        EXPECT_EQ(s.problem(), "");
        s.setInt("laps", 2);
        s.commit();
    }
    PrefStore fresh(path, &log);
    kept["laps"] = 2;
    EXPECT_EQ(fresh.all(), kept);
    EXPECT_EQ(fresh.movedAside(), "");
    EXPECT_EQ(fresh.loss().kind, eng::SaveLoss::None);
    EXPECT_TRUE(log.pending().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pref, PrefDamageTest,
    ::testing::Values(
        DamageCase{"Garbage", [](PrefTest& t) { writeBytes(t.path, std::string(5000, '\x5a') + "not a database"); }, {}, {}},
        DamageCase{"Truncated",
                   [](PrefTest& t) {
                       Values many;
                       for (int i = 0; i < 400; ++i) many["key" + std::to_string(i)] = std::string(100, 'a' + i % 26);
                       t.makeStore(many);
                       const auto size = fs::file_size(t.path);
                       ASSERT_GT(size, 16384u);
                       fs::resize_file(t.path, size / 2);
                   },
                   {}, {}, true},
        DamageCase{"ForeignDatabase",
                   [](PrefTest& t) { EXPECT_EQ(sql(t.path, "CREATE TABLE scores(name TEXT, points INTEGER)"), ""); }, {}, {}},
        DamageCase{"RowsOutOfKeyOrder",   // passes SQLite's quick check; a later write of a key would not replace it
                   [](PrefTest& t) {
                       t.makeStore({{"Char1", 1}, {"Tube1", 1}, {"coinscore", 900}, {"level", 3}});
                       swapFirstTwoRows(t.path);
                       EXPECT_EQ(sql(t.path, "PRAGMA quick_check"), "ok");
                   },
                   {{"Char1", 1}, {"Tube1", 1}, {"coinscore", 900}, {"level", 3}}, {}},
        DamageCase{"ByteDamageInsideAKey",   // a sound file to every check of SQLite's own
                   [](PrefTest& t) {
                       t.makeStore({{"PolicyAccepted", 1}, {"coinscore", 900}});
                       patch(t.path, "PolicyAccepted", std::string("PolicyAccepte\0", 14));
                       EXPECT_EQ(sql(t.path, "PRAGMA integrity_check"), "ok");
                   },
                   {{"coinscore", 900}}, {std::string("PolicyAccepte\0", 14)}},
        DamageCase{"ValueChangedBehindItsChecksum",
                   [](PrefTest& t) {
                       t.makeStore({{"coinscore", 900}, {"name", std::string("Ana")}, {"Tube3", 1}});
                       EXPECT_EQ(sql(t.path, "UPDATE prefs SET svalue = 'Bob' WHERE key = 'name'"), "");
                       EXPECT_EQ(sql(t.path, "UPDATE prefs SET ivalue = 5000000000 WHERE key = 'Tube3'"), "");
                   },
                   {{"coinscore", 900}}, {"Tube3", "name"}},
        DamageCase{"WrongSchema",
                   [](PrefTest& t) {
                       t.makeStore({{"a", 1}});
                       EXPECT_EQ(sql(t.path, "DROP TABLE prefs"), "");
                       EXPECT_EQ(sql(t.path, "CREATE TABLE prefs(key TEXT, value BLOB)"), "");
                   },
                   {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A save written by a newer version of the game is not ours to change: the file stays as it is (no -wal or
// -shm beside it either), play goes on from memory, and the store says why nothing is saved.
TEST_F(PrefTest, SaveOfANewerVersionIsLeftUntouched) {
    makeStore({{"coinscore", 4287}});
    EXPECT_EQ(sql(path, "PRAGMA user_version=3"), "");
    const std::string before = readBytes(path);
    {
        PrefStore s(path, &log);
        EXPECT_TRUE(s.all().empty());
        EXPECT_NE(s.problem().find("saved by a newer version of the game (format 3)"), std::string::npos) << s.problem();
        EXPECT_EQ(s.failures(), 1);
        EXPECT_EQ(s.movedAside(), "");
        s.setInt("coinscore", 10);
        s.commit();
        EXPECT_TRUE(s.dirty()) << "a change that cannot be saved must not look saved";
        EXPECT_EQ(s.getInt("coinscore"), 10);
    }
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "files were added beside it";
    EXPECT_EQ(log.take().size(), 1u);
}

// Bytes 18 (the write version) and 47 (the schema format's low byte) of the header: each bit flipped either
// leaves a save that works or is damage, moved aside with every value kept. Never a save shown but not written.
TEST_F(PrefTest, HeaderBytesThatStopWritingAreDamageWithTheValuesKept) {
    const Values saved{{"coinscore", 4287}, {"levelcomplete", 6}, {"name", std::string("Ana")}};
    for (int byte : {18, 47}) {
        for (int bit = 0; bit < 8; ++bit) {
            SCOPED_TRACE("byte " + std::to_string(byte) + " bit " + std::to_string(bit));
            fs::remove_all(dir);
            fs::create_directory(dir);
            makeStore(saved);
            std::string bytes = readBytes(path);
            bytes[byte] = char(bytes[byte] ^ (1 << bit));
            writeBytes(path, bytes);
            {
                PrefStore s(path, &log);
                EXPECT_EQ(s.all(), saved);
                EXPECT_EQ(s.problem(), "");
                s.setInt("laps", 1);
                s.commit();
                EXPECT_FALSE(s.dirty());
            }
            PrefStore again(path, &log);
            Values expected = saved;
            expected["laps"] = 1;
            EXPECT_EQ(again.all(), expected);
            EXPECT_EQ(again.problem(), "");
            log.take();
        }
    }
}

// The write-ahead log after a kill. A log that applies whole loses nothing; one that is damaged in the middle,
// cut, deleted, or another save's is kept aside with a line and the player is told, and what the last
// checkpoint put into the main file is never lost.
TEST_F(PrefTest, WriteAheadLogThatWillNotApplyWholeIsKeptAsideAndTold) {
    // A store killed after 12 commits since its checkpoint; each commit is one page of the log.
    auto killed = [](const std::string& file, const std::string& key, bool checkpointLast) {
        const pid_t child = ::fork();
        if (child == 0) {
            PrefStore s(file);
            s.setInt(key, 100);
            s.checkpoint();
            for (int i = 1; i <= 12; ++i) {
                s.setInt(key, 100 + i);
                s.commit();
            }
            if (checkpointLast) s.checkpoint();
            std::raise(SIGKILL);
        }
        ::waitpid(child, nullptr, 0);
    };
    struct Case {
        const char* name;
        bool checkpointLast;
        std::function<void(const std::string& wal, const std::string& dir)> change;
        bool told;      // the log is kept aside and the player told
        int atLeast;    // the coins the store must still hold
    };
    const size_t frame = 24 + 4096;
    const Case cases[] = {
        {"whole", false, [](const std::string&, const std::string&) {}, false, 112},
        {"deleted after a checkpoint", true, [](const std::string& wal, const std::string&) { fs::remove(wal); }, false, 112},
        {"a byte changed in the middle", false,
         [&](const std::string& wal, const std::string&) {
             std::string b = readBytes(wal);
             ASSERT_GE(b.size(), 32 + 12 * frame);
             b[32 + 5 * frame + 24 + 100] ^= 0x10;
             writeBytes(wal, b);
         },
         true, 100},
        {"cut", false, [&](const std::string& wal, const std::string&) { fs::resize_file(wal, 32 + 6 * frame + 1000); }, true, 100},
        {"deleted", false, [](const std::string& wal, const std::string&) { fs::remove(wal); }, true, 100},
        {"another save's", false,
         [&](const std::string& wal, const std::string& d) {
             const std::string other = d + "/other.db";
             killed(other, "other", false);
             fs::copy_file(other + "-wal", wal, fs::copy_options::overwrite_existing);
         },
         true, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reliability::writable(dir);
        fs::remove_all(dir);
        fs::create_directory(dir);
        killed(path, "coinscore", c.checkpointLast);
        ASSERT_TRUE(fs::exists(path + "-shm"));
        c.change(path + "-wal", dir);
        const std::string wal = fs::exists(path + "-wal") ? readBytes(path + "-wal") : "";
        PrefStore s(path, &log);
        const auto lines = log.take();
        EXPECT_GE(s.getInt("coinscore"), c.atLeast);
        EXPECT_LE(s.getInt("coinscore"), 112);
        EXPECT_EQ(s.getInt("other"), 0) << "another save's changes replayed into this one";
        EXPECT_EQ(s.problem(), "");
        if (!c.told) {
            EXPECT_EQ(s.getInt("coinscore"), 112);
            EXPECT_EQ(s.loss().kind, eng::SaveLoss::None);
            EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines[0]);
            continue;
        }
        EXPECT_EQ(s.loss().kind, eng::SaveLoss::Journal);
        EXPECT_EQ(s.loss().keptAs, path + ".damaged-1");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("write-ahead log"), std::string::npos) << lines[0];
        if (!wal.empty()) {
            EXPECT_EQ(readBytes(path + ".damaged-1-wal"), wal);
        }
        // the save goes on: a change made now is there at the next launch, and nothing more is told
        s.setInt("coinscore", 500);
        s.commit();
        PrefStore again(path, &log);
        EXPECT_EQ(again.getInt("coinscore"), 500);
        EXPECT_EQ(again.loss().kind, eng::SaveLoss::None);
    }
}

// The save and its sidecar files are used only as regular files of the data folder: a FIFO does not hang the
// game, a link does not take its writes elsewhere. What is not a file is moved aside.
TEST_F(PrefTest, SaveFilesThatAreNotFilesAreMovedAside) {
    struct Case {
        const char* name;
        std::string file;   // "" the save, else its sidecar's suffix
        std::function<void(const std::string& at, const std::string& outside)> make;
    };
    const Case cases[] = {
        {"the save a FIFO", "", [](const std::string& at, const std::string&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"the save a link to a device", "", [](const std::string& at, const std::string&) { fs::create_symlink("/dev/zero", at); }},
        {"the save a link to a save elsewhere", "", [](const std::string& at, const std::string& outside) {
             {
                 PrefStore o(outside);
                 o.setInt("coinscore", 7);
             }
             fs::create_symlink(outside, at);
         }},
        {"its -wal a link", "-wal", [](const std::string& at, const std::string& outside) {
             writeBytes(outside, "");
             fs::create_symlink(outside, at);
         }},
        {"its -journal a FIFO", "-journal", [](const std::string& at, const std::string&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"its -shm a link", "-shm", [](const std::string& at, const std::string& outside) {
             writeBytes(outside, "");
             fs::create_symlink(outside, at);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir + "/elsewhere");
        const std::string outside = dir + "/elsewhere/prefs.db";
        if (!c.file.empty()) makeStore({{"coinscore", 900}});
        c.make(path + c.file, outside);
        const std::string outsideBefore = fs::exists(outside) ? readBytes(outside) : "";
        {
            PrefStore s(path, &log);
            const auto lines = log.take();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(", not a file"), std::string::npos) << lines[0];
            EXPECT_EQ(s.problem(), "");
            EXPECT_EQ(s.getInt("coinscore"), c.file.empty() ? 0 : 900);
            s.setInt("laps", 3);
            s.commit();
            EXPECT_FALSE(s.dirty());
        }
        EXPECT_TRUE(fs::is_symlink(path + c.file + ".damaged-1") || fs::is_fifo(path + c.file + ".damaged-1"));
        EXPECT_TRUE(fs::is_regular_file(path));
        EXPECT_EQ(PrefStore(path).getInt("laps"), 3);
        if (fs::exists(outside)) {
            EXPECT_EQ(readBytes(outside), outsideBefore) << "written through the link";
        }
        for (const char* s : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(fs::exists(outside + s)) << s;
    }
}

TEST_F(PrefTest, FileOfTheFirstFormatIsUpgradedWithItsValues) {
    EXPECT_EQ(sql(path, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL CHECK(type IN (0, 1)),"
                        " ivalue INTEGER, svalue TEXT) WITHOUT ROWID"), "");
    EXPECT_EQ(sql(path, "INSERT INTO prefs VALUES('coinscore', 0, 1500, NULL), ('isVolume', 1, NULL, 'off')"), "");
    EXPECT_EQ(sql(path, "PRAGMA application_id=1399876688"), "");
    EXPECT_EQ(sql(path, "PRAGMA user_version=1"), "");
    const Values expected{{"coinscore", 1500}, {"isVolume", std::string("off")}};
    EXPECT_EQ(PrefStore(path, &log).all(), expected);
    EXPECT_EQ(sql(path, "PRAGMA user_version"), "2");
    PrefStore again(path, &log);
    EXPECT_EQ(again.all(), expected);
    EXPECT_EQ(again.movedAside(), "");
    EXPECT_TRUE(log.pending().empty()) << log.pending()[0];
    // the upgraded rows carry checksums like any other
    EXPECT_EQ(sql(path, "UPDATE prefs SET ivalue = 99999 WHERE key = 'coinscore'"), "");
    EXPECT_NE(PrefStore(path, &log).movedAside(), "");
}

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
                std::raise(SIGKILL);
            }
            ::waitpid(child, nullptr, 0);
            ASSERT_GT(fs::file_size(path + "-wal"), 0u);
        }
        const std::string before = readBytes(path);
        reliability::makeReadOnly(dir);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            std::string report = "cannot drop root";
            if (reliability::becomeReader()) {
                Log childLog;
                PrefStore s(path, &childLog);
                s.setInt("coinscore", 1);
                s.commit();
                s.commit();
                report = std::to_string(s.all().size()) + " " + std::to_string(s.getInt("PolicyAccepted")) + " " +
                         std::to_string(s.getInt("Tube3")) + " " + std::to_string(s.dirty()) + " " +
                         std::to_string(childLog.pending().size()) + " " + std::to_string(!s.problem().empty()) + " " +
                         (childLog.pending().empty() ? "" : childLog.pending()[0]);
            }
            (void)!::write(fds[1], report.data(), report.size());
            std::_Exit(0);
        }
        ::close(fds[1]);
        std::string report;
        char buf[4096];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, size_t(n));
        ::close(fds[0]);
        ::waitpid(child, nullptr, 0);
        // keys, PolicyAccepted, Tube3, dirty, log lines, problem, the line
        const std::string expect = afterKill ? "3 1 1 1 1 1 " : "2 1 0 1 1 1 ";
        EXPECT_EQ(report.substr(0, expect.size()), expect) << report;
        EXPECT_NE(report.find("showing its saved progress; progress will not be saved"), std::string::npos) << report;
        EXPECT_EQ(readBytes(path), before);
    }
    reliability::writable(dir);
}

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
    for (int i = 0; i < 300; ++i) values["key" + std::to_string(i)] = std::string(200, 'a' + i % 26);
    makeStore(values);
    PrefStore s(path, &log);
    // Garbage over every page but the header page, then a write from another connection so that the
    // store drops its page cache and its next commit has to read the damaged pages.
    {
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(4096);
        f << std::string(fs::file_size(path) - 4096, 'Z');
    }
    ASSERT_EQ(sql(path, "PRAGMA user_version=1"), "");

    s.setInt("after", 1);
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
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    s.setInt("laps", 4);
    s.commit();
    s.setString("name", "Bo");
    s.commit();
    EXPECT_TRUE(s.dirty());
    auto lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("could not save"), std::string::npos) << lines[0];

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    s.commit();
    EXPECT_FALSE(s.dirty());
    lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("works again"), std::string::npos) << lines[0];
    EXPECT_EQ(PrefStore(path).all(), (Values{{"laps", 4}, {"name", std::string("Bo")}}));
}

// The browser's copy of the save reports each write it could not store; every stretch of such failures counts
// once (the notice shows once for it), and one that starts after a stored write counts again.
TEST_F(PrefTest, StorageThatStartsFailingAgainCountsAgain) {
    PrefStore s(path, &log);
    for (int stretch = 1; stretch <= 2; ++stretch) {
        s.setStorageProblem("the browser did not store the save (QuotaExceededError)");
        s.setStorageProblem("the browser did not store the save (QuotaExceededError)");
        EXPECT_EQ(s.failures(), stretch);
        EXPECT_NE(s.problem().find("QuotaExceededError"), std::string::npos);
        s.setStorageProblem("");
        EXPECT_EQ(s.problem(), "");
    }
    EXPECT_EQ(log.take().size(), 4u) << "one line when it fails, one when it works again";
}

}  // namespace
