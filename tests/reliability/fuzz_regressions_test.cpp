// Inputs the fuzzers found that once crashed the game, kept as small cases.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "engine/runtime.h"
#include "engine/scenario.h"
#include "scenes/game.h"

namespace {

// Bytes that are not UTF-8, in a command name and in a stored text, used to end the run with an uncaught
// exception from the JSON writer. They now print as U+FFFD and the run goes on.
TEST(FuzzRegressions, ScenarioWithBytesThatAreNotUtf8) {
    eng::Runtime rt;
    scenes::registerGame(rt);
    std::ostringstream out;
    std::istringstream in("launch\nfra\x8d\x9a\x8c\xdf" "60\nprefs probe \xff\xfe ok\ndump\n");
    EXPECT_EQ(eng::ScenarioRunner(rt, out).run(in), 1);
    std::istringstream lines(out.str());
    std::string line;
    std::vector<nlohmann::json> printed;
    while (std::getline(lines, line)) printed.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0]["line"], 2);
    EXPECT_EQ(printed[0]["error"], "unknown command fra\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "60");
    EXPECT_EQ(printed[1]["prefs"]["probe"], "\xEF\xBF\xBD\xEF\xBF\xBD ok");
    EXPECT_EQ(rt.prefs().getString("probe"), "\xff\xfe ok");   // stored as given
}

}  // namespace
