// The start of a ride on the real scenes: every Classic and Race level waits for START with nothing moving, the
// challenge levels ride only from the race start, and in the scenes that may ask for the controls before START
// nothing a player does moves the waiting rider off its line.
#include <cctype>

#include <glm/glm.hpp>

#include "ride_fixture.h"
#include "track/gamecontroller.h"

using namespace shell::keys;

namespace {

struct Start : ridetest::Game {
    eng::vec3 riderAt() const { return obj("Player")->transform.position(); }
    // Everything a player can do to steer while the ride waits: tilt, the arrow keys, the lean operations.
    void tryToSteer(double forSeconds) {
        cmd("tilt -1");
        cmd("call rotationplayer.left_Down");
        for (int i = 0; i < int(forSeconds); ++i) {
            cmd("key left");
            cmd("seconds 1");
        }
        cmd("tilt 0");
        cmd("call rotationplayer.left_up");
    }
    void expectNoEnd() {
        for (const char* p : {"Canvas/LoseBanner", "Canvas/FailPanel", "Canvas/LossScreen", "Canvas/Fail"})
            EXPECT_FALSE(shown(p)) << p;
    }
};

TEST_F(Start, EveryClassicAndRaceLevelWaitsForStartWithNothingMoving) {
    struct Case { int mode, level, classicCounter; };
    std::vector<Case> cases;
    for (int level = 1; level <= 14; ++level) cases.push_back({1, level, level});
    // Race shares the scene and its start controller while "level" still holds the Classic counter, which may
    // name a challenge level: a Race ride never opens with a presentation.
    for (int level = 1; level <= 10; ++level) cases.push_back({2, level, 10 + level % 5});
    for (const Case& c : cases) {
        const int level = c.mode == 1 ? c.level : 0;   // the challenge opening that should run (none in Race)
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " level " << c.level);
        ride::RideFlags::sliderCheck = false;
        setPref(shell::keys::level, c.classicCounter);
        play(c.mode, c.level);
        cmd("frames 2");
        eng::vec3 at = riderAt();
        tryToSteer(5);   // longer than the 3 s after which the rider asks for the controls
        EXPECT_FLOAT_EQ(rt->time.timeScale, 0.0001f);
        EXPECT_TRUE(shown("Canvas/HUD/StartButton"));
        EXPECT_FALSE(shown("Canvas/ControlChoice"));
        EXPECT_FALSE(shown("Canvas/GameplayUI"));
        EXPECT_LT(glm::distance(riderAt(), at), 1e-3f);
        expectNoEnd();

        EXPECT_EQ(shown("Canvas/ChallengeUI/Mode2"), level >= 11);
        cmd("press Canvas/HUD/StartButton");
        EXPECT_FALSE(shown("Canvas/HUD/StartButton"));
        if (level >= 11) {
            // The presentation: the rider stays at the start, hidden, and loses nothing, however it is steered.
            EXPECT_FLOAT_EQ(follower().speed, 0);
            EXPECT_FALSE(shown("Player/Model"));
            cmd("tilt 1");
            cmd("call rotationplayer.right_Down");
            for (int frame = 0; !ride::RideFlags::sliderCheck && frame < 60 * 40; ++frame) {
                ASSERT_FALSE(shown("Canvas/GameplayUI"));
                ASSERT_FALSE(shown("Canvas/ControlChoice"));
                ASSERT_FLOAT_EQ(follower().speed, 0);
                ASSERT_LT(glm::distance(riderAt(), at), 1e-3f);
                cmd(frame % 30 ? "frames 1" : "key right");
                if (frame % 30 == 0) cmd("frames 1");
            }
            cmd("tilt 0");
            cmd("call rotationplayer.right_up");
            ASSERT_TRUE(ride::RideFlags::sliderCheck);
            EXPECT_EQ(pc().hurdlecount, 6);
            EXPECT_EQ(ride::GameManagerSlide::HealthCount, 5);
            expectNoEnd();
        }
        // The ride: in the gameplay interface, and 3 s in the rider asks for the controls.
        EXPECT_FLOAT_EQ(follower().speed, 11);
        EXPECT_TRUE(shown("Canvas/GameplayUI"));
        cmd("seconds 2.9");
        EXPECT_FALSE(shown("Canvas/ControlChoice"));
        cmd("seconds 0.2");
        EXPECT_TRUE(shown("Canvas/ControlChoice"));
        EXPECT_FLOAT_EQ(rt->time.timeScale, 0);
        cmd("press Canvas/ControlChoice/Buttons");
        EXPECT_FLOAT_EQ(rt->time.timeScale, 1);
        EXPECT_TRUE(shown("Canvas/GameplayUI/GamePlayButtons/Left"));
        EXPECT_FALSE(shown("Canvas/HUD/StartButton"));
    }
}

TEST_F(Start, ScenesThatAskForTheControlsFirstKeepTheRiderOnItsLineUntilStart) {
    struct Case { int mode; const char* choice; };
    const Case cases[] = {{3, "Buttons"}, {4, "Tilt"}, {5, "Buttons"}, {6, "Tilt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        play(c.mode, 1);
        cmd("frames 2");
        eng::vec3 at = riderAt();
        cmd("seconds 3.1");
        EXPECT_TRUE(shown("Canvas/ControlChoice"));   // these scenes may ask before START
        // While the question shows, START takes no press: no ride begins under it.
        EXPECT_FALSE(runner->runLine("press Canvas/HUD/StartButton", ++lineNo));
        cmd("frames 2");
        EXPECT_TRUE(shown("Canvas/HUD/StartButton"));
        EXPECT_FLOAT_EQ(follower().speed, 0);
        EXPECT_FALSE(shown("Canvas/GameplayUI"));
        cmd(std::string("press Canvas/ControlChoice/") + c.choice);
        EXPECT_TRUE(obj("Canvas/HUD/StartButton")->get<eng::Button>()->interactable);   // at once, not a frame on
        EXPECT_FALSE(shown("Canvas/GameplayUI/GamePlayButtons"));   // the in-ride buttons come with START
        tryToSteer(5);
        EXPECT_LT(glm::distance(riderAt(), at), 1e-3f);
        expectNoEnd();

        cmd("press Canvas/HUD/StartButton");
        EXPECT_FLOAT_EQ(follower().speed, 11);
        EXPECT_TRUE(shown("Canvas/GameplayUI"));
        float side = follower().offset.x;
        cmd("tilt -1");
        cmd("seconds 0.5");
        cmd("tilt 0");
        EXPECT_GT(std::fabs(follower().offset.x - side), 0.5f);   // once riding, the tilt steers again
    }
}

// Pressed at once, START sets the rider going 3 s before the control choice: no bundled course puts a hurdle or
// a barrier in its line before the player has been asked how to steer (the bundled My levels included).
TEST_F(Start, NothingHitsTheRiderBeforeTheControlsAreChosen) {
    for (int mode = 1; mode <= 6; ++mode)
        for (int level = 1; level <= (mode == 6 ? 6 : 10); ++level) {   // Classic 11 to 14 open with a presentation
            SCOPED_TRACE(testing::Message() << "mode " << mode << " level " << level);
            play(mode, level);
            cmd("frames 2");
            cmd("press Canvas/HUD/StartButton");
            cmd("seconds 3.05");
            EXPECT_EQ(text("Canvas/HUD/HealthText"), "5");
            EXPECT_EQ(text("Canvas/HUD/HurdlesText"), "6");
        }
}

}  // namespace

namespace {

struct Opening : ridetest::Game {
    eng::UiRect& rect(const std::string& path) const { return *obj(path)->get<eng::UiRect>(); }
    static bool overlap(const eng::UiRect& a, const eng::UiRect& b) {
        return a.anchorMin.x < b.anchorMax.x && b.anchorMin.x < a.anchorMax.x && a.anchorMin.y < b.anchorMax.y &&
               b.anchorMin.y < a.anchorMax.y;
    }
};

// Through the whole opening of each challenge level: the banners never cover the riders' table, level 11's five
// balloons float over the start until the opening hides them, and at the race start the rotate buttons are the
// in-ride look button (hidden) and the pose button (shown, and it poses).
TEST_F(Opening, BannersBalloonsAndTheRotateButtons) {
    for (int level = 11; level <= 14; ++level) {
        SCOPED_TRACE(level);
        ride::RideFlags::sliderCheck = false;
        play(1, level);
        cmd("frames 2");
        auto balloons11 = [&] {
            int n = 0;
            for (int i = 0; i < 5; ++i) n += shown("ChallengeLevels/Challenge/Balloons/Balloon11_" + std::to_string(i));
            return n;
        };
        EXPECT_EQ(balloons11(), level == 11 ? 5 : 0);
        cmd("press Canvas/HUD/StartButton");
        int bannerFrames = 0;
        for (int frame = 0; !ride::RideFlags::sliderCheck && frame < 60 * 40; ++frame) {
            for (int i = 0; i < 5; ++i) {
                std::string banner = "Canvas/ChallengeUI/Challenge" + std::to_string(i);
                if (!shown(banner)) continue;
                ++bannerFrames;
                ASSERT_TRUE(shown("Canvas/ChallengeUI/Mode2/Board"));
                ASSERT_FALSE(overlap(rect(banner), rect("Canvas/ChallengeUI/Mode2/Board"))) << banner;
            }
            if (level == 11 && rt->time.time < 20) { ASSERT_EQ(balloons11(), 5) << rt->time.time; }
            cmd("frames 1");
        }
        ASSERT_TRUE(ride::RideFlags::sliderCheck);
        EXPECT_GT(bannerFrames, 60);
        EXPECT_EQ(balloons11(), 0);
        EXPECT_TRUE(shown("Canvas/ChallengeUI/Challenge1"));
        EXPECT_FALSE(overlap(rect("Canvas/ChallengeUI/Challenge1"), rect("Canvas/ChallengeUI/Mode2/Board")));
        EXPECT_FALSE(shown("Canvas/GameplayUI/LookButton"));
        ASSERT_TRUE(shown("Canvas/GameplayUI/PoseButton"));
        EXPECT_TRUE(obj("Canvas/GameplayUI/PoseButton")->get<eng::Button>()->boundTo("ChangeControl", "AnimChange", nullptr));
        float before = cc().player->getFloat("anim");
        cmd("press Canvas/GameplayUI/PoseButton");
        EXPECT_NE(cc().player->getFloat("anim"), before);
        for (eng::GameObject* o : rt->allObjects())   // no label anywhere promises a turn
            if (auto* t = o->get<eng::Text>(); t && o->activeInHierarchy()) { EXPECT_NE(t->text, "Turn") << o->path(); }
    }
}

}  // namespace

namespace {

struct Prompts : ridetest::Game {
    static std::string lower(std::string s) {
        for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    }
    // Every label shown on the canvas, in lower case.
    std::vector<std::string> shownTexts() const {
        std::vector<std::string> out;
        for (eng::GameObject* o : rt->allObjects())
            if (auto* t = o->get<eng::Text>(); t && o->activeInHierarchy() && o->path().rfind("Canvas/", 0) == 0)
                out.push_back(lower(t->text));
        return out;
    }
};

// After "Buttons" nothing tells the player to tilt; after "Tilt" nothing tells them to use the lean buttons. Both
// tutorial panels (the first-ride one and the level-one stop) follow the choice, and the stop's own question,
// which turns the lean buttons on, changes its text while it shows.
TEST_F(Prompts, TutorialTextsFollowTheControlChoice) {
    struct Case { int mode; const char* choice; bool tilt; };
    const Case cases[] = {{1, "Buttons", false}, {1, "Tilt", true}, {3, "Buttons", false}, {3, "Tilt", true}};
    auto agrees = [](const std::vector<std::string>& texts, bool tilt) {
        for (const std::string& t : texts) {
            if (!tilt && t.find("tilt") != std::string::npos) return ::testing::AssertionFailure() << t;
            if (tilt && (t.find("arrow") != std::string::npos || t.find('<') != std::string::npos))
                return ::testing::AssertionFailure() << t;
        }
        return ::testing::AssertionSuccess();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.choice);
        setPref(Tutorial, 0);
        play(c.mode, 1);
        cmd("frames 2");
        cmd("press Canvas/HUD/StartButton");
        cmd("seconds 3.1");
        cmd(std::string("press Canvas/ControlChoice/") + c.choice);
        follower().speed = 0;   // stay clear of the course's own triggers
        EXPECT_TRUE(agrees(shownTexts(), c.tilt));

        touch("FirstRide", "Tutorials");
        ASSERT_TRUE(shown("Canvas/TutorialPanel"));
        EXPECT_TRUE(agrees(shownTexts(), c.tilt));
        EXPECT_NE(lower(text("Canvas/TutorialPanel/Title")).find(c.tilt ? "tilt" : "<"), std::string::npos);
        cmd("seconds 3");   // the first-ride panel closes

        touch("Stop", "levelone");
        ASSERT_TRUE(shown("Canvas/Tutorial"));
        EXPECT_NE(lower(text("Canvas/Tutorial/Title")).find(c.tilt ? "tilt" : "<"), std::string::npos);
        EXPECT_TRUE(agrees({lower(text("Canvas/Tutorial/Title"))}, c.tilt));
        if (c.tilt) {   // "YES" to the lean buttons: from then on the panel speaks of them
            cmd("press Canvas/Tutorial/ControlsQuestion/Yes");
            cmd("frames 1");
            EXPECT_TRUE(agrees(shownTexts(), false));
        }
    }
}

}  // namespace
