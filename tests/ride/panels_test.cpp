// Pause, completion and failure, by both completion paths: while a banner or panel shows, no button of the
// ride (lean buttons included) is on screen; only the panel's own buttons are. Resume brings them back.
#include "ride_fixture.h"

namespace {

// Follows each mode through pause, resume, completion and failure, and at each stage compares the
// buttons on screen with those the current panel owns. The helper gathers visible canvas buttons
// outside a given panel, so an empty list means that no ride button shows through. The table names
// the handlers and panels of each path, and one loop runs them all.
struct Panels : ridetest::Game {
    // The shown buttons of the canvas outside `panel` (every one when panel is empty).
    std::vector<std::string> buttonsOutside(const std::string& panel) const {
        std::vector<std::string> out;
        for (eng::GameObject* o : rt->allObjects()) {
            std::string p = o->path();
            if (!o->get<eng::Button>() || !o->activeInHierarchy() || p.rfind("Canvas/", 0) != 0) continue;
            // The added slash keeps similar names apart: with "Canvas/Pause" as the panel,
            // "Canvas/PausePanel/Resume" still counts as outside it.
            if (!panel.empty() && p.rfind(panel + "/", 0) == 0) continue;
            out.push_back(p);
        }
        return out;
    }
    void ride(int mode) {
        play(mode, 2);
        startRide();
        // Makes sure the lean buttons are there first, since an empty list later would otherwise
        // prove nothing.
        ASSERT_TRUE(shown("Canvas/GameplayUI/GamePlayButtons/Left"));
    }
};

TEST_F(Panels, HideEveryRideButtonOnBothPaths) {
    using V = std::vector<std::string>;
    struct Case {
        int mode;
        const char *pause, *pausePanel, *resume;
        const char *complete, *banner, *completePanel;
        const char *fail, *lossBanner, *failPanel;
    };
    // Mode 3 mixes the two paths: it pauses and completes like mode 2, but its failure uses the
    // same banner and panel as mode 1.
    const Case cases[] = {
        {1, "Canvas/GameplayUI/RiderPauseButton", "Canvas/PausePanel", "Canvas/PausePanel/Resume",
         "PlayerController.levelcomplete", "Canvas/WinBanner", "Canvas/CompletePanel",
         "PlayerController.levelfail", "Canvas/LoseBanner", "Canvas/FailPanel"},
        {2, "Canvas/GameplayUI/PauseButton", "Canvas/Pause", "Canvas/Pause/Resume",
         "GameManagerSlide.CompleteLevel", "Canvas/CongratsScreen", "Canvas/Complete",
         "GameManagerSlide.Fail_Level", "Canvas/LossScreen", "Canvas/Fail"},
        {3, "Canvas/GameplayUI/PauseButton", "Canvas/Pause", "Canvas/Pause/Resume",
         "GameManagerSlide.CompleteLevel", "Canvas/CongratsScreen", "Canvas/Complete",
         "touch.levelfail", "Canvas/LoseBanner", "Canvas/FailPanel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ride(c.mode);
        cmd(std::string("press ") + c.pause);
        ASSERT_TRUE(shown(c.pausePanel));
        EXPECT_EQ(buttonsOutside(c.pausePanel), V{});
        cmd("seconds 3");   // the panel's cover lifts
        cmd(std::string("press ") + c.resume);
        EXPECT_TRUE(shown("Canvas/GameplayUI/GamePlayButtons/Left"));
        EXPECT_TRUE(shown(c.pause));

        for (int end = 0; end < 2; ++end) {
            // Completion continues the ride that was just resumed. It ends that ride, so failure
            // needs a fresh one.
            if (end == 1) ride(c.mode);
            cmd(std::string("call ") + (end == 0 ? c.complete : c.fail));
            const char* banner = end == 0 ? c.banner : c.lossBanner;
            const char* panel = end == 0 ? c.completePanel : c.failPanel;
            EXPECT_TRUE(shown(banner));
            // A banner has no buttons of its own, so nothing is excluded here.
            EXPECT_EQ(buttonsOutside(""), V{});
            ASSERT_TRUE(runUntilShown(panel, 10));
            EXPECT_EQ(buttonsOutside(panel), V{});
            cmd("seconds 3");
            // Repeated after three seconds so that a ride button coming back late, behind the open
            // panel, is caught too.
            EXPECT_EQ(buttonsOutside(panel), V{});
        }
    }
}

}  // namespace
