// The real menu pages and ride screens at 16:9, 4:3 and 21:9: labels keep their size, the ride's counters
// leave the middle third of the view clear and stay off the end panels' texts, the quit dialog leaves the main
// page's buttons in sight, and a large balance stays inside its box.
#if SPLASH_HAVE_FRONTEND
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "frontend/frontend.h"
#include "frontend/ui_layout.h"
#include "pixels.h"
#include "scenes/game.h"
#include "shell/keys.h"
#include "support.h"

namespace {

namespace keys = shell::keys;

struct Shape { int w, h; const char* name; };
const Shape kShapes[] = {{1280, 720, "16:9"}, {1280, 960, "4:3"}, {1680, 720, "21:9"}};

std::unique_ptr<eng::Runtime> openScene(int scene, const std::vector<std::pair<shell::IntKey, int>>& prefs = {}) {
    auto rt = std::make_unique<eng::Runtime>();
    scenes::registerGame(*rt);
    shell::set(keys::PolicyAccepted, 1);
    for (auto& [k, v] : prefs) shell::set(k, v);
    rt->ensureServices();
    EXPECT_TRUE(rt->loadSceneNow(scene));
    for (int i = 0; i < 5; ++i) rt->step(1.0f / 60);
    return rt;
}

bool press(eng::Runtime& rt, const char* op) {
    eng::Button* b = fe::findShownButton(fe::layoutUi(rt, 1280, 720), op, true);
    if (!b) return false;
    fe::PointerRouter::click(*b);
    rt.step(1.0f / 60);
    return true;
}

const fe::UiItem* item(const std::vector<fe::UiItem>& items, const std::string& path) {
    for (auto& it : items)
        if (it.obj->path() == path) return &it;
    return nullptr;
}

bool overlap(const fe::Rect& a, const fe::Rect& b) {
    return a.x < b.x + b.w - 0.5f && b.x < a.x + a.w - 0.5f && a.y < b.y + b.h - 0.5f && b.y < a.y + a.h - 0.5f;
}

// Widgets that belong together keep the same vertical distance at every shape as at 16:9: how far `b` lies
// from `a` (their tops), in pixels.
void expectKeptTogether(eng::Runtime& rt, const std::string& a, const std::string& b) {
    auto gap = [&](const Shape& s) {
        auto items = fe::layoutUi(rt, s.w, s.h);
        const fe::UiItem *p = item(items, a), *q = item(items, b);
        return p && q ? q->rect.y - p->rect.y : -1e6f;
    };
    for (const Shape& s : kShapes) EXPECT_NEAR(gap(s), gap(kShapes[0]), 1.0f) << s.name << ": " << b << " drifts from " << a;
}

// Every shown label has the size it has at 16:9, and lies on the screen, at every shape.
void expectLabelsKeepTheirSize(eng::Runtime& rt, const std::string& where) {
    std::map<uint64_t, fe::Rect> design;
    for (auto& it : fe::layoutUi(rt, 1280, 720))
        if (it.obj->get<eng::Text>()) design[it.obj->id()] = it.rect;
    ASSERT_GT(design.size(), 3u) << where;
    for (const Shape& s : kShapes) {
        int checked = 0;
        for (auto& it : fe::layoutUi(rt, s.w, s.h)) {
            auto d = design.find(it.obj->id());
            if (d == design.end()) continue;
            ++checked;
            EXPECT_NEAR(it.rect.w, d->second.w, 1.0f) << where << " " << s.name << " " << it.obj->path();
            EXPECT_NEAR(it.rect.h, d->second.h, 1.0f) << where << " " << s.name << " " << it.obj->path();
            if (it.obj->name == "Tick") continue;   // a mark may sit on its button's corner
            EXPECT_TRUE(it.rect.x >= -1 && it.rect.y >= -1 && it.rect.x + it.rect.w <= s.w + 1 &&
                        it.rect.y + it.rect.h <= s.h + 1)
                << where << " " << s.name << " " << it.obj->path() << " leaves the screen";
        }
        EXPECT_EQ(checked, int(design.size())) << where << " " << s.name;
    }
}

TEST(ScreenFit, MenuLabelsKeepTheirSizeAt4by3And21by9) {
    auto rt = openScene(1, {{keys::levelcomplete, 3}});
    expectLabelsKeepTheirSize(*rt, "main page");
    expectKeptTogether(*rt, "Canvas/MainPage/MainButtons/PlayButton", "Canvas/MainPage/MainButtons/ShopButton");
    const char* path[] = {"PlayBtn", "levelselection", "char_selection", "Mode_Slection"};
    const char* page[] = {"tube page", "rider page", "mode page", "level page"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(press(*rt, path[i])) << page[i];
        expectLabelsKeepTheirSize(*rt, page[i]);
    }
    // The level page's grid keeps its spacing: rows and columns stay together at every shape.
    auto spacing = [&](int w, int h, const char* a, const char* b) {
        auto items = fe::layoutUi(*rt, w, h);
        const fe::UiItem *p = item(items, std::string("Canvas/LevelSelection/") + a), *q = item(items, std::string("Canvas/LevelSelection/") + b);
        return p && q ? eng::vec2(q->rect.x - p->rect.x, q->rect.y - p->rect.y) : eng::vec2(-1e6f);
    };
    for (const Shape& s : kShapes)
        for (auto [a, b] : {std::pair{"Level1", "Level2"}, std::pair{"Level1", "Level8"}}) {
            eng::vec2 want = spacing(1280, 720, a, b), got = spacing(s.w, s.h, a, b);
            EXPECT_NEAR(got.x, want.x, 1.0f) << s.name << " " << a << " to " << b;
            EXPECT_NEAR(got.y, want.y, 1.0f) << s.name << " " << a << " to " << b;
        }
    auto quit = openScene(1);
    ASSERT_TRUE(press(*quit, "quitbtn"));
    expectLabelsKeepTheirSize(*quit, "quit dialog");
}

TEST(ScreenFit, TheQuitDialogsBannerLeavesTheMainButtonsInSight) {
    for (bool byKey : {false, true}) {
        auto rt = openScene(1);
        if (byKey) {
            rt->input.tap(eng::Key::Escape);   // the back key
            rt->step(1.0f / 60);
        } else {
            ASSERT_TRUE(press(*rt, "quitbtn"));
        }
        for (const Shape& s : kShapes) {
            auto items = fe::layoutUi(*rt, s.w, s.h);
            const fe::UiItem* banner = item(items, "Canvas/QuitPanel/QuitBanner");
            const fe::UiItem* card = item(items, "Canvas/QuitPanel/Card");
            ASSERT_TRUE(banner && card) << s.name;
            EXPECT_FALSE(overlap(banner->rect, card->rect)) << s.name;
            for (const char* b : {"RateButton", "MoreGamesButton", "QuitButton", "soundOn"})
                if (const fe::UiItem* it = item(items, std::string("Canvas/MainPage/MainButtons/") + b)) {
                    EXPECT_FALSE(overlap(banner->rect, it->rect)) << s.name << ": the banner covers " << b;
                }
        }
    }
}

TEST(ScreenFit, TheConsentCardLeavesTheTitleAndTaglineInSight) {
    eng::Runtime rt;
    scenes::registerGame(rt);
    shell::set(keys::PolicyAccepted, 0);
    rt.ensureServices();
    ASSERT_TRUE(rt.loadSceneNow(0));
    for (int i = 0; i < 30; ++i) rt.step(1.0f / 60);
    std::vector<Shape> shapes(std::begin(kShapes), std::end(kShapes));
    shapes.push_back({844, 390, "phone"});
    for (const Shape& s : shapes) {
        auto items = fe::layoutUi(rt, s.w, s.h);
        const fe::UiItem* card = item(items, "AdsManager/AdsCanvas/ConsentPanel/ConsentCard");
        ASSERT_TRUE(card) << s.name << ": no consent card shown";
        for (const char* t : {"Canvas/SplashPanel/Title", "Canvas/SplashPanel/Subtitle"}) {
            const fe::UiItem* it = item(items, t);
            ASSERT_TRUE(it) << s.name << " " << t;
            EXPECT_FALSE(overlap(card->rect, it->rect)) << s.name << ": the consent card covers " << t;
        }
    }
}

bool underHudCounters(const fe::UiItem& it) {
    const std::string p = it.obj->path();
    if (!it.obj->get<eng::UiRect>()) return false;   // a group of them, drawn as its members
    return p.rfind("Canvas/HUD/", 0) == 0 && p.rfind("Canvas/HUD/StartButton", 0) != 0 && p != "Canvas/HUD/Flash";
}

TEST(ScreenFit, TheRidesCountersLeaveTheMiddleThirdAndThePanelsTextsClear) {
    struct Ride { int scene; shell::IntKey mode, level; int mv, lv; };
    const Ride rides[] = {{2, keys::Mode, keys::level, 1, 1}, {2, keys::Mode, keys::levelrace, 2, 3},
                          {3, keys::Mode, keys::levelboat, 3, 2}, {4, keys::Mode, keys::levelModern, 5, 1}};
    for (const Ride& r : rides) {
        SCOPED_TRACE("mode " + std::to_string(r.mv) + " level " + std::to_string(r.lv));
        auto rt = openScene(r.scene, {{r.mode, r.mv}, {r.level, r.lv}, {keys::Coin, 123456}});
        eng::GameObject* progress = rt->find("Canvas/HUD/Progress");
        ASSERT_TRUE(progress);
        progress->get<eng::Slider>()->value = 500;   // a level with a progress bar
        // Five numbers, each over its caption.
        ASSERT_TRUE(rt->find("Canvas/HUD/Captions"));
        EXPECT_EQ(rt->find("Canvas/HUD/Captions")->children().size(), 5u);
        for (const char* n : {"CoinsText", "RideCoinsText", "BalloonsText", "HealthText", "HurdlesText"})
            EXPECT_TRUE(rt->find(std::string("Canvas/HUD/") + n)) << n;
        EXPECT_EQ(rt->find("Canvas/HUD/CoinsText")->get<eng::Text>()->text, "123456");
        expectLabelsKeepTheirSize(*rt, "ride");
        const char* panels[] = {"WinBanner", "CompletePanel", "FailPanel", "CongratsScreen", "Complete", "Fail", "LossScreen"};
        for (const char* p : panels)
            if (eng::GameObject* o = rt->find(std::string("Canvas/") + p)) o->setActive(true);
        for (const Shape& s : kShapes) {
            auto items = fe::layoutUi(*rt, s.w, s.h);
            int counters = 0;
            for (auto& it : items) {
                if (!underHudCounters(it)) continue;
                ++counters;
                EXPECT_TRUE(it.rect.x + it.rect.w <= s.w / 3.0f + 0.5f || it.rect.x >= s.w * 2 / 3.0f - 0.5f)
                    << s.name << ": " << it.obj->path() << " lies over the middle third";
            }
            EXPECT_GE(counters, 12) << s.name;
            for (auto& panelText : items) {
                const std::string path = panelText.obj->path();
                bool onPanel = false;
                for (const char* p : panels) onPanel = onPanel || path.rfind(std::string("Canvas/") + p + "/", 0) == 0;
                if (!onPanel || !panelText.obj->get<eng::Text>()) continue;
                for (auto& counter : items)
                    if (underHudCounters(counter) && counter.obj->get<eng::UiRect>()->color.w > 0) {
                        EXPECT_FALSE(overlap(panelText.rect, counter.rect)) << s.name << ": " << counter.obj->path()
                                                                           << " covers " << path;
                    }
            }
        }
    }
}

// The end panels' texts (what the ride paid, the race place, why it failed) keep their distance to the panel's
// buttons at every shape, instead of drifting off towards an edge, and so do the ride's side buttons in pairs.
TEST(ScreenFit, TheEndPanelsTextsAndTheSideButtonsStayTogether) {
    auto rt = openScene(2, {{keys::Mode, 2}, {keys::levelrace, 1}});
    struct Text { const char* panel; const char* text; const char* button; };
    const Text texts[] = {{"Complete", "Paid", "Next"},       {"Complete", "Place", "Home"},
                          {"CompletePanel", "Paid", "Next"},  {"CompletePanel", "Place", "Home"},
                          {"Fail", "Reason", "Restart"},      {"FailPanel", "Reason", "Restart"}};
    for (const Text& t : texts) {
        rt->find(std::string("Canvas/") + t.panel)->setActive(true);
        rt->find(std::string("Canvas/") + t.panel + "/" + t.text)->setActive(true);
    }
    for (const Text& t : texts) {
        const std::string at = std::string("Canvas/") + t.panel + "/";
        expectKeptTogether(*rt, at + t.button, at + t.text);
    }
    // The side buttons of the ride: each column's pair stays together.
    rt->find("Canvas/GameplayUI")->setActive(true);
    expectKeptTogether(*rt, "Canvas/GameplayUI/StyleButton", "Canvas/GameplayUI/PoseButton");
    expectKeptTogether(*rt, "Canvas/GameplayUI/RaceButton", "Canvas/GameplayUI/LookButton");
}

// Runs `body` with the given scene open in a hidden window, on a store in a fresh folder; false (with why) when
// no display can be had.
bool withWindow(int scene, const std::vector<std::pair<shell::IntKey, int>>& prefs, std::string& why,
                const std::function<void(eng::Runtime&, fe::Frontend&)>& body) {
    if (!fetest::ensureDisplay(why)) return false;
    char tmpl[] = "/tmp/splash-fit-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    {
        eng::Runtime rt(dir + "/prefs.sqlite");
        scenes::registerGame(rt);
        shell::set(keys::PolicyAccepted, 1);
        for (auto& [k, v] : prefs) shell::set(k, v);
        rt.ensureServices();
        EXPECT_TRUE(rt.loadSceneNow(scene));
        fe::Frontend front(rt);
        if (front.open(fetest::hiddenWindow(), why)) body(rt, front);
        else ADD_FAILURE() << why;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return true;
}

// A balance of seven digits, just changed (its pulse swells it), is drawn inside the coin bar: no label's
// pixels lie in a band round the bar.
TEST(ScreenFit, ALargeBalanceStaysInsideItsBox) {
    std::string why;
    bool shown = withWindow(1, {}, why, [](eng::Runtime& rt, fe::Frontend& front) {
        for (const Shape& s : {Shape{640, 360, "16:9"}, Shape{640, 480, "4:3"}}) {
            shell::set(keys::coinscore, 0);
            fetest::shot(front, 3, s.w, s.h, "balance-before");
            shell::set(keys::coinscore, 1234567);
            fe::Image8 img = fetest::shot(front, 2, s.w, s.h, s.h == 360 ? "balance-16x9" : "balance-4x3");
            const std::vector<fe::UiItem> items = fe::layoutUi(rt, s.w, s.h);
            const fe::UiItem* bar = item(items, "Canvas/MainPage/CoinBar");
            ASSERT_TRUE(bar);
            EXPECT_EQ(rt.find("Canvas/MainPage/CoinBar/CoinLabel")->get<eng::Text>()->text, "1234567");
            const fe::Rect r = bar->rect;
            int text = 0;
            for (int y = int(r.y) - 8; y < int(r.y + r.h) + 8; ++y)
                for (int x = int(r.x) - 8; x < int(r.x + r.w) + 8; ++x) {
                    if (x < 0 || y < 0 || x >= s.w || y >= s.h) continue;
                    if (x >= r.x - 1 && x <= r.x + r.w + 1 && y >= r.y - 1 && y <= r.y + r.h + 1) continue;
                    eng::vec3 p = fetest::pixel(img, x, y);
                    text += p.x > 0.92f && p.y > 0.92f && p.z > 0.92f;   // white digits or their dark outline
                    text += p.x < 0.2f && p.y < 0.25f && p.z < 0.35f;
                }
            EXPECT_EQ(text, 0) << s.name << ": the balance spills out of its box";
        }
    });
    if (!shown) GTEST_SKIP() << why;
}

// Where the first row of white text pixels lies below the middle of a label's box: the same for labels drawn
// at one size (every name below starts with a capital).
float inkTop(const fe::Image8& img, const fe::Rect& r) {
    for (int y = int(r.y + r.h) - 1; y >= int(r.y); --y)
        for (int x = int(r.x); x < int(r.x + r.w); ++x) {
            eng::vec3 p = fetest::pixel(img, x, y);
            if (p.x > 0.93f && p.y > 0.93f && p.z > 0.93f) return r.y + r.h * 0.5f - float(y);
        }
    return -1000;
}

// The buttons of the mode page and of the My levels page (long and short names) each show their labels at one
// size, on 16:9 and 4:3.
TEST(ScreenFit, TheModeAndMyLevelsPagesUseOneLabelSize) {
    std::string why;
    bool shown = withWindow(1, {{keys::Mode, 6}, {keys::Mylevelcomplete, 20}}, why, [](eng::Runtime& rt, fe::Frontend& front) {
        struct Page { const char* object; const char* buttonPrefix; };
        for (const Page page : {Page{"Canvas/ModeSelection", ""}, Page{"Canvas/LevelSelection6", "Level"}}) {
            rt.find(page.object)->setActive(true);
            for (const Shape& s : {Shape{1280, 720, "16:9"}, Shape{960, 720, "4:3"}}) {
                fe::Image8 img = fetest::shot(front, 2, s.w, s.h, "one-label-size");
                std::vector<float> tops;
                std::string names;
                for (auto& it : fe::layoutUi(rt, s.w, s.h)) {
                    const eng::GameObject* b = it.obj->parent();
                    if (it.obj->name != "Label" || !b || b->parent() != rt.find(page.object) ||
                        b->name.rfind(page.buttonPrefix, 0) != 0 || b->name == "BackButton")
                        continue;
                    tops.push_back(inkTop(img, it.rect));
                    names += " " + it.obj->get<eng::Text>()->text;
                }
                ASSERT_GE(tops.size(), 6u) << page.object;
                for (float t : tops)
                    EXPECT_NEAR(t, tops.front(), 2.0f) << page.object << " at " << s.name << ":" << names;
            }
            rt.find(page.object)->setActive(false);
        }
    });
    if (!shown) GTEST_SKIP() << why;
}

}  // namespace
#else
#include <gtest/gtest.h>
TEST(Frontend, NotBuiltScreenFit) { GTEST_SKIP() << "configured without the front end"; }
#endif
