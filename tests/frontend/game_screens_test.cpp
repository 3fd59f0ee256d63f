// Screenshots of the real game under a private Xvfb (Mesa's software renderer): the menu's main page, the tube
// page and a ride in progress, each checked for what it should show. Regions come from the scenes themselves
// (the controls' rectangles, the models projected by the camera), so the checks follow layout changes.
#if SPLASH_HAVE_FRONTEND
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "frontend/frontend.h"
#include "frontend/meshes.h"
#include "frontend/scene_renderer.h"
#include "pixels.h"
#include "scenes/game.h"
#include "shell/keys.h"
#include "support.h"

namespace {

using eng::vec2;
using eng::vec3;
using eng::vec4;

constexpr int W = 640, H = 360;

// The share of pixels in r whose hue is that of c (shading changes brightness, not hue).
float shareSameHue(const fe::Image8& img, fe::Rect r, vec3 c) {
    auto chroma = [](vec3 p) {
        vec3 d = p - vec3((p.x + p.y + p.z) / 3);
        return glm::length(d) < 0.06f ? vec3(0) : glm::normalize(d);
    };
    vec3 want = chroma(c);
    int n = 0, hit = 0;
    for (int y = std::max(0, int(r.y)); y < std::min(img.height, int(r.y + r.h)); ++y)
        for (int x = std::max(0, int(r.x)); x < std::min(img.width, int(r.x + r.w)); ++x, ++n)
            if (glm::dot(chroma(fetest::pixel(img, x, y)), want) > 0.9f) ++hit;
    return n ? float(hit) / n : 0;
}

struct Game {
    std::string dir;
    std::unique_ptr<eng::Runtime> rt;
    std::unique_ptr<fe::Frontend> front;

    bool open(int scene, std::string& why) {
        if (!fetest::ensureDisplay(why)) return false;
        char tmpl[] = "/tmp/splash-screens-XXXXXX";
        dir = mkdtemp(tmpl);
        rt = std::make_unique<eng::Runtime>(dir + "/prefs.sqlite");
        scenes::registerGame(*rt);
        shell::set(shell::keys::PolicyAccepted, 1);
        shell::set(shell::keys::Mode, 1);   // Classic, level 1
        shell::set(shell::keys::level, 1);
        shell::set(shell::keys::SelectTube, 3);   // a tube the player picked in the shop
        rt->prefs().commit();
        rt->ensureServices();
        if (!rt->loadSceneNow(scene)) { why = "no scene " + std::to_string(scene); return false; }
        front = std::make_unique<fe::Frontend>(*rt);
        return front->open(fetest::hiddenWindow(), why);
    }
    ~Game() {
        front.reset();
        rt.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    fe::Image8 shot(int frames, const char* name) { return fetest::shot(*front, frames, W, H, name); }
    std::vector<fe::UiItem> items() { return fe::layoutUi(*rt, W, H); }
    bool press(const char* op) {
        eng::Button* b = fe::findShownButton(items(), op);
        if (!b) return false;
        fe::PointerRouter::click(*b);
        return true;
    }
    // The shown tube (torus) of `owner`'s object (any shown tube when null), with where it appears on the picture.
    eng::MeshRenderer* shownTube(eng::GameObject* owner, vec2& at) {
        for (auto* m : rt->findAll<eng::MeshRenderer>()) {
            if (m->mesh != "torus" || !m->enabled() || !m->gameObject().activeInHierarchy()) continue;
            bool mine = !owner;
            for (auto* p = &m->gameObject(); p && !mine; p = p->parent()) mine = p == owner;
            vec2 q;
            if (!mine || !fe::projectToScreen(*rt, m->transform().position(), W, H, q)) continue;
            if (q.x < 0 || q.y < 0 || q.x >= W || q.y >= H) continue;
            at = q;
            return m;
        }
        return nullptr;
    }
};

// Sky shows where no control or panel covers the top of the picture.
float skyShare(const fe::Image8& img, const std::vector<fe::UiItem>& items) {
    int n = 0, blue = 0;
    for (int y = H * 3 / 4; y < H; y += 2)
        for (int x = 0; x < W; x += 2) {
            bool covered = false;
            for (auto& it : items)
                if (it.rect.w < W * 0.99f && it.rect.contains(float(x), float(y)) &&
                    (fe::blocksPointer(it) || it.obj->get<eng::Text>())) covered = true;
            if (covered) continue;
            ++n;
            vec3 p = fetest::pixel(img, x, y);
            if (p.z > p.x + 0.12f && p.z > 0.45f) ++blue;
        }
    return n > 50 ? float(blue) / n : 1.0f;
}

void expectTubeShows(Game& g, const fe::Image8& img, eng::GameObject* owner, const char* where) {
    vec2 at(0.0f);
    eng::MeshRenderer* tube = g.shownTube(owner, at);
    ASSERT_NE(tube, nullptr) << "no tube in view " << where;
    fe::TubeLook look = fe::tubeLook(tube->variant);
    vec3 paint = vec3(look.paint) * vec3(tube->color), trim = vec3(look.trim) * vec3(tube->color);
    fe::Rect around{at.x - 40, at.y - 40, 80, 80};
    float share = shareSameHue(img, around, paint) + shareSameHue(img, around, trim);
    EXPECT_GT(share, 0.08f) << "tube " << tube->gameObject().path() << " " << where << " at " << at.x << "," << at.y;
}

TEST(GameScreens, MenuMainPageShowsSkyAndItsPlayButton) {
    Game g;
    std::string why;
    if (!g.open(1, why)) GTEST_SKIP() << why;
    fe::Image8 img = g.shot(30, "menu");
    EXPECT_TRUE(fetest::looksBusy(img));
    auto items = g.items();
    eng::Button* play = fe::findShownButton(items, "PlayBtn");
    ASSERT_NE(play, nullptr) << "the main page shows no Play button";
    for (auto& it : items)
        if (it.obj->get<eng::Button>() == play) {
            auto* image = it.obj->get<eng::Image>();
            auto* ur = it.obj->get<eng::UiRect>();
            vec4 fill = image ? image->color : ur ? ur->color : vec4(0);
            EXPECT_GT(shareSameHue(img, it.rect, vec3(fill)), 0.4f) << "Play in its colour";
        }
    EXPECT_GT(skyShare(img, items), 0.6f) << "sky at the top of the menu";
}

TEST(GameScreens, TubePageShowsTheTubesAndTheShowcase) {
    Game g;
    std::string why;
    if (!g.open(1, why)) GTEST_SKIP() << why;
    g.front->capture(5, W, H, *std::make_unique<fe::Image8>(), why);
    ASSERT_TRUE(g.press("PlayBtn"));
    fe::Image8 img = g.shot(30, "tubes");
    EXPECT_TRUE(fetest::looksBusy(img));
    // Each tube picture is drawn in colour in its tube's own pattern (the paint or the trim where the tube's
    // mesh has it, seen from above), and every two tell apart at this size: their rings, sampled at the same
    // places (clear of the number and the price), differ in colour on average.
    int colourful = 0;
    std::vector<std::pair<std::string, std::vector<vec3>>> rings;
    auto nearer = [](vec3 p, vec3 a, vec3 b) {   // whether p is a shade of a rather than of b
        auto off = [p](vec3 c) { return glm::length(p - c * std::clamp(glm::dot(p, c) / glm::dot(c, c), 0.3f, 1.2f)); };
        return off(a) < off(b);
    };
    for (auto& it : g.items()) {
        auto* b = it.obj->get<eng::Button>();
        if (!b || !b->boundTo("MainMenu", "btnclick", nullptr)) continue;
        const fe::Rect& r = it.rect;
        const int tube = std::atoi(it.obj->name.c_str() + std::strlen("TubeButton"));
        const fe::TubeLook look = fe::tubeLook(tube);
        float R = std::min(r.w, r.h) * 0.5f;
        std::vector<vec3> ring;
        int agree = 0;
        for (int k = 0; k < 24; ++k)
            for (float f : {0.55f, 0.7f, 0.85f}) {
                float a = (k + 0.5f) / 24 * 6.2831853f, x = r.x + r.w * 0.5f + std::cos(a) * R * f,
                      y = r.y + r.h * 0.5f + std::sin(a) * R * f;
                if (y < r.y + r.h * 0.32f || (x < r.x + r.w * 0.3f && y > r.y + r.h * 0.64f)) continue;
                vec3 p = fetest::pixel(img, int(x), int(y));
                ring.push_back(p);
                float t = (f - 0.4f) / 0.6f, u = (k + 0.5f) / 24, v = std::acos(2 * t - 1) / 6.2831853f;
                bool trim = vec3(fe::tubeColor(look, u, v)) == vec3(look.trim);
                agree += nearer(p, vec3(trim ? look.trim : look.paint), vec3(trim ? look.paint : look.trim));
            }
        int coloured = 0;
        for (vec3 p : ring) coloured += std::max({p.x, p.y, p.z}) - std::min({p.x, p.y, p.z}) > 0.15f;
        colourful += coloured * 2 > int(ring.size());
        if (look.pattern < 5) { EXPECT_GT(float(agree) / float(ring.size()), 0.75f) << it.obj->name << " in its pattern"; }
        rings.push_back({it.obj->name, ring});
    }
    ASSERT_EQ(rings.size(), 25u) << "the tube page lists the 25 tubes";
    EXPECT_GE(colourful, 20) << "the tube choices are drawn in colour";
    for (size_t i = 0; i < rings.size(); ++i)
        for (size_t j = i + 1; j < rings.size(); ++j) {
            const auto &a = rings[i].second, &b = rings[j].second;
            float d = 0;
            for (size_t k = 0; k < a.size(); ++k) d += glm::length(a[k] - b[k]) / float(a.size());
            EXPECT_GT(d, 0.15f) << rings[i].first << " looks like " << rings[j].first;
        }
    auto showcase = g.rt->scriptsOf("MainMenu");
    ASSERT_FALSE(showcase.empty());
    expectTubeShows(g, img, nullptr, "on the tube page");
}

TEST(GameScreens, ARideInProgressShowsTheRiderOnTheSlide) {
    Game g;
    std::string why;
    if (!g.open(2, why)) GTEST_SKIP() << why;
    g.front->capture(30, W, H, *std::make_unique<fe::Image8>(), why);
    g.press("Select_control");
    g.press("startbtnclick");
    fe::Image8 img = g.shot(90, "ride");
    EXPECT_TRUE(fetest::looksBusy(img));
    EXPECT_GT(g.rt->time.timeScale, 0.5f) << "the ride is under way";
    auto riders = g.rt->scriptsOf("PlayerController");
    ASSERT_FALSE(riders.empty()) << "no rider in the ride scene";
    eng::GameObject* rider = &riders.front()->gameObject();
    while (rider->parent()) rider = rider->parent();   // the rider's whole rig, model included
    expectTubeShows(g, img, rider, "of the rider");
    bool slide = false;
    for (auto* m : g.rt->findAll<eng::MeshRenderer>())
        slide = slide || (m->mesh == "slide" && m->gameObject().activeInHierarchy());
    EXPECT_TRUE(slide) << "a slide is shown";
}

}  // namespace
#endif
