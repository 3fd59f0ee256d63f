// What a ride pays and what its end panels say, on the real scenes: the balance and the totals stop at the
// largest value their keys hold, and the labels never show a negative balance.
#include <limits>

#include "ride/ride_report.h"
#include "ride_fixture.h"

namespace {

using namespace shell::keys;
constexpr int kMax = std::numeric_limits<int>::max();

struct RideResult : ridetest::Game {
    // The shown finish of the ride (the rider's or the level manager's).
    eng::GameObject* finish() const {
        for (eng::GameObject* o : rt->allObjects())
            if (o->activeInHierarchy() && (o->name == "finishLine" || o->tag == "Complete")) return o;
        return nullptr;
    }
    // Puts the rider `before` units short of its finish and `ahead` of the others (a fraction of the path each,
    // negative for behind the rider), then lets the bot ride it in; returns the end panel shown.
    std::string finishWith(const std::vector<std::pair<eng::GameObject*, float>>& others, float before = 8) {
        eng::GameObject* end = finish();
        if (!end) return "no finish";
        eng::SplineFollower& f = follower();
        float at = f.path()->nearest(end->transform.position()) - before / f.path()->length();
        f.setPosition(at);
        for (auto& [o, ahead] : others) o->get<eng::SplineFollower>()->setPosition(at + ahead);
        return rideToTheEnd(30);
    }
    bool has(const std::string& text, const std::string& part) const { return text.find(part) != std::string::npos; }
};

TEST_F(RideResult, TheBankStopsAtTheLargestBalanceOnEveryPath) {
    // The rider's finish (Classic 2), the level manager's Next (Race 1) and a purchase-sized counter all stop
    // at the top instead of wrapping round to a negative balance.
    setPref(coinscore, kMax - 100);
    setPref(balloonscore, kMax);
    play(1, 2);
    startRide();
    cmd("call PlayerController.levelcomplete");
    EXPECT_EQ(pref(coinscore), kMax);
    EXPECT_EQ(pref(balloonscore), kMax);

    setPref(coinscore, kMax - 100);
    setPref(Coin, kMax);
    play(2, 1);
    startRide();
    touch("Pickup", "coins");
    EXPECT_EQ(pref(Coin), kMax);
    EXPECT_EQ(text("Canvas/HUD/CoinsText"), std::to_string(kMax));
    cmd("call GameManagerSlide.CompleteLevel");
    cmd("seconds 3.1");
    cmd("seconds 3");   // the panel's cover lifts
    cmd("press Canvas/Complete/Next");
    EXPECT_EQ(pref(coinscore), kMax);

    cmd("frames 2");   // the menu
    EXPECT_EQ(text("Canvas/MainPage/CoinBar/CoinLabel"), std::to_string(kMax));

    // A balance that has already wrapped in an older save shows as 0, and buys nothing.
    setPref(coinscore, -5);
    setPref(balloonscore, -7);
    cmd("frames 1");
    EXPECT_EQ(text("Canvas/MainPage/CoinBar/CoinLabel"), "0");
}

// The completion panel says what the ride paid and, in a race, where the rider finished among the riders on
// the course, from where they all are when it crosses the line.
TEST_F(RideResult, CompletionPanelShowsWhatThePaidAndTheRacePlace) {
    struct Case {
        int mode, level;
        const char* panel;
        bool rewardOnNext;
        int aheadOfRider;    // opponents put ahead; the others behind
        const char* place;   // "" when the ride is no race
    };
    const Case cases[] = {
        {1, 2, "Canvas/CompletePanel", false, 0, ""},
        {1, 10, "Canvas/Complete", true, 0, ""},
        {2, 1, "Canvas/Complete", true, 1, "You finished 2nd of 3"},
        {3, 1, "Canvas/Complete", true, 0, ""},   // the boat's riders are company, not a race
        {5, 1, "Canvas/Complete", true, 2, "You finished 3rd of 3"},
        {1, 12, "Canvas/CompletePanel", false, 1, "You finished 2nd of 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " level " << c.level);
        ride::RideFlags::sliderCheck = false;
        setPref(coinscore, 100);
        setPref(balloonscore, 10);
        play(c.mode, c.level);
        cmd("frames 2");
        cmd("press Canvas/HUD/StartButton");
        if (c.level >= 11) { ASSERT_TRUE(runUntilShown("Canvas/GameplayUI", 30)); }   // the presentation
        cmd("seconds 3.1");
        cmd("press Canvas/ControlChoice/Buttons");
        std::vector<eng::GameObject*> opponents;
        for (eng::GameObject* o : rt->allObjects())
            if (o->activeInHierarchy() && o != obj("Player") && o->get<eng::SplineFollower>()) opponents.push_back(o);
        std::vector<std::pair<eng::GameObject*, float>> placed;
        for (size_t i = 0; i < opponents.size(); ++i)
            placed.push_back({opponents[i], int(i) < c.aheadOfRider ? 0.03f : -0.05f});
        ASSERT_EQ(finishWith(placed), c.panel);
        cmd("seconds 3");   // the panel's cover lifts

        const int coins = pc().countcoin, balloons = pc().countballoon;
        EXPECT_EQ(pref(coinscore), 100 + coins + (c.rewardOnNext ? 0 : 500));   // the ride's coins pay on either path
        EXPECT_EQ(pref(balloonscore), 10 + 1 + balloons);
        const std::string paid = text(std::string(c.panel) + "/Paid");
        EXPECT_TRUE(has(paid, "Coins taken: " + std::to_string(coins))) << paid;
        EXPECT_TRUE(has(paid, c.rewardOnNext ? "Finish reward: 500 with NEXT" : "Finish reward: 500")) << paid;
        EXPECT_TRUE(has(paid, "Balance: " + std::to_string(pref(coinscore)))) << paid;
        const std::string place = std::string(c.panel) + "/Place";
        EXPECT_EQ(shown(place), *c.place != 0);
        if (*c.place) { EXPECT_EQ(text(place), c.place); }
    }
}

// A ride pays into its own runtime's store and its panel reads that balance, while another runtime, made last, is
// the current one.
TEST_F(RideResult, ARidePaysIntoItsOwnRuntimeWhileAnotherIsCurrent) {
    setPref(coinscore, 100);
    play(2, 1);
    startRide();
    pc().countcoin = 7;
    eng::Runtime other;
    cmd("call GameManagerSlide.CompleteLevel");
    cmd("seconds 3.1");
    cmd("seconds 3");
    EXPECT_EQ(pref(coinscore), 107);
    EXPECT_TRUE(has(text("Canvas/Complete/Paid"), "Balance: 107")) << text("Canvas/Complete/Paid");
    EXPECT_EQ(other.prefs().getInt(coinscore.name), 0);
}

// The failure panel says why the ride ended: out of lives (hurdles), out of health (barriers), or off the slide.
TEST_F(RideResult, FailurePanelSaysWhy) {
    struct Case { int mode; const char* how; const char* panel; const char* why; };
    const Case cases[] = {
        {1, "lives", "Canvas/FailPanel", "Out of lives"},
        {2, "health", "Canvas/Fail", "Out of health"},
        {1, "off", "Canvas/FailPanel", "You fell off the slide"},
        {5, "health", "Canvas/Fail", "Out of health"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::string how = c.how;
        play(c.mode, 2);
        cmd("frames 2");
        cmd("press Canvas/HUD/StartButton");
        cmd("seconds 3.1");
        cmd(how == "off" ? "press Canvas/ControlChoice/Tilt" : "press Canvas/ControlChoice/Buttons");
        if (how != "off") follower().speed = 0;   // stay clear of the course's own pick-ups
        const int coinsBefore = pref(coinscore);
        if (how == "lives") {
            pc().hurdlecount = 1;
            touch("hurdle", "Untagged");
        } else if (how == "health") {
            ride::GameManagerSlide::HealthCount = 1;
            touch("Barrier", "barrier", true);
        } else {
            cmd("tilt 1");   // a full tilt held takes the rider off the slide
        }
        ASSERT_TRUE(runUntilShown(c.panel, 40));
        EXPECT_TRUE(has(text(std::string(c.panel) + "/Reason"), c.why)) << text(std::string(c.panel) + "/Reason");
        EXPECT_EQ(pref(coinscore), coinsBefore);   // a failure pays nothing
    }
}

// Level 11 presents four riders and its table lists four; each level after lists one fewer; no rider of the
// table is called by a name of the shop's riders.
TEST_F(RideResult, ChallengeTableListsTheRidersTheIntroductionNames) {
    const struct { int level; int riders; } cases[] = {{11, 4}, {12, 3}, {13, 2}, {14, 1}};
    for (auto c : cases) {
        SCOPED_TRACE(c.level);
        play(1, c.level);
        cmd("frames 2");
        int listed = 0;
        for (eng::GameObject* row : obj("Canvas/ChallengeUI/Mode2/Board")->children()) {
            if (!row->activeInHierarchy() || row->name.rfind("Player", 0) != 0) continue;
            ++listed;
            EXPECT_FALSE(has(text(row->path()), "Rider")) << text(row->path());
        }
        EXPECT_EQ(listed, c.riders);
    }
    const char* words[] = {"one", "two", "three", "four"};
    EXPECT_TRUE(has(text("Canvas/ChallengeUI/Challenge0"), std::string("beat ") + words[3] + " riders"));
}

}  // namespace
