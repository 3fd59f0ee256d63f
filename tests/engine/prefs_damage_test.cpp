// The preference store against damaged, foreign, newer and unusual files: what is kept, moved aside and told.
#include "tests/engine/pref_fixture.h"

namespace {

using namespace pref_test;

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
    const std::string before = readAll(path);
    ASSERT_FALSE(before.empty());
    Values kept;
    {
        PrefStore s(path, &log);
        const std::string aside = path + ".damaged-1";
        EXPECT_EQ(s.movedAside(), aside);
        EXPECT_EQ(readAll(aside), before);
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
    const std::string before = readAll(path);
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
    EXPECT_EQ(readAll(path), before);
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
            std::string bytes = readAll(path);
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
             std::string b = readAll(wal);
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
        const std::string wal = fs::exists(path + "-wal") ? readAll(path + "-wal") : "";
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
            EXPECT_EQ(readAll(path + ".damaged-1-wal"), wal);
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
        const std::string outsideBefore = fs::exists(outside) ? readAll(outside) : "";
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
            EXPECT_EQ(readAll(outside), outsideBefore) << "written through the link";
        }
        for (const char* s : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(fs::exists(outside + s)) << s;
    }
}

TEST_F(PrefTest, MovingAsideNeverReplacesAnEarlierDamagedFile) {
    writeBytes(path + ".damaged-1", "first");
    writeBytes(path, "second");
    PrefStore s(path, &log);
    EXPECT_EQ(s.movedAside(), path + ".damaged-2");
    EXPECT_EQ(readAll(path + ".damaged-1"), "first");
    EXPECT_EQ(readAll(path + ".damaged-2"), "second");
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

}  // namespace
