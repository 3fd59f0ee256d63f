// The proof of a slide: the loader's checks, then the bot's ride; a slide it cannot finish says where and why.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/runtime.h"
#include "maker/editor.h"
#include "maker/proof.h"

namespace {

using namespace maker;

Slide gentle() {
    Slide s;
    s.pieces = {{PieceKind::Straight, 40, 0}, {PieceKind::CurveRight, 60, 30}, {PieceKind::Drop, 40, 10},
                {PieceKind::Tunnel, 30, 0},  {PieceKind::CurveLeft, 60, 30},  {PieceKind::Straight, 40, 0}};
    s.items = {{"coin", 1, 0.5f, 0}, {"balloon", 2, 0.5f, 1}, {"hurdle", 4, 0.5f, 1.5f}};
    return s;
}

TEST(MakerProof, TheBotRidesAGentleSlideToItsFinishBetweenTheMakersFrames) {
    char tmpl[] = "/tmp/maker_proof_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    eng::Runtime game(dir + "/prefs.sqlite");   // the maker's own world stays current between the proof's frames
    Proof p(levelText(gentle()));
    ASSERT_FALSE(p.done()) << p.why();
    EXPECT_EQ(&eng::rt(), &game);
    float last = 0;
    while (!p.done()) {
        p.advance(30);
        EXPECT_GE(p.progress(), last);
        last = p.progress();
        EXPECT_EQ(&eng::rt(), &game);
    }
    EXPECT_TRUE(p.rideable()) << p.why();
    EXPECT_FLOAT_EQ(p.progress(), 1);
    EXPECT_GT(p.rideSeconds(), 10);
    std::filesystem::remove_all(dir);
}

// A slide made for the boat or the dolphin is proven in that vehicle, with no tube shown at any frame.
TEST(MakerProof, TheBotProvesASlideInTheVehicleItIsMadeFor) {
    struct Case {
        RideMode mode;
        const char* model;
    };
    for (const Case c : {Case{RideMode::Boat, "Player/Model/Boat"}, Case{RideMode::Dolphin, "Player/Model/Dolphin"}}) {
        SCOPED_TRACE(c.model);
        Slide s = gentle();
        s.mode = c.mode;
        int frames = 0, inVehicle = 0, inTube = 0;
        bot::Options opt;
        opt.watch = [&](eng::Runtime& rt) {
            ++frames;
            inVehicle += rt.find(c.model)->activeInHierarchy();
            inTube += rt.find("Player/Model/Tubes")->activeInHierarchy();
        };
        Proof p(levelText(s), opt);
        p.finish();
        EXPECT_TRUE(p.rideable()) << p.why();
        EXPECT_GT(frames, 0);
        EXPECT_EQ(inVehicle, frames);
        EXPECT_EQ(inTube, 0);
    }
}

// A wall of barriers across the slide, one after another: the bot loses its health there.
TEST(MakerProof, ASlideTheBotCannotFinishSaysWhereAndWhy) {
    Slide s = gentle();
    for (int i = 0; i < 12; ++i)
        for (float side : {-2.4f, -1.2f, 0.0f, 1.2f, 2.4f}) s.items.push_back({"barrier", 3, i / 12.0f, side});
    Proof p(levelText(s));
    p.finish();
    EXPECT_EQ(p.state(), Proof::State::NotFinished);
    EXPECT_NE(p.why().find("barrier"), std::string::npos) << p.why();
    const Layout l = layout(s);
    EXPECT_GE(p.failedAt(), l.pieceStart[3] - 1) << p.why();
    EXPECT_LE(p.failedAt(), l.pieceStart[4] + 1) << p.why();
}

// A slide that takes longer to ride than the bot's usual time limit is still proven, not refused as too slow.
TEST(MakerProof, ALongSlideIsRiddenToItsEnd) {
    Slide s;
    s.pieces.assign(28, {PieceKind::Straight, 200, 0});   // the longest the maker makes, nearly
    Proof p(levelText(s));
    p.finish();
    EXPECT_TRUE(p.rideable()) << p.why();
    EXPECT_GT(p.rideSeconds(), bot::Options().timeLimit);
}

TEST(MakerProof, AFileTheLoaderRefusesIsNeverRidden) {
    nlohmann::json j = levelJson(gentle());
    j["items"].push_back({{"kind", "coin"}, {"at", 99999}});
    Proof p(j.dump());
    EXPECT_EQ(p.state(), Proof::State::Refused);
    EXPECT_NE(p.why().find("beyond the path's length"), std::string::npos) << p.why();
    EXPECT_EQ(p.frames(), 0);
}

}  // namespace
