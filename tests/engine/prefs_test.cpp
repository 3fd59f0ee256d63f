/*
 * Exercises a key-value store of ints and strings kept in an SQLite file, or in memory when there
 * is no path. A set call changes the store at once and marks it dirty, and commit() carries the
 * changes to the file. The tests therefore commit first and then look through a second PrefStore
 * or through sql() to see what the file really holds. An empty movedAside() means the file was
 * accepted, a non-empty one that it was judged damaged. Tests that need a sudden death or fewer
 * rights fork a child process, so that the test process itself is untouched.
 */
#include "tests/engine/pref_fixture.h"

#include <csignal>
#include <sys/wait.h>

namespace {

using namespace pref_test;

TEST_F(PrefTest, AbsentKeysAndOtherTypesReadAsEmpty) {
    for (const std::string& p : {std::string(), path}) {
        SCOPED_TRACE(p.empty() ? "memory" : "file");
        PrefStore s(p, &log);
        EXPECT_EQ(s.getInt("missing"), 0);
        EXPECT_EQ(s.getString("missing"), "");
        s.setString("name", "Ana");
        s.setInt("laps", 3);
        // A key read through the getter of the other type counts as absent: there is no
        // conversion, so the int 3 does not read as "3".
        EXPECT_EQ(s.getInt("name"), 0);
        EXPECT_EQ(s.getString("laps"), "");
        EXPECT_EQ(s.getString("name"), "Ana");
        EXPECT_TRUE(s.dirty());
        s.commit();
        EXPECT_FALSE(s.dirty());
    }
    EXPECT_TRUE(log.pending().empty());
    // The one entry is the database of the second round. The store is closed by then, so a
    // leftover -wal or -shm file would also break the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "memory store wrote a file";
}

TEST_F(PrefTest, ValuesSurviveAReopen) {
    // The length is given because a string built from the bare literal would end at the NUL and
    // hold just "a".
    const std::string withNul("a\0b", 3);
    const Values expected = {
        {"min", INT_MIN}, {"max", INT_MAX}, {"zero", 0}, {"neg", -1},
        {"empty", std::string()}, {"utf8", std::string("Rutsche \xc3\xbc\xe2\x9c\x93")},
        {"nul", withNul}, {"long", std::string(20000, 'x')},
        {"becomes string", std::string("now text")}, {"becomes int", 42},
    };
    {
        PrefStore s(path, &log);
        // These keys are committed with the other type first, so the second commit has to change
        // the type of rows already in the file, and "max" has to replace its old value 1.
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
    // Comparing the whole map also catches a key that should not be there, which single reads
    // would miss.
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
        // SIGKILL cannot be caught, so neither the store's destructor nor SQLite's closing work
        // runs. What the parent finds is what commit() alone put on disk.
        std::raise(SIGKILL);
        std::_Exit(1);
    }
    int status = 0;
    // The parent opens the file after the child is gone, and the status shows that the child died
    // at the raise and not earlier by some other way.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    {
        PrefStore s(path, &log);
        // The score is 1200 and not 9999, and "unsaved" is absent: both later changes lived in the
        // dead process alone.
        EXPECT_EQ(s.all(), (Values{{"score", 1200}, {"slide", std::string("Kamikaze")}}));
        EXPECT_EQ(s.movedAside(), "");
        EXPECT_TRUE(log.pending().empty());
    }
    EXPECT_EQ(sql(path, "PRAGMA integrity_check"), "ok");
}

TEST_F(PrefTest, FileOfTheFirstFormatIsUpgradedWithItsValues) {
    // The old layout is made by hand: it has no checksum column and is marked as user_version 1
    // below. These statements return no row, hence the expected "".
    EXPECT_EQ(sql(path, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL CHECK(type IN (0, 1)),"
                        " ivalue INTEGER, svalue TEXT) WITHOUT ROWID"), "");
    EXPECT_EQ(sql(path, "INSERT INTO prefs VALUES('coinscore', 0, 1500, NULL), ('isVolume', 1, NULL, 'off')"), "");
    EXPECT_EQ(sql(path, "PRAGMA application_id=1399876688"), "");
    EXPECT_EQ(sql(path, "PRAGMA user_version=1"), "");
    const Values expected{{"coinscore", 1500}, {"isVolume", std::string("off")}};
    // The temporary store opens, is read and closes within this statement. No commit() is called,
    // so the version 2 read next shows that opening alone does the upgrade.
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
    // The limit is inclusive: a text of exactly kMaxTextBytes is kept, one byte more is refused
    // and returns false.
    EXPECT_TRUE(s.setString("name", std::string(PrefStore::kMaxTextBytes, 'x')));
    EXPECT_FALSE(s.setString("name", std::string(PrefStore::kMaxTextBytes + 1, 'y')));
    EXPECT_FALSE(s.setInt(std::string(PrefStore::kMaxKeyBytes + 1, 'k'), 1));
    EXPECT_EQ(s.getString("name"), std::string(PrefStore::kMaxTextBytes, 'x')) << "a refused write changes nothing";
    EXPECT_EQ(log.take().size(), 2u);
    // The row must be in the file before the UPDATE below can lengthen it to kMaxTextBytes + 1.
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
        // The round before left the folder read-only, so it must be made writable again before its
        // contents can be removed.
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
            // Makes sure the kill left a log with content; without it this round would repeat the
            // clean one.
            ASSERT_GT(fs::file_size(path + "-wal"), 0u);
        }
        const std::string before = readAll(path);
        reliability::makeReadOnly(dir);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            // This text stays as the report if the child cannot give up root, whom file
            // permissions do not stop. Dropping the rights in a child leaves the test process with
            // its own.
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
            // Leaves without running destructors or the rest of the test run in the child, so the
            // report has to be written before this.
            std::_Exit(0);
        }
        ::close(fds[1]);
        std::string report;
        char buf[4096];
        // The read ends when no write end of the pipe is open. The parent has closed its own copy
        // above, otherwise this loop would wait forever.
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, size_t(n));
        ::close(fds[0]);
        ::waitpid(child, nullptr, 0);
        // keys, PolicyAccepted, Tube3, dirty, log lines, problem, the line
        const std::string expect = afterKill ? "3 1 1 1 1 1 " : "2 1 0 1 1 1 ";
        // After a clean close there are 2 keys and Tube3 reads 0; after the kill there are 3 and
        // it reads 1. Setting coinscore adds no key, and the two commits give one log line.
        EXPECT_EQ(report.substr(0, expect.size()), expect) << report;
        EXPECT_NE(report.find("showing its saved progress; progress will not be saved"), std::string::npos) << report;
        EXPECT_EQ(readAll(path), before);
    }
    // Gives the rights back so that the folder can be cleaned up.
    reliability::writable(dir);
}

TEST_F(PrefTest, FileIsPrivateToTheUser) {
    const std::string nested = dir + "/a/b/prefs.db";
    PrefStore s(nested, &log);
    s.setInt("x", 1);
    s.commit();
    EXPECT_EQ(modeOf(dir + "/a"), 0700u);
    EXPECT_EQ(modeOf(dir + "/a/b"), 0700u);
    EXPECT_EQ(modeOf(nested), 0600u);
    // The store is still open here, so its write-ahead log exists and its mode can be checked too.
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
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so the store's commits fail until the
    // ROLLBACK below.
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
    // Nothing is set again before this commit: both changes of the failed attempts were kept and
    // are written together.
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
        // Two reports in a row belong to one stretch, and the empty text below ends it. Two
        // stretches with a line at each end give the 4 log lines.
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
