// The maker's scene driven as a player drives it, through its buttons by the scenario runner: a slide built
// piece by piece is published, listed on My levels and ridden to its finish by the bot; a slide the bot cannot
// finish stays a draft with the failure on screen; a shared code adds the same file in a fresh data folder; a
// damaged one changes nothing; a ride from the maker comes back to it.
#include "tests/menus/game_harness.h"

#include <filesystem>
#include <fstream>

#include "bot/autoplay.h"
#include "maker/maker_scene.h"
#include "maker/share.h"
#include "maker/slide_maker.h"
#include "menus/my_level_pick.h"
#include "ride/PlayerController.h"
#include "scenes/hud.h"
#include "scenes/level_file.h"
#include "shell/names.h"
#include "tests/files.h"

namespace {

namespace fs = std::filesystem;
using harness::Game;

const std::string kMaker = "Canvas/";
const std::string kPage = "Canvas/LevelSelection6/";

// The game on a fresh data folder, with the maker registered as the application registers it.
struct MakerGame : Game {
    MakerGame() {
        before_ = scenes::userDataDir();
        scenes::setUserDataDir(dir());
        maker::session = maker::Session();
        maker::registerMaker(rt());
    }
    ~MakerGame() { scenes::setUserDataDir(before_); }
    // To the My levels page, then into the maker by one of its buttons.
    void toMaker(const std::string& button = "MakeSlide") {
        openMenuWith({{shell::keys::myselectionopen, 1}});
        run("press " + kPage + button + "\nframes 2");
        ASSERT_EQ(rt().sceneName(), "Maker");
    }
    maker::SlideMaker& maker() { return script<maker::SlideMaker>("SlideMaker"); }
    void press(const std::string& path, int times = 1) {
        for (int i = 0; i < times; ++i) run("press " + kMaker + path + "\nframes 1");
    }
    // Save to My levels, and the frames of the bot's proof under its progress bar.
    void saveAndWait() {
        run("press " + kMaker + "Bottom/Save");
        EXPECT_TRUE(maker().proving);
        EXPECT_TRUE(shown("Canvas/Progress"));
        float last = 0;
        for (int i = 0; i < 200 && maker().proving; ++i) {
            frames(1);
            EXPECT_GE(maker().progress, last);
            last = maker().progress;
        }
        ASSERT_FALSE(maker().proving);
        EXPECT_FALSE(shown("Canvas/Progress"));
    }
    std::vector<std::string> published() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(fs::path(dir()) / "levels", ec)) names.push_back(e.path().filename().string());
        return names;
    }
    std::string before_;
};

using testfiles::readAll;

// Pieces and items through the buttons: a curve, a drop, a tunnel, coins on either side and a hurdle.
void buildGentleSlide(MakerGame& g) {
    g.press("Pieces/AddCurveRight");
    g.press("Pieces/Length/More", 2);
    g.press("Pieces/AddDrop");
    g.press("Pieces/AddTunnel");
    g.press("Pieces/AddCurveLeft");
    g.press("Pieces/Angle/Less");
    g.press("Pieces/AddStraight");
    g.press("Pieces/Piece/Prev", 3);   // back on the drop
    g.press("Items/LaneL");
    g.press("Items/Place");
    g.press("Items/LaneR");
    g.press("Items/Place");
    g.press("Items/Kind/Next", 3);     // coin, balloon, token, hurdle
    g.press("Items/LaneM");
    g.press("Items/Place");
    g.press("Top/Scenery", 2);
    // The name on the maker's keyboard: words start with a capital, a typo taken back.
    g.press("Top/Name");
    for (const char* key : {"B", "I", "G", "Space", "S", "P", "L", "Q", "Back", "A", "S", "H"}) g.press(std::string("Keyboard/Key") + key);
    g.press("Keyboard/Done");
}

TEST(MakerScene, ASlideBuiltByItsButtonsIsPublishedListedAndRiddenToItsFinish) {
    MakerGame g;
    g.toMaker();
    buildGentleSlide(g);
    const maker::Slide& s = maker::session.editor->slide();
    ASSERT_EQ(s.pieces.size(), 6u);
    EXPECT_EQ(s.pieces[1].length, 50);
    EXPECT_EQ(s.pieces[4].angle, 30);
    ASSERT_EQ(s.items.size(), 3u);
    EXPECT_EQ(s.items[2].kind, "hurdle");
    EXPECT_EQ(s.items[0].piece, 2);
    EXPECT_LT(s.items[0].side, 0);
    EXPECT_GT(s.items[1].side, 0);
    EXPECT_EQ(s.scenery, "sunset");
    EXPECT_EQ(s.name, "Big Splash");
    EXPECT_EQ(g.text("Canvas/Top/Name/Label"), "Big Splash");
    EXPECT_EQ(g.text("Canvas/Items/Kind/Value"), "Hurdle");
    EXPECT_EQ(g.text("Canvas/Items/Item/Value"), "Hurdle 3/3");
    EXPECT_FALSE(g.shown("Canvas/Keyboard"));
    // Cancel leaves the name as it was; a suggestion is kept by Done.
    g.press("Top/Name");
    g.press("Keyboard/KeyBack", 3);
    EXPECT_EQ(g.text("Canvas/Keyboard/Typed"), "Big Spl_");
    g.press("Keyboard/Cancel");
    EXPECT_EQ(maker::session.editor->slide().name, "Big Splash");
    // Undo and redo, by their buttons.
    g.press("Bottom/Undo");
    EXPECT_EQ(maker::session.editor->slide().name, "My slide");
    g.press("Bottom/Redo");
    EXPECT_EQ(maker::session.editor->slide().name, "Big Splash");

    g.saveAndWait();
    EXPECT_EQ(g.maker().failure, "");
    EXPECT_EQ(g.maker().published, "big-splash.json");
    EXPECT_NE(g.text("Canvas/Notice").find("Saved to My levels"), std::string::npos);
    EXPECT_EQ(scenes::checkLevelFile((fs::path(g.dir()) / "levels/big-splash.json").string(), std::cout), 0);
    // Saved again as it is: listed once.
    g.press("Bottom/Save");
    EXPECT_FALSE(g.maker().proving);
    EXPECT_EQ(g.text("Canvas/Notice"), "Big Splash is already on My levels, as it is now (big-splash.json).");
    EXPECT_EQ(g.published().size(), 1u);

    // Back to My levels: the slide's button after the bundled ones.
    g.run("press Canvas/Top/Back\nframes 2");
    ASSERT_EQ(g.rt().sceneName(), "Main Menu");
    EXPECT_TRUE(g.shown("Canvas/LevelSelection6"));
    const scenes::MyLevelCatalogue cat = scenes::myLevels();
    ASSERT_FALSE(cat.levels.empty());
    EXPECT_EQ(cat.levels.back().title, "Big Splash");
    const std::string last = "Canvas/LevelSelection6/Level" + std::to_string(cat.levels.size());
    EXPECT_EQ(g.text(last + "/Label"), "Big Splash");
    EXPECT_EQ(g.text(last + "/Tag"), "yours, tube") << "the player's own, told apart from the bundled ones";

    const bot::Result r = bot::rideLevel(6, int(cat.levels.size()), {}, g.dir());
    EXPECT_TRUE(r.finished) << r.json();

    // Opened again: the line of the last visit is gone. The slide is on My levels as it is, so New slide asks
    // nothing, and Undo still brings it back.
    g.run("press " + kPage + "MakeSlide\nframes 2");
    ASSERT_EQ(g.rt().sceneName(), "Maker");
    EXPECT_FALSE(g.shown("Canvas/Notice"));
    g.press("Top/New");
    EXPECT_FALSE(g.shown("Canvas/NewPanel"));
    EXPECT_TRUE(maker::session.editor->slide() == maker::Slide());
    g.press("Bottom/Undo");
    EXPECT_EQ(maker::session.editor->slide().name, "Big Splash");
}

// New slide asks first about a slide not on My levels; Keep this one changes nothing, New slide starts afresh as
// one step, which Undo takes back.
TEST(MakerScene, NewSlideAsksFirstAndUndoBringsTheOldSlideBack) {
    MakerGame g;
    g.toMaker();
    g.press("Top/New");
    EXPECT_EQ(g.text("Canvas/Notice"), "This is a new slide already.");
    g.press("Pieces/AddDrop");
    g.press("Top/New");
    ASSERT_TRUE(g.shown("Canvas/NewPanel"));
    g.press("NewPanel/No");
    EXPECT_FALSE(g.shown("Canvas/NewPanel"));
    EXPECT_EQ(maker::session.editor->slide().pieces.size(), 2u);
    g.press("Top/New");
    g.press("NewPanel/Yes");
    EXPECT_TRUE(maker::session.editor->slide() == maker::Slide());
    EXPECT_EQ(g.text("Canvas/Notice"), "A new slide. Undo brings back \"My slide\".");
    g.press("Bottom/Undo");
    EXPECT_EQ(maker::session.editor->slide().pieces.size(), 2u);
    maker::Editor draft((fs::path(g.dir()) / "maker/draft.json").string());
    EXPECT_EQ(draft.slide().pieces.size(), 2u) << "the draft follows the undo";
}

// On a real keyboard: letters, Backspace and Enter reach the name while its field is open; Escape closes the
// field without keeping it, and then leaves the maker for My levels.
TEST(MakerScene, TheNameTakesARealKeyboardAndEscapeClosesIt) {
    MakerGame g;
    g.toMaker();
    g.press("Top/Name");
    g.rt().input.type("pool party");
    g.run("frames 1\nkey backspace\nframes 1");
    EXPECT_EQ(g.text("Canvas/Keyboard/Typed"), "Pool Part_");
    g.run("key enter\nframes 2");
    EXPECT_FALSE(g.shown("Canvas/Keyboard"));
    EXPECT_EQ(maker::session.editor->slide().name, "Pool Part");
    g.press("Top/Name");
    g.rt().input.type("x");
    g.run("frames 1\nkey escape\nframes 1");
    EXPECT_FALSE(g.shown("Canvas/Keyboard"));
    EXPECT_EQ(maker::session.editor->slide().name, "Pool Part");
    g.rt().input.type("q");   // typed with the field closed: no step
    g.run("frames 1\nkey escape\nframes 2");
    EXPECT_EQ(maker::session.editor->slide().name, "Pool Part");
    EXPECT_EQ(g.rt().sceneName(), "Main Menu");
}

// A slide made in the boat or on the dolphin is proven, published and ridden from its My levels button to its
// finish in that vehicle: no tube and no skate button, the pose button in the skate button's place, and the ride
// paid and recorded as My levels pay and record it.
TEST(MakerScene, ASlideMadeForTheBoatOrTheDolphinIsRiddenInIt) {
    struct Case {
        int presses;   // of the mode button, from the tube
        const char* vehicle;
        const char* model;
        const char* label;   // on the mode button
    };
    for (const Case c : {Case{1, "boat", "Player/Model/Boat", "Boat"}, Case{2, "dolphin", "Player/Model/Dolphin", "Dolphin"}}) {
        SCOPED_TRACE(c.vehicle);
        MakerGame g;
        g.toMaker();
        buildGentleSlide(g);
        g.press("Top/Mode", c.presses);
        EXPECT_EQ(g.text("Canvas/Top/Mode/Label"), c.label);
        g.saveAndWait();
        ASSERT_EQ(g.maker().published, "big-splash.json") << g.maker().failure;
        const fs::path file = fs::path(g.dir()) / "levels/big-splash.json";
        EXPECT_EQ(scenes::loadLevelFile(file.string(), "big-splash.json").vehicle, c.vehicle);

        g.run("pref Mode 6\npress Canvas/Top/Back\nframes 2");   // as a player who came by the mode page
        const int level = int(scenes::myLevels().levels.size());
        g.run("pref coinscore 0\npress Canvas/LevelSelection6/Level" + std::to_string(level));
        for (int i = 0; i < 600 && g.rt().sceneName() != "MyGamePlay"; ++i) g.frames(1);
        ASSERT_EQ(g.rt().sceneName(), "MyGamePlay");
        g.frames(1);
        EXPECT_TRUE(g.shown(c.model));
        EXPECT_FALSE(g.shown("Player/Model/Tubes"));
        EXPECT_FALSE(g.obj("Canvas/GameplayUI/StyleButton").activeSelf());
        const auto* pose = g.obj("Canvas/GameplayUI/PoseButton").get<eng::UiRect>();
        EXPECT_EQ(pose->anchorMin, scenes::hud::kSkate.min);
        EXPECT_EQ(pose->anchorMax, scenes::hud::kSkate.max);
        if (std::string(c.vehicle) == "dolphin") {
            EXPECT_TRUE(g.shown(std::string(c.model) + "/Dlphn" + std::to_string((level - 1) % 4 + 1)));
        }
        const bot::Result r = bot::ride(g.rt(), {});
        EXPECT_TRUE(r.finished) << r.json();
        EXPECT_TRUE(g.shown(c.model));
        EXPECT_FALSE(g.shown("Player/Model/Tubes"));
        EXPECT_EQ(shell::get(shell::keys::coinscore), r.coins);
        EXPECT_EQ(shell::get(shell::IntKey{"Mylevelcomplete:big-splash.json"}), 1);
    }
}

// Barriers across the whole slide, row after row on one piece: the bot runs out of health there.
TEST(MakerScene, ASlideTheBotCannotFinishStaysADraftWithItsFailureShown) {
    MakerGame g;
    g.toMaker();
    g.press("Pieces/AddStraight");
    g.press("Pieces/Length/More", 6);    // a long piece 2 to fill with barriers
    g.press("Pieces/AddStraight");
    g.press("Pieces/Piece/Prev");
    g.press("Items/Kind/Next", 4);       // barrier
    for (int row = 0; row < 6; ++row)
        for (const char* lane : {"Items/LaneL", "Items/LaneM", "Items/LaneR"}) {
            g.press(lane);
            g.press("Items/Place");
        }
    ASSERT_EQ(maker::session.editor->slide().items.size(), 18u) << g.maker().notice;
    g.saveAndWait();
    EXPECT_NE(g.maker().failure.find("barrier"), std::string::npos) << g.maker().failure;
    EXPECT_EQ(g.maker().failedPiece, 1);
    EXPECT_EQ(g.maker().published, "");
    EXPECT_TRUE(g.published().empty()) << "nothing is published";
    EXPECT_EQ(g.text("Canvas/Notice").rfind("Kept as a draft (piece 2):\nThe bot could not finish: it hit a barrier", 0), 0u)
        << g.text("Canvas/Notice");
    EXPECT_EQ(g.maker().selected, 1) << "the view turns to where the bot failed";
    // The draft holds the slide for the next launch.
    maker::Editor draft((fs::path(g.dir()) / "maker/draft.json").string());
    EXPECT_EQ(draft.slide().items.size(), 18u);
}

TEST(MakerScene, ASharedCodeAddsTheSameFileInAFreshDataFolderAndADamagedOneChangesNothing) {
    std::string code, file;
    {
        MakerGame g;
        g.toMaker();
        buildGentleSlide(g);
        g.press("Bottom/Share");
        EXPECT_TRUE(g.shown("Canvas/SharePanel"));
        code = g.maker().shareCode;
        ASSERT_EQ(code.rfind("SR1", 0), 0u);
        g.press("SharePanel/Close");
        g.saveAndWait();
        file = readAll(fs::path(g.dir()) / "levels/big-splash.json");
    }
    MakerGame fresh;
    fresh.toMaker("AddShared");
    EXPECT_TRUE(fresh.shown("Canvas/ImportPanel"));
    // Damaged: one character changed.
    std::string damaged = code;
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
    fresh.run("prefs MakerPaste " + damaged);
    fresh.press("ImportPanel/Paste");
    EXPECT_NE(fresh.text("Canvas/ImportPanel/Text").find("damaged"), std::string::npos) << fresh.text("Canvas/ImportPanel/Text");
    EXPECT_TRUE(fresh.published().empty());
    // The link form of the code, as a browser would pass it on.
    fresh.run("prefs MakerPaste " + maker::shareLink("http://127.0.0.1:8000/", code));
    fresh.press("ImportPanel/Paste");
    for (int i = 0; i < 200 && fresh.maker().proving; ++i) fresh.frames(1);
    EXPECT_EQ(fresh.maker().published, "big-splash.json") << fresh.maker().notice;
    EXPECT_FALSE(fresh.shown("Canvas/ImportPanel"));
    EXPECT_EQ(readAll(fs::path(fresh.dir()) / "levels/big-splash.json"), file) << "byte for byte";
    // The same code again: already there, nothing added.
    fresh.press("Bottom/Add");
    fresh.press("ImportPanel/Paste");
    EXPECT_FALSE(fresh.maker().proving);
    EXPECT_EQ(fresh.text("Canvas/ImportPanel/Text"), "Big Splash is already on My levels (big-splash.json); nothing was added.");
    EXPECT_EQ(fresh.published().size(), 1u);
}

// On the 3D view: an item dragged across the slide lands where the pointer lets go; a tap on one takes it away.
TEST(MakerScene, ItemsAreDraggedAndTappedAwayOnTheSlideItself) {
    MakerGame g;
    g.toMaker();
    buildGentleSlide(g);   // the coin on the left and the one on the right of the drop, the view on the drop
    g.frames(2);
    const float aspect = g.rt().input.scene.aspect;
    const auto& items = maker::session.editor->slide().items;
    ASSERT_LT(items[0].side, 0);
    eng::vec2 from, to;
    ASSERT_TRUE(g.maker().screenOf(0, aspect, from));
    ASSERT_TRUE(g.maker().screenOf(1, aspect, to));
    auto xy = [](eng::vec2 v) { return std::to_string(v.x) + " " + std::to_string(v.y); };
    g.run("point " + xy(from) + "\nframes 1\ndrag " + xy((from + to) * 0.5f) + "\nframes 1\ndrag " + xy(to) +
          "\nframes 1\nrelease\nframes 2");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_GT(items[0].side, 0) << "dragged from the left of the slide to the right";
    EXPECT_NEAR(items[0].side, items[1].side, 0.6f);
    EXPECT_EQ(items[0].piece, items[1].piece);
    EXPECT_NEAR(items[0].along, items[1].along, 0.15f);
    g.press("Bottom/Undo");
    EXPECT_LT(items[0].side, 0) << "a drag is one step";
    // A tap on the hurdle takes it away; a tap beside every item takes nothing.
    g.frames(2);
    eng::vec2 hurdle;
    ASSERT_TRUE(g.maker().screenOf(2, aspect, hurdle));
    g.run("point 0.5 0.2\nframes 1\nrelease\nframes 2");
    EXPECT_EQ(items.size(), 3u);
    g.run("point " + xy(hurdle) + "\nframes 1\nrelease\nframes 2");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, "coin");
    EXPECT_EQ(items[1].kind, "coin");
}

TEST(MakerScene, ARideFromThePieceOnScreenComesBackToTheMakerWhereItWas) {
    MakerGame g;
    g.toMaker();
    buildGentleSlide(g);
    g.run("pref SelectTube 4\npref Mylevel 1");
    g.press("Pieces/Piece/Next");         // the tunnel
    const int here = g.maker().selected;
    g.press("Bottom/RideHere");
    ASSERT_EQ(g.rt().sceneName(), "MyGamePlay");
    EXPECT_TRUE(menus::MyLevelPick::chosen.fromMaker);
    const scenes::LevelData ridden = scenes::loadLevelFile(menus::MyLevelPick::chosen.file, "ride.json");
    EXPECT_NEAR(ridden.start, maker::layout(maker::session.editor->slide()).pieceStart[size_t(here)], 0.5);
    EXPECT_EQ(shell::get(shell::keys::SelectTube), 4);
    const bot::Result r = bot::ride(g.rt(), {});
    EXPECT_TRUE(r.finished) << r.json();
    g.frames(3);   // the end panel hands the ride back through the menu
    ASSERT_EQ(g.rt().sceneName(), "Maker");
    EXPECT_EQ(g.maker().selected, here);
    EXPECT_EQ(shell::get(shell::keys::Mylevel), 1) << "the My levels choice of before the ride";
    EXPECT_TRUE(g.rt().find("Canvas/Bottom/Undo")->get<eng::Button>()->interactable) << "the history outlives the ride";
}

// A test ride, finished or fallen off, pays nothing, records nothing (the silver rings it takes count towards no
// total either), asks for no interstitial and ends back in the maker, without the message of the step before it.
TEST(MakerScene, ATestRidePaysAndRecordsNothingAndEndsInTheMaker) {
    struct Case {
        const char* name;
        bool fall;
    };
    for (const Case c : {Case{"to its finish", false}, Case{"fallen off", true}}) {
        SCOPED_TRACE(c.name);
        MakerGame g;
        g.toMaker();
        buildGentleSlide(g);
        g.press("Items/Kind/Prev");   // the token: a ring on each side of the drop
        for (const char* lane : {"Items/LaneL", "Items/LaneR"}) {
            g.press(lane);
            g.press("Items/Place");
        }
        g.run("pref coinscore 40\npref balloonscore 3\npref Coin 12\npref Mylevel 1\npref Mylevelcomplete 0");
        g.press("Bottom/Share");
        ASSERT_NE(g.maker().notice, "");
        g.press("Bottom/Ride");
        ASSERT_EQ(g.rt().sceneName(), "MyGamePlay");
        const int ads = g.rt().ads.interstitials;
        bot::Options opt;
        int frames = 0;
        if (c.fall) opt.watch = [&](eng::Runtime& rt) {   // out of lives a few seconds in, as after the hurdles
            if (++frames == 200)
                for (ride::PlayerController* pc : rt.findAll<ride::PlayerController>()) pc->hurdlecount = 0;
        };
        const bot::Result r = bot::ride(g.rt(), opt);
        EXPECT_EQ(r.finished, !c.fall) << r.json();
        EXPECT_EQ(r.failed, c.fall) << r.json();
        if (!c.fall) {
            EXPECT_GT(r.coins, 0) << "the slide's coins were taken, so a payment would show";
            int rings = 0;
            for (eng::GameObject* o : g.rt().allObjects()) rings += o->tag == shell::tags::Coins && !o->activeSelf();
            EXPECT_GT(rings, 0) << "a ring was taken, so a count would show";
        }
        g.frames(3);
        EXPECT_EQ(shell::get(shell::keys::Coin), 12);
        EXPECT_EQ(shell::get(shell::keys::coinscore), 40);
        EXPECT_EQ(shell::get(shell::keys::balloonscore), 3);
        EXPECT_EQ(shell::get(shell::keys::Mylevelcomplete), 0);
        EXPECT_EQ(g.rt().ads.interstitials, ads);
        ASSERT_EQ(g.rt().sceneName(), "Maker");
        EXPECT_EQ(shell::get(shell::keys::Mylevel), 1);
        EXPECT_FALSE(g.shown("Canvas/Notice")) << g.maker().notice;
        EXPECT_EQ(g.maker().notice, "");
    }
}

}  // namespace
