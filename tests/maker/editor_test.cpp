// The maker's slide and its editing: what the pieces and items turn into (a level file the loader takes), undo
// and redo of every step, refusals with their reasons, and the draft that outlives the process, a SIGKILL too.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "maker/editor.h"
#include "scenes/level_file.h"
#include "tests/files.h"

namespace {

namespace fs = std::filesystem;
using namespace maker;
using json = nlohmann::json;

struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/maker_test_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

using testfiles::readAll;

// Every piece, every palette kind, every park and mode: the loader takes the file, and each item lands on the
// piece it was put on.
TEST(MakerSlide, EveryPieceKindAndParkMakesAFileTheLoaderTakes) {
    Slide s;
    for (PieceKind k : {PieceKind::CurveLeft, PieceKind::Drop, PieceKind::Tunnel, PieceKind::CurveRight, PieceKind::Climb,
                        PieceKind::Straight})
        s.pieces.push_back(defaultPiece(k));
    s.pieces[1].angle = 180;   // a hairpin
    int n = 0;
    for (const std::string& kind : paletteKinds()) s.items.push_back({kind, 1 + n % 6, 0.5f, (n++ % 3 - 1) * 1.5f});
    for (const std::string& park : scenes::sceneryNames())
        for (RideMode m : {RideMode::Tube, RideMode::Boat, RideMode::Dolphin}) {
            s.scenery = park;
            s.mode = m;
            scenes::LevelData d = scenes::parseLevel(json::parse(levelText(s)), "made.json");
            EXPECT_EQ(d.scenery, park);
            EXPECT_EQ(d.look, m == RideMode::Tube ? "water" : "channel");
            EXPECT_EQ(d.vehicle, modeName(m));
        }
    const Layout l = layout(s);
    scenes::LevelData d = scenes::parseLevel(levelJson(s), "made.json");
    EXPECT_NEAR(d.length, l.length, 0.01);
    ASSERT_EQ(d.track.size() + d.course.items.size(), paletteKinds().size() + 1);   // and the tunnel
    const scenes::TrackItem* tunnel = nullptr;
    for (const auto& t : d.track)
        if (t.kind == scenes::TrackItem::Kind::Tunnel) tunnel = &t;
    ASSERT_TRUE(tunnel);
    EXPECT_NEAR(tunnel->at, l.pieceStart[3], 0.01);
    EXPECT_NEAR(tunnel->length, l.pieceStart[4] - l.pieceStart[3], 0.02);
    // The palette is every kind the format has, but the tunnel, which is a piece.
    std::vector<std::string> formatKinds;
    for (const auto& b : scenes::kindBounds())
        if (b.kind != "tunnel") formatKinds.push_back(b.kind);
    std::vector<std::string> palette = paletteKinds();
    std::sort(formatKinds.begin(), formatKinds.end());
    std::sort(palette.begin(), palette.end());
    EXPECT_EQ(palette, formatKinds);
}

TEST(MakerSlide, CurvesTurnTheWayTheyAreNamedAndDropsGoDown) {
    auto end = [](PieceKind k) {
        Slide s;
        s.pieces = {defaultPiece(k)};
        s.pieces[0].angle = k == PieceKind::Drop || k == PieceKind::Climb ? 20 : 90;
        return pathPoints(s).back();
    };
    // Heading +z, the rider's right is +x.
    EXPECT_GT(end(PieceKind::CurveRight).x, 10);
    EXPECT_LT(end(PieceKind::CurveLeft).x, -10);
    EXPECT_LT(end(PieceKind::Drop).y, -5);
    EXPECT_GT(end(PieceKind::Climb).y, 5);
    EXPECT_NEAR(end(PieceKind::Straight).x, 0, 1e-4);
}

TEST(MakerEditor, EveryStepUndoesAndRedoes) {
    Editor e;
    std::vector<Slide> states{e.slide()};
    auto did = [&](bool made) {
        ASSERT_TRUE(made) << e.notice();
        states.push_back(e.slide());
    };
    did(e.addPiece(PieceKind::CurveRight));
    did(e.angleBy(2));
    did(e.lengthBy(3));
    did(e.addPiece(PieceKind::Tunnel));
    did(e.placeItem({"coin", 1, 0.3f, 1}));
    did(e.placeItem({"hurdle", 2, 0.5f, 0}));
    did(e.moveItem(0, 2, 0.9f, -1));
    did(e.removeItem(1));
    did(e.setScenery("lagoon"));
    did(e.setMode(RideMode::Dolphin));
    did(e.setName("  Big\tDipper  "));
    e.select(1);
    did(e.removePiece());
    EXPECT_EQ(e.slide().name, "BigDipper");
    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(e.undo());
        EXPECT_TRUE(e.slide() == states[i - 1]) << "undo to step " << i - 1;
    }
    EXPECT_FALSE(e.undo());
    for (size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(e.redo());
        EXPECT_TRUE(e.slide() == states[i]) << "redo to step " << i;
    }
    EXPECT_FALSE(e.redo());
    // A new step after an undo drops what could have been redone.
    e.undo();
    e.addPiece(PieceKind::Drop);
    EXPECT_FALSE(e.canRedo());
}

TEST(MakerEditor, RemovingAPieceTakesItsItemsAndKeepsTheOthersOnTheirPieces) {
    Editor e;
    e.addPiece(PieceKind::CurveLeft);   // piece 1
    e.addPiece(PieceKind::Drop);        // piece 2
    e.placeItem({"coin", 1, 0.5f, 0});
    e.placeItem({"balloon", 2, 0.5f, 0});
    e.select(1);
    ASSERT_TRUE(e.removePiece());
    ASSERT_EQ(e.slide().items.size(), 1u);
    EXPECT_EQ(e.slide().items[0].kind, "balloon");
    EXPECT_EQ(e.slide().items[0].piece, 1);
    EXPECT_EQ(e.slide().pieces[1].kind, PieceKind::Drop);
}

// Steps the loader would refuse, and steps the maker bounds itself, are refused with their reason and change
// nothing.
TEST(MakerEditor, RefusedStepsSayWhyAndChangeNothing) {
    Editor e;
    const Slide before = e.slide();
    EXPECT_FALSE(e.removePiece());
    EXPECT_NE(e.notice().find("at least one piece"), std::string::npos);
    EXPECT_FALSE(e.angleBy(1));
    EXPECT_NE(e.notice().find("no angle"), std::string::npos);
    EXPECT_FALSE(e.placeItem({"dragon", 0, 0.5f, 0}));
    EXPECT_FALSE(e.setScenery("moon"));
    // Shorter than the loader's 20 is refused by the loader's own check.
    EXPECT_FALSE(e.lengthBy(-100));
    EXPECT_EQ(e.notice().rfind("The slide is 5 long; it needs at least 20. Add a piece", 0), 0u) << e.notice();
    EXPECT_TRUE(e.slide() == before);
    // More of a kind than a ride can carry: the loader's bound.
    Editor many;
    for (int i = 0; i < 80; ++i) ASSERT_TRUE(many.placeItem({"checkpoint", 0, i / 80.0f, 0})) << many.notice();
    EXPECT_FALSE(many.placeItem({"checkpoint", 0, 0.99f, 0}));
    EXPECT_EQ(many.notice(), "A slide holds at most 80 of \"Checkpoint\". Take one away to place another.");
    EXPECT_EQ(many.slide().items.size(), 80u);
    // A second finish moves the first.
    ASSERT_TRUE(e.placeItem({"finish", 0, 0.5f, 0}));
    ASSERT_TRUE(e.placeItem({"finish", 0, 0.7f, 0}));
    EXPECT_EQ(std::count_if(e.slide().items.begin(), e.slide().items.end(), [](const Item& i) { return i.kind == "finish"; }), 1);
}

// Every kind a level file has, the tunnel aside (a piece in the maker), is on the palette under a name of the
// player's, with a line on what it does; the file keeps the kind's own name.
TEST(MakerSlide, EveryKindHasAPlayersLabelAndTheFileKeepsItsName) {
    std::set<std::string> labels;
    for (const scenes::KindBound& b : scenes::kindBounds()) {
        if (b.kind == "tunnel") continue;
        SCOPED_TRACE(b.kind);
        EXPECT_NE(std::find(paletteKinds().begin(), paletteKinds().end(), b.kind), paletteKinds().end());
        const std::string label = kindLabel(b.kind);
        EXPECT_NE(label, b.kind);
        EXPECT_TRUE(label[0] >= 'A' && label[0] <= 'Z') << label;
        EXPECT_FALSE(kindHint(b.kind).empty());
        EXPECT_TRUE(labels.insert(label).second) << label << " names two kinds";
        Slide s;
        s.items.push_back({b.kind, 0, 0.5f, 0});
        EXPECT_EQ(levelJson(s)["items"][0]["kind"], b.kind);
    }
}

// Nothing on the slide lies past its finish: an item put there goes just before it (and says so), a finish put
// before items goes just past them, and a piece made shorter under items keeps them before it in the file.
TEST(MakerEditor, NothingIsPlacedPastTheFinish) {
    auto finishAndLastItem = [](const Slide& s, float& finish, float& last) {
        last = -1;
        const json file = levelJson(s);
        for (const json& it : file["items"]) {
            const float at = it["at"].get<float>();
            if (it["kind"] == "finish") finish = at;
            else if (beforeFinish(it["kind"])) last = std::max(last, at);
        }
    };
    float finish = 0, last = 0;
    Editor e;   // one straight of 40: the finish 5 before its end
    ASSERT_TRUE(e.placeItem({"coin", 0, 1.0f, 0}));
    EXPECT_NE(e.notice().find("Nothing goes past the finish"), std::string::npos) << e.notice();
    finishAndLastItem(e.slide(), finish, last);
    EXPECT_NEAR(finish, 35, 0.5f);
    EXPECT_LT(last, finish);
    ASSERT_TRUE(e.placeItem({"fan", 0, 1.0f, 0}));   // scenery beside the slide goes anywhere
    EXPECT_EQ(e.notice(), "");
    ASSERT_TRUE(e.placeItem({"finish", 0, 0.2f, 0}));
    EXPECT_NE(e.notice().find("just past the last item"), std::string::npos) << e.notice();
    finishAndLastItem(e.slide(), finish, last);
    EXPECT_GT(finish, last);
    // Moved past the finish: just before it.
    ASSERT_TRUE(e.placeItem({"hurdle", 0, 0.1f, 0}));
    e.moveItem(e.slide().items.size() - 1, 0, 1.0f, 0);
    finishAndLastItem(e.slide(), finish, last);
    EXPECT_LT(last, finish);
    // The piece shortened under its items, the finish back at the end: the file still has them before it.
    Editor shorter;
    ASSERT_TRUE(shorter.addPiece(PieceKind::Straight));
    ASSERT_TRUE(shorter.placeItem({"coin", 1, 0.8f, 0}));
    ASSERT_TRUE(shorter.lengthBy(-5));
    finishAndLastItem(shorter.slide(), finish, last);
    EXPECT_LT(last, finish);
    EXPECT_NO_THROW(scenes::parseLevel(levelJson(shorter.slide()), "slide"));
}

TEST(MakerDraft, TheDraftIsReadBackAndADamagedOneIsKeptAside) {
    TempDir dir;
    const std::string draft = (dir.path / "maker/draft.json").string();
    {
        Editor e(draft);
        e.addPiece(PieceKind::CurveLeft);
        e.placeItem({"coin", 1, 0.25f, 1.5f});
        e.setScenery("sunset");
    }
    Editor back(draft);
    EXPECT_EQ(back.slide().pieces.size(), 2u);
    EXPECT_EQ(back.slide().scenery, "sunset");
    ASSERT_EQ(back.slide().items.size(), 1u);
    EXPECT_FLOAT_EQ(back.slide().items[0].side, 1.5f);
    EXPECT_TRUE(back.notice().empty());

    const std::string damaged = readAll(draft).substr(0, 40);   // cut short, as a full disk might leave it
    std::ofstream(draft, std::ios::binary | std::ios::trunc) << damaged;
    Editor fresh(draft);
    EXPECT_TRUE(fresh.slide() == Slide());
    EXPECT_NE(fresh.notice().find("draft.json.damaged-1"), std::string::npos) << fresh.notice();
    EXPECT_EQ(readAll(draft + ".damaged-1"), damaged);
}

// A process editing the draft without pause is killed mid-edit, again and again: each time the draft left is a
// whole one, read without a notice, holding all but at most the step being written. The child reports each
// step's piece count down a pipe once the draft holds it; each round runs to a different number of reported
// steps (a count, not a time, which a loaded machine stretches) and is killed at once, in the next step.
TEST(MakerDraft, SurvivesASigkillMidEdit) {
    TempDir dir;
    const std::string draft = (dir.path / "maker/draft.json").string();
    for (int round = 0; round < 8; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            Editor e(draft);
            for (int i = 0;; ++i) {
                // Grow the slide and its items to a cap, then take a piece away and put one back.
                if (e.slide().pieces.size() < 250) e.addPiece(i % 3 ? PieceKind::Straight : PieceKind::CurveRight);
                else e.removePiece();
                e.placeItem({"coin", int(e.slide().pieces.size()) - 1, 0.5f, 0});
                const int32_t n = int32_t(e.slide().pieces.size());
                if (write(fds[1], &n, sizeof n) != sizeof n) _exit(1);
            }
        }
        close(fds[1]);
        const int steps = 3 + round * 11;
        int32_t last = 0;
        int reported = 0;
        bool stalled = false;
        auto readReport = [&](int timeoutMs) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0) return false;
            int32_t n = 0;
            if (read(fds[0], &n, sizeof n) != sizeof n) return false;
            last = n;
            ++reported;
            return true;
        };
        while (reported < steps && !stalled) stalled = !readReport(120000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        while (readReport(0)) {}   // reports written before the kill landed
        close(fds[0]);
        ASSERT_FALSE(stalled) << "round " << round << ": the child stopped reporting after " << reported << " steps";
        ASSERT_TRUE(WIFSIGNALED(status));
        Editor back(draft);
        EXPECT_TRUE(back.notice().empty()) << back.notice();
        EXPECT_GE(int(back.slide().pieces.size()), std::min(int(last), 250) - 1) << "round " << round;
        EXPECT_GT(back.slide().pieces.size(), 1u) << "the editing got under way";
    }
}

}  // namespace
