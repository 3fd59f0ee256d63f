// The new pieces of the picture, checked by region: each rider's face (skin, the whites of the eyes and the
// pupils where the head is), the ground of the park below the horizon beside the slide, the rider waiting at
// the start, a card that hides what lies behind it, and a point light on the meshes it reaches.
#if SPLASH_HAVE_FRONTEND
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include "engine/scenario.h"
#include "frontend/frontend.h"
#include "frontend/park.h"
#include "frontend/scene_renderer.h"
#include "frontend/ui_layout.h"
#include "pixels.h"
#include "scenes/game.h"
#include "support.h"

namespace {

using eng::vec2;
using eng::vec3;

constexpr int W = 480, H = 360;

// Shares of a region's pixels that pass each test.
float share(const fe::Image8& img, fe::Rect r, const std::function<bool(vec3)>& pass) {
    int n = 0, hit = 0;
    for (int y = std::max(0, int(r.y)); y < std::min(img.height, int(r.y + r.h)); ++y)
        for (int x = std::max(0, int(r.x)); x < std::min(img.width, int(r.x + r.w)); ++x, ++n)
            hit += pass(fetest::pixel(img, x, y));
    return n ? float(hit) / float(n) : 0.0f;
}

struct Window {
    std::string dir;
    std::unique_ptr<eng::Runtime> rt;
    std::unique_ptr<fe::Frontend> front;
    bool open(std::string& why, const std::function<void(eng::Runtime&)>& build = nullptr, const std::string& script = "") {
        if (!fetest::ensureDisplay(why)) return false;
        char tmpl[] = "/tmp/splash-look-XXXXXX";
        dir = mkdtemp(tmpl);
        rt = std::make_unique<eng::Runtime>(dir + "/prefs.sqlite");
        if (build) {
            rt->registerScene(0, "fixture", build);
            rt->loadSceneNow(0);
        } else {
            scenes::registerGame(*rt);
            std::istringstream in(script);
            std::ostringstream out;
            if (eng::ScenarioRunner(*rt, out).run(in) != 0) { why = "the scenario failed: " + out.str(); return false; }
        }
        front = std::make_unique<fe::Frontend>(*rt);
        return front->open(fetest::hiddenWindow(), why);
    }
    fe::Image8 shot(int frames, const char* name) { return fetest::shot(*front, frames, W, H, name); }
    ~Window() {
        front.reset();
        rt.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

// Opens `w` on a scenario of the game; skips the test where no window can be opened.
#define OPEN_GAME_OR_SKIP(w, script)                                  \
    do {                                                             \
        std::string why_;                                            \
        if (!(w).open(why_, nullptr, script)) GTEST_SKIP() << why_;  \
    } while (0)

TEST(WorldLook, EachRiderHasAFace) {
    for (int who = 1; who <= 3; ++who) {
        SCOPED_TRACE(who);
        Window w;
        std::string why;
        bool ok = w.open(why, [who](eng::Runtime& r) {
            auto& cam = r.create("Camera");
            cam.add<eng::Camera>();
            cam.transform.localPosition = vec3(0, 0.92f, -1.3f);
            auto& sun = r.create("Sun").add<eng::Light>();
            sun.kind = eng::Light::Kind::Directional;
            sun.transform().setLocalEulerAngles(vec3(30, 20, 0));
            auto& rider = r.create("Rider");
            auto& m = rider.add<eng::MeshRenderer>();
            m.mesh = "character";
            m.variant = who;
            m.size = vec3(1.0f);
            rider.transform.setLocalEulerAngles(vec3(0, 180, 0));   // facing the camera
        });
        if (!ok) GTEST_SKIP() << why;
        fe::Image8 img = w.shot(1, ("face" + std::to_string(who)).c_str());
        vec2 c;
        ASSERT_TRUE(fe::projectToScreen(*w.rt, vec3(0, 0.89f, 0), W, H, c));
        float r = H * 0.1f;
        fe::Rect head{c.x - r, c.y - r, 2 * r, 2 * r};
        float skin = share(img, head, [](vec3 p) { return p.x > p.y + 0.04f && p.y > p.z + 0.02f && p.x > 0.3f; });
        float white = share(img, head, [](vec3 p) { return p.x > 0.85f && p.y > 0.85f && p.z > 0.85f; });
        float dark = share(img, head, [](vec3 p) { return p.x < 0.22f && p.y < 0.22f && p.z < 0.25f; });
        EXPECT_GT(skin, 0.2f) << "skin on the face";
        if (who != 3) { EXPECT_GT(white, 0.01f) << "the whites of the eyes"; }
        EXPECT_GT(dark, 0.008f) << "pupils (or shades)";
    }
}

// Meshes a point light reaches are drawn with the program that has the lights' loop, the others without it:
// the lit box is brighter than its twin out of the light's range, and the same as the twin once the light is off.
TEST(WorldLook, APointLightBrightensOnlyWhatItReaches) {
    eng::Light* lamp = nullptr;
    Window w;
    std::string why;
    bool ok = w.open(why, [&lamp](eng::Runtime& r) {
        auto& cam = r.create("Camera");
        cam.add<eng::Camera>();
        cam.transform.localPosition = vec3(0, 0, -10);
        for (float x : {-2.5f, 2.5f}) {
            auto& box = r.create(x < 0 ? "LitBox" : "DarkBox");
            auto& m = box.add<eng::MeshRenderer>();
            m.mesh = "box";
            m.size = vec3(2);
            m.color = eng::vec4(0.3f, 0.3f, 0.3f, 1);
            box.transform.localPosition = vec3(x, 0, 0);
        }
        auto& l = r.create("Lamp");
        l.transform.localPosition = vec3(-2.5f, 0, -2);
        lamp = &l.add<eng::Light>();
        lamp->range = 4;
    });
    if (!ok) GTEST_SKIP() << why;
    auto brightness = [&w](const fe::Image8& img, float x) {
        vec2 c;
        EXPECT_TRUE(fe::projectToScreen(*w.rt, vec3(x, 0, -1), W, H, c));
        vec3 m = fetest::meanColor(img, {c.x - 8, c.y - 8, 16, 16});
        return (m.x + m.y + m.z) / 3;
    };
    fe::Image8 lit = w.shot(1, "point-light-on");
    EXPECT_GT(brightness(lit, -2.5f), brightness(lit, 2.5f) + 0.05f) << "the box in the light's range";
    lamp->setEnabled(false);
    fe::Image8 off = w.shot(1, "point-light-off");
    EXPECT_NEAR(brightness(off, -2.5f), brightness(off, 2.5f), 0.01f);
    EXPECT_NEAR(brightness(off, 2.5f), brightness(lit, 2.5f), 0.01f) << "the box out of range is as it was";
}

TEST(WorldLook, TheParksGroundLiesBelowTheHorizonBesideTheSlide) {
    Window w;
    OPEN_GAME_OR_SKIP(w, "pref PolicyAccepted 1\npref Mode 3\npref levelboat 2\nopen 3\nframes 5\n"
                         "press @ChangeControl.startbtnclick\nseconds 3.2\npress @controlbutton.Select_control(0)\nseconds 8\n");
    fe::Image8 img = w.shot(2, "park-ground");
    fe::ParkLayout park = fe::parkLayout(*w.rt);
    ASSERT_FALSE(park.empty());
    auto items = fe::layoutUi(*w.rt, W, H);
    int seen = 0, ground = 0;
    for (auto& s : park.slides)
        for (size_t i = 0; i < s.size(); i += 4)
            for (float side : {-40.0f, 40.0f}) {
                vec3 along = s[std::min(i + 1, s.size() - 1)] - s[i == 0 ? 0 : i - 1];
                if (glm::length(vec2(along.x, along.z)) < 1e-3f) continue;
                vec3 across = glm::normalize(vec3(-along.z, 0, along.x));
                vec3 p(s[i].x + across.x * side, park.ground, s[i].z + across.z * side);
                vec2 q;
                if (!fe::projectToScreen(*w.rt, p, W, H, q) || q.x < 2 || q.y < 2 || q.x > W - 3 || q.y > H - 3) continue;
                bool covered = false;
                for (auto& it : items) covered = covered || (it.rect.contains(q.x, q.y) && it.rect.w < W * 0.99f);
                if (covered) continue;
                ++seen;
                vec3 c = fetest::pixel(img, int(q.x), int(q.y));
                ground += c.x > c.z || c.y > c.z + 0.05f;   // grass or sand (or a palm), not sky or sea
            }
    ASSERT_GT(seen, 5) << "no ground beside the slide in view";
    EXPECT_GT(float(ground) / float(seen), 0.7f) << ground << " of " << seen;
    // Above the horizon, the top corners show sky.
    vec3 sky = fetest::meanColor(img, {W * 0.45f, H * 0.7f, W * 0.1f, H * 0.05f});
    EXPECT_GT(sky.z, sky.x) << "sky above the horizon";
}

// Waiting for START in Classic level 1: the rider, its tube wide enough to read, sits in the water of the slide's
// start tub (not over a bare deck), START lies below it, and the cap sits on the rider's head.
TEST(WorldLook, TheWaitingRiderReadsAtTheStart) {
    Window w;
    OPEN_GAME_OR_SKIP(w, "pref PolicyAccepted 1\npref Mode 1\npref level 1\npref SelectTube 2\npref SelectChar 3\n"
                         "open 2\nframes 30\n");
    fe::Image8 img = w.shot(2, "start-wait");
    vec2 at, head;
    ASSERT_TRUE(fe::projectToScreen(*w.rt, w.rt->find("Player")->transform.position(), W, H, at));
    ASSERT_TRUE(fe::projectToScreen(*w.rt, w.rt->find("Player/Model/Looks/Cap")->transform.position(), W, H, head));
    for (auto& it : fe::layoutUi(*w.rt, W, H))
        if (it.obj->name == "StartButton") { EXPECT_LT(it.rect.y + it.rect.h, at.y - H * 0.06f) << "START below the rider"; }
    // The tube (tube 2 is yellow-green) across the row through the rider.
    int left = W, right = -1;
    for (int y = int(at.y) - 6; y <= int(at.y) + 6; ++y)
        for (int x = 0; x < W; ++x)
            if (vec3 p = fetest::pixel(img, x, y); p.x > 0.45f && p.y > 0.5f && p.z < p.y - 0.25f) left = std::min(left, x), right = std::max(right, x);
    EXPECT_GT(right - left, W * 0.15f) << "the tube spans " << right - left << " of " << W << " pixels";
    fe::Rect tub{at.x - W * 0.12f, H * 0.24f, W * 0.24f, at.y - H * 0.1f - H * 0.24f};
    EXPECT_GT(share(img, tub, [](vec3 p) { return p.z > p.x + 0.08f; }), 0.6f) << "water under and behind the rider";
    fe::Rect cap{head.x - H * 0.015f, head.y - H * 0.015f, H * 0.03f, H * 0.03f};
    EXPECT_GT(share(img, cap, [](vec3 p) { return p.x > 0.45f && p.x > p.y + 0.25f && p.x > p.z + 0.2f; }), 0.2f) << "the red cap on the head";
}

TEST(WorldLook, TheNotEnoughCoinsCardIsOpaqueOverTheRider) {
    Window w;
    OPEN_GAME_OR_SKIP(w, "pref PolicyAccepted 1\nopen 1\nframes 30\npress @MainMenu.PlayBtn\nframes 10\n"
                         "press @MainMenu.levelselection\nframes 10\npress @MainMenu.charactertwo\nframes 5\n"
                         "press @MainMenu.PurchaseChar\nframes 5\n");
    fe::Image8 img = w.shot(3, "card");
    const std::vector<fe::UiItem> items = fe::layoutUi(*w.rt, W, H);
    const fe::UiItem* card = nullptr;
    for (auto& it : items)
        if (it.obj->name == "EnoughCash_pnl_char") card = &it;
    ASSERT_NE(card, nullptr) << "the card is not shown";
    float white = share(img, card->rect, [](vec3 p) { return p.x > 0.975f && p.y > 0.975f && p.z > 0.975f; });
    EXPECT_GT(white, 0.85f) << "the card's face, not the rider or the page, fills it";
}

}  // namespace
#endif
