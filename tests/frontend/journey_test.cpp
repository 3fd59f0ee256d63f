// A player's first session, through the window's own input: mouse clicks on the controls, keys for tilt and
// start, frames drawn as in play. From the consent to a ride and back to the menu, with sound playing.
#if SPLASH_HAVE_FRONTEND
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/spline.h"
#include "frontend/frontend.h"
#include "frontend/ui_layout.h"
#include "scenes/game.h"
#include "shell/keys.h"
#include "support.h"

namespace {

struct Player {
    std::string dir;
    std::unique_ptr<eng::Runtime> rt;
    std::unique_ptr<fe::Frontend> front;
    int ww = 0, wh = 0, dw = 0, dh = 0;

    ~Player() {
        front.reset();
        rt.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    bool start(std::string& why) {
        if (!fetest::ensureDisplay(why)) return false;
        char tmpl[] = "/tmp/splash-journey-XXXXXX";
        dir = mkdtemp(tmpl);
        rt = std::make_unique<eng::Runtime>(dir + "/prefs.sqlite");
        scenes::registerGame(*rt);
        front = std::make_unique<fe::Frontend>(*rt);
        fe::WindowOptions w;
        w.hidden = true;
        w.vsync = false;
        w.sound = true;   // the dummy driver of the test display
        if (!front->open(w, why)) return false;
        front->sizes(ww, wh, dw, dh);
        rt->ensureServices();
        return rt->loadSceneNow(0);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) front->frame(1.0f / 60.0f);
    }
    // Clicks the topmost shown control bound to CLASS.OP (with an integer argument when arg >= 0).
    bool click(const char* cls, const char* op, int arg = -1) {
        eng::OpArg a;
        if (arg >= 0) { a.kind = eng::ArgKind::Int; a.i = arg; }
        auto items = fe::layoutUi(*rt, dw, dh);
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            auto* b = it->obj->get<eng::Button>();
            if (b && b->boundTo(cls, op, arg >= 0 ? &a : nullptr)) return clickAt(it->rect);
        }
        ADD_FAILURE() << "no shown control bound to " << cls << "." << op << " in " << rt->sceneName();
        return false;
    }
    bool clickNamed(const std::string& name) {
        for (auto& it : fe::layoutUi(*rt, dw, dh))
            if (it.obj->name == name) return clickAt(it.rect);
        ADD_FAILURE() << "no shown " << name;
        return false;
    }
    bool clickAt(const fe::Rect& r) {
        SDL_Event e{};
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>((r.x + r.w / 2) * ww / dw);
        e.button.y = static_cast<int>((dh - (r.y + r.h / 2)) * wh / dh);
        e.type = SDL_MOUSEBUTTONDOWN;
        front->handleEvent(e);
        e.type = SDL_MOUSEBUTTONUP;
        front->handleEvent(e);
        frames(2);
        return true;
    }
    void key(SDL_Keycode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = k;
        front->handleEvent(e);
    }
    void waitForScene(int index, int maxFrames) {
        for (int i = 0; i < maxFrames && rt->sceneIndex() != index; ++i) frames(1);
    }
};

void windowEvent(fe::Frontend& f, Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    f.handleEvent(e);
}

// Minimised mid-ride, the window pauses the ride through its own pause button and holds everything until it is
// restored, when the pause panel waits for the player; focus lost on a menu changes nothing there.
TEST(Journey, AWindowMinimisedMidRidePausesItAndHoldsTimeUntilRestored) {
    Player p;
    std::string why;
    if (!p.start(why)) GTEST_SKIP() << why;
    shell::set(shell::keys::PolicyAccepted, 1);
    shell::set(shell::keys::Mode, 1);
    shell::set(shell::keys::level, 1);
    ASSERT_TRUE(p.rt->loadSceneNow(1));
    p.frames(3);
    const double menuTime = p.rt->time.time;
    windowEvent(*p.front, SDL_WINDOWEVENT_FOCUS_LOST);
    p.frames(5);
    EXPECT_EQ(p.rt->sceneIndex(), 1);
    EXPECT_GT(p.rt->time.time, menuTime) << "an unfocused menu goes on";
    windowEvent(*p.front, SDL_WINDOWEVENT_MINIMIZED);
    const double hiddenAt = p.rt->time.time;
    p.frames(5);
    EXPECT_EQ(p.rt->time.time, hiddenAt) << "a minimised menu stops";
    windowEvent(*p.front, SDL_WINDOWEVENT_RESTORED);

    ASSERT_TRUE(p.rt->loadSceneNow(2));
    p.frames(30);
    eng::OpArg one;
    one.kind = eng::ArgKind::Int;
    one.i = 1;
    for (auto& it : fe::layoutUi(*p.rt, p.dw, p.dh))
        if (auto* b = it.obj->get<eng::Button>(); b && b->boundTo("controlbutton", "Select_control", &one))
            p.click("controlbutton", "Select_control", 1);
    p.key(SDLK_RETURN, true);
    p.key(SDLK_RETURN, false);
    p.frames(30);
    ASSERT_GT(p.rt->time.timeScale, 0.5f) << "riding";
    auto* follower = p.rt->scriptsOf("PlayerController").front()->gameObject().get<eng::SplineFollower>();
    for (eng::GameObject* o = &p.rt->scriptsOf("PlayerController").front()->gameObject(); !follower && o; o = o->parent())
        follower = o->get<eng::SplineFollower>();
    ASSERT_NE(follower, nullptr);

    windowEvent(*p.front, SDL_WINDOWEVENT_MINIMIZED);
    const double along = follower->position(), at = p.rt->time.time;
    const long frame = p.rt->time.frame;
    p.frames(30);
    EXPECT_EQ(p.rt->time.frame, frame) << "no steps while minimised";
    windowEvent(*p.front, SDL_WINDOWEVENT_RESTORED);
    p.frames(10);
    EXPECT_LT(p.rt->time.timeScale, 0.001f) << "the ride is paused";
    EXPECT_LT(p.rt->time.time - at, 0.01) << "no ride time ran while away or since";
    EXPECT_NEAR(follower->position(), along, 1e-4) << "the rider did not move";
    auto items = fe::layoutUi(*p.rt, p.dw, p.dh);
    EXPECT_TRUE(fe::findShownButton(items, "resume") || fe::findShownButton(items, "OnResumebtClik"))
        << "the pause panel waits for the player";
    // Losing the focus again while paused presses nothing: the panel stays as it is.
    windowEvent(*p.front, SDL_WINDOWEVENT_FOCUS_LOST);
    p.frames(5);
    EXPECT_LT(p.rt->time.timeScale, 0.001f);
}

TEST(Journey, FromTheConsentToARideAndBackToTheMenuWithMouseAndKeys) {
    Player p;
    std::string why;
    if (!p.start(why)) GTEST_SKIP() << why;
    p.frames(30);
    ASSERT_TRUE(p.click("AdsManager", "accept"));
    p.waitForScene(1, 1200);
    ASSERT_EQ(p.rt->sceneName(), "Main Menu");
    p.frames(10);
    EXPECT_GT(p.front->soundsPlaying(), 0u) << "the menu music plays";

    shell::set(shell::keys::coinscore, 1000);   // enough for tube 2
    p.click("MainMenu", "PlayBtn");
    p.clickNamed("TubeButton2");
    p.click("MainMenu", "PurchaseTube");
    p.click("MainMenu", "levelselection");
    EXPECT_EQ(shell::get(shell::keys::SelectTube), 2) << "tube 2 bought and selected";
    p.click("MainMenu", "char_selection");
    p.click("MainMenu", "Mode_Slection", 1);
    p.click("MainMenu", "ClassicLevels", 1);
    p.waitForScene(2, 1200);
    ASSERT_EQ(p.rt->sceneIndex(), 2) << "level 1 of Classic opens";
    p.frames(30);

    // Looked up first because click() records a test failure when no such control is shown, and
    // this one may be absent.
    eng::Button* tilt = nullptr;
    eng::OpArg one;
    one.kind = eng::ArgKind::Int;
    one.i = 1;
    for (auto& it : fe::layoutUi(*p.rt, p.dw, p.dh))
        if (auto* b = it.obj->get<eng::Button>(); b && b->boundTo("controlbutton", "Select_control", &one)) tilt = b;
    if (tilt) p.click("controlbutton", "Select_control", 1);   // the control choice, when the level asks
    p.key(SDLK_RETURN, true);                                   // Enter presses the shown start button
    p.key(SDLK_RETURN, false);
    p.frames(60);
    ASSERT_GT(p.rt->time.timeScale, 0.5f) << "riding";
    auto riders = p.rt->scriptsOf("PlayerController");
    ASSERT_FALSE(riders.empty());
    eng::GameObject* root = &riders.front()->gameObject();
    while (root->parent()) root = root->parent();
    auto* follower = root->get<eng::SplineFollower>();
    ASSERT_NE(follower, nullptr);
    double along = follower->position();
    // Taking away the path's point at the rider's distance leaves the offset from the path. Moving
    // from point (0,10,0) to (0,8,20) with an unchanged offset would give a difference of zero, so
    // travel alone does not count as steering.
    eng::vec3 before = root->transform.position() - follower->path()->point(static_cast<float>(along));
    p.key(SDLK_RIGHT, true);                                    // tilt right
    // The key stays down for 40 frames, about two thirds of a second, before its release is sent.
    p.frames(40);
    p.key(SDLK_RIGHT, false);
    EXPECT_GT(follower->position(), along) << "carried down the slide";
    eng::vec3 after = root->transform.position() - follower->path()->point(static_cast<float>(follower->position()));
    EXPECT_GT(glm::length(after - before), 0.05f) << "the right key moved the rider across the slide";
    EXPECT_GT(p.front->soundsPlaying(), 0u) << "ride sounds play";

    p.key(SDLK_ESCAPE, true);   // the back key does nothing during a ride; the pause button, then Home, returns
    p.frames(1);
    p.key(SDLK_ESCAPE, false);
    p.frames(5);
    auto items = fe::layoutUi(*p.rt, p.dw, p.dh);
    EXPECT_FALSE(fe::findShownButton(items, "home") || fe::findShownButton(items, "OnHomebtnclikc"))
        << "the back key does not pause a ride";
    p.click("PlayerController", "pause");
    // 220 frames are about 3.67 seconds: longer than either wait, but shorter than the two one
    // after the other, so they have to overlap.
    p.frames(220);   // the pause panel's loading cover (2.5 s) and the advertisement card (2 to 3.5 s) go
    // Laid out again because the earlier list dates from before the pause.
    items = fe::layoutUi(*p.rt, p.dw, p.dh);
    // Either of two home controls may be the one shown; choosing first avoids the failure click()
    // records for the other.
    if (fe::findShownButton(items, "home")) p.click("PlayerController", "home");
    else p.click("GameManagerSlide", "OnHomebtnclikc");
    p.waitForScene(1, 1200);
    EXPECT_EQ(p.rt->sceneName(), "Main Menu");
}

}  // namespace
#endif

// Text typed on the real keyboard reaches the runtime for the frame after it (for a text field that is open),
// with Backspace as a key of its own; what no frame took is not kept for later.
TEST(Journey, TypedTextAndBackspaceReachTheRuntimeForOneFrame) {
    Player p;
    std::string why;
    if (!p.start(why)) GTEST_SKIP() << why;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "Pool ");
    p.front->handleEvent(e);
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "party");
    p.front->handleEvent(e);
    p.key(SDLK_BACKSPACE, true);
    p.frames(1);
    EXPECT_EQ(p.rt->input.typed(), "Pool party");
    EXPECT_TRUE(p.rt->input.keyDown(eng::Key::Backspace));
    p.key(SDLK_BACKSPACE, false);
    p.frames(1);
    EXPECT_EQ(p.rt->input.typed(), "");
    EXPECT_FALSE(p.rt->input.keyDown(eng::Key::Backspace));
}
