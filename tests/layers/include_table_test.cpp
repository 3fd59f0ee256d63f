// The folders' layering: every #include of the tree's own headers is an edge that the README's table of
// folders allows. The table is read from the README itself ("| folder | may include |"), so the two cannot drift.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using Table = std::map<std::string, std::set<std::string>>;   // folder -> the folders it may include

std::string trimmed(std::string s) {
    const char* cut = " \t`";
    s.erase(0, s.find_first_not_of(cut));
    s.erase(s.find_last_not_of(cut) + 1);
    return s;
}

// The rows of the "| folder | may include |" table in a README; "none" or an empty cell allows no folder.
Table readTable(const fs::path& readme) {
    std::ifstream in(readme);
    Table table;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| folder | may include |", 0) == 0) {
            inside = true;
            continue;
        }
        if (!inside) continue;
        if (line.rfind("|", 0) != 0) break;
        std::vector<std::string> cells;
        std::stringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');) cells.push_back(trimmed(cell));
        if (cells.size() < 2 || cells[0].find_first_not_of("-") == std::string::npos) continue;   // |---|---|
        std::set<std::string>& allowed = table[cells[0]];
        std::stringstream names(cells[1]);
        for (std::string name; std::getline(names, name, ',');)
            if (name = trimmed(name); !name.empty() && name != "none") allowed.insert(name);
    }
    return table;
}

bool isSource(const fs::path& p) {
    static const std::set<std::string> exts = {".h", ".hpp", ".c", ".cc", ".cpp", ".inl"};
    return exts.count(p.extension().string()) > 0;
}

// The tree's top-level folders that hold sources: build folders and hidden ones are not part of it.
std::vector<std::string> sourceFolders(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(root)) {
        std::string name = e.path().filename().string();
        if (!e.is_directory() || e.is_symlink() || name.rfind("build", 0) == 0 || name[0] == '.') continue;
        for (const auto& f : fs::recursive_directory_iterator(e.path()))
            if (f.is_regular_file() && isSource(f.path())) {
                out.push_back(name);
                break;
            }
    }
    return out;
}

// Every edge the table does not allow, one line each ("ride/x.cpp:3: ride includes promotion/ads.h ...").
std::vector<std::string> violations(const fs::path& root, const Table& table) {
    std::vector<std::string> out;
    const std::vector<std::string> folders = sourceFolders(root);
    const std::set<std::string> known(folders.begin(), folders.end());
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    for (const std::string& folder : folders) {
        auto row = table.find(folder);
        if (row == table.end()) {
            out.push_back(folder + "/ holds sources but has no row in the table");
            continue;
        }
        std::string rowText;
        for (const std::string& f : row->second) rowText += (rowText.empty() ? "" : ", ") + f;
        for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
            if (!e.is_regular_file() || !isSource(e.path())) continue;
            std::ifstream in(e.path());
            int n = 0;
            for (std::string line; std::getline(in, line);) {
                ++n;
                std::smatch m;
                if (!std::regex_search(line, m, include)) continue;
                const std::string name = m[2];
                // A quoted name is looked up beside the including file first, as the compiler does.
                fs::path target = fs::path(name);
                if (m[1] == "\"" && fs::exists(e.path().parent_path() / name))
                    target = fs::relative(e.path().parent_path() / name, root).lexically_normal();
                const std::string to = target.begin()->string();
                if (to == folder) continue;
                const std::string where = fs::relative(e.path(), root).string() + ":" + std::to_string(n) + ": ";
                if (to == "..") out.push_back(where + "includes " + name + ", outside the tree");
                else if (known.count(to) && !row->second.count(to))
                    out.push_back(where + folder + " includes " + name + ", which the table does not allow (" + folder +
                                  " may include: " + (rowText.empty() ? "none" : rowText) + ")");
            }
        }
    }
    return out;
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(Layers, IncludesFollowTheTable) {
    const fs::path root = SPLASH_SOURCE_DIR;
    const Table table = readTable(root / "README.md");
    ASSERT_GE(table.size(), 10u) << "no table of folders found in the README";
    for (const char* folder : {"engine", "shell", "ride", "track", "menus", "promotion", "scenes", "frontend", "bot", "app"})
        EXPECT_TRUE(table.count(folder)) << folder << " has no row";
    EXPECT_TRUE(table.at("engine").empty()) << "the runtime includes no other folder";
    for (const std::string& v : violations(root, table)) ADD_FAILURE() << v;
}

// A small tree with one edge of each kind: allowed, against the table, out of the tree, and a folder without a
// row. Only the three bad ones are reported.
TEST(Layers, APlantedBadEdgeIsReported) {
    const fs::path root = fs::path(testing::TempDir()) / ("layers_fixture_" + std::to_string(getpid()));
    fs::remove_all(root);
    write(root / "README.md",
          "## Layout\n\n| folder | may include |\n|---|---|\n| `engine` | none |\n| `shell` | `engine` |\n\nText.\n");
    write(root / "engine/a.h", "#pragma once\n#include <vector>\n#include \"b.h\"\n");
    write(root / "engine/b.h", "#pragma once\n");
    write(root / "engine/c.cpp", "#include \"engine/a.h\"\n  #  include \"shell/s.h\"\n");
    write(root / "shell/s.h", "#pragma once\n#include \"engine/a.h\"\n#include \"../engine/b.h\"\n");
    write(root / "shell/deep/t.cpp", "#include \"../../../outside.h\"\n");
    write(root / "maker/m.cpp", "#include \"engine/a.h\"\n");
    write(root / "build/x.cpp", "#include \"shell/s.h\"\n");   // build folders are not part of the tree
    std::vector<std::string> found = violations(root, readTable(root / "README.md"));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{
                         "engine/c.cpp:2: engine includes shell/s.h, which the table does not allow (engine may "
                         "include: none)",
                         "maker/ holds sources but has no row in the table",
                         "shell/deep/t.cpp:1: includes ../../../outside.h, outside the tree",
                     }));
    fs::remove_all(root);
}

}  // namespace
