// The small camera and steering scripts where a player meets them on the real scenes: the cut-scene camera
// trails the rider (smooth), look-at objects face the rider (Lookatplayer), the level-one stop's camera and
// question (CAMERACHAL), the spectator walking to the finish (charactermove), the hopping figure of the
// challenge openings (controller), the pose button's animation restart (rebuild) and the lean buttons' list
// (controlbuttons).
#include "tests/menus/game_harness.h"

#include <glm/glm.hpp>

#include "bot/autoplay.h"
#include "ride/PlayerController.h"
#include "ride/ride_flags.h"
#include "track/cameras.h"
#include "track/steering.h"

namespace {

using harness::Game;
namespace keys = shell::keys;

struct InPlay : ::testing::Test {
    Game g;
    void SetUp() override { ride::RideFlags::touchFail = ride::RideFlags::sideDownFail = ride::RideFlags::sliderCheck = false; }
    void play(int mode, int level, bool tutorialSeen = true) {
        shell::set(keys::PolicyAccepted, 1);
        shell::set(keys::Tutorial, tutorialSeen ? 1 : 0);
        shell::set(keys::Mode, mode);
        shell::set(shell::modeInfo(mode)->levelCounter, level);
        shell::set(keys::SelectTube, 1);
        shell::set(keys::SelectChar, 1);
        g.run("open " + std::to_string(shell::modeInfo(mode)->sceneIndex) + "\nframes 2");
    }
    eng::vec3 at(const std::string& path) { return g.obj(path).transform.position(); }
    // The bot rides until `done` holds or the ride ends; false if it never held.
    template <class F>
    bool rideUntil(F done, bot::Options opt = {}) {
        bot::Pilot p(g.rt(), opt);
        for (int i = 0; i < 60 * 200; ++i) {
            if (done()) return true;
            p.update();
            g.frames(1);
        }
        return false;
    }
};

TEST_F(InPlay, CutSceneCameraTrailsTheRiderAtItsOwnHeight) {
    play(1, 4);   // its course has a cut-scene
    const std::string cam = "Levels/Level4/Track/FinishCamera";
    ASSERT_NE(g.find(cam), nullptr);
    ASSERT_TRUE(rideUntil([&] { return g.shown(cam); }));
    g.frames(2);
    float height = at(cam).y;
    for (int i = 0; i < 90 && g.shown(cam); ++i) {
        eng::vec3 rider = at("Player"), eye = at(cam);
        EXPECT_NEAR(eye.x, rider.x, 1e-3);
        EXPECT_NEAR(eye.z, rider.z - 10, 1e-3);
        EXPECT_NEAR(eye.y, height, 1e-3);
        EXPECT_GT(glm::dot(g.obj(cam).transform.forward(), glm::normalize(rider - eye)), 0.999f);
        g.frames(1);
    }
}

TEST_F(InPlay, LookAtObjectsFaceTheRider) {
    struct Case { int mode; const char* what; };
    for (const Case c : {Case{2, "the Race intro shot"}, Case{1, "the rider's bystander"}}) {
        SCOPED_TRACE(c.what);
        play(c.mode, 1);
        eng::GameObject* o = c.mode == 2 ? g.find("Levels/Level1/Track/CameraIntro/IntroShot")
                                         : g.script<ride::PlayerController>("PlayerController").Dummybanda.get();
        ASSERT_NE(o, nullptr);
        ASSERT_NE(o->get<track::Lookatplayer>(), nullptr);
        o->setActive(true);
        g.run("tilt 1\nframes 20\ntilt 0");   // the rider waits on its line; the object still turns to it
        eng::vec3 to = at("Player") - o->transform.position();
        EXPECT_GT(glm::dot(o->transform.forward(), glm::normalize(to)), 0.999f);
    }
}

TEST_F(InPlay, LevelOneStopShowsTheRiderFromTheFrontAndOffersTheLeanButtons) {
    play(1, 1);
    bot::Options tilt;
    tilt.tilt = true;   // tilt chosen at the control choice: the lean buttons are gone
    ASSERT_TRUE(rideUntil([&] { return g.shown("Canvas/Tutorial"); }, tilt));
    EXPECT_TRUE(g.shown("Canvas/Tutorial/TutorialCamera"));
    EXPECT_TRUE(g.shown("Canvas/Tutorial/ControlsQuestion"));
    EXPECT_FALSE(g.shown("Canvas/GameplayUI/GamePlayButtons/Left"));
    eng::vec3 eye = at("Canvas/Tutorial/TutorialCamera");
    EXPECT_LT(glm::distance(eye, at("Player")), 10);
    EXPECT_GT(glm::dot(g.obj("Canvas/Tutorial/TutorialCamera").transform.forward(), glm::normalize(at("Player") - eye)),
              0.99f);
    g.run("press Canvas/Tutorial/ControlsQuestion/Yes");
    EXPECT_FALSE(g.shown("Canvas/Tutorial/ControlsQuestion"));
    EXPECT_TRUE(g.shown("Canvas/GameplayUI/GamePlayButtons/Left"));
    EXPECT_TRUE(g.shown("Canvas/GameplayUI/GamePlayButtons/Right"));
    EXPECT_FALSE(g.obj("Player").get<eng::VehicleController>()->steerByTilt);
    g.seconds(5.5);   // the stop ends; its camera goes with the panel
    EXPECT_FALSE(g.shown("Canvas/Tutorial"));
    EXPECT_FALSE(g.obj("Canvas/Tutorial/TutorialCamera").activeInHierarchy());
}

TEST_F(InPlay, SpectatorWalksToTheFinishAndStops) {
    play(1, 1);
    g.run("press Canvas/HUD/StartButton");
    auto& w = g.script<track::charactermove>("charactermove");
    ASSERT_GT(w.point.size(), 1u);
    eng::vec3 from = w.transform().position();
    g.seconds(3);
    EXPECT_NEAR(w.transform().position().x - from.x, 12, 0.2);   // 4 units a second along world X
    EXPECT_NEAR(w.transform().position().z, from.z, 1e-3);
    for (int i = 0; i < 60 * 90 && size_t(w.p) < w.point.size(); ++i) {
        if (!g.shown("Canvas/ControlChoice")) g.frames(1);
        else g.run("press Canvas/ControlChoice/Buttons");
    }
    int reached = 0;
    for (const std::string& line : g.rt().log.pending()) reached += line == "Reach";
    EXPECT_EQ(size_t(w.p), w.point.size());
    EXPECT_EQ(reached, int(w.point.size()));
    eng::vec3 end = w.transform().position();
    g.seconds(2);
    EXPECT_LT(glm::distance(w.transform().position(), end), 1e-3);   // it stays where it got to
}

TEST_F(InPlay, ChallengeFigureHopsOnTheRightArrowWhileShown) {
    play(1, 11);
    ASSERT_TRUE(g.shown("ChallengeLevels/Challenge/PlayerAnim"));
    eng::vec3 before = at("ChallengeLevels/Challenge/PlayerAnim");
    g.run("key right\nframes 1");
    eng::vec3 after = at("ChallengeLevels/Challenge/PlayerAnim");
    EXPECT_NEAR(after.y - before.y, 1, 1e-4);
    EXPECT_NEAR(after.z - before.z, 2, 1e-4);
}

TEST_F(InPlay, PoseButtonShowsTheNextPoseOnEveryCharacterAndTheLeanButtonsAreListed) {
    // Every binding of the button runs (the pose change, then the animation restart on each lying model), and
    // the rider's animator ends up on the next pose, for each of the three characters and in each gameplay
    // scene that shows the button (Classic and Race share one).
    struct Case { int mode, character; };
    for (Case c : {Case{3, 1}, Case{3, 2}, Case{3, 3}, Case{1, 2}, Case{5, 3}}) {
        const int character = c.character;
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " rider " << character);
        play(c.mode, 1);
        shell::set(keys::SelectChar, character);
        g.run("open " + std::to_string(shell::modeInfo(c.mode)->sceneIndex) + "\nframes 2\npress Canvas/HUD/StartButton");
        g.seconds(3.1);
        g.run("press Canvas/ControlChoice/Buttons");
        const std::string model = "Player/Model/Characters/Char" + std::to_string(character);
        ASSERT_TRUE(g.shown(model));
        auto* anim = g.obj(model).get<eng::Animator>();
        int before = anim->rebinds;
        for (float pose : {2.2f, 3.2f, 0.0f, 1.2f, 2.2f}) {
            g.run("press Canvas/GameplayUI/PoseButton\nframes 1");
            ASSERT_EQ(anim->floats.count("anim"), 1u);
            EXPECT_FLOAT_EQ(anim->getFloat("anim"), pose);
            EXPECT_LT(anim->clipTime, 0.05f);   // the new pose plays from its start
        }
        EXPECT_EQ(anim->rebinds, before + 5);
    }
    auto& list = g.script<track::controlbuttons>("controlbuttons");
    EXPECT_EQ(&list.gameObject(), &g.obj("Canvas/GameplayUI/GamePlayButtons"));
    ASSERT_EQ(list.buttons.size(), 2u);
    EXPECT_EQ(list.buttons[0].get(), &g.obj("Canvas/GameplayUI/GamePlayButtons/Left"));
    EXPECT_EQ(list.buttons[1].get(), &g.obj("Canvas/GameplayUI/GamePlayButtons/Right"));
}

}  // namespace
