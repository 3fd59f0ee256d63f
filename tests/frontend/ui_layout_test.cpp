// Layout, hit-testing and pointer presses of the UI, without drawing.
#if SPLASH_HAVE_FRONTEND
#include <gtest/gtest.h>

#include "frontend/ui_layout.h"
#include "scenes/game.h"
#include "shell/keys.h"
#include "support.h"

namespace {

using eng::vec2;
using eng::vec4;

// Builds a small scene of three canvases whose anchors turn into round pixel numbers at 1000 by
// 500, and keeps pointers to the buttons the tests press. The scene owns these objects, so the
// pointers last only until another scene is loaded. The tests lay the scene out with items(), feed
// the result to the hit test or the button search, or hand the buttons straight to a
// PointerRouter, then read from clicks which handlers ran.
struct UiScene {
    eng::Runtime rt;
    fetest::Clicks* clicks = nullptr;
    eng::Button *a = nullptr, *b = nullptr, *unusable = nullptr, *back = nullptr;

    // The registered builder captures this, so a UiScene must stay where it was constructed. Scene
    // 0 is loaded here to fill the pointers; scene 1 exists to replace it.
    UiScene() {
        rt.registerScene(0, "ui", [this](eng::Runtime& r) { build(r); });
        rt.registerScene(1, "empty", [](eng::Runtime& r) { r.create("Nothing"); });
        rt.loadSceneNow(0);
    }
    // The default colour has alpha 0: such a rect has no fill, and it can take a press only
    // through a button on it.
    eng::GameObject& rect(const char* name, eng::GameObject& parent, vec2 mn, vec2 mx, vec4 color = {1, 1, 1, 0}) {
        auto& o = rt.create(name, &parent);
        o.add<eng::UiRect>(mn, mx, color);
        return o;
    }
    void build(eng::Runtime& r) {
        clicks = &r.create("Logic").add<fetest::Clicks>();
        auto& back0 = r.create("Back");
        back0.add<eng::Canvas>().renderMode = eng::Canvas::RenderMode::Camera;
        back = &rect("Behind", back0, {0, 0}, {1, 1}).add<eng::Button>();
        back->click(*clicks, "tap");

        auto& ui = r.create("UI");
        ui.add<eng::Canvas>();
        auto& panel = rect("Panel", ui, {0, 0}, {0.5f, 1}, {0.2f, 0.3f, 0.4f, 1});
        auto& ao = rect("ButtonA", panel, {0.1f, 0.1f}, {0.9f, 0.5f}, {0, 0.6f, 0, 1});
        rect("Label", ao, {0, 0}, {1, 1}).add<eng::Text>().text = "Go";
        a = &ao.add<eng::Button>();
        // The click is registered before the release, yet a press is expected to record "release"
        // first: the order comes from the router, not from these calls.
        a->click(*clicks, "tap").up(*clicks, "release");
        b = &rect("ButtonB", ui, {0.6f, 0.1f}, {0.9f, 0.4f}).add<eng::Button>();
        b->down(*clicks, "hold").up(*clicks, "release");
        // Opaque and over the whole canvas, this would take the presses meant for both buttons on
        // the left and right if inactive objects were laid out.
        rect("HiddenCover", ui, {0, 0}, {1, 1}, {0, 0, 0, 1}).setActive(false);
        auto& start = rect("HiddenStart", ui, {0, 0}, {0.1f, 0.1f});
        start.add<eng::Button>().click(*clicks, "startbtnclick");
        start.setActive(false);
        unusable = &rect("Unusable", ui, {0.6f, 0.6f}, {0.9f, 0.9f}, {1, 0, 0, 1}).add<eng::Button>();
        unusable->interactable = false;
        // The same handler name as on HiddenStart, so that a search by name has two candidates.
        unusable->click(*clicks, "startbtnclick");

        auto& top = r.create("Top");
        top.add<eng::Canvas>().sortOrder = 5;
        // Alpha 0.5 here must stop a press and 0.3 on the next line must not, so the hit test's
        // limit has to lie between the two.
        rect("Cover", top, {0, 0.5f}, {0.25f, 1}, {1, 1, 1, 0.5f});
        rect("Flash", top, {0.5f, 0}, {1, 1}, {1, 1, 1, 0.3f});   // a faint overlay over the right half
    }
    // A fresh layout on each call, in drawing order from back to front. Call it again after
    // moving, showing or hiding anything.
    std::vector<fe::UiItem> items() { return fe::layoutUi(rt, 1000, 500, 0); }
};

TEST(UiLayout, AnchorsPlaceChildrenInsideTheirParentsAndLaterCanvasesDrawOnTop) {
    UiScene s;
    auto items = s.items();
    // The result points into items, so it is good only while that vector lives unchanged.
    auto find = [&](const std::string& name) -> const fe::UiItem* {
        for (auto& it : items)
            if (it.obj->name == name) return &it;
        return nullptr;
    };
    ASSERT_NE(find("ButtonA"), nullptr);
    // The panel is 500 by 500 pixels, so the anchors 0.1 to 0.9 across give x from 50 to 450, and
    // 0.1 to 0.5 give y from 50 to 250.
    fe::Rect r = find("ButtonA")->rect;
    EXPECT_NEAR(r.x, 50, 1e-3);
    EXPECT_NEAR(r.y, 50, 1e-3);
    EXPECT_NEAR(r.w, 400, 1e-3);
    EXPECT_NEAR(r.h, 200, 1e-3);
    EXPECT_EQ(find("HiddenCover"), nullptr);
    EXPECT_EQ(find("Label")->button, s.a);             // a label's press goes to its button
    // Its own colour has alpha 1, so a lower value can only come from interactable being false.
    EXPECT_LT(find("Unusable")->alpha, 1.0f);          // an unusable button is drawn faded
    EXPECT_EQ(items.front().obj->name, "Back");        // camera-mode canvas first (behind)
    EXPECT_EQ(items.back().obj->name, "Flash");        // the higher sortOrder last (on top)
    EXPECT_FALSE(find("Behind")->overlay);
}

TEST(UiLayout, APointerHitsTheTopmostControlAndNothingUnderIt) {
    UiScene s;
    auto items = s.items();
    struct Case { float x, y; eng::Button* want; const char* what; };
    const Case cases[] = {
        {250, 150, s.a, "the label on button A goes to A"},
        {250, 350, nullptr, "the panel takes the press from the canvas behind"},
        {100, 400, nullptr, "the half-transparent cover of the top canvas"},
        {760, 110, s.b, "a faint flash over the button lets the press through"},
        {750, 100, s.b, "a button without a fill still takes presses"},
        {750, 375, s.unusable, "an unusable button is hit (and then does nothing)"},
        {950, 480, s.back, "where no overlay is, the camera-mode canvas is hit"},
    };
    for (const Case& c : cases) EXPECT_EQ(fe::hitTest(items, c.x, c.y), c.want) << c.what;
}

TEST(UiLayout, PressesRunDownUpAndClickOnlyWhenReleasedOnTheSameUsableButton) {
    UiScene s;
    fe::PointerRouter router;
    EXPECT_TRUE(router.down(1, s.a));
    EXPECT_TRUE(s.a->pressed);
    // Button A has no down handler, so the press itself leaves nothing in the list.
    router.up(1, s.a);
    EXPECT_FALSE(s.a->pressed);
    EXPECT_EQ(s.clicks->calls, (std::vector<std::string>{"release", "tap"}));

    s.clicks->calls.clear();
    router.down(2, s.b);            // a held button: down on press, up on release, wherever the pointer is
    router.up(2, nullptr);
    EXPECT_EQ(s.clicks->calls, (std::vector<std::string>{"hold", "release"}));

    s.clicks->calls.clear();
    EXPECT_FALSE(router.down(3, s.unusable));
    EXPECT_FALSE(router.down(4, nullptr));
    // The refused press left nothing held, so this release must reach no handler, even though it
    // is over the same button.
    router.up(3, s.unusable);
    EXPECT_TRUE(s.clicks->calls.empty());

    router.down(5, s.a);            // hidden while held: lets go, but no click
    s.a->gameObject().setActive(false);
    // The release is over the button that was pressed, so only its being inactive keeps "tap" out
    // of the list.
    router.up(5, s.a);
    EXPECT_EQ(s.clicks->calls, (std::vector<std::string>{"release"}));
}

TEST(UiLayout, AHeldButtonDestroyedByASceneLoadIsForgotten) {
    UiScene s;
    fe::PointerRouter router;
    router.down(1, s.b);
    router.down(2, s.a);
    // From here s.a, s.b and s.clicks point to destroyed objects. Only the router may be asked,
    // and it must let go of both pointers without calling the buttons: one by an ordinary release,
    // the other by releaseAll.
    s.rt.loadSceneNow(1);
    router.up(1, nullptr);
    router.releaseAll();
    EXPECT_FALSE(router.holding(1));
    EXPECT_FALSE(router.holding(2));
}

TEST(UiLayout, TheStartButtonIsFoundOnlyWhenShown) {
    UiScene s;
    // An unusable button still counts as shown; the search looks at the handler's name, not at
    // interactable.
    EXPECT_EQ(fe::findShownButton(s.items(), "startbtnclick"), s.unusable);   // the hidden one is skipped
    s.unusable->gameObject().setActive(false);
    EXPECT_EQ(fe::findShownButton(s.items(), "startbtnclick"), nullptr);
    // The path lookup reaches inactive objects too, which is what lets the test show this one
    // again.
    s.rt.find("UI/HiddenStart")->setActive(true);
    eng::Button* start = fe::findShownButton(s.items(), "startbtnclick");
    ASSERT_NE(start, nullptr);
    // Clicks without a pointer press. The handler bound as "startbtnclick" records itself as
    // "start".
    fe::PointerRouter::click(*start);
    EXPECT_EQ(s.clicks->calls, (std::vector<std::string>{"start"}));
    // With true, the button must also be reachable by a press. It spans x 0 to 100 and y 0 to 50
    // here, clear of the cover, which begins at y 250.
    EXPECT_EQ(fe::findShownButton(s.items(), "startbtnclick", true), start);
    auto* place = s.rt.find("UI/HiddenStart")->get<eng::UiRect>();   // moved under the top canvas's cover
    // The new place is x 50 to 150 and y 300 to 350, wholly inside the cover's 0 to 250 by 250 to
    // 500. The button is still shown but no longer reachable.
    place->anchorMin = {0.05f, 0.6f};
    place->anchorMax = {0.15f, 0.7f};
    EXPECT_EQ(fe::findShownButton(s.items(), "startbtnclick", false), start);
    EXPECT_EQ(fe::findShownButton(s.items(), "startbtnclick", true), nullptr);
}

// In the real ride scene: an end panel's loading cover lies over its buttons, and the panel over the lean
// buttons, until the cover lifts.
TEST(UiLayout, AnEndPanelsLoadingCoverTakesThePressesUntilItLifts) {
    eng::Runtime rt;
    scenes::registerGame(rt);
    shell::set(shell::keys::PolicyAccepted, 1);
    shell::set(shell::keys::Mode, 1);
    shell::set(shell::keys::level, 1);
    rt.ensureServices();
    ASSERT_TRUE(rt.loadSceneNow(2));
    for (int i = 0; i < 5; ++i) rt.step(1.0f / 60);
    eng::GameObject* complete = rt.find("Canvas/Complete");
    eng::GameObject* lean = rt.find("Canvas/GameplayUI/GamePlayButtons");
    ASSERT_TRUE(complete && lean);
    lean->setActive(true);
    complete->setActive(true);
    // Gives the button that a press at the middle of the object's rect would reach. Null means
    // that something without a button took the press, or that the object is not in the layout. The
    // layout is made anew each time because the steps between calls change what is shown.
    auto hitAt = [&](const char* path) {
        auto items = fe::layoutUi(rt, 1280, 720);
        for (auto& it : items)
            if (it.obj == rt.find(path)) return fe::hitTest(items, it.rect.x + it.rect.w / 2, it.rect.y + it.rect.h / 2);
        return static_cast<eng::Button*>(nullptr);
    };
    eng::Button* next = rt.find("Canvas/Complete/Next")->get<eng::Button>();
    EXPECT_NE(hitAt("Canvas/Complete/Next"), next) << "covered while loading";
    EXPECT_EQ(hitAt("Canvas/GameplayUI/GamePlayButtons/Left"), nullptr) << "the panel lies over the lean buttons";
    // 220 steps are about 3.67 s, just past the later of the two times.
    for (int i = 0; i < 220; ++i) rt.step(1.0f / 60);   // the cover goes at 2.5 s, the advertisement card at 3.5 s
    EXPECT_EQ(hitAt("Canvas/Complete/Next"), next);
    EXPECT_EQ(hitAt("Canvas/GameplayUI/GamePlayButtons/Left"), nullptr);
}

// In the challenge levels the riders' table, the goals and the banners lie under the ride's buttons, the control
// choice and the pause and end panels: none of them covers a panel's message or takes its presses.
TEST(UiLayout, TheChallengeBoardLiesUnderTheRidesButtonsAndPanels) {
    const char* over[] = {"GameplayUI", "ControlChoice", "PausePanel", "CompletePanel", "FailPanel", "Pause", "Complete",
                          "Fail"};
    for (int level = 11; level <= 14; ++level) {
        SCOPED_TRACE("Classic level " + std::to_string(level));
        eng::Runtime rt;
        scenes::registerGame(rt);
        shell::set(shell::keys::PolicyAccepted, 1);
        shell::set(shell::keys::Mode, 1);
        shell::set(shell::keys::level, level);
        rt.ensureServices();
        ASSERT_TRUE(rt.loadSceneNow(2));
        for (int i = 0; i < 5; ++i) rt.step(1.0f / 60);
        eng::GameObject* board = rt.find("Canvas/ChallengeUI/Mode2");
        ASSERT_TRUE(board);
        board->setActive(true);
        for (int i = 0; i < 5; ++i) rt.find("Canvas/ChallengeUI/Challenge" + std::to_string(i))->setActive(true);
        for (const char* name : over) rt.find(std::string("Canvas/") + name)->setActive(true);
        auto items = fe::layoutUi(rt, 1280, 720);
        // Compares the start of the path. The callers end root with a slash, so "Canvas/Pause/"
        // does not match "Canvas/PausePanel/..." and leaves out the root object itself.
        auto under = [&](const fe::UiItem& it, const std::string& root) { return it.obj->path().rfind(root, 0) == 0; };
        size_t lastBoard = 0, boardItems = 0;
        for (size_t i = 0; i < items.size(); ++i)
            if (under(items[i], "Canvas/ChallengeUI/")) lastBoard = i, ++boardItems;
        // Makes sure the board was really laid out; with no items, lastBoard would stay 0 and the
        // order check would mean little.
        ASSERT_GT(boardItems, 5u);
        for (const char* name : over)
            for (size_t i = 0; i < items.size(); ++i)
                if (under(items[i], std::string("Canvas/") + name + "/")) {
                    // Items come in drawing order, so once the first one under a root lies past
                    // the board's last, the rest do too.
                    EXPECT_GT(i, lastBoard) << items[i].obj->path() << " draws under the challenge board";
                    break;
                }
        // A press on a pause panel's button reaches it, wherever the board's pieces lie (once its cover lifts).
        for (const char* name : over)
            if (std::string(name) != "Pause") rt.find(std::string("Canvas/") + name)->setActive(false);
        for (int i = 0; i < 220; ++i) rt.step(1.0f / 60);
        items = fe::layoutUi(rt, 1280, 720);
        // The board must still be showing after the steps, or the presses below would prove
        // nothing about it.
        ASSERT_TRUE(board->activeInHierarchy());
        for (auto& it : items)
            if (auto* b = it.obj->get<eng::Button>(); b && under(it, "Canvas/Pause/")) {
                EXPECT_EQ(fe::hitTest(items, it.rect.x + it.rect.w / 2, it.rect.y + it.rect.h / 2), b) << it.obj->path();
            }
    }
}

}  // namespace
#else
#include <gtest/gtest.h>
// Leaves a visible skipped test in builds where the layout tests are compiled out.
TEST(Frontend, NotBuilt) { GTEST_SKIP() << "configured without the front end"; }
#endif
