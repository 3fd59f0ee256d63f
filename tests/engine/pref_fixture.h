// The preference store's test fixture and file helpers, shared by prefs_test.cpp and prefs_damage_test.cpp.
#pragma once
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

#include "tests/files.h"
#include "tests/reliability/read_only.h"

namespace pref_test {

namespace fs = std::filesystem;
using eng::Log;
using eng::PrefStore;
using eng::PrefValue;
using Values = std::map<std::string, PrefValue>;

using testfiles::readAll;

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs one SQL statement on the file through a connection of its own; returns the first column of the first row.
inline std::string sql(const std::string& path, const std::string& statement) {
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
inline void swapFirstTwoRows(const std::string& path) {
    const int root = std::stoi(sql(path, "SELECT rootpage FROM sqlite_schema WHERE name = 'prefs'"));
    std::string bytes = readAll(path);
    const size_t pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    const size_t page = (root - 1) * pageSize;
    ASSERT_EQ(bytes.at(page), '\x0a') << "the prefs table should be one leaf page";
    std::swap_ranges(bytes.begin() + page + 8, bytes.begin() + page + 10, bytes.begin() + page + 10);
    writeBytes(path, bytes);
}

// Replaces the first `from` in the file with `to` (same length).
inline void patch(const std::string& path, const std::string& from, const std::string& to) {
    std::string bytes = readAll(path);
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, to.size(), to);
    writeBytes(path, bytes);
}

inline mode_t modeOf(const std::string& path) {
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

}  // namespace pref_test
