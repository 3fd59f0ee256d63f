// The window, drawing and input under a private Xvfb with Mesa's software renderer, on a small fixture scene.
#if SPLASH_HAVE_FRONTEND
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "frontend/frontend.h"
#include "frontend/scene_renderer.h"
#include "pixels.h"
#include "support.h"

namespace {

using eng::vec2;
using eng::vec3;
using eng::vec4;

// Any two of these lie at least 0.8 apart, far beyond the 0.12 tolerance of shareNear, so a pixel
// can count for only one of them.
const vec3 kGreen{0.1f, 0.7f, 0.2f}, kRed{0.9f, 0.1f, 0.1f}, kBlue{0.1f, 0.2f, 0.9f}, kYellow{1.0f, 0.9f, 0.1f};

// A small scene with a window on it. rt is declared before front, so the frontend is built on a
// finished runtime and destroyed before it. Nothing exists in the scene until open has run.
struct Fixture {
    eng::Runtime rt;
    // Set by build and owned by the scene, so it is null before open loads the scene.
    fetest::Clicks* clicks = nullptr;
    fe::Frontend front{rt};

    // The corners mn and mx are fractions of the parent, counted from the bottom left: {0.75,
    // 0.75} to {1, 1} is the upper right sixteenth of the screen.
    static eng::GameObject& rect(eng::Runtime& r, const char* name, eng::GameObject& parent, vec2 mn, vec2 mx, vec4 c) {
        auto& o = r.create(name, &parent);
        o.add<eng::UiRect>(mn, mx, c);
        return o;
    }
    void build(eng::Runtime& r) {
        clicks = &r.create("Logic").add<fetest::Clicks>();
        auto& cam = r.create("Camera");
        cam.add<eng::Camera>();
        // The camera looks along +Z from here, so the box at z = 0 is 10 units in front of it.
        cam.transform.localPosition = vec3(0, 0, -10);
        auto& box = r.create("RedBox");
        auto& m = box.add<eng::MeshRenderer>();
        m.mesh = "box";
        m.size = vec3(3);
        m.color = vec4(kRed, 1);
        // Without lighting the box keeps exactly kRed, which the colour comparison relies on.
        m.unlit = true;
        box.transform.localPosition = vec3(-3, 0, 0);

        auto& back = r.create("Backdrop");
        // In camera mode the canvas lies behind the 3D box; the UI canvas below keeps its default
        // mode and covers the scene.
        back.add<eng::Canvas>().renderMode = eng::Canvas::RenderMode::Camera;
        rect(r, "Fill", back, {0, 0}, {1, 1}, vec4(kGreen, 1));

        auto& ui = r.create("UI");
        ui.add<eng::Canvas>();
        rect(r, "Panel", ui, {0.75f, 0.75f}, {1, 1}, vec4(kBlue, 1));
        // The bar's own colour is fully transparent, so its unfilled half shows the green
        // backdrop. It is 0.3 of the screen wide and half full, so yellow ends at 0.15.
        auto& bar = rect(r, "Bar", ui, {0, 0}, {0.3f, 0.1f}, {0, 0, 0, 0});
        auto& img = bar.add<eng::Image>();
        img.color = vec4(kYellow, 1);
        img.fillAmount = 0.5f;
        auto& tap = rect(r, "TapButton", ui, {0.6f, 0.3f}, {0.8f, 0.5f}, vec4(kBlue, 1));
        tap.add<eng::Button>().click(*clicks, "tap");
        auto& held = rect(r, "HoldButton", ui, {0.6f, 0.05f}, {0.8f, 0.25f}, vec4(kBlue, 1));
        held.add<eng::Button>().down(*clicks, "hold").up(*clicks, "release");
        auto& start = rect(r, "StartButton", ui, {0.85f, 0.05f}, {0.95f, 0.15f}, vec4(kBlue, 1));
        start.add<eng::Button>().click(*clicks, "startbtnclick");
        // A black ground lets the white letters be counted.
        auto& label = rect(r, "Label", ui, {0.35f, 0.8f}, {0.7f, 0.95f}, {0, 0, 0, 1});
        auto& t = label.add<eng::Text>();
        t.text = "HELLO";
        t.size = 0.8f;
    }
    bool open(std::string& why, bool gles = false) {
        // This comes before the window is opened because it sets the display and software
        // rendering variables that SDL and Mesa read from the environment.
        if (!fetest::ensureDisplay(why)) return false;
        rt.registerScene(0, "fixture", [this](eng::Runtime& r) { build(r); });
        rt.loadSceneNow(0);
        fe::WindowOptions w;
        w.hidden = true;
        w.vsync = false;
        w.sound = false;
        w.gles = gles;
        return front.open(w, why);
    }
    // A pointer event at the centre of a control, in window points.
    SDL_Event mouse(Uint32 type, const char* control) {
        int ww, wh, dw, dh;
        front.sizes(ww, wh, dw, dh);
        auto items = fe::layoutUi(rt, dw, dh);
        fe::Rect r;
        for (auto& it : items)
            if (it.obj->name == control) r = it.rect;
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = 0;
        // The layout is in drawable pixels from the bottom, SDL's mouse in window points from the
        // top, so both axes are scaled and y is flipped. With a 960x540 drawable in a 480x270
        // window, TapButton's centre (672, 216) becomes (336, 162).
        e.button.x = static_cast<int>((r.x + r.w / 2) * ww / dw);
        e.button.y = static_cast<int>((dh - (r.y + r.h / 2)) * wh / dh);
        return e;
    }
    SDL_Event key(Uint32 type, SDL_Keycode k) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        return e;
    }
};

// A macro because GTEST_SKIP returns from the function it stands in, which must be the test
// itself. It declares why in the test's scope, so it fits once per test.
#define OPEN_OR_SKIP(f)                            \
    std::string why;                               \
    if (!(f).open(why)) GTEST_SKIP() << why;

void expectTheFixturePicture(Fixture& f) {
    fe::Image8 img;
    std::string err;
    const int W = 480, H = 270;
    ASSERT_TRUE(f.front.capture(1, W, H, img, err)) << err;
    vec2 box;
    // The patch to examine is found by projecting the box's position, so this also ties
    // projectToScreen to what is really drawn.
    ASSERT_TRUE(fe::projectToScreen(f.rt, vec3(-3, 0, 0), W, H, box));
    EXPECT_LT(box.x, W / 2.0f);   // +X is to the right: a box at -3 is left of the middle
    EXPECT_GT(fetest::shareNear(img, {box.x - 10, box.y - 10, 20, 20}, kRed), 0.9f) << "3D box over the camera canvas";
    EXPECT_GT(fetest::shareNear(img, {0, H * 0.4f, W * 0.1f, H * 0.2f}, kGreen), 0.9f) << "camera canvas behind";
    EXPECT_GT(fetest::shareNear(img, {W * 0.75f, H * 0.75f, W * 0.25f, H * 0.25f}, kBlue), 0.9f) << "overlay panel";
    EXPECT_GT(fetest::shareNear(img, {0, 0, W * 0.15f, H * 0.1f}, kYellow), 0.9f) << "filled half of the bar";
    EXPECT_GT(fetest::shareNear(img, {W * 0.15f, 0, W * 0.15f, H * 0.1f}, kGreen), 0.9f) << "unfilled half";
    fe::Rect label{W * 0.35f, H * 0.8f, W * 0.35f, H * 0.15f};
    if (f.front.warnings().empty()) {
        // The wide tolerance takes in the soft edges of letters, and no inset is used, so the
        // whole label counts. The two limits rule out both an empty label and a solid white one.
        float white = fetest::shareNear(img, label, vec3(1), 0.3f, 0.0f);
        EXPECT_GT(white, 0.05f) << "the label's letters";
        EXPECT_LT(white, 0.7f);
    }
}

TEST(Render, CameraCanvasBehindTheSceneOverlayAboveAndTheFillAmount) {
    Fixture f;
    OPEN_OR_SKIP(f);
    expectTheFixturePicture(f);
}

// Phones and browsers have OpenGL ES 3.0 only: every shader builds there and the picture is the same.
// A window stretched far past any screen keeps a drawable of at most 8K: its buffers are not gigabytes.
TEST(Render, AHugeWindowKeepsItsDrawableWithinTheCap) {
    Fixture f;
    OPEN_OR_SKIP(f);
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    SDL_SetWindowSize(window, 40000, 30000);
    // A frame runs after the resize, so the sizes read below are those the frontend draws with.
    f.front.frame(1.0f / 60);
    int ww, wh, dw, dh;
    f.front.sizes(ww, wh, dw, dh);
    EXPECT_LE(dw, fe::kMaxDrawableWidth);
    EXPECT_LE(dh, fe::kMaxDrawableHeight);
    // The lower bound keeps a collapsed drawable from passing as a small one.
    EXPECT_GE(dw, 320);
}

TEST(Render, TheSamePictureThroughOpenGLES) {
    Fixture f;
    std::string why;
    if (!f.open(why, true)) {
        // A shader that does not build is a failure of the renderer, not a missing feature of the
        // display, so it must not be skipped.
        if (why.find("shader") != std::string::npos) FAIL() << why;
        GTEST_SKIP() << why;   // no ES context on this display
    }
    // Without this, a desktop context would give the same picture and the test would prove nothing
    // about ES.
    EXPECT_NE(f.front.rendererName().find("OpenGL ES"), std::string::npos) << f.front.rendererName();
    expectTheFixturePicture(f);
}

TEST(Render, ThePictureFollowsTheCameraWithTheHighestDepth) {
    Fixture f;
    OPEN_OR_SKIP(f);
    auto& other = f.rt.create("SideCamera");
    auto& c = other.add<eng::Camera>();
    c.depth = 5;
    other.transform.localPosition = vec3(-3, 0, -10);   // straight in front of the box
    vec2 p;
    // No frame runs between the camera changes and these calls, so the camera must be chosen anew
    // on each call. Seen from x = -3 the box is at the middle, 100 of 200; once that camera is
    // disabled it moves left again.
    ASSERT_TRUE(fe::projectToScreen(f.rt, vec3(-3, 0, 0), 200, 100, p));
    EXPECT_NEAR(p.x, 100, 1);
    c.setEnabled(false);
    ASSERT_TRUE(fe::projectToScreen(f.rt, vec3(-3, 0, 0), 200, 100, p));
    EXPECT_LT(p.x, 90);
    EXPECT_FALSE(fe::projectToScreen(f.rt, vec3(0, 0, -20), 200, 100, p));   // behind the camera
}

TEST(Render, MouseKeysAndPadDriveButtonsBackKeyAndTilt) {
    Fixture f;
    OPEN_OR_SKIP(f);
    // A reference to the live list, so calls made by later events show up in it.
    auto& calls = f.clicks->calls;
    f.front.handleEvent(f.mouse(SDL_MOUSEBUTTONDOWN, "TapButton"));
    f.front.handleEvent(f.mouse(SDL_MOUSEBUTTONUP, "TapButton"));
    f.front.handleEvent(f.mouse(SDL_MOUSEBUTTONDOWN, "HoldButton"));
    EXPECT_TRUE(f.rt.find("UI/HoldButton")->get<eng::Button>()->pressed);
    f.front.handleEvent(f.mouse(SDL_MOUSEBUTTONUP, "Panel"));          // released elsewhere: up, no click
    f.front.handleEvent(f.mouse(SDL_MOUSEBUTTONDOWN, "Panel"));        // a panel: nothing
    f.front.handleEvent(f.mouse(SDL_MOUSEBUTTONUP, "Panel"));
    f.front.handleEvent(f.key(SDL_KEYDOWN, SDLK_RETURN));              // Enter presses the shown start button
    EXPECT_EQ(calls, (std::vector<std::string>{"tap", "hold", "release", "start"}));

    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 7;
    finger.tfinger.x = 0.7f;
    // SDL gives touches as fractions from the top left, so this is 0.4 from the bottom, the middle
    // of TapButton.
    finger.tfinger.y = 1.0f - 0.4f;
    f.front.handleEvent(finger);
    finger.type = SDL_FINGERUP;
    f.front.handleEvent(finger);
    EXPECT_EQ(calls.back(), "tap") << "a touch on the tap button";

    struct Step { std::vector<SDL_Event> events; float tilt; };
    SDL_Event stick{};
    stick.type = SDL_CONTROLLERAXISMOTION;
    stick.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    stick.caxis.value = -32767;
    SDL_Event centre = stick;
    centre.caxis.value = 0;
    // The steps build on each other, as held keys stay held: right alone gives 1, right and A
    // cancel to 0, and letting go of right leaves -1.
    const Step steps[] = {
        {{f.key(SDL_KEYDOWN, SDLK_RIGHT)}, 1},
        {{f.key(SDL_KEYDOWN, SDLK_a)}, 0},                 // both sides held: level
        {{f.key(SDL_KEYUP, SDLK_RIGHT)}, -1},
        {{f.key(SDL_KEYUP, SDLK_a)}, 0},
        {{stick}, -1},
        {{centre}, 0},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        for (auto& e : steps[i].events) f.front.handleEvent(e);
        // The tilt is read after a frame, once the events have been taken into the runtime's
        // input.
        ASSERT_TRUE(f.front.frame());
        EXPECT_FLOAT_EQ(f.rt.input.acceleration.x, steps[i].tilt) << "step " << i;
    }

    f.front.handleEvent(f.key(SDL_KEYDOWN, SDLK_ESCAPE));
    ASSERT_TRUE(f.front.frame());
    EXPECT_TRUE(f.rt.input.keyDown(eng::Key::Escape));
    f.front.handleEvent(f.key(SDL_KEYUP, SDLK_ESCAPE));
    SDL_Event back{};
    back.type = SDL_CONTROLLERBUTTONDOWN;
    back.cbutton.button = SDL_CONTROLLER_BUTTON_BACK;
    // An extra frame lets the first Escape press pass, so the check below can only be met by the
    // pad's button.
    f.front.frame();
    f.front.handleEvent(back);
    ASSERT_TRUE(f.front.frame());
    EXPECT_TRUE(f.rt.input.keyDown(eng::Key::Escape)) << "the pad's back button";

    // After quit, frame returns false, which is how a loop around it learns to end.
    f.rt.quit();
    EXPECT_FALSE(f.front.frame());
}

}  // namespace
#endif
