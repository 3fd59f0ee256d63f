// The showcase scripts: rider and dolphin models by the saved choices, the 5-second scroll, the showroom
// lock while held, and the pressed-tube slot.
#include "tests/menus/game_harness.h"

#include "menus/showcase.h"

namespace {

using harness::Game;
namespace keys = shell::keys;

// A one-scene runtime holding the given models under names "M1".."Mn", all hidden.
struct Models {
    eng::Runtime rt;
    // Entry i is the object named "M" plus i + 1. The list stays empty until scene 0 is loaded,
    // because the builder below fills it.
    std::vector<eng::GameObject*> m;
    explicit Models(const std::string& sceneName, int count, std::function<void(eng::Runtime&, Models&)> attach) {
        // The builder captures this, so a Models must stay at the same address until its scene has
        // been loaded.
        rt.registerScene(0, sceneName, [this, count, attach](eng::Runtime& r) {
            for (int i = 1; i <= count; ++i) {
                m.push_back(&r.create("M" + std::to_string(i)));
                m.back()->setActive(false);
            }
            // Runs last, so attach can index every model in m and finds them all hidden.
            attach(r, *this);
        });
    }
    // Joins the 1-based numbers of the active models: the first and third give "13", none gives
    // "".
    std::string shown() const {
        std::string s;
        for (size_t i = 0; i < m.size(); ++i)
            if (m[i]->activeSelf()) s += std::to_string(i + 1);
        return s;
    }
};

TEST(Showcase, CharOnShowsTheSelectedRider) {
    struct Case {
        const char* scene;
        int selectChar;
        const char* shown;   // "?" : exactly one, drawn at random
    };
    // Selection 3 shows nobody in "GamePlay" but one rider in "MyGamePlay". "GamePlay 1" also
    // draws at random, so the scene name has to match in full.
    const Case cases[] = {{"GamePlay", 1, "1"},   {"GamePlay", 2, "2"},   {"GamePlay", 3, ""},
                          {"GamePlay", 0, ""},    {"MyGamePlay", 3, "?"}, {"GamePlay 1", 1, "?"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.selectChar));
        Models s(c.scene, 2, [](eng::Runtime& r, Models& ms) {
            auto& on = r.create("Rider").add<menus::Char_On>();
            on.CharacterMale = ms.m[0];
            on.CharacterFemale = ms.m[1];
        });
        // Set before the load, since no frame runs between loading and the check.
        shell::set(keys::SelectChar, c.selectChar);
        ASSERT_TRUE(s.rt.loadSceneNow(0));
        if (std::string(c.shown) == "?") EXPECT_TRUE(s.shown() == "1" || s.shown() == "2") << s.shown();
        else EXPECT_EQ(s.shown(), c.shown);
    }
}

TEST(Showcase, DolphinColorsByLevel) {
    struct Case {
        int mode, level;
        const char* shown;
    };
    // In mode 4 the listed levels from 1 to 10 repeat every four: level 10 gives (10 - 1) % 4 + 1
    // = 2. Levels 0 and 11 lie outside that range and show none, as does mode 3.
    const Case cases[] = {{4, 1, "1"}, {4, 5, "1"}, {4, 9, "1"}, {4, 2, "2"}, {4, 10, "2"}, {4, 3, "3"},
                          {4, 7, "3"}, {4, 4, "4"}, {4, 8, "4"}, {4, 0, ""},  {4, 11, ""}, {3, 1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.level));
        Models s("GamePlay Boat", 4, [](eng::Runtime& r, Models& ms) {
            auto& d = r.create("Dolphins").add<menus::DolphinColors>();
            d.Dlphn1 = ms.m[0];
            d.Dlphn2 = ms.m[1];
            d.Dlphn3 = ms.m[2];
            d.Dlphn4 = ms.m[3];
        });
        shell::set(keys::Mode, c.mode);
        shell::set(keys::levelDolphin, c.level);
        ASSERT_TRUE(s.rt.loadSceneNow(0));
        EXPECT_EQ(s.shown(), c.shown);
    }
}

TEST(Showcase, ScrollRunsFiveSecondsEachTimeThePageShows) {
    Game g;
    g.toMenu();
    auto* scroll = g.obj("Canvas/MainPage/Waves").get<eng::Animator>();
    EXPECT_TRUE(scroll->enabled());
    // 4.9 s and then 5.1 s bracket the limit, so the check doesn't hang on the exact frame.
    g.seconds(4.9);
    EXPECT_TRUE(scroll->enabled());
    g.seconds(0.2);
    EXPECT_FALSE(scroll->enabled());

    g.run("press Canvas/MainPage/MainButtons/PlayButton");   // hides the main page: the scroll runs again
    EXPECT_TRUE(scroll->enabled());
    g.run("press Canvas/Tube_Selection/BackButton");
    g.seconds(2);
    g.run("press Canvas/MainPage/MainButtons/PlayButton");   // hidden after 2 s: still on
    EXPECT_TRUE(scroll->enabled());
    // Only 3 s of the count were left when the page was hidden; still being on after 10 s shows
    // that it doesn't run down while hidden.
    g.seconds(10);
    EXPECT_TRUE(scroll->enabled());
    g.run("press Canvas/Tube_Selection/BackButton");          // a fresh 5 s
    // Had the earlier 2 s been kept, the scroll would already have stopped at 3 s.
    g.seconds(4.9);
    EXPECT_TRUE(scroll->enabled());
    g.seconds(0.2);
    EXPECT_FALSE(scroll->enabled());
}

TEST(Showcase, ShowroomLocksItsTiltWhileHeld) {
    Game g;
    g.toMenu();
    auto* body = g.obj("Showroom").get<eng::Rigidbody>();
    EXPECT_EQ(g.script<menus::carmodel>("carmodel").player.get(), &g.obj("Showroom"));
    g.run("press Canvas/MainPage/MainButtons/PlayButton");
    auto* area = g.obj("Canvas/Tube_Selection/TurnArea").get<eng::Button>();
    // Down and up are run separately so the lock can be seen between them.
    g.rt().runBindings(area->onDown);
    // Exact equality: both of these bits are set and no other axis is frozen.
    EXPECT_EQ(body->constraints, unsigned(eng::Rigidbody::FreezeRotationX | eng::Rigidbody::FreezeRotationY));
    g.rt().runBindings(area->onUp);
    EXPECT_EQ(body->constraints, 0u);
}

TEST(Showcase, TubeButtonsRecordThePressedObject) {
    Game g;
    g.toMenu();
    g.run("press Canvas/MainPage/MainButtons/PlayButton\npress Canvas/Tube_Selection/TubeButtons/TubeButton4");
    // Compares addresses, so another object of the same name would not pass.
    EXPECT_EQ(menus::Animation_caller::TubeCurrent.get(), &g.obj("Canvas/Tube_Selection/TubeButtons/TubeButton4"));
}

}  // namespace
