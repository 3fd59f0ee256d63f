// Outside input handled safely: store addresses and the files the game creates.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "engine/runtime.h"
#include "tests/reliability/temp_dir.h"

namespace {

// The opener hands an accepted address, unchanged, to the front end's handler (which starts the browser
// with an argument list, never through a shell); anything else is refused with a log line and reaches
// no handler.
TEST(InputSafety, StoreOpenerTakesOnlyPlainHttpAndHttpsAddresses) {
    struct Case { const char* url; bool accepted; };
    const Case cases[] = {
        {"https://example.com/app?id=splash.ride&x=1", true},
        {"http://example.com/dev", true},
        {"", false},
        {"example.com", false},
        {"ftp://example.com/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=x", false},
        {" https://example.com", false},
        {"https://example.com/a b", false},
        {"https://example.com/;rm -rf ~", false},
        {"https://example.com/$(reboot)`id`", false},
        {"https://example.com/\"quoted\"", false},
        {"https://example.com/x'y", false},
        {"https://example.com/\nhttps://evil.example", false},
        {"https://example.com/a\\b", false},
    };
    eng::Runtime rt;
    std::vector<std::string> handed;
    rt.urls.handler = [&](const std::string& u) { handed.push_back(u); };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        rt.log.take();
        EXPECT_EQ(rt.urls.open(c.url), c.accepted) << c.url;
        if (c.accepted) expected.push_back(c.url);
        else EXPECT_EQ(rt.log.take().size(), 1u) << "no log line for a refused address: " << c.url;
    }
    EXPECT_EQ(handed, expected);
    EXPECT_EQ(rt.urls.opened(), expected);
}

// The data folder and the store (with SQLite's -wal and -shm files beside it) are readable by the user
// alone, whatever the umask says.
TEST(InputSafety, DataFolderAndStoreAreTheUsersAlone) {
    reliability::TempDir dir;
    mode_t old = ::umask(0);
    {
        eng::Runtime rt(dir.file("share/splashride/prefs.sqlite"));
        rt.prefs().setInt("probe", 1);
        rt.prefs().commit();
        auto mode = [](const std::string& p) {
            struct stat st {};
            return ::stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
        };
        EXPECT_EQ(mode(dir.file("share")), 0700);
        EXPECT_EQ(mode(dir.file("share/splashride")), 0700);
        EXPECT_EQ(mode(dir.file("share/splashride/prefs.sqlite")), 0600);
        for (const char* side : {"-wal", "-shm"}) {
            int m = mode(dir.file(std::string("share/splashride/prefs.sqlite") + side));
            if (m != -1) {
                EXPECT_EQ(m, 0600) << side;
            }
        }
    }
    ::umask(old);
}

}  // namespace
